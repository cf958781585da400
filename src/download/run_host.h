#pragma once
// What the run needs of the main window, and what calls a step of the run.

#include <cstdint>
#include <string>

#include "download/run_clock.h"
#include "link/transport.h"

namespace download {

class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual void SetRunTimer(unsigned periodMs) = 0;  // timer 1
    virtual void KillRunTimer() = 0;
    virtual void ShowStatus(const std::string& text) = 0;  // edit 1024
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void EnableMainControls(bool failed) = 0;
    virtual int64_t NowMs() const = 0;
    // The line the main window has chosen now; a run keeps the one it started with.
    virtual panel_link::Transport& CurrentTransport() = 0;
};

}  // namespace download
