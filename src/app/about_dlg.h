/*
 * Dialogs without state or handlers of their own: each only hands its layout from the platform
 * resources to the Dialog base.
 */
#pragma once

#include "platform/dialog.h"
#include "platform/resources/resources.h"

class CAboutDlg : public platform::Dialog {
  public:
    CAboutDlg() : Dialog(platform::resources::AboutDialog()) {}
};

class CDefaultCfgDlg : public platform::Dialog {
  public:
    CDefaultCfgDlg() : Dialog(platform::resources::DefaultCfgDialog()) {}
};
