#pragma once
// The trace: every frame sent to the panel and every answer taken from it, one line each,
// with the time to the millisecond, the bytes in hex and what they say. Written line by
// line as the run goes, so a trace of a run that hung or was killed ends where the run did.
//
//   2024-06-01 12:34:56.789 send FF FF 8F 6A ... | data frame, address 0x003A98 (15000), 128 bytes,
//   first send 2024-06-01 12:34:56.801 recv FF FF 05 F1 09 | answer FF FF, code 0xF1: busy, not yet
//   accepted 2024-06-01 12:34:56.952 send FF FF 05 7C 80 | reply frame to FF FF

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/transport.h"
#include "platform/system/direct_file.h"
#include "platform/system/wall_clock.h"

namespace panel_link {

class TraceFile {
  public:
    using Clock = std::function<int64_t()>;

    explicit TraceFile(Clock clock = platform::WallClockMs) : clock_(std::move(clock)) {}

    // Opens path for appending (created when missing). False when it cannot be written:
    // a link or a file of another owner at the name is refused (the trace holds the
    // panel's codes, and the batch appends to it on every run), and
    // platform::LastFileProblem() says why.
    bool Open(const std::string& path);
    void Close() { file_.Close(); }
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Path() const { return path_; }

    // One line: timestamp, direction, hex bytes, " | ", decoded.
    void Bytes(const char* direction, std::span<const uint8_t> bytes, const std::string& decoded);
    // A line of its own after the timestamp and "#": the run's start, its line, its close.
    void Note(const std::string& text);

    // Set once a line could not be written: the trace then ends with kTraceIncomplete
    // (or at the last whole line where not even that fits) and takes no more lines.
    bool Incomplete() const { return incomplete_; }

  private:
    void Put(const std::string& line);
    // Ends the trace at its last whole line with a note saying it is incomplete.
    void EndIncomplete();

    Clock clock_;
    platform::DirectFile file_;
    std::string path_;
    uint64_t end_ = 0;
    // Where the last few whole lines start: a note that does not fit after them on a full
    // disk takes the room of the last ones.
    std::vector<uint64_t> lineStarts_;
    bool incomplete_ = false;
};

// The last line of a trace that could not be written whole.
inline constexpr const char* kTraceIncomplete = "通讯记录不完整：此后的内容未能写入";

// Passes everything to the transport the run would have used and writes what goes over
// it into the trace file. A frame sent again unchanged is a resend, numbered.
class TraceTransport : public Transport {
  public:
    explicit TraceTransport(TraceFile& file) : file_(file) {}

    void SetInner(Transport& inner) { inner_ = &inner; }
    Transport* Inner() const { return inner_; }

    std::string Open() override;
    void BeginRun() override;
    void Send(std::span<const uint8_t> frame) override;
    std::vector<uint8_t> TakeAnswer() override;
    void Close() override;
    size_t MinAnswerLength() const override { return inner_->MinAnswerLength(); }
    bool TickMayTakeAnswer() const override { return inner_->TickMayTakeAnswer(); }
    bool AnswerDrivenSendSetsTimeout() const override {
        return inner_->AnswerDrivenSendSetsTimeout();
    }
    unsigned LineMs(size_t count) const override { return inner_->LineMs(count); }
    unsigned CopyWindowMs() const override { return inner_->CopyWindowMs(); }
    PanelId PanelName() const override { return inner_->PanelName(); }

  private:
    TraceFile& file_;
    Transport* inner_ = nullptr;
    std::vector<uint8_t> lastData_;
    unsigned resends_ = 0;
};

}  // namespace panel_link
