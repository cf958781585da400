#include "download/record_keeper.h"

#include "download/download_run.h"
#include "download/site_panel.h"
#include "link/frame_view.h"
#include "model/config_image.h"
#include "platform/system/direct_file.h"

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

RecordKeeper::RecordKeeper(Clock wallClock)
    : imagePath(model::kImageFileName), voicePath(kVoiceFileName), clock_(std::move(wallClock)) {}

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
    const std::string path = RecordPath();
    if (!record_.OpenForPanel(path, start.panel)) {
        problem_ = platform::WithFileReason("主机记录文件无法写入: " + path);
        // What is known still chooses the frames of a write of only what changed.
        if (!record_.Load(path) || record_.Panel() != start.panel) record_.Clear();
    }
    tally_.selected = selecting_;
    // The write the record last learned from: one that sent nothing taught it nothing.
    const auto& writes = record_.Writes();
    for (auto w = writes.rbegin(); w != writes.rend() && tally_.recordMs == 0; ++w) {
        if (w->framesAccepted > 0) tally_.recordMs = w->endMs != 0 ? w->endMs : w->startMs;
    }
    WriteEntry entry;
    entry.startMs = clock_();
    entry.groups = start.groups;
    entry.voiceLength = start.voiceLength;
    entry.changedOnly = selecting_;
    entry.link = start.panel;
    if (ParsePanelName(start.panel).line == PanelLine::Udp) entry.sourcePort = sourcePort;
    record_.BeginWrite(entry);
    ForgetWhatTheJobChanges(start);
}

// Each frame forgets what it may change before it goes out anyway; doing it for the whole
// job first puts it on the disk with one sync instead of one a frame (a few milliseconds
// each, against a frame's round trip of about ten over UDP).
void RecordKeeper::ForgetWhatTheJobChanges(const RunStart& start) {
    std::vector<uint8_t> image;
    std::vector<uint8_t> voice;
    // The run holds its files while it goes; these reads take no lock.
    auto readWhole = [](const std::string& path, std::vector<uint8_t>& out) {
        platform::DirectFile file;
        if (!file.Open(path, platform::DirectFile::Mode::Read)) return;
        out.resize(static_cast<size_t>(file.Length()));
        out.resize(file.ReadAt(0, out.data(), out.size()));
    };
    const bool params = (start.groups & AllParameterGroups()).any();
    if (params) readWhole(imagePath, image);
    if (start.groups.test(kVoiceGroup)) readWhole(voicePath, voice);
    bool forgot = false;
    for (const PlannedFrame& frame : PlanFrames(start.groups, start.voiceLength)) {
        forgot |= record_.Forget(frame.address, FrameData(frame, image, voice), false);
    }
    if (forgot) record_.SyncMap();
}

bool RecordKeeper::WantFrame(uint32_t address, std::span<const uint8_t> data) {
    const bool wanted = !record_.KnownEqual(address, data);
    if (!wanted) ++tally_.held;
    return wanted;
}

void RecordKeeper::FrameSending(std::span<const uint8_t> frame) {
    ++tally_.sent;
    if (auto data = panel_link::ReadDataFrame(frame)) record_.Forget(data->address, data->data);
}

void RecordKeeper::FrameAccepted(std::span<const uint8_t> frame) {
    if (auto data = panel_link::ReadDataFrame(frame)) {
        record_.Accepted(data->address, data->data, clock_());
    }
}

void RecordKeeper::RunEnded(RunOutcome outcome) {
    selecting_ = false;
    changedOnly_ = false;
    if (running_) {
        EndRun(outcome);
    } else {
        tally_ = SelectionTally{};  // nothing went out: no figures of the run before
    }
    if (afterRun) afterRun();
}

void RecordKeeper::EndRun(RunOutcome outcome) {
    running_ = false;
    WriteOutcome written = WriteOutcome::Stopped;
    if (outcome == RunOutcome::Done) written = WriteOutcome::Done;
    if (outcome == RunOutcome::Failed) written = WriteOutcome::Failed;
    record_.EndWrite(written, clock_());
    if (record_.IsOpenForWriting() && !record_.Healthy() && problem_.empty()) {
        problem_ = "主机记录文件写入失败: " + RecordPath();
    }
    record_.Close();
}

}  // namespace download
