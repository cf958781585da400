/*
 * Plays the panel's side of the exchange: frames come in, are checked and stored, and the answers
 * are returned with their delays for the caller to send. Serial bytes pass through the framer and
 * datagrams through UnwrapDatagram, then both take the same path: LostOnTheWay, Decide, Deliver
 * and CopyOfDelivered, in that order. The last data frame, its remaining busy count and whether it
 * still waits are kept between calls, so a reply frame can ask about it again. The counters are
 * more than statistics, since several failure modes choose their frame or answer by them.
 */
#include "panelsim/panel_sim.h"

#include <algorithm>
#include <cstdio>

namespace panelsim {

namespace {

// The address is big-endian in bytes 10 to 13, after FF FF, length, command and six code bytes: 00
// 01 02 03 gives 0x00010203. The body must hold at least kDataHeaderSize bytes.
uint32_t FrameAddress(const std::vector<uint8_t>& body) {
    return (uint32_t{body[10]} << 24) | (uint32_t{body[11]} << 16) | (uint32_t{body[12]} << 8) |
           uint32_t{body[13]};
}

// Start address and data size for the log: 16 bytes at 0x100 read "0x00000100+16".
std::string Placement(const std::vector<uint8_t>& body) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X+%zu", FrameAddress(body),
                  body.size() - kDataHeaderSize);
    return text;
}

}  // namespace

// Space (0x20) up to tilde (0x7E) is allowed; control characters and bytes above ASCII are not.
std::optional<AccessCode> ParseAccessCode(const std::string& text) {
    if (text.size() != kAccessCodeSize) return std::nullopt;
    AccessCode code{};
    for (size_t i = 0; i < kAccessCodeSize; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        code[i] = c;
    }
    return code;
}

PanelSim::PanelSim(SimOptions options) : options_(options), memory_(kMemorySize, kErasedByte) {}

std::vector<Answer> PanelSim::HandleSerialBytes(std::span<const uint8_t> bytes) {
    std::vector<Answer> answers;
    framer_.Feed(bytes);
    // One call can complete several frames or none. An unfinished one stays in the framer for the
    // next call.
    while (auto item = framer_.Next()) {
        if (item->kind == StreamFramer::Item::Kind::kSkipped) {
            counters_.bytesSkipped += item->bytes.size();
            Log("skipped: " + Hex(item->bytes));
            continue;
        }
        // Skipped noise never gets this far, so it does not shift which frame --lose-frames picks.
        if (LostOnTheWay(item->bytes)) continue;
        Log("rx " + Hex(item->bytes));
        ReceivedFrame frame;
        // The last byte is the checksum of all those before it. lengthOk keeps its default of
        // true, because the framer cut the frame by its own length byte.
        frame.checksumOk =
            Checksum(std::span(item->bytes).first(item->bytes.size() - 1)) == item->bytes.back();
        frame.body.assign(item->bytes.begin(), item->bytes.end() - 1);
        if (auto code = Decide(frame)) {
            auto answer = BuildAnswer(*code);
            if (Deliver(answer)) {
                answers.push_back({std::move(answer), options_.answerDelay, item->bytes.size(),
                                   CopyOfDelivered()});
            }
        }
    }
    return answers;
}

void PanelSim::DropPartialSerialInput() {
    auto bytes = framer_.TakePartialInput();
    if (bytes.empty()) return;
    counters_.bytesSkipped += bytes.size();
    Log("skipped, unfinished: " + Hex(bytes));
}

std::optional<Answer> PanelSim::HandleDatagram(std::span<const uint8_t> datagram,
                                               const std::array<uint8_t, 4>& ownAddress) {
    // Comes before unwrapping, so a datagram that is no frame also counts towards --lose-frames.
    if (LostOnTheWay(datagram)) return std::nullopt;
    Log("rx " + Hex(datagram));
    auto frame = UnwrapDatagram(datagram);
    if (!frame) {
        ++counters_.ignored;
        Log("no answer: not a frame");
        return std::nullopt;
    }
    auto code = Decide(*frame);
    if (!code) return std::nullopt;
    auto answer = WrapAnswer(BuildAnswer(*code), ownAddress);
    if (!Deliver(answer)) return std::nullopt;
    return Answer{std::move(answer), options_.answerDelay, datagram.size(), CopyOfDelivered()};
}

bool PanelSim::LostOnTheWay(std::span<const uint8_t> bytes) {
    ++framesArrived_;
    // The zero test must come first, or the remainder would divide by zero. With 3, arrivals 3, 6
    // and 9 are lost.
    if (options_.loseFramesEvery == 0 || framesArrived_ % options_.loseFramesEvery != 0) {
        return false;
    }
    ++counters_.framesLost;
    Log("lost on the way: " + Hex(bytes));
    return true;
}

