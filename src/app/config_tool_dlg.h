#pragma once
// The main window: opens the editors, resets the defaults, chooses the transport and
// starts the write jobs, whose run its timer drives.

#include <memory>

#include "download/download_run.h"
#include "platform/dialog.h"

struct UdpLinkState;

class CConfigToolDlg : public platform::Dialog {
  public:
    CConfigToolDlg();
    ~CConfigToolDlg() override;

    // The control lock around a write run.
    void DisableMainControls();
    void EnableMainControls(bool failed);

    // The run's step: on each tick of timer 1, and when an answer of the panel arrives.
    void HandleTimer(DownloadRun::Trigger trigger);

    // For front ends and tests that watch a run.
    const UdpLinkState& UdpState() const;
    const DownloadRunState& RunState() const;

  protected:
    bool OnInitDialog() override;
    // Timer 1 is the only timer of this window.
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
