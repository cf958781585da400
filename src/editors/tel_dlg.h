#pragma once
// Phone and alarm-centre editor: the eleven telephone numbers, the ring count for remote
// operation and the reporting to the alarm centres.

#include "editors/fields.h"
#include "platform/dialog.h"

class CTelDlg : public platform::Dialog {
  public:
    static constexpr int kFirstNumber = 1068;  // number slot n is edit kFirstNumber + n
    static constexpr int kNumbers = 11;        // centre numbers 1-3, then user numbers 1-8
    static constexpr int kRingCount = 1079;
    static constexpr int kCentreId = 1080;
    static constexpr int kOnlineInterval = 1081;
    static constexpr int kAlarmTarget = 1082;
    static constexpr int kArmReport = 1083;
    static constexpr int kArmTarget = 1084;
    static constexpr int kSave = 1085;

    CTelDlg();

  protected:
    bool OnInitDialog() override;

  private:
    editors::LoadState state_;
};
