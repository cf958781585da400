#pragma once
// What a write run tells whoever runs it, as values: each frame as it goes out, and how the
// run ended. The run knows no window and no words for the installer; each front end turns
// these into its own texts.

#include <cstdint>
#include <string>

namespace download {

// How a run ended, so that callers need not read texts.
enum class RunOutcome { None, Done, Failed, Stopped, NotStarted };

// Why a run did not end well.
enum class RunFailure {
    None,
    AccessCode,  // the access code setting is malformed: nothing opened
    JobFile,     // the job's bytes could not all be read: nothing opened
    Line,        // the line would not open
    NoAnswer,    // the panel stopped answering
};

// The frame going out: its group and entry of the job, and how far through the job it is.
struct RunStatus {
    uint8_t group = 0;
    uint8_t entry = 0;
    int percent = 0;
};

// The panel's own status code of a frame going out: "06.0-->77" (group, entry, percent).
std::string StatusCode(const RunStatus& status);

struct RunEnd {
    RunOutcome outcome = RunOutcome::None;
    RunFailure failure = RunFailure::None;
    // The refusal's own words for AccessCode, JobFile and Line (the setting, the file or the
    // line says what is wrong); empty otherwise.
    std::string detail;
    // The run had opened its line (a stop before the first tick, or a refused start, had not).
    bool opened = false;
};

class RunEvents {
  public:
    virtual ~RunEvents() = default;
    // A frame of the job goes out (each frame once, as it is first sent).
    virtual void FrameGoing(const RunStatus& status) = 0;
    // The run has ended: its time stopped, its files and line closed, the observer told.
    virtual void RunEnded(const RunEnd& end) = 0;
};

}  // namespace download
