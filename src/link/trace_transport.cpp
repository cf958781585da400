#include "link/trace_transport.h"

#include <algorithm>
#include <cstdio>

#include "link/frame_view.h"

namespace panel_link {

namespace {

// Enough whole lines to give a note their room however the disk's blocks fall.
constexpr size_t kLinesKept = 16;

}  // namespace

bool TraceFile::Open(const std::string& path) {
    if (!file_.Open(path, platform::DirectFile::Mode::Append)) return false;
    path_ = path;
    end_ = file_.Length();
    lineStarts_.clear();
    incomplete_ = false;
    return true;
}

void TraceFile::Put(const std::string& line) {
    if (!file_.IsOpen() || incomplete_) return;
    const std::string text = platform::LocalTimeText(clock_(), platform::TimeFormat::Millisecond) + " " + line + "\n";
    // A failed write loses the rest of the trace, never the run.
    if (!file_.WriteAt(end_, text.data(), text.size())) {
        EndIncomplete();
        return;
    }
    if (lineStarts_.size() == kLinesKept) lineStarts_.erase(lineStarts_.begin());
    lineStarts_.push_back(end_);
    end_ += text.size();
}

// A torn line would read as a frame that was half sent. What was written of it goes; the
// note then takes its place, or, on a disk that has no room for it, the place of as
// many of the last lines as it needs (cutting a file frees its blocks).
void TraceFile::EndIncomplete() {
    incomplete_ = true;
    const std::string note = platform::LocalTimeText(clock_(), platform::TimeFormat::Millisecond) + " # " + kTraceIncomplete + "\n";
    for (;;) {
        if (file_.Truncate(end_) && file_.WriteAt(end_, note.data(), note.size())) {
            end_ += note.size();
            return;
        }
        if (lineStarts_.empty()) break;
        end_ = lineStarts_.back();
        lineStarts_.pop_back();
    }
    file_.Truncate(end_);
}

void TraceFile::Bytes(const char* direction, std::span<const uint8_t> bytes,
                      const std::string& decoded) {
    Put(std::string(direction) + " " + HexBytes(bytes) + " | " + decoded);
}

void TraceFile::Note(const std::string& text) { Put("# " + text); }

std::string TraceTransport::Open() {
    std::string refusal = inner_->Open();
    file_.Note(refusal.empty() ? "open " + inner_->PanelName().Text()
                               : "open failed: " + refusal.substr(0, refusal.find('\n')));
    return refusal;
}

void TraceTransport::BeginRun() {
    lastData_.clear();
    resends_ = 0;
    inner_->BeginRun();
}

void TraceTransport::Send(std::span<const uint8_t> frame) {
    unsigned resend = 0;
    if (ReadDataFrame(frame)) {
        // The same frame sent three times counts as 0, 1, 2. Reply frames do not pass
        // ReadDataFrame, so one sent in between leaves the count alone.
        if (std::equal(frame.begin(), frame.end(), lastData_.begin(), lastData_.end())) {
            resend = ++resends_;
        } else {
            lastData_.assign(frame.begin(), frame.end());
            resends_ = 0;
        }
    }
    // Noted before sending, so the timestamp does not include the time the inner transport takes.
    file_.Bytes("send", frame, DescribeSent(frame, resend));
    inner_->Send(frame);
}

std::vector<uint8_t> TraceTransport::TakeAnswer() {
    std::vector<uint8_t> answer = inner_->TakeAnswer();
    // A take that finds nothing leaves no line, so repeated polling does not fill the trace.
    if (!answer.empty()) file_.Bytes("recv", answer, DescribeAnswer(answer));
    return answer;
}

void TraceTransport::Close() {
    inner_->Close();
    file_.Note("close " + inner_->PanelName().Text());
}

}  // namespace panel_link
