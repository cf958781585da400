#pragma once
// The main window: opens the editors, resets the defaults, chooses the transport and
// starts the write jobs, whose run its timer drives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "download/download_run.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"
#include "platform/system/serial_ports.h"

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

    // The run's step: from the run's timer, or from an answer that arrived.
    void HandleTimer(download::DownloadRun::Trigger trigger);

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
    // The settings as the window's controls hold them now, recent sites included.
    WindowSettings CurrentSettings() const;
    // The recent sites, the current one first, as the recent-sites box lists them.
    const std::vector<std::string>& RecentSites() const { return settings_.recentSites; }

    // The panel record and the trace of this window's runs.
    RecordActions& Records();
    // Starts a write job as its button does, with the groups a selected-items job writes.
    void StartWrite(download::DownloadRun::Job job, const download::GroupSet& groups);

  protected:
    bool OnInitDialog() override;
    // The run's timer is the window's only timer.
    void OnTimer(int) override { HandleTimer(download::DownloadRun::Trigger::Tick); }
    void OnSysCommand(int command) override;
    // The close box: while a write runs it asks first, and stops the run before closing.
    void OnCancel() override;
    // Esc must not end the program in the middle of the work; the close box still does.
    bool EscapeEndsDialog() const override { return false; }

  private:
    void SetUpControls();
    void EnableTransportControls();
    void OnSerialRadio();
    void OnIpRadio();
    void OnStartUdp();
    void RefreshPorts();
    void ShowPortDevice();
    void OnDefaults();
    void OnEditor(int buttonId);
    void StartJob(int job);

    // The run's progress and its stop.
    void OnStopWrite();
    void ShowProgress();
    void ShowFigures(int position, const std::string& elapsed, const std::string& left);

    // Sites and settings (main_window_site.cpp).
    void SetUpSite();
    void ApplySettings(const WindowSettings& settings);
    void RestorePort(const std::string& port);
    void SaveSettingsNow();
    void ShowSite();
    void OnOpenSite();
    void OnSaveSiteAs();
    void OnRecentSite();
    // Makes folder the current site; a folder without an image gets the factory image,
    // after a question unless it is empty. False when the site stays as it was.
    bool SwitchToSite(const std::string& folder);
    // The voice job's file: present, or chosen now and copied into the site.
    bool VoiceFileReady();

    std::string settingsPath_;
    WindowSettings settings_;

    // The panel record's controls (main_window_record.cpp).
    void BindRecordControls();
    void EnableRecordControls(bool enable);
    void ShowRecordState();
    void OnSelectChanged();
    void OnResume();
    void OnCompare();
    void OnExportReport();
    void OnTraceCheck();
    // The device and zone editor's "导入".
    void ImportZoneTable();

    struct Link;  // transport and run state, kept out of this header
    std::unique_ptr<Link> link_;
};

}  // namespace app
