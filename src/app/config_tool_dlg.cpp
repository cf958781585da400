/*
 * Connects the main window's controls to the editors, the defaults reset and the write jobs. A job
 * button locks the controls, marks the job in the run and starts timer 1; from then on the ticks,
 * and the datagrams that arrive, step the run through HandleTimer. The run reaches back through
 * Link, which serves as its window, its serial line and its UDP link, and unlocks the controls
 * through EnableMainControls.
 */
#include "app/config_tool_dlg.h"

#include "app/about_dlg.h"
#include "download/download_run.h"
#include "editors/keypad_dlg.h"
#include "editors/print_dlg.h"
#include "editors/system_dlg.h"
#include "editors/tel_dlg.h"
#include "editors/zdsb_dlg.h"
#include "link/serial_port.h"
#include "link/udp_channel.h"
#include "model/factory_defaults.h"
#include "platform/backend.h"
#include "platform/event_loop.h"
#include "platform/resources/resources.h"

namespace {

// Locked for the length of a run. The transport controls are listed apart because an open UDP link
// can keep them locked afterwards.
constexpr int kWorkControls[] = {1006, 1007, 1008, 1009, 1010, 1134, 1002, 1003, 1004, 1005, 1143};
constexpr int kTransportControls[] = {1155, 1151, 1152, 1156, 1153, 1154, 1000};
// Enabled by the IP radio and disabled by the serial one, opposite to the port box 1000.
constexpr int kUdpControls[] = {1156, 1153, 1154, 1155};
constexpr int kItemChecks[] = {1011, 1012, 1013, 1014, 1015, 1016, 1017,
                               1018, 1019, 1020, 1021, 1022, 1023, 1025};
constexpr int kIconId = 128;

}  // namespace

// The serial channel, the UDP channel and the run, with the small adapters through which
// the run reaches them and this window.
struct CConfigToolDlg::Link : RunHost, SerialLine, UdpLink {
    // The run is handed this one object in all three roles. It is declared last, so both channels
    // exist before it is built and outlive it.
    explicit Link(CConfigToolDlg& w) : window(w), run(*this, *this, *this) {
        // An answer steps the run on arrival instead of waiting for the next tick.
        udp.onDatagram = [this] { window.HandleTimer(2); };
    }

    // RunHost
    void SetRunTimer(unsigned periodMs) override { window.SetTimer(kRunTimer, periodMs); }
    void KillRunTimer() override { window.KillTimer(kRunTimer); }
    void ShowStatus(const std::string& text) override { window.SetWindowText(1024, text); }
    void ShowMessage(const std::string& text) override { window.MessageBox(text); }
    void EnableMainControls(bool failed) override { window.EnableMainControls(failed); }
    int SelectedComIndex() const override { return window.GetCurSel(1000); }
    int64_t NowMs() const override { return platform::CurrentBackend().Loop().NowMs(); }

    // SerialLine
    bool Open(int port, int baud) override { return serial.Open(port, baud); }
    bool Close() override { return serial.Close(); }
    int Write(const uint8_t* data, int count) override { return serial.Write(data, count); }
    int Read(uint8_t* buffer, int limit) override { return serial.Read(buffer, limit); }

    // UdpLink
    bool IsTransport() const override { return udp.State().udpTransport; }
    bool IsStarted() const override { return udp.State().udpStarted; }
    Ipv4Octets LocalAddress() const override { return udp.State().localAddress; }
    void Send(std::span<const uint8_t> datagram) override { udp.SendToPanel(datagram); }
    std::vector<uint8_t> TakeDatagram() override {
        auto bytes = udp.ReceivedDatagram();
        // The bytes are copied before the channel's buffer is cleared, so the caller holds its
        // own.
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        udp.ClearReceived();
        return copy;
    }
    void BeginRun() override { udp.BeginRun(); }

    static constexpr int kRunTimer = 1;
    CConfigToolDlg& window;
    CSerialPort serial;
    UdpChannel udp;
    DownloadRun run;
};

CConfigToolDlg::CConfigToolDlg()
    : Dialog(platform::resources::MainDialog()), link_(std::make_unique<Link>(*this)) {
    // The number is captured by value, so each of the five buttons passes its own to OnEditor.
    for (int id = 1006; id <= 1010; ++id) OnClicked(id, [this, id] { OnEditor(id); });
    OnClicked(1134, [this] { OnDefaults(); });
    OnClicked(1151, [this] { OnSerialRadio(); });
    OnClicked(1152, [this] { OnIpRadio(); });
    OnClicked(1155, [this] { OnStartUdp(); });
    using Job = DownloadRun::Job;
    OnClicked(1002, [this] { StartJob(static_cast<int>(Job::Names)); });
    OnClicked(1003, [this] { StartJob(static_cast<int>(Job::SelectedItems)); });
    OnClicked(1004, [this] { StartJob(static_cast<int>(Job::AllParameters)); });
    OnClicked(1005, [this] { StartJob(static_cast<int>(Job::BootFile)); });
    OnClicked(1143, [this] { StartJob(static_cast<int>(Job::VoiceFile)); });
}

