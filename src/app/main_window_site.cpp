// The main window's site and its remembered settings: which folder it works in, the
// recent sites, the voice file of the site, and the controls as the last session left
// them.

#include <algorithm>
#include <utility>

#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "app/site.h"
#include "app/site_copy.h"
#include "documents/site_versions.h"
#include "download/download_group.h"
#include "download/panel_record.h"
#include "link/serial_transport.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/site_card.h"
#include "office/panel_index.h"
#include "platform/dialog/backend.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace app {

using namespace mainwin;
namespace folders = platform::folders;

namespace {

constexpr const char* kOpenSiteTitle = "打开站点";
constexpr const char* kSaveSiteAsTitle = "另存站点为";
constexpr const char* kChooseVoiceTitle = "选择语音文件";
constexpr const char* kVoicePattern = "语音文件 (*.wav);;所有文件 (*)";

std::string SiteMissingMessage(const std::string& folder) {
    return "站点文件夹不存在：\n" + folder;
}
std::string SiteNotEnteredMessage(const std::string& folder) {
    return "无法打开站点文件夹：\n" + folder;
}
std::string SaveAsTakenMessage(const std::string& folder) {
    return "该文件夹中已有配置文件，请选择另一个文件夹：\n" + folder;
}
constexpr const char* kSaveAsSameFolder = "请选择当前站点以外的文件夹。";
std::string CopyFailedMessage(const std::string& name, const std::string& folder) {
    return "站点文件复制失败：" + name + "\n" + folder;
}
std::string NewSiteMadeMessage(const std::string& folder) {
    return "该文件夹是空的，已在其中建立新站点（出厂设置）：\n" + folder;
}
std::string FolderNotMadeMessage(const std::string& folder) {
    return platform::WithFileReason("无法建立文件夹：\n" + folder);
}
std::string VoiceMissingQuestion(const std::string& folder) {
    return std::string("语音文件") + kVoiceFileName + "不存在!请核实文件及名称\n查找的文件夹：" +
           folder + "\n要选择一个语音文件复制到站点中吗？";
}
constexpr const char* kChosenVoiceTooLong = "所选语音文件长度应小于160K!";
std::string VoiceCopyFailedMessage(const std::string& path) {
    return "语音文件复制失败：\n" + path;
}

std::string PortName(int index) { return "COM" + std::to_string(index + 1); }

}  // namespace

void MainWindow::SetUpSite() {
    if (!settingsPath_.empty()) {
        settings_ = LoadSettings(settingsPath_);
        ApplySettings(settings_);
        documents::SetTechnician(settings_.technician);
    }
    RememberSite(settings_.recentSites, site_.Folder());
    ShowSiteState();
    SaveSettingsNow();
}

void MainWindow::ApplySettings(const WindowSettings& s) {
    SetCheck(kSerialRadio, !s.ip);
    SetCheck(kIpRadio, s.ip);
    if (!s.port.empty()) RestorePort(s.port);
    if (!s.deviceIp.empty()) SetWindowText(kDeviceIpEdit, s.deviceIp);
    if (!s.destinationPort.empty()) SetWindowText(kDestinationPortEdit, s.destinationPort);
    if (!s.sourcePort.empty()) SetWindowText(kSourcePortEdit, s.sourcePort);
    for (const ItemBox& box : kItemBoxes) {
        const bool ticked = std::find(s.items.begin(), s.items.end(), box.cliKey) != s.items.end();
        SetCheck(box.controlId, ticked);
    }
    EnableTransportControls();
}

// COMn by its number; a found device by the path it opens, wherever the list has it now;
// anything else as typed text, which a run opens as a path.
void MainWindow::RestorePort(const std::string& port) {
    for (int i = 0; i < GetCount(kComPortBox); ++i) {
        const bool com = i < kComPortCount;
        if ((com && PortName(i) == port) || (!com && DeviceOfPort(i + 1) == port)) {
            SetCurSel(kComPortBox, i);
            ShowPortDevice();
            return;
        }
    }
    SetCurSel(kComPortBox, -1);
    SetWindowText(kComPortBox, port);
    ShowPortDevice();
}

