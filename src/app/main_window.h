#pragma once
// The main window: opens the editors, resets the defaults, chooses the transport and
// starts the write jobs, whose run its timer drives.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/site_lease.h"
#include "model/site.h"
#include "download/download_run.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"
#include "platform/system/serial_ports.h"
#include "writer/panel_writer.h"

namespace panel_link {
struct UdpLinkState;
}

namespace app {

class RecordActions;

const platform::DialogTemplate& MainWindowTemplate();

class MainWindow : public platform::Dialog {
  public:
    static constexpr int kDialogId = 102;

    MainWindow();
    ~MainWindow() override;

    // The control lock around a write run.
    void DisableMainControls();
    void EnableMainControls(bool failed);

    // Where the port box's found devices come from: the machine's own by default; tests
    // give their own. Takes effect at the next listing (start-up, "刷新").
    using PortLister = std::function<std::vector<platform::SerialPortInfo>()>;
    void SetPortLister(PortLister lister);
    // The device a run over port number port (the port box's index + 1) opens: COM1 to
    // COM8 as SerialPort::DeviceName names them, then the found devices; 0 (nothing
    // chosen) opens what was typed into the box. Empty when that names nothing.
    std::string DeviceOfPort(int port) const;

    // For front ends and tests that watch a run.
    const panel_link::UdpLinkState& UdpState() const;
    const download::DownloadRun& Run() const;
    // The write service under the window: its lines, its run and its record keeper.
    const writer::PanelWriter& Writer() const;
    writer::PanelWriter& Writer();
    // A job has been pressed and its run has not ended yet.
    bool WriteInProgress() const;
    // How the last run ended; meaningful once WriteInProgress() is false again.
    download::RunOutcome LastRunOutcome() const;
    // The figures of the run going, or of the last one.
    download::RunProgress Progress() const;

    // --- sites and remembered settings ----------------------------------------------
    // The file the window reads its settings from when it opens and writes them to as
    // they change; none (the default: the command line, most tests) keeps them in memory.
    // Set before Create().
    void UseSettingsFile(std::string path) { settingsPath_ = std::move(path); }
    // Where the index of which site each panel was last written for lives: beside the
    // settings file unless set (the command line, which reads no settings, sets the
    // user's own); none keeps no index. Set before Create().
    void UsePanelIndex(std::string folder);
    // The settings as the window's controls hold them now, recent sites included.
    WindowSettings CurrentSettings() const;
    // The site the window shows: its folder and its files, which the editors, the run, the
    // record and its trace, the lease and the documents all take from here. It is the
    // working directory when the window opens (start-up chose it) and changes only with a
    // switch of site; the working directory is not read again, nor changed.
    const model::Site& ShownSite() const { return site_; }
    // The site the window opens on instead of the working directory (the command line's
    // --dir). Set before Create().
    void OpenOnSite(model::Site site) { startSite_ = std::move(site); }
    // The recent sites, the current one first, as the recent-sites box lists them.
    const std::vector<std::string>& RecentSites() const { return settings_.recentSites; }

    // The command line 站点总览 writes each site with: the one installed beside this
    // program unless set (tests give the one they built).
    void UseCommandLine(std::string program) { cliProgram_ = std::move(program); }

    // The panel record and the trace of this window's runs.
    RecordActions& Records();
    // Starts a write job as its button does, with the groups a selected-items job writes.
    void StartWrite(download::DownloadRun::Job job, const download::GroupSet& groups);
    // 继续上次写入: false (after saying why) when there is nothing to resume.
    bool StartResume();
    // 停止写入.
    void StopWrite() { OnStopWrite(); }
    // 缺省设置 once confirmed: false when refused or not done (the window said why).
    bool ResetToDefaults();

