/*
 * Turns a write's statuses and byte counts into terminal output: a plain line per changed code, or
 * one bar redrawn in place. FrameStatus stores the newest figures before DrawBar may skip a
 * redraw, so Status can force a last draw that shows them. While barShown_ is set the cursor is
 * still on the bar's line, which Status and Message end before printing their own text.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/console.h"

namespace console = platform::console;

namespace cli {

std::string ProgressBarLine(const std::string& status, uint64_t sent, uint64_t total,
                            double elapsedSeconds) {
    constexpr uint64_t kWidth = 30;
    // Rounds down and stops at 30 cells: 50 of 200 bytes fills 7. A zero total gives an empty bar
    // instead of a division by zero.
    const uint64_t filled = total ? std::min(sent * kWidth / total, kWidth) : 0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');

    std::string left = "--:--";
    if (sent > 0 && elapsedSeconds >= 0.5) {
        const uint64_t rest = total > sent ? total - sent : 0;
        // Average rate so far, to the nearest second: 1000 of 4000 bytes in 10 s leaves 30 s,
        // shown as 0:30.
        const auto seconds = static_cast<long>(
            elapsedSeconds * static_cast<double>(rest) / static_cast<double>(sent) + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
        left = text;
    }
    char line[512];
    std::snprintf(line, sizeof line, "\r%-10s [%s] %llu/%llu bytes, %s left\x1b[K", status.c_str(),
                  bar.c_str(), static_cast<unsigned long long>(sent),
                  static_cast<unsigned long long>(total), left.c_str());
    return line;
}

void ProgressReporter::Status(const std::string& text) {
    if (quiet_) return;
    // The end of a run: its own line, after a bar brought up to date.
    if (barShown_) DrawBar(true);
    EndBarLine();
    console::Print(console::Stream::Out, "%s\n", text.c_str());
    // Lets the next frame's code print even if it repeats the last one.
    last_.clear();
}

void ProgressReporter::FrameStatus(const std::string& code, uint64_t taken, uint64_t total) {
    if (quiet_) return;
    taken_ = taken;
    total_ = total;
    if (!bar_) {
        if (code == last_) return;
        last_ = code;
        console::Print(console::Stream::Out, "%s\n", code.c_str());
        return;
    }
    last_ = code;
    if (!firstFrame_) firstFrame_ = Clock::now();
    DrawBar(false);
}

void ProgressReporter::Message(const std::string& text) {
    lastMessage_ = text;
    EndBarLine();
    console::Print(console::Stream::Err, "%s\n", text.c_str());
}

void ProgressReporter::EndBarLine() {
    if (!barShown_) return;
    console::Print(console::Stream::Out, "\n");
    barShown_ = false;
}

void ProgressReporter::DrawBar(bool force) {
    const auto now = Clock::now();
    // A fast run changes the status hundreds of times a second; the terminal need not.
    if (!force && barShown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;

    // firstFrame_ holds a value here: FrameStatus sets it before drawing, and Status draws only
    // after a bar was shown.
    const double elapsed = std::chrono::duration<double>(now - *firstFrame_).count();
    console::Write(console::Stream::Out, ProgressBarLine(last_, taken_, total_, elapsed));
    barShown_ = true;
}

}  // namespace cli
