#include "app/main_window.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "app/about_box.h"
#include "app/defaults_question.h"
#include "app/history_dialog.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "app/site.h"
#include "app/window_texts.h"
#include "office/panel_index.h"
#include "app/write_progress.h"
#include "app/zone_grid.h"
#include "download/download_run.h"
#include "documents/site_versions.h"
#include "download/site_panel.h"
#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "link/panel_name.h"
#include "link/serial_port.h"
#include "link/serial_transport.h"
#include "link/udp_channel.h"
#include "link/udp_transport.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/dialog/backend.h"
#include "platform/system/event_loop.h"
#include "platform/system/serial_ports.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace app {

using namespace mainwin;

namespace {

constexpr int kEditorButtons[] = {kZdsbButton, kKeypadButton, kTelButton, kPrintButton,
                                  kSystemButton};
constexpr int kWorkControls[] = {kZdsbButton,       kKeypadButton,        kTelButton,
                                 kPrintButton,      kSystemButton,        kDefaultsButton,
                                 kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
                                 kWriteBootButton,  kWriteVoiceButton,    kZoneGridButton,
                                 kCheckButton};
constexpr int kTransportControls[] = {kStartUdpButton, kSerialRadio,         kIpRadio,
                                      kDeviceIpEdit,   kDestinationPortEdit, kSourcePortEdit,
                                      kComPortBox,     kRefreshPortsButton};
constexpr int kUdpControls[] = {kDeviceIpEdit, kDestinationPortEdit, kSourcePortEdit,
                                kStartUdpButton};
// A run holds the site's files: no switching site under it.
constexpr int kSiteControls[] = {kOpenSiteButton, kSaveSiteAsButton, kRecentSitesBox,
                                 kOverviewButton, kHistoryButton, kSiteInfoButton};

constexpr const char* kDefaultDeviceIp = "10.0.0.190";
constexpr const char* kDefaultUdpPort = "4017";
constexpr const char* kNothingSelectedMessage = "请选择需要写入的配置项!";

// The run's own status, and beside it what is being written in words, for the installer:
// "06.0-->77  防区名称 77%".
std::string StatusWithWords(const std::string& status) {
    const std::string words = RunStatusWords(status);
    return words.empty() ? status : status + std::string(kStatusWordsGap) + words;
}

}  // namespace

// The write service, which owns the lines, the run and the record keeper, and what the
// window keeps of the ports it lists.
struct MainWindow::Link : writer::WriteListener {
    explicit Link(MainWindow& w)
        : window(w),
          writer([]() -> platform::EventLoop& { return platform::CurrentBackend().Loop(); },
                 *this),
          records(writer) {}

    // WriteListener: the service's events become the window's texts and controls.
    void FrameGoing(const RunStatus& status) override {
        window.SetWindowText(kStatusEdit, StatusWithWords(StatusCode(status)));
    }
    void Stepped() override { window.ShowProgress(); }
    void WriteEnded(const writer::WriteEnd& end) override { window.ShowWriteEnd(end); }

    MainWindow& window;
    writer::PanelWriter writer;
    RecordActions records;
    PortLister listPorts = [] { return platform::ListSerialPorts(); };
    std::vector<platform::SerialPortInfo> found;  // as the port box lists them after COM8
    std::vector<platform::SerialPortInfo> machine;  // every port found, COM1 to COM8's too
};

