#pragma once
// The simulated panel itself: its memory, its checks and its deliberate misbehaviour, with
// no sockets and no clock, so that tests can drive it byte by byte.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "panelsim/frames.h"

namespace panelsim {

inline constexpr size_t kMemorySize = 256 * 1024;
inline constexpr uint8_t kErasedByte = 0xFF;
inline constexpr char kDefaultAccessCode[] = "CFG300";

// Six printable ASCII characters, or nullopt.
std::optional<AccessCode> ParseAccessCode(const std::string& text);

struct SimOptions {
    AccessCode accessCode = {'C', 'F', 'G', '3', '0', '0'};
    // The first `busyAnswers` answers to each new data frame are kAnswerBusy. A frame sent
    // again unchanged is not new: its count goes on. Reply frames count as answers too.
    uint32_t busyAnswers = 0;
    bool acceptWithFc = false;
    // Every dropEvery-th answer is lost after the frame it answers has taken effect;
    // 0 drops nothing.
    uint32_t dropEvery = 0;
    // Frames other than reply frames that are handled before the panel goes quiet for good.
    std::optional<uint64_t> silentAfter;
    uint8_t badChecksumCode = kDefaultBadChecksumCode;
    // Each answer is due this long after the frame it answers arrived, independently of
    // the others, as on a slow link: answers to frames sent close together overlap.
    std::chrono::milliseconds answerDelay{0};
    // Every loseFramesEvery-th frame arriving (reply frames too, in arrival order) is lost
    // on the way: the panel never sees it, so it is neither stored, answered nor counted
    // towards busy or silence. 0 loses nothing.
    uint32_t loseFramesEvery = 0;
    // The serial line speed the pseudo-terminal imitates, in bits per second (10 bits a
    // byte): an answer waits for its frame and itself to cross such a line. 0: no line
    // time. The UDP transport ignores it.
    uint32_t baudRate = 0;
    // A reply frame asks again about a frame still waiting (busy); when false the panel
    // ignores reply frames and the tool has to send the frame itself again.
    bool answerReplies = true;
    // UDP: answers leave from a second socket, on another port than the one the frames
    // came to, as a panel whose answers come from the wrong port. The pseudo-terminal
    // ignores it.
    bool answerFromOtherPort = false;
    // Every duplicateEvery-th answer given goes out twice, the copy duplicateAfter after
    // the answer, as a network or a relay that duplicates datagrams would deliver it.
    // 0 duplicates nothing.
    uint32_t duplicateEvery = 0;
    std::chrono::milliseconds duplicateAfter{0};
    // UDP: another program on the panel's address, on a port of its own, sends an
    // accepting answer every strangerEvery to whoever sent the panel its last datagram,
    // from the moment one came, whether the panel answers or not. 0: none.
    std::chrono::milliseconds strangerEvery{0};
};

struct Counters {
    uint64_t frames = 0;  // frames received other than reply frames, bad ones included
    uint64_t replyFrames = 0;
    uint64_t stored = 0;    // data frames written into memory
    // Of those, the frame stored just before once more: a resend after an answer that came
    // late or was lost. stored - storedAgain counts each frame a run sent once, whatever the
    // machine's load made the tool resend.
    uint64_t storedAgain = 0;
    // Data frames received that repeat the data frame received just before (resends).
    uint64_t framesAgain = 0;
    uint64_t busy = 0;      // busy answers given
    uint64_t rejected = 0;  // frames refused with a code
    uint64_t answers = 0;   // answers handed to the transport
    uint64_t answersDropped = 0;
    uint64_t answersDuplicated = 0;  // copies sent behind answers (duplicateEvery)
    uint64_t strangerAnswers = 0;    // accepting answers the stranger sent
    // Answers and copies that have left the transport, their delay over: those counted
    // in answers and answersDuplicated that are still held back are not yet here.
    uint64_t answersReleased = 0;
    uint64_t framesLost = 0;    // frames lost on the way, never seen by the panel
    uint64_t ignored = 0;       // frames left unanswered on purpose (silence, stray replies)
    uint64_t bytesSkipped = 0;  // serial bytes that belonged to no frame
};

struct Answer {
    std::vector<uint8_t> bytes;
    std::chrono::milliseconds delay{0};  // how long the transport holds it back
    // Bytes of the frame it answers as they came in (the datagram over UDP): a slow line
    // carries those before the answer can start.
    size_t frameSize = 0;
    // The answer goes out a second time this long after itself (duplicateEvery).
    std::optional<std::chrono::milliseconds> copyAfter;
};

class PanelSim {
  public:
    using LogSink = std::function<void(const std::string& line)>;

    explicit PanelSim(SimOptions options = {});

    // Serial line: bytes in whatever pieces they arrived. Returns the answers to write back,
    // in order (a piece may complete several frames).
    std::vector<Answer> HandleSerialBytes(std::span<const uint8_t> bytes);
    bool HasPartialSerialInput() const { return framer_.HasPartialInput(); }
    // The line has gone quiet in the middle of a frame: the rest is not coming.
    void DropPartialSerialInput();

    // UDP: one datagram. The answer goes back in an envelope carrying ownAddress.
    std::optional<Answer> HandleDatagram(std::span<const uint8_t> datagram,
                                         const std::array<uint8_t, 4>& ownAddress);

    // The transport's stranger sent an answer (strangerEvery).
    void CountStrangerAnswer() { ++counters_.strangerAnswers; }
    // The transport let an answer or its copy go.
    void CountReleased() { ++counters_.answersReleased; }

    const std::vector<uint8_t>& Memory() const { return memory_; }
    const Counters& GetCounters() const { return counters_; }
    const SimOptions& Options() const { return options_; }
    // One line per frame received, answer given or dropped, and bytes skipped.
    void SetLogSink(LogSink sink) { log_ = std::move(sink); }

  private:
    // Counts an arriving frame; true when it is the one lost on the way.
    bool LostOnTheWay(std::span<const uint8_t> bytes);
    // The answer code for a frame, or nullopt when the panel stays silent.
    std::optional<uint8_t> Decide(const ReceivedFrame& frame);
    std::optional<uint8_t> DecideDataFrame(const std::vector<uint8_t>& body);
    std::optional<uint8_t> DecideReplyFrame();
    // The busy count of the waiting frame, else stores it and accepts.
    uint8_t AnswerWaitingFrame();
    // Counts the answer and applies drop-every; false when it is lost.
    bool Deliver(const std::vector<uint8_t>& bytes);
    // Whether the answer just delivered goes out twice; counts the copy.
    std::optional<std::chrono::milliseconds> CopyOfDelivered();
    void Log(const std::string& line);

    SimOptions options_;
    std::vector<uint8_t> memory_;
    Counters counters_;
    StreamFramer framer_;
    // The last data frame that passed every check, until it is stored.
    std::vector<uint8_t> lastDataFrame_;
    std::vector<uint8_t> lastStored_;  // the data frame stored last
    bool lastFrameWaiting_ = false;
    uint32_t busyLeft_ = 0;
    uint64_t framesArrived_ = 0;
    LogSink log_;
};

}  // namespace panelsim