    // A write into another panel than the one the site's record names asks first; without
    // asking (a test driving the window as a program would) the window says which panels
    // they are and writes.
    void AskBeforeAnotherPanel(bool ask) { askAnotherPanel_ = ask; }
    // The window a person works in lists the site's consistency findings before a write
    // of the image (仍然写入 or not); a window a program drives (the command line, the
    // tests of the write itself) writes what it is given.
    void CheckBeforeWrite(bool check) { checkBeforeWrite_ = check; }
    // What start-up has to tell (where the first site was made, a path that named no
    // site), shown over the window once it shows its site. Set before Create().
    void SayAtStart(std::vector<std::string> messages) { startMessages_ = std::move(messages); }

    // --- two windows, one site (main_window_lease.cpp) -------------------------------
    // The window takes a lease of each site it shows, through system (the real one, or a
    // test's); without it (the command line, most tests) it takes none. Set before
    // Create().
    void UseSiteLease(LeaseSystem system);
    // The site is held by another window and was opened to look at only.
    bool ReadOnly() const { return readOnly_; }
    // The site's folder (or its image) cannot be written: its editors open to look at,
    // and the window said so when it opened the site. The check is the system's unless a
    // test sets its own (a test run as root can write every folder).
    bool FolderReadOnly() const { return folderReadOnly_; }
    void UseFolderCheck(std::function<bool(const std::string&)> writable) {
        folderWritable_ = std::move(writable);
    }

    // --- the site's history and card (main_window_history.cpp) -----------------------
    // Before a change: the image as it stands is kept as a version when the history does
    // not hold it yet. Nothing for a read-only site. The number of the version kept.
    int KeepHistory();
    // After a change: the image and card as they are now, a version doing what. Any
    // message of the history (it could not be saved, a damaged one set aside) is shown.
    int RecordHistory(const std::string& what);
    // 历史's 恢复 once confirmed: false (after saying why) when not done.
    bool RestoreVersion(int number);

  protected:
    bool OnInitDialog() override;
    // Another copy of the tool may have changed the site meanwhile.
    void OnWindowActivated() override;
    // Start-up's messages wait for the loop (the run's wake-ups are the service's own).
    void OnTimer(int timerId) override;
    void OnSysCommand(int command) override;
    // The close box: while a write runs it asks first, and stops the run before closing.
    void OnCancel() override;
    // Esc must not end the program in the middle of the work; the close box still does.
    bool EscapeEndsDialog() const override { return false; }

  private:
    void SetUpControls();
    void EnableTransportControls();
    // The label beside 启动IP: whether the UDP link is open.
    void ShowUdpLink();
    void OnSerialRadio();
    void OnIpRadio();
    void OnStartUdp() { StartUdpLink(); }
    // The UDP link from the fields: "" when started, else the message it showed.
    std::string StartUdpLink();
    void RefreshPorts();
    void ShowPortDevice();
    void OnDefaults();
    void OnEditor(int buttonId);
    void StartJob(int job);

    // The run's progress and its stop.
    void OnStopWrite();
    void ShowProgress();
    // The service's end of a write: status, controls and the closing message.
    void ShowWriteEnd(const writer::WriteEnd& end);
    // The line the radio buttons and the port box choose now.
    writer::WriteLine LineOfNextRun() const;
    void ShowFigures(int position, const std::string& elapsed, const std::string& left);
    // What the run says to the installer: a refused start also goes into the status, and
    // a run that chose its frames by the record says what it sent and relied on.
    void ShowRunMessage(const std::string& text);
    // A write that does not start says why, in the status as well as in a box.
    void RefuseStart(const std::string& why);
    // Asks (or says) when the next run reaches another panel than the site's, or one that
    // belongs to another site (one this site never written goes into, or one another
    // site's record names too); false when the installer declined.
    bool ConfirmPanel();
    std::string PanelIndexFolder() const;