CConfigToolDlg::~CConfigToolDlg() = default;

bool CConfigToolDlg::OnInitDialog() {
    using platform::resources::kAboutMenuCommand;
    using platform::resources::kAboutMenuText;
    AppendSystemMenu(0, "");
    AppendSystemMenu(kAboutMenuCommand, kAboutMenuText);
    SetIcon(kIconId);

    ImageStatus status = CreateImageIfMissing();
    // A failure other than CreateFailed is reported as well, but the set-up below still runs.
    if (status != ImageStatus::Ok) {
        MessageBox(ImageStatusMessage(status));
        // Without an image the window still opens, its fields left blank and enabled so
        // the installer sees nothing was set up.
        if (status == ImageStatus::CreateFailed) return true;
    }

    SetCurSel(1000, 0);
    for (int id : kItemChecks) SetCheck(id, false);
    // Serial is the starting transport, so the UDP fields get their preset values but stay
    // disabled until the IP radio is chosen.
    SetCheck(1151, true);
    SetWindowText(1156, "10.0.0.190");
    SetWindowText(1153, "4017");
    SetWindowText(1154, "4017");
    for (int id : kUdpControls) EnableWindow(id, false);
    return true;
}

void CConfigToolDlg::OnSysCommand(int command) {
    // Windows uses the low four bits of a system command itself, so they are masked off before the
    // comparison.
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

void CConfigToolDlg::OnStartUdp() {
    UdpStartResult result =
        link_->udp.Start(GetWindowText(1154), GetWindowText(1153), GetWindowText(1156),
                         platform::CurrentBackend().Loop());
    // A refused start leaves the fields enabled, so the entries can be corrected and tried again.
    if (!result.started) {
        MessageBox(result.message);
        return;
    }
    // Both radios are locked as well: the transport cannot be switched while the link is open.
    for (int id : {1156, 1153, 1154, 1155, 1151, 1152}) EnableWindow(id, false);
}

void CConfigToolDlg::StartJob(int job) {
    // The lock comes before the job is marked, so that no second job can be started over it.
    DisableMainControls();
    std::vector<int> checked;
    for (const GroupCheckBox& box : kGroupCheckBoxes) {
        if (GetCheck(box.controlId)) checked.push_back(box.controlId);
    }
    // The number must be that of a DownloadRun::Job, as the cast checks nothing. The checked boxes
    // are passed for every job, not just for the selected items.
    link_->run.MarkJob(static_cast<DownloadRun::Job>(job), checked);
    SetTimer(Link::kRunTimer, DownloadRun::kStartPeriodMs);
}

const UdpLinkState& CConfigToolDlg::UdpState() const { return link_->udp.State(); }
const DownloadRunState& CConfigToolDlg::RunState() const { return link_->run.State(); }

void CConfigToolDlg::OnDefaults() {
    CDefaultCfgDlg confirm;
    // Any answer but IDOK leaves the image as it is.
    if (confirm.DoModal() != platform::IDOK) return;
    ImageStatus status = WriteFactoryDefaults();
    // Success shows no message; the command line tool relies on this and takes a message here as a
    // failure.
    if (status != ImageStatus::Ok) MessageBox(ImageStatusMessage(status));
}

namespace {
template <typename Editor>
void RunEditor() {
    // The editor lives as long as its modal window, so each opening starts from a newly built one.
    Editor editor;
    editor.DoModal();
}
}  // namespace

void CConfigToolDlg::OnEditor(int buttonId) {
    // Numbers other than those of the five editor buttons do nothing.
    switch (buttonId) {
        case 1006:
            RunEditor<CZdsbDlg>();
            break;
        case 1007:
            RunEditor<CKeypadDlg>();
            break;
        case 1008:
            RunEditor<CTelDlg>();
            break;
        case 1009:
            RunEditor<CPrintDlg>();
            break;
        case 1010:
            RunEditor<CSystemDlg>();
            break;
    }
}

void CConfigToolDlg::DisableMainControls() {
    for (int id : kWorkControls) EnableWindow(id, false);
    for (int id : kTransportControls) EnableWindow(id, false);
}

void CConfigToolDlg::EnableMainControls(bool failed) {
    for (int id : kWorkControls) EnableWindow(id, true);
    // After a failure the transport is unlocked and an open UDP link closed, so the link must be
    // started again before UDP is used. After a success an open link stays ready for the next job.
    if (failed) {
        for (int id : kTransportControls) EnableWindow(id, true);
        if (link_->udp.State().udpStarted) link_->udp.Close();
        return;
    }
    // An open UDP link keeps the transport controls locked.
    if (link_->udp.State().udpStarted) return;
    for (int id : kTransportControls) EnableWindow(id, true);
}

void CConfigToolDlg::HandleTimer(int trigger) { link_->run.OnTimer(trigger); }
