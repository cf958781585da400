#include "cli/session.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "app/defaults_question.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "download/download_run.h"
#include "link/serial_port.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "office/panel_index.h"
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

Session::Session(bool bar)
    : backend_(platform::HeadlessEventLoop::Clock::Real), reporter_(window_, bar) {
    platform::InstallBackend(&backend_);
    backend_.choosers = false;
    backend_.onMessage = [this](const std::string& text) { reporter_.Message(text); };
}

Session::~Session() { window_.AttachView(nullptr); }

void Session::Open() {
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
    std::optional<ResumePlan> resume;
    if (o.resume) {
        auto plan = window_.Records().PlanResume();
        if (auto* why = std::get_if<std::string>(&plan)) {
            // A write that already ended well leaves nothing to do, which is no failure.
            console::Print(console::Stream::Err, "%s: %s\n", kProgram, why->c_str());
            return *why == kNothingToResumeMessage ? kExitOk : kExitFailed;
        }
        resume = std::get<ResumePlan>(plan);
    }
    if (int code = ChooseTransport(o); code != kExitOk) return code;
    if (o.tracePath) {
        if (std::string refusal = window_.Records().SetTracePath(*o.tracePath); !refusal.empty()) {
            return Fail(refusal);
        }
    }
    if (resume) {
        AnnounceResume(o, *resume);
        return RunJob(o, [&] { return window_.UserClick(kResumeButton); });
    }
    TickItems(o);
    AnnounceWrite(o);
    if (window_.GetCheck(kChangedOnlyCheck) != o.changedOnly) window_.UserClick(kChangedOnlyCheck);
    return RunJob(o, [&] { return window_.UserClick(InfoOf(*o.job).button); });
}

void Session::AnnounceResume(const Options& o, const ResumePlan& plan) {
    console::Print(console::Stream::Out,
                   "Resuming the last unfinished write, only what the panel did not accept,");
    AnnounceLine(o);
}

int Session::ChooseTransport(const Options& o) {
    if (o.com) {
        if (!window_.UserClick(kSerialRadio) || !window_.UserSelect(kComPortBox, *o.com - 1)) {
            return Fail("the port box did not take COM" + std::to_string(*o.com));
        }
        return kExitOk;
    }
    if (o.portDevice) {
        // Typed into the port box, as a person names a device the list does not show.
        if (!window_.UserClick(kSerialRadio) || !window_.UserType(kComPortBox, *o.portDevice)) {
            return Fail("the port box did not take " + *o.portDevice);
        }
        return kExitOk;
    }
    const size_t before = backend_.Messages().size();
    window_.UserClick(kIpRadio);
    window_.UserType(kDeviceIpEdit, *o.deviceIp);
    window_.UserType(kDestinationPortEdit, *o.destinationPort);
    window_.UserType(kSourcePortEdit, *o.sourcePort);
    window_.UserClick(kStartUdpButton);
    // The start's own message box (already printed) says what went wrong.
    if (backend_.Messages().size() != before) return kExitFailed;
    if (!window_.UdpState().udpStarted) return Fail("the UDP link did not start");
    return kExitOk;
}

void Session::TickItems(const Options& o) {
    for (const ItemBox& box : kItemBoxes) {
        const bool wanted =
            std::find(o.items.begin(), o.items.end(), box.controlId) != o.items.end();
        if (window_.GetCheck(box.controlId) != wanted) window_.UserClick(box.controlId);
    }
}

void Session::AnnounceWrite(const Options& o) {
    console::Print(console::Stream::Out, "Writing %s", InfoOf(*o.job).description);
    if (*o.job == Job::Items) {
        const char* separator = ": ";
        for (const ItemBox& box : kItemBoxes) {
            if (!window_.GetCheck(box.controlId)) continue;
            console::Print(console::Stream::Out, "%s%s", separator, box.cliKey);
            separator = ", ";
        }
    }
    if (o.changedOnly)
        console::Print(console::Stream::Out, ", only what differs from the panel record");
    AnnounceLine(o);
}

void Session::AnnounceLine(const Options& o) {
    if (o.com) {
        console::Print(console::Stream::Out, " over COM%d (%s)\n", *o.com,
                       SerialPort::DeviceName(*o.com).c_str());
    } else if (o.portDevice) {
        console::Print(console::Stream::Out, " over %s\n", o.portDevice->c_str());
    } else {
        console::Print(console::Stream::Out, " over UDP to %s port %s\n", o.deviceIp->c_str(),
                       o.destinationPort->c_str());
    }
}

int Session::RunJob(const Options& o, const std::function<bool()>& start) {
    if (!start()) return Fail("the job button did not respond");
    const bool ended = backend_.Headless().RunUntil(
        [&] { return !window_.WriteInProgress() || platform::process::InterruptRequested(); },
        o.timeoutMs.value_or(int64_t{1} << 50));
    if (platform::process::InterruptRequested()) {
        // Ctrl-C is the window's "停止写入": the run ends cleanly (files and line closed)
        // and the same status and message say what the panel holds now.
        if (window_.WriteInProgress()) window_.UserClick(kStopWriteButton);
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
    backend_.ExpectModal(DefaultsQuestion::kDialogId,
                         [](platform::Dialog& confirm) { confirm.UserClick(platform::IDOK); });
    const size_t before = backend_.Messages().size();
    if (!window_.UserClick(kDefaultsButton)) return Fail("the defaults button did not respond");
    const auto& log = backend_.ModalLog();
    if (std::find(log.begin(), log.end(), DefaultsQuestion::kDialogId) == log.end()) {
        return Fail("the defaults confirmation did not open");
    }
    if (backend_.Messages().size() != before) return kExitFailed;
    const std::string image =
        platform::folders::Join(platform::process::CurrentDirectory(), kImageFileName);
    console::Print(console::Stream::Out, "Every parameter of %s is at its factory value.\n",
                   image.c_str());
    return kExitOk;
}

}  // namespace cli