    // Sites and settings (main_window_site.cpp).
    void SetUpSite();
    // Makes site the one every part of the window works on.
    void UseSite(model::Site site);
    void ApplySettings(const WindowSettings& settings);
    void RestorePort(const std::string& port);
    void SaveSettingsNow();
    void ShowSite();
    // Everything the window shows of the site it is on, after start-up chose it or the
    // installer switched: caption and recent sites, the transport of the site's panel,
    // the record's markers and panel, the trace file, and no figures or status of a run
    // in another site. Every control derived from a site is refreshed here.
    void ShowSiteState();
    void TakeSitePanel();
    void ClearRunDisplay();
    void ClearStatus();
    void OnOpenSite();
    void OnDropPaths(const std::vector<std::string>& paths) override;
    void OnSaveSiteAs();
    void OnRecentSite();
    // 站点总览 (main_window_overview.cpp); a site chosen there is opened here.
    void OnOverview();
    // 历史 and 站点信息 (main_window_history.cpp).
    void OnHistory();
    void OnSiteInfo();
    // After a write: the run noted on the version it wrote.
    void NoteHistoryWrite(const panel_link::PanelId& panel);
    // Runs work with the site's trace file closed, so that another process may write it.
    void ReleaseTraceWhile(const std::function<void()>& work);
    // Makes folder the current site; a folder without an image gets the factory image,
    // after a question unless it is empty. False when the site stays as it was.
    bool SwitchToSite(const std::string& folder);
    // The voice job's file: present, or chosen now and copied into the site.
    bool VoiceFileReady();

    model::Site site_;
    std::optional<model::Site> startSite_;
    std::string settingsPath_;
    std::string panelIndexFolder_;
    WindowSettings settings_;
    std::string cliProgram_;
    std::vector<std::string> startMessages_;
    bool initialising_ = false;  // inside OnInitDialog: the window is not on the screen yet
    bool askAnotherPanel_ = true;
    bool checkBeforeWrite_ = false;

    // The panel record's controls (main_window_record.cpp).
    void BindRecordControls();
    void EnableRecordControls(bool enable);
    void ShowRecordState();
    void OnSelectChanged();
    void OnResume();
    void OnCompare();
    void OnExportReport();
    void OnTraceCheck();
    // Traces into the site's trace file while the setting is on.
    void TraceIntoSite();
    void OnForgetPanel();
    // The device and zone editor's "导入"; its chooser and messages belong to the editor.
    void ImportZoneTable(platform::Dialog& editor);

    // 防区总表 and the consistency list (main_window_zone_grid.cpp).
    void BindZoneGridControls();
    void OpenZoneGrid(int device, int zone);  // -1: on no zone
    void OnConsistencyCheck();
    // Before a write of the image: the list when the site has findings, 仍然写入 or not.
    bool ConsistentOrWriteAnyway(download::DownloadRun::Job job);

    // The lease (main_window_lease.cpp). Takes the lease of folder, the site about to be
    // shown: held by another window, it asks whether to open the site to look at only;
    // false when the installer declined. Sets the read-only locks either way.
    bool TakeSiteLease(const std::string& folder);
    void ReleaseSiteLease();
    void LockForReadOnly();
    // The title's mark of a read-only site ("" for one of this window).
    std::string ReadOnlyMark() const;
    // True (after saying so) when the site is read-only and action would change it.
    bool RefusedReadOnly();
    // True (after saying so, as the run would) when the serial line chosen names a device
    // that is not there: before the other-panel question, not after the installer's yes.
    bool RefusedMissingPort();
    // What the image and the record hold now, to tell a change by another copy.
    std::string SiteStamp();
    // The close box during a write: the question, while the run goes on underneath; false
    // when declined, or when the run ended meanwhile and closed it (its end then shows).
    bool AskToStopAndQuit();
    // The run ended while that question was open: the question closes and the run's
    // message waits until it has. True when the message was kept for then.
    bool HoldRunMessage(const std::string& text);

    std::unique_ptr<SiteLease> lease_;
    bool readOnly_ = false;
    bool folderReadOnly_ = false;
    std::function<bool(const std::string&)> folderWritable_;
    std::string siteStamp_;
    bool stopQuestionOpen_ = false;
    std::vector<std::string> heldRunMessages_;

    struct Link;  // transport and run state, kept out of this header
    std::unique_ptr<Link> link_;
};

}  // namespace app