WindowSettings MainWindow::CurrentSettings() const {
    WindowSettings s;
    s.ip = GetCheck(kIpRadio);
    const int selected = GetCurSel(kComPortBox);
    if (selected < 0) {
        s.port = GetWindowText(kComPortBox);
    } else {
        s.port = selected < kComPortCount ? PortName(selected) : DeviceOfPort(selected + 1);
    }
    s.deviceIp = GetWindowText(kDeviceIpEdit);
    s.destinationPort = GetWindowText(kDestinationPortEdit);
    s.sourcePort = GetWindowText(kSourcePortEdit);
    for (const ItemBox& box : kItemBoxes) {
        if (GetCheck(box.controlId)) s.items.push_back(box.cliKey);
    }
    s.recentSites = settings_.recentSites;
    s.overviewFolder = settings_.overviewFolder;
    s.parallelWrites = settings_.parallelWrites;
    s.overviewSort = settings_.overviewSort;
    s.overviewSortDescending = settings_.overviewSortDescending;
    s.technician = settings_.technician;
    return s;
}

// A settings file that cannot be written costs only the memory of this session: no
// message interrupts the work for it.
void MainWindow::SaveSettingsNow() {
    if (!IsOpen()) return;
    settings_ = CurrentSettings();
    if (!settingsPath_.empty()) SaveSettings(settingsPath_, settings_);
}

// The title names the site; the recent box lists the sites still there, this one first.
void MainWindow::ShowSite() {
    const std::string here = site_.Folder();
    SetCaption(SiteCaption(Template().caption, here, model::ReadCard(site_).Get(CardField::Customer)) +
               ReadOnlyMark());
    auto& recent = settings_.recentSites;
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [](const std::string& site) { return !folders::IsDirectory(site); }),
                 recent.end());
    ResetContent(kRecentSitesBox);
    for (const std::string& site : recent) AddString(kRecentSitesBox, site);
    const auto at = std::find(recent.begin(), recent.end(), here);
    SetCurSel(kRecentSitesBox, at == recent.end() ? -1 : static_cast<int>(at - recent.begin()));
}

// The compare and report choosers start in the site's folder and the record, the image and
// the voice file are the site's (UseSite), so they follow the site without being set here.
void MainWindow::ShowSiteState() {
    ShowSite();
    TakeSitePanel();
    ShowRecordState();
    ClearRunDisplay();
    TraceIntoSite();
}

bool MainWindow::SwitchToSite(const std::string& chosen) {
    const std::string folder = folders::Normalized(chosen);
    if (folder.empty() || !folders::IsDirectory(folder)) {
        MessageBox(SiteMissingMessage(chosen));
        ShowSite();
        return false;
    }
    if (!HoldsImage(folder) && !folders::IsEmptyDirectory(folder) &&
        !AskYesNo(NewSiteQuestion(folder))) {
        ShowSite();
        return false;
    }
    if (!folders::CanListDirectory(folder)) {
        MessageBox(SiteNotEnteredMessage(folder));
        ShowSite();
        return false;
    }
    const bool empty = !HoldsImage(folder) && folders::IsEmptyDirectory(folder);
    if (!TakeSiteLease(folder)) {
        ShowSite();
        return false;
    }
    UseSite(model::Site(folder));
    // The same crash-safe creation as at start-up; a site whose image cannot be made is
    // still the site (its boot and voice jobs work), as at start-up. An empty folder that
    // becomes a site says so: the installer may have meant another one.
    const ImageStatus status = CreateImageIfMissing(site_.Image());
    if (status != ImageStatus::Ok) {
        MessageBox(ImageStatusMessage(status));
    } else if (empty) {
        MessageBox(NewSiteMadeMessage(folder));
    }
    RememberSite(settings_.recentSites, site_.Folder());
    ShowSiteState();
    SaveSettingsNow();
    return true;
}