std::optional<uint8_t> PanelSim::Decide(const ReceivedFrame& frame) {
    const auto& body = frame.body;
    // The shortest frame is 5 bytes, so the body without its checksum still reaches index 3.
    const uint8_t command = body[3];
    // Answers carry the command with bit 7 set. One arriving here is our own answer coming
    // back (a line left echoing); answering it would start an endless exchange.
    if (command & 0x80) {
        ++counters_.ignored;
        Log("no answer: an answer, not a request");
        return std::nullopt;
    }
    const bool reply = command == kCommandReply;
    if (reply) {
        ++counters_.replyFrames;
    } else {
        ++counters_.frames;
    }
    // Data frames are counted before they are checked, so bad ones use up the limit too. With a
    // limit of 2, the third data frame brings silence, while a reply frame after the second is
    // still answered.
    if (options_.silentAfter && counters_.frames > *options_.silentAfter) {
        ++counters_.ignored;
        Log("no answer: silent");
        return std::nullopt;
    }
    auto refuse = [&](uint8_t code, const char* why) -> std::optional<uint8_t> {
        // A refused reply frame would draw another reply frame, and so on for ever; left
        // unanswered, it makes the tool send its data frame again instead.
        if (reply) {
            ++counters_.ignored;
            Log(std::string("no answer: reply frame, ") + why);
            return std::nullopt;
        }
        ++counters_.rejected;
        Log(std::string("refused: ") + why);
        return code;
    };
    // The first check that fails picks the code. The size checks must precede the access code and
    // address, which read fixed offsets in the body.
    if (!frame.lengthOk) return refuse(kAnswerBadLength, "length byte disagrees with size");
    if (!frame.checksumOk) return refuse(options_.badChecksumCode, "bad checksum");
    const size_t size = body.size() + 1;
    if (reply) {
        if (size != kReplyFrameSize) return refuse(kAnswerBadLength, "bad length");
        return DecideReplyFrame();
    }
    if (command != kCommandWrite) return refuse(kAnswerBadCommand, "unknown command");
    if (size < kMinDataFrameSize) return refuse(kAnswerBadLength, "bad length");
    if (!std::equal(options_.accessCode.begin(), options_.accessCode.end(), body.begin() + 4)) {
        return refuse(kAnswerBadAccessCode, "wrong access code");
    }
    // Widened to 64 bits because an address near 0xFFFFFFFF plus the data size would wrap to a
    // small number and pass. Data ending exactly at the end of memory is accepted.
    if (uint64_t{FrameAddress(body)} + (body.size() - kDataHeaderSize) > kMemorySize) {
        return refuse(kAnswerBadAddress, "address outside memory");
    }
    return DecideDataFrame(body);
}

std::optional<uint8_t> PanelSim::DecideDataFrame(const std::vector<uint8_t>& body) {
    // Only a changed frame restarts the busy count. With --busy 2, a frame sent three times gets
    // busy, busy, accepted.
    if (body != lastDataFrame_) {
        lastDataFrame_ = body;
        busyLeft_ = options_.busyAnswers;
    } else {
        ++counters_.framesAgain;
    }
    lastFrameWaiting_ = true;
    return AnswerWaitingFrame();
}

std::optional<uint8_t> PanelSim::DecideReplyFrame() {
    if (!options_.answerReplies || !lastFrameWaiting_) {
        ++counters_.ignored;
        Log("no answer: reply frame with nothing waiting");
        return std::nullopt;
    }
    return AnswerWaitingFrame();
}

// Copies without checking, so lastDataFrame_ must have passed Decide's checks. Both callers make
// sure of that.
uint8_t PanelSim::AnswerWaitingFrame() {
    if (busyLeft_ > 0) {
        --busyLeft_;
        ++counters_.busy;
        Log("busy: " + Placement(lastDataFrame_));
        return kAnswerBusy;
    }
    const uint32_t address = FrameAddress(lastDataFrame_);
    std::copy(lastDataFrame_.begin() + kDataHeaderSize, lastDataFrame_.end(),
              memory_.begin() + address);
    lastFrameWaiting_ = false;
    ++counters_.stored;
    // Compares with the latest stored frame only, so storing A, B, A counts no repeat.
    if (lastDataFrame_ == lastStored_) {
        ++counters_.storedAgain;
    } else {
        lastStored_ = lastDataFrame_;
    }
    Log("stored: " + Placement(lastDataFrame_));
    return options_.acceptWithFc ? kAnswerAcceptAlt : kAnswerAccept;
}

bool PanelSim::Deliver(const std::vector<uint8_t>& bytes) {
    // Numbers answers from 1, lost ones included; otherwise the count would stick at the dropped
    // one and lose every answer after it.
    const uint64_t index = counters_.answers + counters_.answersDropped + 1;
    if (options_.dropEvery != 0 && index % options_.dropEvery == 0) {
        ++counters_.answersDropped;
        Log("lost " + Hex(bytes));
        return false;
    }
    ++counters_.answers;
    Log("tx " + Hex(bytes));
    return true;
}

// Call once, straight after a successful Deliver, whose raised count it reads. A result of zero
// still means a copy, sent right behind the answer.
std::optional<std::chrono::milliseconds> PanelSim::CopyOfDelivered() {
    if (options_.duplicateEvery == 0 || counters_.answers % options_.duplicateEvery != 0) {
        return std::nullopt;
    }
    ++counters_.answersDuplicated;
    Log("copy to follow");
    return options_.duplicateAfter;
}

void PanelSim::Log(const std::string& line) {
    if (log_) log_(line);
}

}  // namespace panelsim
