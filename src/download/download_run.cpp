#include "download/download_run.h"

#include <array>
#include <cstdio>
#include <optional>

namespace download {

namespace {

constexpr const char* kMsgDone = "写完成!";
constexpr const char* kStatusDone = "写完毕!";
constexpr const char* kStatusFailed = "通讯失败!";
constexpr const char* kMsgFailed = "通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!";

}  // namespace

void DownloadRun::MarkJob(Job job, const GroupSet& groups) {
    cursor_.Mark(job, groups);
    pending_ = true;
}

void DownloadRun::OnTimer(Trigger trigger) {
    if (trigger == Trigger::Tick) {
        host_.KillRunTimer();
        pending_ = false;
    }
    if (trigger == Trigger::AnswerArrived && !running_) {
        // Taken and then ignored: no run is waiting for it.
        host_.CurrentTransport().TakeAnswer();
        return;
    }
    if (!running_ && !Start()) return;
    if (exchange_.AwaitingAnswer()) {
        switch (exchange_.Handle(trigger)) {
            case FrameExchange::Answer::Pending:
                return;
            case FrameExchange::Answer::GaveUp:
                Fail();
                return;
            case FrameExchange::Answer::Accepted:
                break;
        }
        meter_.Add(exchange_.FrameDataBytes());
        if (observer_) observer_->FrameAccepted(exchange_.Frame());
    } else if (trigger == Trigger::AnswerArrived) {
        exchange_.AnswerWhileStepping();
    }
    if (exchange_.HoldForOwedAnswers(trigger)) return;
    SendNext(trigger);
}

bool DownloadRun::FailStart(const std::string& message) {
    cursor_.Close();
    outcome_ = RunOutcome::NotStarted;
    if (observer_) observer_->RunEnded(RunOutcome::NotStarted);
    host_.EnableMainControls(true);
    host_.ShowMessage(message);
    return false;
}

bool DownloadRun::Start() {
    cursor_.Rewind();
    meter_.Clear();

    // The access code is a setting: a malformed one stops the run before anything opens.
    std::string codeError;
    auto code = panel_link::LoadAccessCode(&codeError);
    if (!code) return FailStart(codeError);
    code_ = *code;

    // Every byte the job sends is read here, before the line opens: a file that cannot
    // give them all refuses the job with nothing sent.
    if (std::string refusal = cursor_.Open(imagePath, voicePath); !refusal.empty()) {
        return FailStart(refusal);
    }

    panel_link::Transport& transport = host_.CurrentTransport();
    if (std::string refusal = transport.Open(); !refusal.empty()) {
        return FailStart(refusal);
    }
    transport_ = &transport;
    transport.BeginRun();
    meter_.Start(cursor_.TotalBytes(), host_.NowMs());
    if (observer_) observer_->RunStarted(ObservedStart());
    running_ = true;
    outcome_ = RunOutcome::None;
    pace_.Reset();
    exchange_.Begin(transport);
    return true;
}

download::RunStart DownloadRun::ObservedStart() const {
    download::RunStart start;
    start.groups = cursor_.Groups();
    start.voiceLength = cursor_.VoiceLength();
    start.image = cursor_.ImageBytes();
    start.voice = cursor_.VoiceBytes();
    start.panel = transport_->PanelName();
    return start;
}

// Frames the observer passes over are taken from their source all the same, so the run
// goes on through the job as if they had been sent and accepted; like the entries with
// nothing to send, which the cursor passes over, they cost the run no step.
void DownloadRun::SendNext(Trigger trigger) {
    const bool selecting = observer_ && observer_->SelectsFrames();
    std::array<uint8_t, panel_link::kMaxFrameData> data;
    for (;;) {
        const std::optional<Slice> slice = cursor_.Next(data);
        if (!slice) {
            Done();
            return;
        }
        const std::span<const uint8_t> bytes(data.data(), slice->count);
        if (!selecting || observer_->WantFrame(slice->address, bytes)) {
            SendSlice(*slice, bytes, trigger);
            return;
        }
        // The panel holds these bytes already: they count as written for the progress.
        meter_.Add(slice->count);
    }
}

void DownloadRun::SendSlice(const Slice& slice, std::span<const uint8_t> data, Trigger trigger) {
    std::vector<uint8_t> frame = panel_link::BuildDataFrame(code_, slice.address, data);
    if (observer_) observer_->FrameSending(frame);
    exchange_.Send(std::move(frame), slice.count);

    char status[32];
    std::snprintf(status, sizeof status, "%02d.%d-->%d", slice.group, slice.entry, slice.percent);
    host_.ShowStatus(status);
    // Over the serial port an answer-driven send needs its timeout too; over UDP the timer
    // keeps running and a tick that comes too soon waits out the rest.
    if (trigger == Trigger::Tick || transport_->AnswerDrivenSendSetsTimeout()) {
        host_.SetRunTimer(pace_.LookMs());
    }
}

void DownloadRun::Done() {
    meter_.End(host_.NowMs());
    host_.ShowStatus(kStatusDone);
    cursor_.Close();
    transport_->Close();
    running_ = false;
    outcome_ = RunOutcome::Done;
    host_.KillRunTimer();
    if (observer_) observer_->RunEnded(RunOutcome::Done);
    host_.EnableMainControls(false);
    host_.ShowMessage(kMsgDone);
}

void DownloadRun::Fail() {
    meter_.End(host_.NowMs());
    host_.EnableMainControls(true);
    host_.ShowStatus(kStatusFailed);
    cursor_.Close();
    running_ = false;
    exchange_.End();
    outcome_ = RunOutcome::Failed;
    transport_->Close();
    host_.KillRunTimer();
    if (observer_) observer_->RunEnded(RunOutcome::Failed);
    host_.ShowMessage(kMsgFailed);
}

void DownloadRun::Stop() {
    if (!Busy()) return;
    const bool wasRunning = running_;
    if (wasRunning) meter_.End(host_.NowMs());
    pending_ = false;
    host_.KillRunTimer();
    cursor_.Close();
    running_ = false;
    exchange_.End();
    outcome_ = RunOutcome::Stopped;
    if (wasRunning) transport_->Close();
    if (observer_) observer_->RunEnded(wasRunning ? RunOutcome::Stopped : RunOutcome::NotStarted);
    host_.EnableMainControls(true);
}

}  // namespace download
