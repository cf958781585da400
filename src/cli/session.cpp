#include "cli/session.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "app/defaults_question.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "download/download_run.h"
#include "download/frame_plan.h"
#include "download/record_keeper.h"
#include "link/serial_port.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "office/panel_index.h"
#include "office/write_events.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"

namespace console = platform::console;

using namespace app;
using namespace model;
using namespace panel_link;
using namespace download;

namespace cli {

using namespace mainwin;

Session::Session(bool bar, bool json)
    : backend_(platform::HeadlessEventLoop::Clock::Real),
      reporter_(window_, bar && !json, json),
      json_(json) {
    platform::InstallBackend(&backend_);
    backend_.choosers = false;
    backend_.onMessage = [this](const std::string& text) { reporter_.Message(text); };
}

Session::~Session() { window_.AttachView(nullptr); }

void Session::Open(const model::Site& site) {
    window_.OpenOnSite(site);
    // The command line's line is given explicitly: a write into another panel than the
    // site's is said, not asked.
    window_.AskBeforeAnotherPanel(false);
    // The window's settings are not read here, but whose panel a write goes into is the
    // same question for both: they keep one index.
    window_.UsePanelIndex(office::PanelIndexFolder());
    window_.AttachView(&reporter_);
    const size_t before = backend_.Messages().size();
    window_.Create();
    startupMessages_ = backend_.Messages().size() - before;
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

void Session::ReportProgress() {
    if (!json_ || !window_.Run().Running()) return;
    const DownloadRun& run = window_.Run();
    if (!reportedAny_) {
        framesTotal_ = PlanFrames(run.Cursor().Groups(), run.Cursor().VoiceLength()).size();
    }
    const SelectionTally& tally = window_.Records().Keeper().Tally();
    const RunProgress p = window_.Progress();
    const uint64_t frames = uint64_t{tally.accepted} + tally.held;
    if (reportedAny_ && p.done == reportedBytes_ && frames == reportedFrames_) return;
    reportedAny_ = true;
    reportedBytes_ = p.done;
    reportedFrames_ = frames;
    office::WriteProgressEvent e;
    e.bytes = p.done;
    e.bytesTotal = p.total;
    e.frames = frames;
    e.framesTotal = framesTotal_;
    e.elapsedMs = p.elapsedMs;
    e.leftMs = p.leftMs;
    console::Print(console::Stream::Out, "%s\n", office::JsonLine(e).c_str());
}

void Session::ReportEnd(int code) {
    ended_ = true;
    const RunOutcome ran = window_.LastRunOutcome();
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
        const SelectionTally& tally = window_.Records().Keeper().Tally();
        e.framesSent = tally.sent;
        e.framesHeld = tally.held;
        e.check = tally.check;
        const RunProgress p = window_.Progress();
        e.bytes = p.done;
        e.bytesTotal = p.total;
        e.elapsedMs = p.elapsedMs;
    }
    e.message = reporter_.LastMessage();
    if (e.outcome != RunOutcome::Done) {
        // The command line's own refusal, when it made one, says why; else the run's words.
        const std::string& own = LastFailure();
        if (!own.empty()) e.reason = own;
        else if (!e.message.empty()) e.reason = e.message;
    }
    console::Print(console::Stream::Out, "%s\n", office::JsonLine(e).c_str());
}

int Session::WriteJob(const Options& o) {
    std::optional<ResumePlan> resume;
    if (o.resume) {
        auto plan = window_.Records().PlanResume();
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
    if (int code = ChooseTransport(o); code != kExitOk) return code;
    if (o.tracePath) {
        if (std::string refusal = window_.Writer().SetTracePath(*o.tracePath); !refusal.empty()) {
            return Fail(refusal);
        }
    }
    if (resume) {
        AnnounceResume(o, *resume);
        return RunJob(o, [&] { return window_.StartResume(); });
    }
    AnnounceWrite(o);
    return RunJob(o, [&] {
        window_.StartJob(InfoOf(*o.job).run, GroupsOfBoxes(o.items), o.changedOnly);
        return true;
    });
}

void Session::AnnounceResume(const Options& o, const ResumePlan& plan) {
    console::Print(AnnounceStream(),
                   "Resuming the last unfinished write, only what the panel did not accept,");
    AnnounceLine(o);
}

int Session::ChooseTransport(const Options& o) {
    MainWindow::WriteLine line;
    if (o.com) {
        line.device = SerialPort::DeviceName(*o.com);
    } else if (o.portDevice) {
        line.device = *o.portDevice;
    } else {
        line.udp = true;
        line.address = *o.deviceIp;
        line.destinationPort = *o.destinationPort;
        line.sourcePort = *o.sourcePort;
    }
    // A refusal is the start's own message, printed as the window showed it.
    if (!window_.UseLine(line).empty()) return kExitFailed;
    if (line.udp && !window_.UdpState().udpStarted) return Fail("the UDP link did not start");
    return kExitOk;
}

void Session::AnnounceWrite(const Options& o) {
    console::Print(AnnounceStream(), "Writing %s", InfoOf(*o.job).description);
    if (*o.job == Job::Items) {
        const char* separator = ": ";
        for (const ItemBox& box : kItemBoxes) {
            if (std::find(o.items.begin(), o.items.end(), box.controlId) == o.items.end()) continue;
            console::Print(AnnounceStream(), "%s%s", separator, box.cliKey);
            separator = ", ";
        }
    }
    if (o.changedOnly)
        console::Print(AnnounceStream(), ", only what differs from the panel record");
    AnnounceLine(o);
}

void Session::AnnounceLine(const Options& o) {
    if (o.com) {
        console::Print(AnnounceStream(), " over COM%d (%s)\n", *o.com,
                       SerialPort::DeviceName(*o.com).c_str());
    } else if (o.portDevice) {
        console::Print(AnnounceStream(), " over %s\n", o.portDevice->c_str());
    } else {
        console::Print(AnnounceStream(), " over UDP to %s port %s\n", o.deviceIp->c_str(),
                       o.destinationPort->c_str());
    }
}

int Session::RunJob(const Options& o, const std::function<bool()>& start) {
    if (!start()) return Fail("the job button did not respond");
    const bool ended = backend_.Headless().RunUntil(
        [&] {
            ReportProgress();
            return !window_.WriteInProgress() || platform::process::InterruptRequested();
        },
        o.timeoutMs.value_or(int64_t{1} << 50));
    if (platform::process::InterruptRequested()) {
        // Ctrl-C is the window's "停止写入": the run ends cleanly (files and line closed)
        // and the same status and message say what the panel holds now.
        if (window_.WriteInProgress()) window_.StopWrite();
        reporter_.EndBarLine();
        return kExitInterrupted;
    }
    reporter_.EndBarLine();
    if (!ended) {
        return Fail("gave up after " + std::to_string(*o.timeoutMs / 1000) +
                    " s: the run had not ended");
    }
    return window_.LastRunOutcome() == RunOutcome::Done ? kExitOk : kExitFailed;
}

int Session::Defaults() {
    // Another program held the image at start-up (two resets at once, say): what it leaves
    // is that program's, and this reset did nothing it could call done.
    if (startupMessages_ != 0) return kExitFailed;
    // --yes was the confirmation the window's question asks for.
    if (!window_.ResetToDefaults()) return kExitFailed;
    const std::string image = window_.ShownSite().Image();
    console::Print(console::Stream::Out, "Every parameter of %s is at its factory value.\n",
                   image.c_str());
    return kExitOk;
}

}  // namespace cli
