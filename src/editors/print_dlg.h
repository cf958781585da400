#pragma once
// Printer editor: printer enable, what it prints and its online test interval.

#include "editors/fields.h"
#include "platform/dialog.h"

class CPrintDlg : public platform::Dialog {
  public:
    static constexpr int kEnable = 1086;
    static constexpr int kPrintAlarms = 1087;
    static constexpr int kPrintFaults = 1088;
    static constexpr int kPrintOperations = 1089;
    static constexpr int kTestInterval = 1090;
    static constexpr int kSave = 1091;

    CPrintDlg();

  protected:
    bool OnInitDialog() override;

  private:
    editors::LoadState state_;
};
