#pragma once
// The main window: opens the editors, resets the defaults, chooses the transport and
// starts the write jobs, whose run its timer drives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/serial_ports.h"

struct UdpLinkState;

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
    void HandleTimer(DownloadRun::Trigger trigger);

    // Where the port box's found devices come from: the machine's own by default; tests
    // give their own. Takes effect at the next listing (start-up, "刷新").
    using PortLister = std::function<std::vector<platform::SerialPortInfo>()>;
    void SetPortLister(PortLister lister);
    // The device a run over port number port (the port box's index + 1) opens: COM1 to
    // COM8 as SerialPort::DeviceName names them, then the found devices; 0 (nothing
    // chosen) opens what was typed into the box. Empty when that names nothing.
    std::string DeviceOfPort(int port) const;

    // For front ends and tests that watch a run.
    const UdpLinkState& UdpState() const;
    const DownloadRunState& RunState() const;
    // A job has been pressed and its run has not ended yet.
    bool WriteInProgress() const;
    // How the last run ended; meaningful once WriteInProgress() is false again.
    RunOutcome LastRunOutcome() const;

    // The panel record and the trace of this window's runs.
    RecordActions& Records();
    // Starts a write job as its button does, with the groups a selected-items job writes.
    void StartWrite(DownloadRun::Job job, const GroupSet& groups);

  protected:
    bool OnInitDialog() override;
    // The run's timer is the window's only timer.
    void OnTimer(int) override { HandleTimer(DownloadRun::Trigger::Tick); }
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