// The choosers of another site start beside this one, where an installer keeps his
// sites, not inside it.
void MainWindow::OnOpenSite() {
    if (WriteInProgress()) return;
    const std::string folder = ChooseFolder(kOpenSiteTitle, folders::ParentFolder(site_.Folder()));
    if (!folder.empty()) SwitchToSite(folder);
}

// A site's image or folder dropped on the window opens that site, as one given to the
// window at start does; of several, the first.
void MainWindow::OnDropPaths(const std::vector<std::string>& paths) {
    if (WriteInProgress()) return;
    const std::string site = SiteOfPath(paths.front());
    if (site.empty()) {
        MessageBox(NotASiteMessage(paths.front()));
        return;
    }
    if (site != site_.Folder()) SwitchToSite(site);
}

// A new site goes into a folder the chooser names: an existing one, or one typed in, made
// here.
void MainWindow::OnSaveSiteAs() {
    if (WriteInProgress()) return;
    const std::string chosen =
        ChooseNewFolder(kSaveSiteAsTitle, folders::ParentFolder(site_.Folder()));
    if (chosen.empty()) return;
    const std::string folder = folders::Normalized(chosen);
    const std::string here = site_.Folder();
    if (folder.empty() || folder == here) {
        MessageBox(kSaveAsSameFolder);
        return;
    }
    if (!folders::IsDirectory(folder) && !folders::CreateDirectories(folder)) {
        MessageBox(FolderNotMadeMessage(folder));
        return;
    }
    // Another panel's site is never overwritten by a copy of this one.
    if (HoldsImage(folder)) {
        MessageBox(SaveAsTakenMessage(folder));
        return;
    }
    const int from = KeepHistory();
    if (const std::string failed = CopySiteFiles(here, folder); !failed.empty()) {
        MessageBox(CopyFailedMessage(failed, folder));
        return;
    }
    // The site it was saved from is its template, for every item.
    if (!RememberSavedFrom(folder, here)) MessageBox(TemplateNotRememberedMessage(folder));
    // The copy starts a history of its own, which says where it came from.
    if (SwitchToSite(folder) && from > 0) RecordHistory(documents::SavedFromWhat(here, from));
}

void MainWindow::OnRecentSite() {
    if (WriteInProgress()) return;
    const int index = GetCurSel(kRecentSitesBox);
    const std::string folder = GetItemText(kRecentSitesBox, index);
    if (folder.empty() || folder == site_.Folder()) return;
    SwitchToSite(folder);
}

bool MainWindow::RefusedMissingPort() {
    if (GetCheck(kIpRadio)) return false;
    const std::string device = DeviceOfPort(GetCurSel(kComPortBox) + 1);
    if (device.empty() || platform::SerialDeviceThere(device)) return false;
    platform::SerialOpenFailure missing;
    missing.error = platform::SerialOpenError::Missing;
    missing.device = device;
    RefuseStart(panel_link::OpenFailureMessage(missing));
    return true;
}

// --- the site and the panels of other sites -------------------------------------------

std::string MainWindow::PanelIndexFolder() const {
    return !panelIndexFolder_.empty() ? panelIndexFolder_ : office::PanelIndexBeside(settingsPath_);
}

bool MainWindow::VoiceFileReady() {
    // Without a chooser (the command line) the run says itself that the file is missing.
    if (folders::FileSize(site_.Voice()) || !platform::CurrentBackend().HasChoosers()) {
        return true;
    }
    const std::string here = site_.Folder();
    if (!AskYesNo(VoiceMissingQuestion(here))) return false;
    const std::string chosen = ChooseFile(kChooseVoiceTitle, here, kVoicePattern);
    if (chosen.empty()) return false;
    const auto size = folders::FileSize(chosen);
    if (size && *size > kMaxVoiceLength) {
        MessageBox(kChosenVoiceTooLong);
        return false;
    }
    if (!size || !folders::CopyFileAtomically(chosen, site_.Voice())) {
        MessageBox(VoiceCopyFailedMessage(chosen));
        return false;
    }
    return true;
}

}  // namespace app
