#include "download/record_keeper.h"

#include <algorithm>

#include "download/download_run.h"
#include "download/site_panel.h"
#include "model/config_image.h"

namespace download {

GroupSet ChangedGroups(std::span<const uint8_t> image, const PanelRecord& record) {
    GroupSet changed;
    for (const PlannedFrame& frame : PlanFrames(AllParameterGroups())) {
        if (changed.test(frame.group)) continue;
        if (!record.KnownEqual(frame.address, FrameData(frame, image, {})))
            changed.set(frame.group);
    }
    return changed;
}

size_t FramesToSend(const std::vector<PlannedFrame>& plan, std::span<const uint8_t> image,
                    std::span<const uint8_t> voice, const PanelRecord& record) {
    size_t count = 0;
    for (const PlannedFrame& frame : plan) {
        if (!record.KnownEqual(frame.address, FrameData(frame, image, voice))) ++count;
    }
    return count;
}

std::string DamagedRecordSentence(const std::string& keptAs) {
    return "主机记录已损坏，已另存为 " + keptAs + "；下次写入将全部重写";
}

RecordKeeper::RecordKeeper(Clock wallClock)
    : imagePath(model::kImageFileName), clock_(std::move(wallClock)) {}

// A program that ends while its run goes on (the command line interrupted) leaves the
// write logged as stopped, not as still going.
RecordKeeper::~RecordKeeper() {
    if (running_) record_.EndWrite(WriteOutcome::Stopped, clock_());
}

void RecordKeeper::RunStarted(const RunStart& start) {
    problem_.clear();
    tally_ = SelectionTally{};
    selecting_ = changedOnly_;
    changedOnly_ = false;
    running_ = true;
    runPanel_ = start.panel;
    const std::string path = RecordPath();
    {
        PanelRecord site;
        sitePanelBefore_ = site.Load(path) ? panel_link::PanelId::Parse(site.Panel()) : panel_link::PanelId();
    }
    if (!record_.OpenForWrite(path, start.panel.Text(), clock_())) {
        problem_ = platform::WithFileReason("主机记录文件无法写入: " + path);
        // What is known still chooses the frames of a write of only what changed.
        if (!record_.Load(path) || record_.Panel() != start.panel.Text()) record_.Clear();
    } else if (!record_.SetAsideAs().empty()) {
        problem_ = DamagedRecordSentence(record_.SetAsideAs());
    }
    tally_.selected = selecting_;
    planned_ = selecting_ ? PlanFrames(start.groups, start.voiceLength).size() : 0;
    offered_ = 0;
    // The write the record last learned from: one that sent nothing, or only a check,
    // taught it nothing. A time it does not have is none (a damaged entry's zero).
    const auto& writes = record_.Writes();
    for (auto w = writes.rbegin(); w != writes.rend() && tally_.recordMs == 0; ++w) {
        if (w->framesAccepted > 0 && !w->check) {
            tally_.recordMs = w->endMs > 0 ? w->endMs : std::max<int64_t>(w->startMs, 0);
        }
    }
    WriteEntry entry;
    entry.startMs = clock_();
    entry.groups = start.groups;
    entry.voiceLength = start.voiceLength;
    entry.changedOnly = selecting_;
    entry.link = start.panel.Text();
    if (start.panel.LineKind() == panel_link::PanelId::Line::Udp) entry.sourcePort = sourcePort;
    record_.BeginWrite(entry);
    ForgetWhatTheJobChanges(start);
}

// Each frame forgets what it may change before it goes out anyway; doing it for the whole
// job first puts it on the disk with one sync instead of one a frame (a few milliseconds
// each, against a frame's round trip of about ten over UDP).
void RecordKeeper::ForgetWhatTheJobChanges(const RunStart& start) {
    // The run's own bytes: they are what its frames carry, and a second read of its files
    // could fail against its hold (on Windows it always does) or see other bytes.
    bool forgot = false;
    for (const PlannedFrame& frame : PlanFrames(start.groups, start.voiceLength)) {
        forgot |= record_.Forget(frame.address, FrameData(frame, start.image, start.voice), false);
    }
    if (forgot) record_.SyncMap();
}

// The check goes out as the job's last frame, once every frame before it was passed over:
// only then is it known that nothing else will go.
bool RecordKeeper::WantFrame(const FrameSlice& slice) {
    ++offered_;
    if (!record_.KnownEqual(slice.address, slice.data)) return true;
    if (tally_.sent == 0 && offered_ >= planned_) {
        tally_.check = true;
        record_.MarkCheck();
        return true;
    }
    ++tally_.held;
    return false;
}

void RecordKeeper::FrameSending(const FrameSlice& slice) {
    ++tally_.sent;
    record_.Forget(slice.address, slice.data);
}

void RecordKeeper::FrameAccepted(const FrameSlice& slice) {
    ++tally_.accepted;
    record_.Accepted(slice.address, slice.data, clock_());
}

void RecordKeeper::RunEnded(RunOutcome outcome) {
    selecting_ = false;
    changedOnly_ = false;
    if (running_) {
        EndRun(outcome);
    } else {
        tally_ = SelectionTally{};  // nothing went out: no figures of the run before
        runPanel_ = {};
        sitePanelBefore_ = {};
    }
    if (afterRun) afterRun();
}

void RecordKeeper::EndRun(RunOutcome outcome) {
    running_ = false;
    WriteOutcome written = WriteOutcome::Stopped;
    if (outcome == RunOutcome::Done) written = WriteOutcome::Done;
    if (outcome == RunOutcome::Failed) written = WriteOutcome::Failed;
    const std::string setAsideBefore = record_.SetAsideAs();
    record_.EndWrite(written, clock_());
    if (record_.IsOpenForWriting() && !record_.Healthy() && problem_.empty()) {
        problem_ = "主机记录文件写入失败: " + RecordPath();
    }
    if (record_.SetAsideAs() != setAsideBefore) {
        problem_ += (problem_.empty() ? "" : "\n") + DamagedRecordSentence(record_.SetAsideAs());
    }
    record_.Close();
}

}  // namespace download
