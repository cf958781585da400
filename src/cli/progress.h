#pragma once
// What the command line shows of a run: the status edit as it changes (a plain line per
// new text, or one redrawn progress bar on a terminal) and each message box on stderr.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialog/dialog.h"

namespace app {
class MainWindow;
}

namespace cli {

// One frame of the bar: the status text, 30 cells filled in proportion to sent/total,
// the byte counts and the time left, estimated from the rate so far once elapsedSeconds
// reaches half a second ("--:--" until then). Starts with "\r" and ends by clearing the
// rest of the terminal line.
std::string ProgressBarLine(const std::string& status, uint64_t sent, uint64_t total,
                            double elapsedSeconds);

class ProgressReporter : public platform::DialogView {
  public:
    // quiet: no status lines at all (the run is reported as JSON lines instead).
    ProgressReporter(const app::MainWindow& window, bool bar, bool quiet = false)
        : window_(window), bar_(bar), quiet_(quiet) {}

    void ControlChanged(int id) override;
    void Closed(int) override {}

    // A message box's text, on its own line of stderr.
    void Message(const std::string& text);
    // Ends the bar's line, if one is showing, so that what follows starts a line.
    void EndBarLine();
    // The text of the last message box, "" before any.
    const std::string& LastMessage() const { return lastMessage_; }

  private:
    using Clock = std::chrono::steady_clock;

    void DrawBar(bool force);

    const app::MainWindow& window_;
    const bool bar_;
    const bool quiet_;
    std::string lastMessage_;
    bool barShown_ = false;
    std::string last_;
    std::optional<Clock::time_point> firstFrame_;
    Clock::time_point lastDraw_{};
};

}  // namespace cli
