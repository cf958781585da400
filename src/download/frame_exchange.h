#pragma once
// The frame the panel has yet to accept and the sends whose answers may still come: the
// frame's first send, its resends and the reply frames to refusals, which answer goes
// with which send, which answer may be a copy of an earlier one, and when the next frame
// may go.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "download/answer_pace.h"
#include "download/run_host.h"
#include "link/transport.h"

namespace download {

class FrameExchange {
  public:
    static constexpr unsigned kRetryPeriodMs = 500;
    static constexpr unsigned kBusyPeriodMs = 200;
    static constexpr int kMaxLooks = 10;
    static constexpr int64_t kRefusalLimitMs = 60000;

    // The host's clock and timer 1; the pace learns from the answers and sets the waits.
    FrameExchange(RunHost& host, AnswerPace& pace) : host_(host), pace_(pace) {}

    // A run starts over line: nothing outstanding or owed a reply. Sends of an earlier run
    // over the same line that may still draw an answer, and answers whose copies may
    // still come, are kept: the first frame waits for them like any other.
    void Begin(panel_link::Transport& line);
    // Sends a new data frame carrying dataBytes of the job; it is outstanding until the
    // panel accepts it.
    void Send(std::vector<uint8_t> frame, uint32_t dataBytes);

    enum class Answer { Pending, Accepted, GaveUp };
    // A step while a frame is outstanding: whether the panel has accepted it, is still
    // given time (a look, a resend, a reply frame), or has had all the time it gets.
    Answer Handle(Trigger trigger);
    // A step while no frame is outstanding: an answer that arrived still draws from the
    // sends in flight.
    void AnswerWhileStepping();
    // Before a new frame's first send: true while an earlier send may still draw an
    // answer, or an answer may still be followed by a copy that the new frame's answer
    // could not be told from, with a tick set for when that ends.
    bool HoldForOwedAnswers(Trigger trigger);
    // The run ended: no frame is outstanding any more.
    void End() { awaiting_ = false; }

    bool AwaitingAnswer() const { return awaiting_; }
    // The next frame's first send is held back (HoldForOwedAnswers).
    bool Draining() const { return draining_; }
    // A refusal is waiting for its reply frame's step.
    bool ReplyPending() const { return replyPending_; }
    // Looks in a row that found no answer to the outstanding frame.
    int Retries() const { return retries_; }
    // Everything sent to the panel in this run: frames and reply frames.
    uint64_t Sends() const { return sends_; }
    // Answers passed over because they may have been copies of answers that came before
    // the outstanding frame was first sent.
    uint64_t CopiesPassedOver() const { return copiesPassedOver_; }
    // The outstanding frame, or the last one accepted, and the job's bytes in it.
    std::span<const uint8_t> Frame() const { return frame_; }
    uint32_t FrameDataBytes() const { return frameBytes_; }

  private:
    enum class Read { Ignored, NoAnswer, Answer };
    // What trigger brought; an answer's bytes land in answer.
    Read ReadAnswer(Trigger trigger, std::vector<uint8_t>& answer);
    // What an answer that arrived may be.
    enum class Arrival {
        New,        // no copy of any answer that came before it
        OwnCopy,    // may be a copy of an answer to the outstanding frame's own sends
        StaleCopy,  // may be a copy of an answer that came before this frame went out
    };
    // Books an arrived answer: it is kept for the copy window, and one that is new takes
    // its send out of flight.
    Arrival Arrived(std::span<const uint8_t> answer);
    // A tick that comes too soon for a look, or for a held-back reply frame: handled.
    bool TickTooEarly();
    Answer NoAnswer();
    Answer Accepted();
    Answer Refused(std::span<const uint8_t> answer, Trigger trigger);
    void SendReply();
    unsigned ReplyPeriodMs() const;
    void ExpireInFlight();
    // Whether a new frame's first send would have to wait now.
    bool HoldNeeded() const;
    // When the send may still draw an answer up to.
    int64_t OwedUntil(int64_t sentMs, unsigned waitMs) const;
    void SendAgain();
    // Books a send that just went out and the wait it is given: it may draw an answer.
    void NoteSend(unsigned waitMs);

    RunHost& host_;
    AnswerPace& pace_;
    panel_link::Transport* line_ = nullptr;  // the line of the run going, from its start

    std::vector<uint8_t> frame_;
    uint32_t frameBytes_ = 0;
    bool awaiting_ = false;
    int retries_ = 0;
    int64_t lastSentMs_ = 0;  // when anything last went out to the panel
    // The sends (data frames, resends, reply frames) whose answer may still come: at most
    // one entry a send, each taken out by an answer that is no copy, or once it is older
    // than its wait and the horizon.
    struct InFlight {
        int64_t sentMs;
        unsigned waitMs;
    };
    std::deque<InFlight> inFlight_;
    // The answers of the copy window, oldest first, each with the data frame it came
    // under (frames_ counts first sends).
    struct Recent {
        int64_t atMs;
        uint64_t frame;
        std::vector<uint8_t> bytes;
    };
    std::deque<Recent> recent_;
    uint64_t frames_ = 0;
    int64_t lastArrivalMs_ = 0;
    bool anyArrival_ = false;
    bool draining_ = false;
    bool held_ = false;  // the hold has set the timer for its end
    uint64_t sends_ = 0;
    uint64_t copiesPassedOver_ = 0;

    bool replyPending_ = false;
    bool replyBusy_ = false;            // the refusal to reply to was a busy answer
    std::array<uint8_t, 2> replyTo_{};  // bytes 0 and 1 of that refusal
    int64_t lastReplyMs_ = 0;
    bool replySent_ = false;  // a reply frame has gone out in this run
};

}  // namespace download
