/*
 * Declares a dialog that addresses its controls by fixed numbers and keeps one load state per
 * dialog object, so the result of a load outlives the call that made it.
 */
#pragma once
// System editor: administrator password, communicator address, centre protocols, the
// panel's network settings, the sub-hosts' unified password and two system flags.

#include "editors/fields.h"
#include "platform/dialog.h"

class CSystemDlg : public platform::Dialog {
  public:
    // These numbers are unique only within one dialog: 1094 is also a linkage combo in CZdsbDlg.
    // They don't follow the order of the fields, so none can be worked out from its neighbour.
    static constexpr int kAdminPassword = 1094;
    static constexpr int kCommAddress = 1092;
    static constexpr int kRs232Protocol = 1145;
    static constexpr int kBatteryReminder = 1144;
    static constexpr int kPanelIp = 1093;
    static constexpr int kGateway = 1096;
    static constexpr int kUdpSourcePort = 1097;
    static constexpr int kUdpDestPort = 1101;
    static constexpr int kCentre1Ip = 1098;
    static constexpr int kCentre2Ip = 1102;
    static constexpr int kCentre1Protocol = 1146;
    static constexpr int kCentre2Protocol = 1147;
    static constexpr int kMask = 1099;
    static constexpr int kSubHostPassword = 1100;
    static constexpr int kOperationDisarm = 1143;
    static constexpr int kSave = 1095;

    CSystemDlg();

  protected:
    bool OnInitDialog() override;

  private:
    editors::LoadState state_;
};
