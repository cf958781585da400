#include "cli/session.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "app/item_boxes.h"
#include "app/site.h"
#include "app/window_texts.h"
#include "cli/cli_texts.h"
#include "cli/history_commands.h"
#include "documents/site_versions.h"
#include "download/download_run.h"
#include "link/serial_port.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "office/panel_index.h"
#include "office/write_events.h"
#include "platform/system/console.h"
#include "platform/system/process.h"

namespace console = platform::console;
namespace window_texts = app::texts;

using namespace app;
using namespace model;
using namespace panel_link;
using namespace download;

namespace cli {

Session::Session(bool bar, bool json)
    : loop_(platform::HeadlessEventLoop::Clock::Real),
      writer_([this]() -> platform::EventLoop& { return loop_; }, *this),
      records_(writer_),
      reporter_(bar && !json, json),
      json_(json) {
    // As the window does once a run has closed the record: a record that went wrong is
    // set aside and said, and so is what went wrong with it.
    writer_.Keeper().afterRun = [this] {
        const std::string problem = writer_.Keeper().Problem();
        if (const std::string damaged = records_.SetAsideDamagedRecord(); !damaged.empty()) {
            Say(damaged);
        }
        if (!problem.empty()) Say(problem);
    };
}

Session::~Session() = default;

void Session::SetStatus(const std::string& text) {
    status_ = text;
    reporter_.Status(text);
}

void Session::Say(const std::string& text) { reporter_.Message(text); }

// What the site's history has to say (a damaged file set aside, a version not saved).
void Session::SayAny(const std::string& text) {
    if (!text.empty()) Say(text);
}

void Session::Open(const model::Site& site) {
    site_ = site;
    writer_.UseSite(site_);
    // The window's settings are not read here, but whose panel a write goes into is the
    // same question for both: they keep one index.
    writer_.UsePanelIndex(office::PanelIndexFolder());
    const ImageStatus status = CreateImageIfMissing(site_.Image());
    if (status != ImageStatus::Ok) {
        imageMissing_ = true;
        Say(StartupImageMessage(status, site_.Image()));
    }
    if (const std::string damaged = records_.SetAsideDamagedRecord(); !damaged.empty()) {
        Say(damaged);
    }
}

int Session::Write(const Options& o) {
    const int code = WriteJob(o);
    // Every write reported as JSON ends with its end line, a refusal before any run too.
    if (json_ && !ended_) ReportEnd(code);
    return code;
}

console::Stream Session::AnnounceStream() const {
    return json_ ? console::Stream::Err : console::Stream::Out;
}

void Session::FrameGoing(const RunStatus& status) {
    const JobCursor& job = writer_.Run().Cursor();
    status_ = StatusCode(status);
    reporter_.FrameStatus(status_, job.TakenBytes(), job.TotalBytes());
}

// As the window ends a write: the status, then what the end says.
void Session::WriteEnded(const writer::WriteEnd& end) {
    if (const std::string status = window_texts::RunEndStatus(end.run); !status.empty()) {
        SetStatus(status);
    }
    if (end.run.opened) SayAny(documents::NoteRecordedWrite(site_, end.panel).message);
    const std::string message = window_texts::RunEndMessage(end.run);
    if (message.empty()) return;
    const window_texts::EndWords words =
        window_texts::RunMessageWords(end.run.outcome, message, records_);
    for (const std::string& status : words.statuses) SetStatus(status);
    Say(words.message);
}

void Session::ReportProgress() {
    if (!json_ || !writer_.Running()) return;
    const writer::WriteProgress p = writer_.Progress();
    if (reportedAny_ && p.figures.done == reportedBytes_ && p.frames == reportedFrames_) return;
    reportedAny_ = true;
    reportedBytes_ = p.figures.done;
    reportedFrames_ = p.frames;
    office::WriteProgressEvent e;
    e.bytes = p.figures.done;
    e.bytesTotal = p.figures.total;
    e.frames = p.frames;
    e.framesTotal = p.framesTotal;
    e.elapsedMs = p.figures.elapsedMs;
    e.leftMs = p.figures.leftMs;
    console::Print(console::Stream::Out, "%s\n", office::JsonLine(e).c_str());
}

void Session::ReportEnd(int code) {
    ended_ = true;
    const RunOutcome ran = writer_.Outcome();
    office::WriteEndEvent e;
    if (code == kExitInterrupted) {
        e.outcome = RunOutcome::Stopped;
    } else if (ran != RunOutcome::None) {
        e.outcome = ran;
    } else {
        // No run ended: one given up on while it went (--timeout), or none that started
        // (a refusal of the command line's own).
        e.outcome = reportedAny_ ? RunOutcome::Failed : RunOutcome::NotStarted;
    }
    if (ran != RunOutcome::None) {
        const SelectionTally& tally = writer_.Keeper().Tally();
        e.framesSent = tally.sent;
        e.framesHeld = tally.held;
        e.check = tally.check;
        const RunProgress p = writer_.Progress().figures;
        e.bytes = p.done;
        e.bytesTotal = p.total;
        e.elapsedMs = p.elapsedMs;
    }
    e.message = reporter_.LastMessage();
    if (e.outcome != RunOutcome::Done) {
        // The command line's own refusal, when it made one, says why; else the run's words.
        const std::string& own = LastFailure();
        if (!own.empty())
            e.reason = own;
        else if (!e.message.empty())
            e.reason = e.message;
    }
    console::Print(console::Stream::Out, "%s\n", office::JsonLine(e).c_str());
}

int Session::WriteJob(const Options& o) {
    std::optional<ResumePlan> resume;
    if (o.resume) {
        auto plan = records_.PlanResume();
        if (auto* why = std::get_if<std::string>(&plan)) {
            // A write that already ended well leaves nothing to do, which is no failure.
            console::Print(console::Stream::Err, "%s: %s\n", kProgram, why->c_str());
            if (json_) {
                ended_ = true;
                office::WriteEndEvent e;
                e.outcome = RunOutcome::NotStarted;
                e.reason = *why;
                console::Print(console::Stream::Out, "%s\n", office::JsonLine(e).c_str());
            }
            return *why == kNothingToResumeMessage ? kExitOk : kExitFailed;
        }
        resume = std::get<ResumePlan>(plan);
    }
    if (int code = ChooseLine(o); code != kExitOk) return code;
    if (o.tracePath) {
        if (std::string refusal = writer_.SetTracePath(*o.tracePath); !refusal.empty()) {
            return Fail(refusal);
        }
    }
    if (resume) {
        console::Print(AnnounceStream(), "%s", texts::ResumeAnnouncement(o).c_str());
        StartWrite(resume->job, resume->groups, true);
    } else {
        console::Print(AnnounceStream(), "%s", texts::WriteAnnouncement(o).c_str());
        StartWrite(InfoOf(*o.job).run, GroupsOfBoxes(o.items), o.changedOnly);
    }
    return RunJob(o);
}

int Session::ChooseLine(const Options& o) {
    if (o.com) {
        line_ = writer::SerialLine{SerialPort::DeviceName(*o.com)};
        return kExitOk;
    }
    if (o.portDevice) {
        line_ = writer::SerialLine{*o.portDevice};
        return kExitOk;
    }
    line_ = writer::UdpLink{};
    // A refusal is the start's own message, printed as the window shows it.
    auto line = ParseUdpLine(*o.sourcePort, *o.destinationPort, *o.deviceIp);
    if (auto* refusal = std::get_if<std::string>(&line)) {
        Say(*refusal);
        return kExitFailed;
    }
    const UdpStartResult started = writer_.StartUdp(std::get<UdpLine>(line));
    if (!started.started) {
        Say(started.message);
        return kExitFailed;
    }
    SetStatus(window_texts::UdpStartedStatus(writer_.UdpState().localAddressText,
                                             writer_.UdpBoundPort()));
    return kExitOk;
}

void Session::SayWhosePanel() {
    const writer::PanelCheck check = writer_.CheckPanel(line_, {site_.Folder()});
    if (check.next.Empty()) return;
    if (check.AnotherPanel()) Say(AnotherPanelSentence(check.recorded.Text(), check.next.Text()));
    if (check.otherSite.empty()) return;
    const auto why = check.recorded.Empty() ? office::OtherSiteCase::NeverWritten
                                            : office::OtherSiteCase::SamePanel;
    Say(office::OtherSiteSentence(why, check.next, check.otherSite));
}

// As a job's button starts a write in the window: the status no longer speaks of what
// came before, whose panel it is is said, and the service marks the job.
void Session::StartWrite(download::Job job, const GroupSet& groups, bool changedOnly) {
    if (!status_.empty()) SetStatus("");
    SayWhosePanel();
    writer::WriteRequest request;
    request.line = line_;
    request.job = job;
    request.groups = groups;
    request.changedOnly = changedOnly;
    writer_.Start(request);
}

int Session::RunJob(const Options& o) {
    const bool ended = loop_.RunUntil(
        [&] {
            ReportProgress();
            return !writer_.Busy() || platform::process::InterruptRequested();
        },
        o.timeoutMs.value_or(int64_t{1} << 50));
    if (platform::process::InterruptRequested()) {
        // Ctrl-C is the window's "停止写入": the run ends cleanly (files and line closed)
        // and the same status and message say what the panel holds now.
        if (writer_.Busy()) {
            const bool started = writer_.Running();
            writer_.Stop();
            SetStatus(window_texts::kStatusStopped);
            Say(started ? std::string(window_texts::kMessageStopped) + "\n" +
                              window_texts::kResumeHintCommandLine
                        : std::string(window_texts::kMessageStoppedBeforeStart));
        }
        reporter_.EndBarLine();
        return kExitInterrupted;
    }
    reporter_.EndBarLine();
    if (!ended) {
        return Fail(texts::GaveUp(*o.timeoutMs));
    }
    return writer_.Outcome() == RunOutcome::Done ? kExitOk : kExitFailed;
}

int Session::Defaults() {
    // Another program held the image when the site opened (two resets at once, say): what
    // it leaves is that program's, and this reset did nothing it could call done.
    if (imageMissing_) return kExitFailed;
    // --yes was the confirmation the window's question asks for.
    const documents::VersionResult kept = documents::KeepCurrent(site_);
    SayAny(kept.message);
    const ImageStatus status = WriteFactoryDefaults(site_.Image());
    if (status != ImageStatus::Ok) {
        Say(ImageStatusMessage(status));
        return kExitFailed;
    }
    SayAny(documents::RecordVersion(site_, documents::kDefaultsWhat).message);
    console::Print(console::Stream::Out, "%s", texts::DefaultsDone(site_.Image()).c_str());
    console::Write(console::Stream::Out, KeptVersionLine(kept.number));
    return kExitOk;
}

}  // namespace cli
