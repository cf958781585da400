#include "app/config_tool_dlg.h"

#include "app/about_dlg.h"
#include "model/factory_defaults.h"
#include "platform/resources/resources.h"

namespace {

constexpr int kWorkControls[] = {1006, 1007, 1008, 1009, 1010, 1134,
                                 1002, 1003, 1004, 1005, 1143};
constexpr int kTransportControls[] = {1155, 1151, 1152, 1156, 1153, 1154, 1000};
constexpr int kUdpControls[] = {1156, 1153, 1154, 1155};
constexpr int kItemChecks[] = {1011, 1012, 1013, 1014, 1015, 1016, 1017,
                               1018, 1019, 1020, 1021, 1022, 1023, 1025};
constexpr int kIconId = 128;

}  // namespace

struct CConfigToolDlg::Link {};

CConfigToolDlg::CConfigToolDlg()
    : Dialog(platform::resources::MainDialog()), link_(std::make_unique<Link>()) {
    for (int id = 1006; id <= 1010; ++id) OnClicked(id, [this, id] { OnEditor(id); });
    OnClicked(1134, [this] { OnDefaults(); });
    OnClicked(1151, [this] { OnSerialRadio(); });
    OnClicked(1152, [this] { OnIpRadio(); });
    OnClicked(1155, [this] { OnStartUdp(); });
}

CConfigToolDlg::~CConfigToolDlg() = default;

bool CConfigToolDlg::OnInitDialog() {
    using platform::resources::kAboutMenuCommand;
    using platform::resources::kAboutMenuText;
    AppendSystemMenu(0, "");
    AppendSystemMenu(kAboutMenuCommand, kAboutMenuText);
    SetIcon(kIconId);

    ImageStatus status = CreateImageIfMissing();
    if (status != ImageStatus::Ok) {
        MessageBox(ImageStatusMessage(status));
        // Without an image the window still opens, its fields left blank and enabled so
        // the installer sees nothing was set up.
        if (status == ImageStatus::CreateFailed) return true;
    }

    SetCurSel(1000, 0);
    for (int id : kItemChecks) SetCheck(id, false);
    SetCheck(1151, true);
    SetWindowText(1156, "10.0.0.190");
    SetWindowText(1153, "4017");
    SetWindowText(1154, "4017");
    for (int id : kUdpControls) EnableWindow(id, false);
    return true;
}

void CConfigToolDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) == platform::resources::kAboutMenuCommand) {
        CAboutDlg about;
        about.DoModal();
    }
}

void CConfigToolDlg::OnSerialRadio() {
    EnableWindow(1000, true);
    for (int id : kUdpControls) EnableWindow(id, false);
}

void CConfigToolDlg::OnIpRadio() {
    for (int id : kUdpControls) EnableWindow(id, true);
    EnableWindow(1000, false);
}

void CConfigToolDlg::OnStartUdp() {}

void CConfigToolDlg::OnDefaults() {
    CDefaultCfgDlg confirm;
    if (confirm.DoModal() != platform::IDOK) return;
    ImageStatus status = WriteFactoryDefaults();
    if (status != ImageStatus::Ok) MessageBox(ImageStatusMessage(status));
}

void CConfigToolDlg::OnEditor(int buttonId) {}

void CConfigToolDlg::DisableMainControls() {
    for (int id : kWorkControls) EnableWindow(id, false);
    for (int id : kTransportControls) EnableWindow(id, false);
}

void CConfigToolDlg::EnableMainControls(bool failed) {
    for (int id : kWorkControls) EnableWindow(id, true);
    if (failed) {
        for (int id : kTransportControls) EnableWindow(id, true);
        // TODO(link): close the UDP link when it is started.
        return;
    }
    // TODO(link): keep the transport locked while the UDP link is open.
    for (int id : kTransportControls) EnableWindow(id, true);
}

void CConfigToolDlg::HandleTimer(int trigger) {}
