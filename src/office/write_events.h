#pragma once
// What a write run tells a program that watches it (`panelcfg-cli write … --progress json`,
// read by the batch of writes and by offices' own scripts): one JSON object a line, the
// figures as the run goes and, last, how it ended. The writer and the reader are here
// together, so the format has one home.
//
//   {"event":"progress","bytes":512,"bytes_total":2048,"frames":4,"frames_total":16,
//    "elapsed_ms":800,"left_ms":2400}
//   {"event":"end","outcome":"done","frames_sent":3,"frames_held":13,"check":false,
//    "bytes":2048,"bytes_total":2048,"elapsed_ms":3100,"message":"写完成!","reason":null}
//
// left_ms is null until the run's pace is known; reason is null unless the run failed or
// did not start, and then holds the sentence that says why (the window's message).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "download/download_run.h"

namespace office {

struct WriteProgressEvent {
    uint64_t bytes = 0;  // accepted by the panel, or held by it as its record shows
    uint64_t bytesTotal = 0;
    uint64_t frames = 0;  // accepted, or passed over as held
    uint64_t framesTotal = 0;
    int64_t elapsedMs = 0;
    std::optional<int64_t> leftMs;
};

// "done", "failed", "stopped", "not-started" ("" for None, which no end has).
const char* OutcomeWord(download::RunOutcome outcome);

struct WriteEndEvent {
    download::RunOutcome outcome = download::RunOutcome::Failed;
    uint64_t framesSent = 0;  // data frames that went out
    uint64_t framesHeld = 0;  // passed over: the record said the panel held them
    // Nothing differed from the record: one frame went out to hear the panel answer.
    bool check = false;
    uint64_t bytes = 0;
    uint64_t bytesTotal = 0;
    int64_t elapsedMs = 0;
    std::string message;  // the run's closing words, as the window shows them
    std::optional<std::string> reason;  // why it failed or did not start
};

using WriteEvent = std::variant<WriteProgressEvent, WriteEndEvent>;

// One line, without its line end.
std::string JsonLine(const WriteProgressEvent& event);
std::string JsonLine(const WriteEndEvent& event);

// A line as JsonLine writes it; nullopt for anything else (a line of text, an object of
// another kind, a malformed one), which a reader passes over.
std::optional<WriteEvent> ParseWriteEvent(std::string_view line);

}  // namespace office
