#include "download/frame_exchange.h"

#include <algorithm>
#include <utility>

#include "link/download_frame.h"

namespace download {

void FrameExchange::Begin(panel_link::Transport& line) {
    if (&line != line_) {
        inFlight_.clear();
        recent_.clear();
        anyArrival_ = false;
    }
    line_ = &line;
    awaiting_ = false;
    retries_ = 0;
    held_ = false;
    draining_ = HoldNeeded();  // the first frame waits like any other for what is owed
    sends_ = 0;
    copiesPassedOver_ = 0;
    replyPending_ = false;
    replySent_ = false;
}

void FrameExchange::Send(std::vector<uint8_t> frame, uint32_t dataBytes) {
    frame_ = std::move(frame);
    frameBytes_ = dataBytes;
    ++frames_;
    pace_.FrameSent(host_.NowMs(),
                    line_->LineMs(frame_.size() + panel_link::kMinAnswerLength));
    line_->Send(frame_);
    NoteSend(pace_.LookMs());
    awaiting_ = true;
}

// What the exchange guarantees: a frame counts as accepted only on an accepting answer
// that the panel gave to one of that frame's own sends (its first send, a resend, or a
// reply frame sent while it was outstanding). So the panel has stored every frame the run
// reports accepted, and a run that ends, however it ends, has told its observer of no
// frame the panel lacks.
//
// What it assumes of the link, since an answer names no frame:
//   L1  what the line hands over comes from the panel: over UDP only datagrams from the
//       panel's address and destination port are taken (UdpChannel); on the serial line
//       only a whole answer, length and checksum right (SerialAnswerIsWhole).
//   L2  the panel gives each send it receives at most one answer, and an accepting one,
//       to a data frame or to a reply frame, means it has stored the data frame it
//       received last.
//   L3  an answer that comes at all comes before OwedUntil: within the wait the run gave
//       its send, or no later than the horizon the pace has learnt (HorizonMs).
//   L4  a line that may deliver an answer twice (UDP) delivers every copy less than its
//       CopyWindowMs after the first, with the same bytes.
//
// Why it holds. Call a frame's first send s. Before s goes out, HoldForOwedAnswers waits
// until inFlight is empty; then every send made before s has been answered or can no
// longer be (below). After s, an arrival is one of three things:
//   - a copy of an answer that arrived before s: it arrives less than the copy window
//     after that answer's first arrival (L4), which is still in `recent` with its bytes
//     and an earlier frame number, so it is found as a StaleCopy and passed over;
//   - a first arrival (not a copy): a real answer of the panel (L1) to a send that was
//     still owed one (L2, L3), so to one of this frame's own sends;
//   - a copy of such a first arrival: the same answer again.
// So whatever is not passed over is the panel's answer to this frame, and an accepting
// one means the panel stored this frame (L2).
//
// Why inFlight empty means nothing is owed. Each send puts one entry in; an entry leaves
// when it is past OwedUntil (L3: its answer is not coming), or when an answer arrives
// that is New: no answer with the same bytes came within the copy window before it, so
// by L4 it is no copy and answers a send of its own, a different one for each New
// answer (L2). Which send it answered is unknown; the entry taken out is the one owed
// for the shortest time. Taking out, for every answer, the entry that would expire
// first leaves the entries that expire last, so the set empties no sooner than it
// would had the run known which send each answer belonged to. An answer that may be a
// copy takes no entry out: a copy counted as an answer would empty the set while a
// send is still owed, and that send's answer could then pass for the next frame's.
//
// What this costs. After a frame sent again, the next frame waits only while an earlier
// send of it is still within its time. The horizon is learnt from how long answers took
// (AnswerPace::AnswerBound): on a link that loses frames or answers, where the answer to a
// resend comes as soon as answers to frames sent once do, it stays near those times, the
// earlier send has had its time by the resend, and the next frame goes as soon as the
// resend is answered. After every answer, the next frame's first send waits until that
// answer's copy window has closed, so that its own answer cannot come inside the window
// and be passed over (which would cost a look and a resend), unless every recent answer
// took longer than the window: nothing on a link whose answers take longer, the window
// itself on a faster one. A rule that sent the next frame at once and let a count of
// answers go by instead cannot tell a late answer or a copy from the next frame's own.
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
    const Arrival arrival = Arrived(answer);
    if (arrival == Arrival::StaleCopy) {
        ++copiesPassedOver_;
        return Answer::Pending;
    }
    if (arrival == Arrival::New) retries_ = 0;  // whatever it says, the panel is there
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

FrameExchange::Arrival FrameExchange::Arrived(std::span<const uint8_t> answer) {
    const int64_t now = host_.NowMs();
    const int64_t window = line_->CopyWindowMs();
    while (!recent_.empty() && now - recent_.front().atMs >= window) recent_.pop_front();
    Arrival arrival = Arrival::New;
    for (const Recent& r : recent_) {
        if (!std::equal(r.bytes.begin(), r.bytes.end(), answer.begin(), answer.end())) continue;
        if (r.frame != frames_) {
            arrival = Arrival::StaleCopy;
            break;
        }
        arrival = Arrival::OwnCopy;
    }
    if (window > 0) recent_.push_back({now, frames_, {answer.begin(), answer.end()}});
    lastArrivalMs_ = now;
    anyArrival_ = true;
    if (arrival != Arrival::New) return arrival;
    // Its send is at least as old as the latest one: the horizon takes that in before it
    // decides which sends are still owed.
    pace_.AnswerBound(now);
    ExpireInFlight();
    if (!inFlight_.empty()) {
        auto first = std::min_element(inFlight_.begin(), inFlight_.end(),
                                      [this](const InFlight& a, const InFlight& b) {
                                          return OwedUntil(a.sentMs, a.waitMs) <
                                                 OwedUntil(b.sentMs, b.waitMs);
                                      });
        inFlight_.erase(first);
    }
    return arrival;
}

FrameExchange::Answer FrameExchange::Accepted() {
    awaiting_ = false;
    replyPending_ = false;
    draining_ = HoldNeeded();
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
    NoteSend(ReplyPeriodMs());
    pace_.SentAgain(lastSentMs_);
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
    if (ReadAnswer(Trigger::AnswerArrived, answer) != Read::Answer) return;
    Arrived(answer);
}

bool FrameExchange::HoldNeeded() const {
    const int64_t window = line_->CopyWindowMs();
    return !inFlight_.empty() || (anyArrival_ && window > 0 && pace_.ShortestAnswerMs() < window &&
                                  host_.NowMs() < lastArrivalMs_ + window);
}

bool FrameExchange::HoldForOwedAnswers(Trigger trigger) {
    if (!draining_) return false;
    ExpireInFlight();
    const int64_t now = host_.NowMs();
    int64_t until = now;
    for (const InFlight& f : inFlight_) until = std::max(until, OwedUntil(f.sentMs, f.waitMs));
    const int64_t window = line_->CopyWindowMs();
    if (anyArrival_ && window > 0 && pace_.ShortestAnswerMs() < window) {
        until = std::max(until, lastArrivalMs_ + window);
    }
    if (until <= now) {
        draining_ = false;
        // The timer still points at the end of a hold; an answer that ended it early
        // gives the timer back its step, after which a tick too soon for a look waits out
        // the rest of the wait.
        if (held_ && trigger == Trigger::AnswerArrived) {
            host_.SetRunTimer(AnswerPace::kStepPeriodMs);
        }
        held_ = false;
        return false;
    }
    held_ = true;
    // The tick that ends the hold is not a look: nothing is outstanding meanwhile. It
    // comes when the first owed send runs out of time, or when the window closes.
    int64_t next = until;
    for (const InFlight& f : inFlight_) next = std::min(next, OwedUntil(f.sentMs, f.waitMs));
    host_.SetRunTimer(static_cast<unsigned>(std::max<int64_t>(1, next - now)));
    return true;
}

// A send the run has looked for and sent again without an answer is given up on for the
// look; its answer may still come as long as the horizon says, the horizon's own end
// included.
int64_t FrameExchange::OwedUntil(int64_t sentMs, unsigned waitMs) const {
    return sentMs + std::max<int64_t>(waitMs, pace_.HorizonMs() + 1);
}

void FrameExchange::ExpireInFlight() {
    const int64_t now = host_.NowMs();
    std::erase_if(inFlight_,
                  [&](const InFlight& f) { return now >= OwedUntil(f.sentMs, f.waitMs); });
}

void FrameExchange::SendAgain() {
    line_->Send(frame_);
    NoteSend(std::max(kRetryPeriodMs, pace_.LookMs()));
    pace_.SentAgain(lastSentMs_);
}

void FrameExchange::NoteSend(unsigned waitMs) {
    lastSentMs_ = host_.NowMs();
    inFlight_.push_back({lastSentMs_, waitMs});
    ++sends_;
}

}  // namespace download
