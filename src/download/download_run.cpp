#include "download/download_run.h"

#include <array>
#include <cstdio>
#include <optional>

namespace download {

std::string StatusCode(const RunStatus& status) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%d-->%d", status.group, status.entry, status.percent);
    return text;
}

void DownloadRun::MarkJob(Job job, const GroupSet& groups, panel_link::Transport& line) {
    cursor_.Mark(job, groups);
    line_ = &line;
    pending_ = true;
    clock_.WakeIn(kStartPeriodMs);
}

void DownloadRun::OnTimer(Trigger trigger) {
    if (trigger == Trigger::Tick) {
        clock_.Cancel();
        pending_ = false;
    }
    if (trigger == Trigger::AnswerArrived && !running_) {
        // Taken and then ignored: no run is waiting for it.
        if (line_) line_->TakeAnswer();
        return;
    }
    if (!running_ && !Start()) return;
    if (exchange_.AwaitingAnswer()) {
        switch (exchange_.Handle(trigger)) {
            case FrameExchange::Answer::Pending:
                return;
            case FrameExchange::Answer::GaveUp:
                End(RunOutcome::Failed, RunFailure::NoAnswer);
                return;
            case FrameExchange::Answer::Accepted:
                break;
        }
        meter_.Add(exchange_.FrameDataBytes());
        if (observer_) observer_->FrameAccepted(outstanding_);
    } else if (trigger == Trigger::AnswerArrived) {
        exchange_.AnswerWhileStepping();
    }
    if (exchange_.HoldForOwedAnswers(trigger)) return;
    SendNext(trigger);
}

bool DownloadRun::FailStart(RunFailure failure, const std::string& detail) {
    End(RunOutcome::NotStarted, failure, detail);
    return false;
}

bool DownloadRun::Start() {
    cursor_.Rewind();
    meter_.Clear();

    // The access code is a setting: a malformed one stops the run before anything opens.
    std::string codeError;
    auto code = panel_link::LoadAccessCode(&codeError);
    if (!code) return FailStart(RunFailure::AccessCode, codeError);
    code_ = *code;

    // Every byte the job sends is read here, before the line opens: a file that cannot
    // give them all refuses the job with nothing sent.
    if (std::string refusal = cursor_.Open(imagePath, voicePath); !refusal.empty()) {
        return FailStart(RunFailure::JobFile, refusal);
    }

    panel_link::Transport& transport = *line_;
    if (std::string refusal = transport.Open(); !refusal.empty()) {
        return FailStart(RunFailure::Line, refusal);
    }
    transport_ = &transport;
    transport.BeginRun();
    meter_.Start(cursor_.TotalBytes(), clock_.NowMs());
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
    for (;;) {
        const std::optional<Slice> slice = cursor_.Next(outstandingData_);
        if (!slice) {
            End(RunOutcome::Done);
            return;
        }
        outstanding_ = {slice->address,
                        std::span<const uint8_t>(outstandingData_.data(), slice->count),
                        slice->group, slice->entry};
        if (!selecting || observer_->WantFrame(outstanding_)) {
            SendSlice(*slice, trigger);
            return;
        }
        // The panel holds these bytes already: they count as written for the progress.
        meter_.Add(slice->count);
    }
}

// The frame is built from the outstanding slice, which the observer hears of as it is.
void DownloadRun::SendSlice(const Slice& slice, Trigger trigger) {
    std::vector<uint8_t> frame =
        panel_link::BuildDataFrame(code_, outstanding_.address, outstanding_.data);
    if (observer_) observer_->FrameSending(outstanding_);
    exchange_.Send(std::move(frame), slice.count);
    events_.FrameGoing({slice.group, slice.entry, slice.percent});
    // Over the serial port an answer-driven send needs its timeout too; over UDP the timer
    // keeps running and a tick that comes too soon waits out the rest.
    if (trigger == Trigger::Tick || transport_->AnswerDrivenSendSetsTimeout()) {
        clock_.WakeIn(pace_.LookMs());
    }
}

// Every end goes one way: the run's time stops, no tick is to come, nothing is
// outstanding, the job's files and the line are closed, the observer hears the end, and
// only then whoever runs it. A stop and a start that was refused never opened a line or
// began a time of their own to close.
void DownloadRun::End(RunOutcome outcome, RunFailure failure, const std::string& detail) {
    const bool wasRunning = running_;
    if (wasRunning) meter_.End(clock_.NowMs());
    pending_ = false;
    clock_.Cancel();
    exchange_.End();
    cursor_.Close();
    if (wasRunning) transport_->Close();
    running_ = false;
    outcome_ = outcome;
    if (observer_) observer_->RunEnded(wasRunning ? outcome : RunOutcome::NotStarted);
    events_.RunEnded({outcome, failure, detail, wasRunning});
}

void DownloadRun::Stop() {
    if (Busy()) End(RunOutcome::Stopped);
}

}  // namespace download
