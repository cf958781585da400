#pragma once
// The main window on the headless backend with a real-time loop, given the command line's
// line and job as typed values (MainWindow::UseLine, StartJob …), so a write from the
// command line follows exactly the path of a write from the window, its checks included,
// without clicking or typing into its controls.

#include <functional>

#include "app/main_window.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "platform/system/console.h"
#include "platform/headless/headless_backend.h"

namespace app {
struct ResumePlan;
}

namespace cli {

class Session {
  public:
    // bar: show the run as a progress bar (a terminal) rather than as plain lines; json:
    // report it as JSON lines on stdout instead, every other line going to stderr.
    explicit Session(bool bar, bool json = false);
    // The window goes before the backend, which uninstalls itself when it goes.
    ~Session();

    // Start-up's own message, if any (the image could not be made), is printed; the
    // window opens all the same, as the boot and voice jobs do not need the image. The
    // defaults do, and fail after such a message without resetting anything.
    void Open(const model::Site& site);

    // Each returns the exit status.
    int Write(const Options& o);
    int Defaults();

  private:
    int WriteJob(const Options& o);
    int ChooseTransport(const Options& o);
    // The JSON lines: the figures when they have changed since the last line, and the end.
    void ReportProgress();
    void ReportEnd(int code);
    platform::console::Stream AnnounceStream() const;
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
    const bool json_;
    bool ended_ = false;  // the end's JSON line has been printed
    bool reportedAny_ = false;
    uint64_t framesTotal_ = 0;
    uint64_t reportedBytes_ = 0, reportedFrames_ = 0;
};

}  // namespace cli
