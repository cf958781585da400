#pragma once
// A write from the command line: the write service on the headless loop with a real
// clock, given the command line's line and job as a request, its events printed as the
// command line's lines. No window: the checks before a write that the window makes too
// (another panel, another site's panel) come from the service, and the words of a run's
// end from the same catalogue as the window's.

#include <functional>
#include <optional>
#include <string>

#include "app/record_actions.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "model/site.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/console.h"
#include "writer/panel_writer.h"

namespace cli {

class Session final : writer::WriteListener {
  public:
    // bar: show the run as a progress bar (a terminal) rather than as plain lines; json:
    // report it as JSON lines on stdout instead, every other line going to stderr.
    explicit Session(bool bar, bool json = false);
    ~Session() override;

    // Opening the site makes its image when it has none; a message says when that fails
    // (the boot and voice jobs do not need the image; the defaults do, and fail after such
    // a message without resetting anything). A damaged record is set aside and said.
    void Open(const model::Site& site);

    // Each returns the exit status.
    int Write(const Options& o);
    int Defaults();

  private:
    // WriteListener
    void FrameGoing(const download::RunStatus& status) override;
    void WriteEnded(const writer::WriteEnd& end) override;

    // What the window's status box and its message boxes would show, printed.
    void SetStatus(const std::string& text);
    void Say(const std::string& text);
    void SayAny(const std::string& text);

    int WriteJob(const Options& o);
    int ChooseLine(const Options& o);
    // Says (never asks: the line is given explicitly) when the write reaches another panel
    // than the site's, or one another site was last written into.
    void SayWhosePanel();
    void StartWrite(download::Job job, const download::GroupSet& groups, bool changedOnly);
    // The JSON lines: the figures when they have changed since the last line, and the end.
    void ReportProgress();
    void ReportEnd(int code);
    platform::console::Stream AnnounceStream() const;
    int RunJob(const Options& o);

    platform::HeadlessEventLoop loop_;
    model::Site site_{"."};
    writer::PanelWriter writer_;
    app::RecordActions records_;
    writer::WriteLine line_;
    ProgressReporter reporter_;
    const bool json_;
    std::string status_;  // as the window's status box would hold it
    // The image could not be made when the site opened: no image for the defaults to reset.
    bool imageMissing_ = false;
    bool ended_ = false;  // the end's JSON line has been printed
    bool reportedAny_ = false;
    uint64_t reportedBytes_ = 0, reportedFrames_ = 0;
};

}  // namespace cli
