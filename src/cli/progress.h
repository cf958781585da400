#pragma once
// What the command line shows of a write: the statuses the write's events give (a plain
// line per new text, or one redrawn progress bar on a terminal while frames go out) and
// each message on stderr.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// One frame of the bar: the status text, 30 cells filled in proportion to sent/total,
// the byte counts and the time left, estimated from the rate so far once elapsedSeconds
// reaches half a second ("--:--" until then). Starts with "\r" and ends by clearing the
// rest of the terminal line.
std::string ProgressBarLine(const std::string& status, uint64_t sent, uint64_t total,
                            double elapsedSeconds);

class ProgressReporter {
  public:
    // quiet: no status lines at all (the run is reported as JSON lines instead).
    ProgressReporter(bool bar, bool quiet = false) : bar_(bar), quiet_(quiet) {}

    // A frame going out: its status code ("06.0-->77") and the job's bytes taken so far
    // of its total.
    void FrameStatus(const std::string& code, uint64_t taken, uint64_t total);
    // Any other status (the link started, the end of a run, a refusal): its own line.
    void Status(const std::string& text);
    // A message's text, on its own line of stderr.
    void Message(const std::string& text);
    // Ends the bar's line, if one is showing, so that what follows starts a line.
    void EndBarLine();
    // The text of the last message, "" before any.
    const std::string& LastMessage() const { return lastMessage_; }

  private:
    using Clock = std::chrono::steady_clock;

    void DrawBar(bool force);

    const bool bar_;
    const bool quiet_;
    std::string lastMessage_;
    bool barShown_ = false;
    std::string last_;
    uint64_t taken_ = 0, total_ = 0;
    std::optional<Clock::time_point> firstFrame_;
    Clock::time_point lastDraw_{};
};

}  // namespace cli
