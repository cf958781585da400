#include "download/frame_exchange.h"

#include <algorithm>
#include <utility>

#include "link/download_frame.h"

namespace download {

void FrameExchange::Begin(panel_link::Transport& line) {
    line_ = &line;
    awaiting_ = false;
    retries_ = 0;
    inFlight_.clear();
    draining_ = false;
    sends_ = 0;
    replyPending_ = false;
    replySent_ = false;
}

void FrameExchange::Send(std::vector<uint8_t> frame, uint32_t dataBytes) {
    frame_ = std::move(frame);
    frameBytes_ = dataBytes;
    SendAgain();
    pace_.FrameSent(lastSentMs_, line_->LineMs(frame_.size() + panel_link::kMinAnswerLength));
    awaiting_ = true;
}

// Which answer belongs to which send. An answer names no frame; every send (data frame,
// resend, reply frame) draws at most one answer, answers come back in the order of the
// sends, and an answer later than the horizon after its send is not coming any more.
//
// The rule: a frame's first send goes out only when no earlier send can still draw an
// answer. Then every answer that arrives while a frame is outstanding belongs to one of
// that frame's own sends, and an accepting one really accepted it.
//
// Keeping the rule: inFlight books every send and each answer pops one entry, so it
// holds at least as many entries as sends whose answer may still come (each send has at
// most one answer; popping the oldest keeps the newest, the ones still owed), and entries
// older than the horizon are dropped. When a frame is accepted with entries left, those
// are its own resends and reply frames, or sends whose answer was lost; the next frame
// waits ("draining") until answers have popped them or they have aged out. Draining costs
// time only after a resend whose answer did not come; a rule that sent the next frame at
// once and let a count of answers go by instead cannot tell a late answer from the next
// frame's own, and after one lost answer it would make every later frame lose its answer
// and wait out a resend.
FrameExchange::Answer FrameExchange::Handle(Trigger trigger) {
    ExpireInFlight();
    if (trigger == Trigger::Tick && TickTooEarly()) return Answer::Pending;
    std::vector<uint8_t> answer;
    switch (ReadAnswer(trigger, answer)) {
        case Read::Ignored:
            return Answer::Pending;
        case Read::NoAnswer:
            return NoAnswer();
        case Read::Answer:
            break;
    }
    if (!inFlight_.empty()) inFlight_.pop_front();
    retries_ = 0;  // whatever it says, the panel is there
    // A tick only shows that the answer came some time before it: only an answer that
    // triggered the call tells how long the panel took. Timing ticks would feed the wait
    // back into itself and drive it up to the cap.
    if (trigger == Trigger::AnswerArrived) pace_.AnswerArrived(host_.NowMs());
    if (panel_link::ClassifyAnswer(answer[panel_link::kAnswerCodeOffset]) ==
        panel_link::AnswerKind::Accepted) {
        return Accepted();
    }
    return Refused(answer, trigger);
}

FrameExchange::Answer FrameExchange::Accepted() {
    awaiting_ = false;
    replyPending_ = false;
    draining_ = !inFlight_.empty();
    return Answer::Accepted;
}

FrameExchange::Read FrameExchange::ReadAnswer(Trigger trigger, std::vector<uint8_t>& answer) {
    if (trigger == Trigger::Tick && !line_->TickMayTakeAnswer()) return Read::NoAnswer;
    answer = line_->TakeAnswer();
    // Too few bytes to be an answer, when one was said to have arrived (a runt datagram,
    // or a serial answer not all there), are neither an answer nor the lack of one: the
    // run keeps waiting for the real answer or the next tick. On a tick there was none.
    if (answer.size() < line_->MinAnswerLength()) {
        return trigger == Trigger::AnswerArrived ? Read::Ignored : Read::NoAnswer;
    }
    return Read::Answer;
}

// A tick that falls just after an answer-driven send must not count that frame as
// unanswered: it would be resent, the panel would answer twice, and the run would have to
// skip an answer for nothing. Such a tick waits out the rest of the wait instead.
bool FrameExchange::TickTooEarly() {
    const int64_t now = host_.NowMs();
    if (replyPending_) {
        const int64_t since = now - lastReplyMs_;
        if (since < static_cast<int64_t>(AnswerPace::kStepPeriodMs)) {
            host_.SetRunTimer(static_cast<unsigned>(AnswerPace::kStepPeriodMs - since));
        } else {
            SendReply();
            host_.SetRunTimer(ReplyPeriodMs());
        }
        return true;
    }
    const int64_t since = now - lastSentMs_;
    const int64_t wait = pace_.LookMs();
    if (since >= wait) return false;
    host_.SetRunTimer(static_cast<unsigned>(wait - since));
    return true;
}

FrameExchange::Answer FrameExchange::NoAnswer() {
    if (++retries_ >= kMaxLooks) return Answer::GaveUp;
    SendAgain();
    host_.SetRunTimer(std::max(kRetryPeriodMs, pace_.LookMs()));
    return Answer::Pending;
}

// A panel that answers but never accepts would keep the run going for ever, and a busy
// one answering at once would make reply frames a tight loop: reply frames go out at
// most once a step, and a minute without acceptance ends the run like silence does.
FrameExchange::Answer FrameExchange::Refused(std::span<const uint8_t> answer, Trigger trigger) {
    const int64_t now = host_.NowMs();
    if (pace_.FrameAgeMs(now) >= kRefusalLimitMs) return Answer::GaveUp;
    replyTo_ = {answer[0], answer[1]};
    replyBusy_ = panel_link::ClassifyAnswer(answer[panel_link::kAnswerCodeOffset]) ==
                 panel_link::AnswerKind::NotYetAccepted;
    const int64_t since = now - lastReplyMs_;
    if (replySent_ && since < static_cast<int64_t>(AnswerPace::kStepPeriodMs)) {
        replyPending_ = true;
        host_.SetRunTimer(static_cast<unsigned>(AnswerPace::kStepPeriodMs - since));
        return Answer::Pending;
    }
    SendReply();
    if (trigger == Trigger::Tick || line_->AnswerDrivenSendSetsTimeout()) {
        host_.SetRunTimer(ReplyPeriodMs());
    }
    return Answer::Pending;
}

void FrameExchange::SendReply() {
    line_->Send(panel_link::BuildReplyFrame(replyTo_[0], replyTo_[1]));
    NoteSend();
    replyPending_ = false;
    replySent_ = true;
    lastReplyMs_ = host_.NowMs();
}

unsigned FrameExchange::ReplyPeriodMs() const {
    return std::max(replyBusy_ ? kBusyPeriodMs : kRetryPeriodMs, pace_.LookMs());
}

void FrameExchange::AnswerWhileStepping() {
    ExpireInFlight();
    std::vector<uint8_t> answer;
    if (ReadAnswer(Trigger::AnswerArrived, answer) != Read::Answer || inFlight_.empty()) return;
    inFlight_.pop_front();
}

bool FrameExchange::HoldForOwedAnswers(Trigger trigger) {
    if (!draining_) return false;
    ExpireInFlight();
    if (inFlight_.empty()) {
        draining_ = false;
        // The timer still points at the end of the hold; an answer that ended it early
        // gives the timer back its step, after which a tick too soon for a look waits out
        // the rest of the wait.
        if (trigger == Trigger::AnswerArrived) host_.SetRunTimer(AnswerPace::kStepPeriodMs);
        return false;
    }
    // The tick that ends the hold is not a look: nothing is outstanding meanwhile.
    const int64_t left = inFlight_.front() + pace_.HorizonMs() + 1 - host_.NowMs();
    host_.SetRunTimer(static_cast<unsigned>(std::max<int64_t>(1, left)));
    return true;
}

void FrameExchange::ExpireInFlight() {
    const int64_t now = host_.NowMs();
    while (!inFlight_.empty() && now - inFlight_.front() > pace_.HorizonMs()) {
        inFlight_.pop_front();
    }
}

void FrameExchange::SendAgain() {
    line_->Send(frame_);
    NoteSend();
}

void FrameExchange::NoteSend() {
    lastSentMs_ = host_.NowMs();
    inFlight_.push_back(lastSentMs_);
    ++sends_;
}

}  // namespace download
