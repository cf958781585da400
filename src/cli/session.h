#pragma once
// The main window on the headless backend with a real-time loop, driven as a person at
// the window drives it: the command line sets the controls and presses the buttons, so a
// write from the command line follows exactly the path of a write from the window.

#include <functional>

#include "app/main_window.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "platform/headless/headless_backend.h"

namespace app {
struct ResumePlan;
}

namespace cli {

class Session {
  public:
    // bar: show the run as a progress bar (a terminal) rather than as plain lines.
    explicit Session(bool bar);
    // The window goes before the backend, which uninstalls itself when it goes.
    ~Session();

    // Start-up's own message, if any (the image could not be made), is printed; the
    // window opens all the same, as the boot and voice jobs do not need the image. The
    // defaults do, and fail after such a message without resetting anything.
    void Open();

    // Each returns the exit status.
    int Write(const Options& o);
    int Defaults();

  private:
    int ChooseTransport(const Options& o);
    void TickItems(const Options& o);
    void AnnounceWrite(const Options& o);
    void AnnounceResume(const Options& o, const app::ResumePlan& plan);
    // " over ..." and the line end.
    void AnnounceLine(const Options& o);
    // start presses the job's button (or starts the job); false when it did not respond.
    int RunJob(const Options& o, const std::function<bool()>& start);

    platform::HeadlessBackend backend_;
    // Messages start-up printed: an image it could not use (held by another program, say)
    // is no image for the defaults to reset.
    size_t startupMessages_ = 0;
    app::MainWindow window_;
    ProgressReporter reporter_;
};

}  // namespace cli
