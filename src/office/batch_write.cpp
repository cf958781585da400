#include "office/batch_write.h"

#include <algorithm>

#include "download/panel_record.h"
#include "download/site_panel.h"
#include "office/exit_codes.h"
#include "platform/system/direct_file.h"
#include "platform/system/folders.h"

namespace office {

namespace {

constexpr const char* kProgressOption = "--progress";
constexpr const char* kProgressJson = "json";

}  // namespace

// The udp flag tells which fields are filled: address and port for UDP, device for a serial line.
std::optional<PanelLine> LineOfPanel(const std::string& panel) {
    // A record is outside input: only a well-formed name becomes arguments, read where
    // every reader of a panel name reads it.
    const download::SitePanel site = download::ParsePanelName(panel);
    PanelLine line;
    switch (site.line) {
        case download::PanelLine::Udp:
            // Port 0 sends nowhere.
            if (site.destinationPort == 0) return std::nullopt;
            line.udp = true;
            line.address = site.address;
            line.port = std::to_string(site.destinationPort);
            return line;
        case download::PanelLine::Serial:
            // An argument, never an option: a device name starting with '-' is no device.
            if (site.device.starts_with("-")) return std::nullopt;
            line.device = site.device;
            return line;
        case download::PanelLine::None:
            break;
    }
    return std::nullopt;
}

std::vector<std::string> WriteArguments(const std::string& folder, const PanelLine& line,
                                        const std::string& traceName) {
    std::vector<std::string> args = {"--dir",   folder,
                                     "--trace", platform::folders::Join(folder, traceName),
                                     "write",   "--changed",
                                     kProgressOption, kProgressJson};
    if (line.udp) {
        args.insert(args.end(), {"--udp", line.address, "--dport", line.port, "--sport", "0"});
    } else {
        args.insert(args.end(), {"--port", line.device});
    }
    return args;
}

const char* StateText(SiteRunState state) {
    switch (state) {
        case SiteRunState::Waiting:
            return "等待";
        case SiteRunState::Running:
            return "写入中";
        // A site's run ends in the words its panel record gives a write's outcome.
        case SiteRunState::Done:
            return download::OutcomeText(download::WriteOutcome::Done);
        case SiteRunState::Failed:
            return download::OutcomeText(download::WriteOutcome::Failed);
        case SiteRunState::Stopped:
            return download::OutcomeText(download::WriteOutcome::Stopped);
    }
    return "";
}

SiteRunState StateOfExit(int exitCode) {
    if (exitCode == kExitOk) return SiteRunState::Done;
    if (exitCode == kExitInterrupted) return SiteRunState::Stopped;
    return SiteRunState::Failed;
}

std::string ProgressStatus(const WriteProgressEvent& progress) {
    const uint64_t percent =
        progress.bytesTotal ? progress.bytes * 100 / progress.bytesTotal : 0;
    return std::to_string(percent) + "%";
}

std::string EndStatus(const WriteEndEvent& end) {
    std::string text = !end.message.empty() ? end.message : end.reason.value_or("");
    // A row of a table: the lines of a message side by side.
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

// Each site lands in exactly one of the two lists. The runs keep the order of the sites, and Poll
// starts them in that order.
BatchPlan PlanBatch(const std::vector<SiteStatus>& sites) {
    BatchPlan plan;
    for (const SiteStatus& site : sites) {
        const auto line = LineOfPanel(site.panel);
        if (!line) {
            plan.refused.push_back(site.folder);
            continue;
        }
        SiteRun run;
        run.folder = site.folder;
        run.panel = site.panel;
        run.line = *line;
        plan.runs.push_back(std::move(run));
    }
    return plan;
}

// children_ takes its size from the member runs_, as the parameter has been moved from, so runs_
// must be declared before children_. A parallel of 0 becomes 1; otherwise Poll would start nothing
// and waiting runs would never finish.
BatchWrite::BatchWrite(std::string program, std::vector<SiteRun> runs, size_t parallel,
                       std::string traceName)
    : program_(std::move(program)),
      runs_(std::move(runs)),
      children_(runs_.size()),
      parallel_(std::clamp<size_t>(parallel, 1, kMaxParallel)),
      traceName_(std::move(traceName)) {}

size_t BatchWrite::RunningCount() const {
    return static_cast<size_t>(std::count_if(runs_.begin(), runs_.end(), [](const SiteRun& r) {
        return r.state == SiteRunState::Running;
    }));
}

// An empty batch counts as finished.
bool BatchWrite::Finished() const {
    return std::none_of(runs_.begin(), runs_.end(), [](const SiteRun& r) {
        return r.state == SiteRunState::Waiting || r.state == SiteRunState::Running;
    });
}

// A serial device carries one write at a time; UDP panels each have their own address.
bool BatchWrite::MayStart(size_t index) const {
    // Only running serial writes block. Of two sites on one device the second waits, while a UDP
    // site after it in the list may start.
    const SiteRun& run = runs_[index];
    if (run.line.udp) return true;
    return std::none_of(runs_.begin(), runs_.end(), [&](const SiteRun& r) {
        return r.state == SiteRunState::Running && !r.line.udp && r.line.device == run.line.device;
    });
}

// A window on the site holds the trace while 记录通讯过程 is ticked (站点总览 in that window
// lets go of it, a batch from elsewhere cannot make it): the site's run would fail with a
// bare "cannot write the trace", so the batch says why before the child starts.
bool BatchWrite::TraceHeld(const SiteRun& run) const {
    const std::string path = platform::folders::Join(run.folder, traceName_);
    if (!platform::FileExists(path)) return false;
    platform::DirectFile probe;
    const bool opened = probe.Open(path, platform::DirectFile::Mode::Update);
    probe.Close();
    return !opened && probe.InUse();
}

void BatchWrite::StartSite(size_t index, int64_t nowMs) {
    SiteRun& run = runs_[index];
    run.startMs = nowMs;
    if (TraceHeld(run)) {
        run.status = kTraceHeldMessage;
        End(index, SiteRunState::Failed, nowMs);
        return;
    }
    auto child = std::make_unique<platform::process::ChildProcess>();
    if (!child->Start(program_, WriteArguments(run.folder, run.line, traceName_))) {
        run.status = "无法启动 " + program_;
        End(index, SiteRunState::Failed, nowMs);
        return;
    }
    run.state = SiteRunState::Running;
    children_[index] = std::move(child);
}

// The events among the whole lines that came since from; a line cut off by the end of
// what was read is taken when the rest of it comes. What is not an event (a message the
// child printed on its error stream) stays in the output only.
void BatchWrite::TakeEvents(SiteRun& run, size_t from) {
    size_t start = run.output.rfind('\n', from == 0 ? 0 : from - 1);
    start = (start == std::string::npos || from == 0) ? 0 : start + 1;
    for (;;) {
        const size_t end = run.output.find('\n', start);
        if (end == std::string::npos) return;
        const std::string_view line(run.output.data() + start, end - start);
        start = end + 1;
        const std::optional<WriteEvent> event = ParseWriteEvent(line);
        if (!event) continue;
        if (const auto* progress = std::get_if<WriteProgressEvent>(&*event)) {
            run.progress = *progress;
            run.status = ProgressStatus(*progress);
        } else {
            run.end = std::get<WriteEndEvent>(*event);
            run.status = EndStatus(*run.end);
        }
    }
}

void BatchWrite::Collect(size_t index, int64_t nowMs) {
    SiteRun& run = runs_[index];
    platform::process::ChildProcess& child = *children_[index];
    // The exit is looked at first, so that what is read after it is all the child said.
    const std::optional<int> code = child.Poll();
    const std::string text = child.ReadAvailable();
    if (!text.empty()) {
        const size_t from = run.output.size();
        run.output += text;
        TakeEvents(run, from);
    }
    if (!code) return;
    run.exitCode = code;
    children_[index].reset();
    End(index, StateOfExit(*code), nowMs);
}

// State and end time are set before the callback, so a handler that asks RunningCount or Finished
// already sees this run as ended.
void BatchWrite::End(size_t index, SiteRunState state, int64_t nowMs) {
    runs_[index].state = state;
    runs_[index].endMs = nowMs;
    if (onEnded) onEnded(index);
}

void BatchWrite::Poll(int64_t nowMs) {
    // Collecting comes first so that a slot or serial device freed by an exit can be used again in
    // the same call.
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i].state == SiteRunState::Running) Collect(i, nowMs);
    }
    // stopping_ is tested in each round because a failed start calls onEnded, whose handler may
    // call Stop. The running count is also taken afresh, so a failed start uses up no slot.
    for (size_t i = 0; i < runs_.size() && !stopping_; ++i) {
        if (RunningCount() >= parallel_) break;
        if (runs_[i].state == SiteRunState::Waiting && MayStart(i)) StartSite(i, nowMs);
    }
}

void BatchWrite::Stop(int64_t nowMs) {
    if (stopping_) return;
    // Set before the loop, so a handler called from End can neither repeat the stop nor start a
    // site through Poll.
    stopping_ = true;
    for (size_t i = 0; i < runs_.size(); ++i) {
        // The run stays Running here; its exit code decides later, so a child that still exits
        // with 0 is Done, not Stopped.
        if (runs_[i].state == SiteRunState::Running) children_[i]->Interrupt();
        if (runs_[i].state == SiteRunState::Waiting) {
            runs_[i].status = "未开始";
            End(i, SiteRunState::Stopped, nowMs);
        }
    }
}

}  // namespace office
