#pragma once
// The main window: opens the editors, resets the defaults, chooses the transport and
// starts the write jobs, whose run its timer drives.

#include <memory>

#include "download/download_run.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"

struct UdpLinkState;

namespace app {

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

    // For front ends and tests that watch a run.
    const UdpLinkState& UdpState() const;
    const DownloadRunState& RunState() const;
    // A job has been pressed and its run has not ended yet.
    bool WriteInProgress() const;
    // How the last run ended; meaningful once WriteInProgress() is false again.
    RunOutcome LastRunOutcome() const;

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
    void OnDefaults();
    void OnEditor(int buttonId);
    void StartJob(int job);

    struct Link;  // transport and run state, kept out of this header
    std::unique_ptr<Link> link_;
};

}  // namespace app