MainWindow::MainWindow() : Dialog(MainWindowTemplate()), link_(std::make_unique<Link>(*this)) {
    for (int id : kEditorButtons) OnClicked(id, [this, id] { OnEditor(id); });
    OnClicked(kDefaultsButton, [this] { OnDefaults(); });
    OnClicked(kSerialRadio, [this] { OnSerialRadio(); });
    OnClicked(kIpRadio, [this] { OnIpRadio(); });
    OnClicked(kStartUdpButton, [this] { OnStartUdp(); });
    OnClicked(kRefreshPortsButton, [this] { RefreshPorts(); });
    OnSelChange(kComPortBox, [this] { ShowPortDevice(); });
    OnEditChange(kComPortBox, [this] { ShowPortDevice(); });
    OnClicked(kStopWriteButton, [this] { OnStopWrite(); });
    OnClicked(kOpenSiteButton, [this] { OnOpenSite(); });
    OnClicked(kSaveSiteAsButton, [this] { OnSaveSiteAs(); });
    OnClicked(kHistoryButton, [this] { OnHistory(); });
    OnClicked(kSiteInfoButton, [this] { OnSiteInfo(); });
    OnSelChange(kRecentSitesBox, [this] { OnRecentSite(); });
    OnClicked(kAboutButton, [] {
        AboutBox about;
        about.DoModal();
    });
    OnClicked(kOverviewButton, [this] { OnOverview(); });
    using Job = DownloadRun::Job;
    const std::pair<int, Job> jobs[] = {{kWriteNamesButton, Job::Names},
                                        {kWriteSelectedButton, Job::SelectedItems},
                                        {kWriteAllButton, Job::AllParameters},
                                        {kWriteBootButton, Job::BootFile},
                                        {kWriteVoiceButton, Job::VoiceFile}};
    for (const auto& [button, job] : jobs) {
        const int jobNumber = static_cast<int>(job);
        OnClicked(button, [this, jobNumber] { StartJob(jobNumber); });
    }
    BindRecordControls();
    BindZoneGridControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::UseSite(model::Site site) {
    site_ = std::move(site);
    link_->writer.UseSite(site_);
}

void MainWindow::UsePanelIndex(std::string folder) {
    panelIndexFolder_ = std::move(folder);
    link_->writer.UsePanelIndex(PanelIndexFolder());
}

bool MainWindow::OnInitDialog() {
    initialising_ = true;
    AppendSystemMenu(0, "");
    AppendSystemMenu(kAboutMenuCommand, kAboutMenuText);
    SetIcon(kIconId);

    // The working directory is the site start-up chose: read once, here.
    UseSite(startSite_ ? *startSite_ : model::Site(CurrentSite()));
    link_->writer.UsePanelIndex(PanelIndexFolder());
    ImageStatus status = CreateImageIfMissing(site_.Image());
    if (status != ImageStatus::Ok) MessageBox(StartupImageMessage(status, site_.Image()));
    // Set up even without an image: the boot and voice jobs never read it, and the jobs
    // that do say so themselves when they start.
    SetUpControls();
    // A site held by another window, and the installer would not look at it only.
    const bool leased = TakeSiteLease(site_.Folder());
    initialising_ = false;
    if (!leased) {
        EndDialog(platform::IDCANCEL);
        return true;
    }
    SetUpSite();
    // The editors' windows are made while the installer looks at this one, so that each
    // appears at once at its button (a few hundred controls for 终端设备).
    for (const platform::DialogTemplate* editor :
         {&editors::DeviceZoneEditorTemplate(), &editors::KeypadEditorTemplate(),
          &editors::PhoneReportEditorTemplate(), &editors::PrinterEditorTemplate(),
          &editors::SystemEditorTemplate(), &ZoneGridTemplate()}) {
        platform::CurrentBackend().PrepareWindow(*editor);
    }
    // A box opened while the window is being made stands alone on the screen, the window
    // behind it not yet shown (Win32 shows a dialog only after its initialisation): the
    // start-up's messages wait for the loop, when the window is up.
    if (!startMessages_.empty()) SetTimer(kStartMessagesTimer, 0);
    return true;
}

void MainWindow::OnTimer(int timerId) {
    if (timerId != kStartMessagesTimer) return;
    KillTimer(kStartMessagesTimer);
    for (const std::string& message : std::exchange(startMessages_, {})) MessageBox(message);
}

void MainWindow::SetUpControls() {
    RefreshPorts();
    SetCurSel(kComPortBox, 0);
    ShowPortDevice();
    for (const ItemBox& box : kItemBoxes) SetCheck(box.controlId, false);
    SetCheck(kSerialRadio, true);
    SetCheck(kIpRadio, false);
    SetWindowText(kDeviceIpEdit, kDefaultDeviceIp);
    SetWindowText(kDestinationPortEdit, kDefaultUdpPort);
    SetWindowText(kSourcePortEdit, kDefaultUdpPort);
    for (int id : kUdpControls) EnableWindow(id, false);
    const ProgressFigures start = StartFigures();
    SetProgressRange(kProgressBar, kProgressRange);
    ShowFigures(start.position, start.elapsed, start.left);
    EnableWindow(kStopWriteButton, false);
}

void MainWindow::SetPortLister(PortLister lister) { link_->listPorts = std::move(lister); }

std::string MainWindow::DeviceOfPort(int port) const {
    if (port >= 1 && port <= kComPortCount) return SerialPort::DeviceName(port);
    const auto& found = link_->found;
    if (port > kComPortCount) {
        const auto index = static_cast<size_t>(port - kComPortCount - 1);
        return index < found.size() ? found[index].PathToOpen() : std::string();
    }
    // Typed into the box: an item's own text picks that item, anything else is a path.
    const std::string typed = GetWindowText(kComPortBox);
    for (int i = 0; i < GetCount(kComPortBox); ++i) {
        if (GetItemText(kComPortBox, i) == typed) return DeviceOfPort(i + 1);
    }
    return typed;
}

// Lists COM1 to COM8 and what is found now. The choice stays where it was: the same COMn,
// the same found device (by the path it opens), or the same typed text; a found device
// that has gone leaves COM1 chosen.
void MainWindow::RefreshPorts() {
    const int selected = GetCurSel(kComPortBox);
    const std::string typed = GetWindowText(kComPortBox);
    const std::string keptDevice = selected >= kComPortCount ? DeviceOfPort(selected + 1) : "";
    link_->machine =
        link_->listPorts ? link_->listPorts() : std::vector<platform::SerialPortInfo>{};
    // A port COM1 to COM8 already open is not listed again after them.
    std::vector<std::string> fixed;
    for (int n = 1; n <= kComPortCount; ++n) fixed.push_back(SerialPort::DeviceName(n));
    link_->found = platform::PortsBesides(link_->machine, fixed);
    ResetContent(kComPortBox);
    for (int n = 1; n <= kComPortCount; ++n) AddString(kComPortBox, "COM" + std::to_string(n));
    int reselect = selected < 0 ? -1 : (selected < kComPortCount ? selected : 0);
    for (size_t i = 0; i < link_->found.size(); ++i) {
        AddString(kComPortBox, link_->found[i].display);
        if (!keptDevice.empty() && link_->found[i].PathToOpen() == keptDevice) {
            reselect = kComPortCount + static_cast<int>(i);
        }
    }
    if (reselect >= 0) {
        SetCurSel(kComPortBox, reselect);
    } else {
        SetWindowText(kComPortBox, typed);
    }
    ShowPortDevice();
}

void MainWindow::ShowPortDevice() {
    const int selected = GetCurSel(kComPortBox);
    const auto found = static_cast<size_t>(selected - kComPortCount);
    // A found device opens by its stable name, too long for the label: its node says it.
    if (selected >= kComPortCount && found < link_->found.size()) {
        SetWindowText(kPortDeviceLabel, link_->found[found].device);
        return;
    }
    // A port the machine does not have says so before a write finds out.
    const std::string device = DeviceOfPort(selected + 1);
    const bool missing = !device.empty() && !platform::PortPresent(device, link_->machine);
    SetWindowText(kPortDeviceLabel, missing ? device + platform::kMissingPortMark : device);
}

void MainWindow::OnSysCommand(int command) {
    if ((command & 0xFFF0) == kAboutMenuCommand) {
        AboutBox about;
        about.DoModal();
    }
}

void MainWindow::OnCancel() {
    if (link_->writer.Busy()) {
        if (!AskToStopAndQuit()) return;
        link_->writer.Stop();
    }
    // A stop keeps the link for the next write; a window going away has none.
    link_->writer.CloseUdp();
    SaveSettingsNow();
    ReleaseSiteLease();
    EndDialog(platform::IDCANCEL);
}

void MainWindow::OnSerialRadio() {
    // The link is closed rather than left open unused: the next write goes over the port,
    // and the source port is free for another program.
    link_->writer.CloseUdp();
    EnableTransportControls();
}

void MainWindow::OnIpRadio() { EnableTransportControls(); }

bool MainWindow::ResetToDefaults() {
    if (RefusedReadOnly()) return false;
    KeepHistory();
    const ImageStatus status = WriteFactoryDefaults(site_.Image());
    if (status != ImageStatus::Ok) MessageBox(ImageStatusMessage(status));
    if (status == ImageStatus::Ok) RecordHistory(documents::kDefaultsWhat);
    ShowRecordState();
    return status == ImageStatus::Ok;
}

std::string MainWindow::StartUdpLink() {
    // The fields are the window's: it reads them into the line the link starts on.
    auto line = ParseUdpLine(GetWindowText(kSourcePortEdit), GetWindowText(kDestinationPortEdit),
                             GetWindowText(kDeviceIpEdit));
    writer::PanelWriter& w = link_->writer;
    // A start that fails closes a link left open: it would still point at the panel
    // started before, while the fields show another, and the next write must ask for a
    // start instead.
    UdpStartResult result = std::holds_alternative<UdpLine>(line)
                                ? w.StartUdp(std::get<UdpLine>(line))
                                : (w.CloseUdp(), UdpStartResult{false, std::get<std::string>(line)});
    ShowUdpLink();
    if (!result.started) {
        ClearStatus();
        MessageBox(result.message);
        return result.message;
    }
    // The status says from which of the PC's addresses the link goes out.
    SetWindowText(kStatusEdit, texts::UdpStartedStatus(w.UdpState().localAddressText,
                                                        w.UdpBoundPort()));
    // The fields stay enabled: pressing again with another address or ports moves the
    // link to another panel.
    return "";
}

void MainWindow::StartJob(int job) {
    std::vector<int> ticked;
    for (const ItemBox& box : kItemBoxes) {
        if (GetCheck(box.controlId)) ticked.push_back(box.controlId);
    }
    const auto which = static_cast<DownloadRun::Job>(job);
    if (which == DownloadRun::Job::SelectedItems && ticked.empty()) {
        RefuseStart(kNothingSelectedMessage);
        return;
    }
    if (!ConsistentOrWriteAnyway(which)) return;
    StartWrite(which, GroupsOfBoxes(ticked));
}

void MainWindow::StartWrite(DownloadRun::Job job, const GroupSet& groups) {
    // Whatever happens now, the status no longer speaks of the run before.
    ClearRunDisplay();
    if (RefusedReadOnly()) return;
    if (job == DownloadRun::Job::VoiceFile && !VoiceFileReady()) return;
    if (RefusedMissingPort()) return;
    if (!ConfirmPanel()) return;
    SaveSettingsNow();
    writer::WriteRequest request;
    request.line = LineOfNextRun();
    request.job = job;
    request.groups = groups;
    request.changedOnly = GetCheck(kChangedOnlyCheck);
    DisableMainControls();
    link_->writer.Start(request);
}

// The radio buttons choose the line of each run: a link started once does not keep every
// later run on UDP after "串口发送" has been chosen. The serial line is the device the port
// box names (its index + 1 as the port number).
writer::WriteLine MainWindow::LineOfNextRun() const {
    if (GetCheck(kIpRadio)) return writer::UdpLink{};
    return writer::SerialLine{DeviceOfPort(GetCurSel(kComPortBox) + 1)};
}

RecordActions& MainWindow::Records() { return link_->records; }

const UdpLinkState& MainWindow::UdpState() const { return link_->writer.UdpState(); }
const DownloadRun& MainWindow::Run() const { return link_->writer.Run(); }
const writer::PanelWriter& MainWindow::Writer() const { return link_->writer; }
writer::PanelWriter& MainWindow::Writer() { return link_->writer; }
bool MainWindow::WriteInProgress() const { return link_->writer.Busy(); }
RunOutcome MainWindow::LastRunOutcome() const { return link_->writer.Outcome(); }
RunProgress MainWindow::Progress() const { return link_->writer.Run().Progress(); }

// Stops as closing the window does, and says so: the panel keeps what it accepted, so the
// installer must know the write is not complete.
void MainWindow::OnStopWrite() {
    if (!link_->writer.Busy()) return;
    const bool started = link_->writer.Running();
    link_->writer.Stop();
    SetWindowText(kStatusEdit, texts::kStatusStopped);
    MessageBox(started ? std::string(texts::kMessageStopped) + texts::kResumeHintWindow
                       : std::string(texts::kMessageStoppedBeforeStart));
}

void MainWindow::ShowWriteEnd(const writer::WriteEnd& end) {
    if (const std::string status = texts::RunEndStatus(end.run); !status.empty()) {
        SetWindowText(kStatusEdit, status);
    }
    if (end.run.opened) NoteHistoryWrite(end.panel);
    EnableMainControls(end.run.outcome != RunOutcome::Done);
    if (const std::string message = texts::RunEndMessage(end.run); !message.empty()) {
        ShowRunMessage(message);
    }
}

void MainWindow::ShowProgress() {
    const ProgressFigures f = FiguresOf(link_->writer.Run().Progress());
    ShowFigures(f.position, f.elapsed, f.left);
}

// The site's panel is how the site is reached: its line and, over UDP, its address and
// ports. A serial device names a port of the PC that wrote it, so the port box stays.
void MainWindow::TakeSitePanel() {
    PanelRecord record;
    const SitePanel panel = Records().LoadRecord(record) ? SitePanelOf(record) : SitePanel{};
    if (!panel.Known()) {
        // A site never written is bound to no panel: a link started for the site before
        // would carry it into that site's panel. The fields stay, so 启动IP shows where
        // the next write goes.
        link_->writer.CloseUdp();
        EnableTransportControls();
        return;
    }
    const bool ip = panel.line == PanelLine::Udp;
    SetCheck(kSerialRadio, !ip);
    SetCheck(kIpRadio, ip);
    if (ip) {
        SetWindowText(kDeviceIpEdit, panel.address);
        SetWindowText(kDestinationPortEdit, std::to_string(panel.destinationPort));
        if (panel.sourcePort != 0) {
            SetWindowText(kSourcePortEdit, std::to_string(panel.sourcePort));
        }
    }
    // A link left open towards another panel would send this site there while the fields
    // show the site's own: the next write asks for 启动IP instead.
    const UdpLinkState& s = link_->writer.UdpState();
    const bool samePanel = ip && link_->writer.UdpPanelName().Text() == record.Panel() &&
                           (panel.sourcePort == 0 || s.sourcePort == panel.sourcePort);
    if (!samePanel) link_->writer.CloseUdp();
    EnableTransportControls();
}

// The site's record is kept per panel, so a write elsewhere is exact either way; what it
// must not be is unnoticed, since the fields may still show the panel of another site.
// Another site's panel is found through the index of the last writes and the records of
// the recent sites (a copy made by hand is among them once opened).
bool MainWindow::ConfirmPanel() {
    const writer::PanelCheck check =
        link_->writer.CheckPanel(LineOfNextRun(), settings_.recentSites);
    if (check.next.Empty()) return true;
    if (check.AnotherPanel()) {
        if (!askAnotherPanel_) {
            MessageBox(AnotherPanelSentence(check.recorded.Text(), check.next.Text()));
        } else if (!AskYesNo(AnotherPanelQuestion(check.recorded.Text(), check.next.Text()))) {
            return false;
        }
    }
    if (check.otherSite.empty()) return true;
    const auto why = check.recorded.Empty() ? office::OtherSiteCase::NeverWritten
                                            : office::OtherSiteCase::SamePanel;
    if (!askAnotherPanel_) {
        MessageBox(office::OtherSiteSentence(why, check.next, check.otherSite));
        return true;
    }
    return AskYesNo(office::OtherSiteQuestion(why, check.next, check.otherSite));
}

void MainWindow::ClearRunDisplay() {
    const ProgressFigures start = StartFigures();
    ShowFigures(start.position, start.elapsed, start.left);
    ClearStatus();
}

// Only a change: the command line prints every text the status takes.
void MainWindow::ClearStatus() {
    if (!GetWindowText(kStatusEdit).empty()) SetWindowText(kStatusEdit, "");
}

void MainWindow::RefuseStart(const std::string& why) {
    SetWindowText(kStatusEdit, why.substr(0, why.find('\n')));
    MessageBox(why);
}

void MainWindow::ShowRunMessage(const std::string& text) {
    if (HoldRunMessage(text)) return;
    const texts::EndWords words = texts::RunMessageWords(link_->writer.Outcome(), text, Records());
    for (const std::string& status : words.statuses) SetWindowText(kStatusEdit, status);
    MessageBox(words.message);
}

void MainWindow::ShowFigures(int position, const std::string& elapsed, const std::string& left) {
    SetProgressPos(kProgressBar, position);
    // Only changes: every answer steps the run, hundreds of times a second over UDP.
    if (GetWindowText(kElapsedLabel) != elapsed) SetWindowText(kElapsedLabel, elapsed);
    if (GetWindowText(kLeftLabel) != left) SetWindowText(kLeftLabel, left);
}

void MainWindow::OnDefaults() {
    if (RefusedReadOnly()) return;
    DefaultsQuestion confirm(site_.Folder());
    if (confirm.DoModal() != platform::IDOK) return;
    const int kept = KeepHistory();
    if (ResetToDefaults() && kept > 0) MessageBox(DefaultsKeptNote(kept));
}

namespace {
template <typename Editor>
void RunEditor(bool readOnly, const char* why, const model::Site& site) {
    Editor editor;
    editor.SetReadOnly(readOnly, why);
    editor.SetImagePath(site.Image());
    editor.DoModal();
}
}  // namespace

void MainWindow::OnEditor(int buttonId) {
    // Read-only for another window's lease, or for a folder that cannot be written.
    const bool readOnly = readOnly_ || folderReadOnly_;
    const char* why = readOnly_ ? editors::kReadOnlySiteMessage : kReadOnlyFolderMessage;
    KeepHistory();
    switch (buttonId) {
        case kZdsbButton: {
            editors::DeviceZoneEditor editor;
            editor.SetReadOnly(readOnly, why);
            editor.SetImagePath(site_.Image());
            editor.onImport = [this, &editor] { ImportZoneTable(editor); };
            editor.DoModal();
            break;
        }
        case kKeypadButton:
            RunEditor<editors::KeypadEditor>(readOnly, why, site_);
            break;
        case kTelButton:
            RunEditor<editors::PhoneReportEditor>(readOnly, why, site_);
            break;
        case kPrintButton:
            RunEditor<editors::PrinterEditor>(readOnly, why, site_);
            break;
        case kSystemButton:
            RunEditor<editors::SystemEditor>(readOnly, why, site_);
            break;
    }
    RecordHistory(EditorSaveWhat(buttonId));
    ShowRecordState();
}

void MainWindow::DisableMainControls() {
    for (int id : kWorkControls) EnableWindow(id, false);
    for (int id : kTransportControls) EnableWindow(id, false);
    for (int id : kSiteControls) EnableWindow(id, false);
    // The job was fixed when it started: a box ticked now would look as if it joined it.
    for (const ItemBox& box : kItemBoxes) EnableWindow(box.controlId, false);
    EnableWindow(kStopWriteButton, true);
    EnableRecordControls(false);
}

void MainWindow::EnableMainControls(bool failed) {
    EnableWindow(kStopWriteButton, false);
    for (int id : kSiteControls) EnableWindow(id, true);
    // The run calls this as it ends: the bar shows where it ended.
    ShowProgress();
    for (int id : kWorkControls) EnableWindow(id, true);
    for (const ItemBox& box : kItemBoxes) EnableWindow(box.controlId, true);
    EnableRecordControls(true);
    // After a failure the link may be in any state: the next run asks for a fresh start.
    // A stop is no failure of the link, which stays open as after a completed run.
    if (failed && link_->writer.Outcome() != RunOutcome::Stopped) link_->writer.CloseUdp();
    EnableTransportControls();
}

// Both radio buttons, and the fields of the transport the checked one chooses; and whether
// the link is open, which nothing else shows once the status has moved on.
void MainWindow::EnableTransportControls() {
    ShowUdpLink();
    const bool ip = GetCheck(kIpRadio);
    EnableWindow(kSerialRadio, true);
    EnableWindow(kIpRadio, true);
    EnableWindow(kComPortBox, !ip);
    EnableWindow(kRefreshPortsButton, !ip);
    for (int id : kUdpControls) EnableWindow(id, ip);
}


}  // namespace app

namespace app {

void MainWindow::ShowUdpLink() {
    const char* text =
        link_->writer.UdpState().udpStarted ? texts::kUdpLinkOpen : texts::kUdpLinkClosed;
    if (GetWindowText(kUdpLinkLabel) != text) SetWindowText(kUdpLinkLabel, text);
}

}  // namespace app
