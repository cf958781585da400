#pragma once
// Byte layouts the simulated panel reads and writes. Pure functions and a small stream
// reassembler; no I/O. Written from the panel's side of the wire, independently of the
// tool's own frame code, so that a mistake in one shows up against the other.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace panelsim {

inline constexpr uint8_t kHeaderByte = 0xFF;
inline constexpr uint8_t kCommandWrite = 0x6A;
inline constexpr uint8_t kCommandReply = 0x7C;

// Answer codes. The tool accepts a frame on kAnswerAccept or kAnswerAcceptAlt, polls again
// soon on kAnswerBusy, and treats every other value as a refusal.
inline constexpr uint8_t kAnswerAccept = kCommandWrite | 0x80;
inline constexpr uint8_t kAnswerAcceptAlt = 0xFC;
inline constexpr uint8_t kAnswerBusy = 0xF1;
inline constexpr uint8_t kDefaultBadChecksumCode = 0x55;
inline constexpr uint8_t kAnswerBadLength = 0x56;
inline constexpr uint8_t kAnswerBadCommand = 0x57;
inline constexpr uint8_t kAnswerBadAccessCode = 0x58;
inline constexpr uint8_t kAnswerBadAddress = 0x59;

inline constexpr size_t kReplyFrameSize = 5;
inline constexpr size_t kDataHeaderSize = 14;  // FF FF N cmd code[6] addr[4]
inline constexpr size_t kMinDataFrameSize = kDataHeaderSize + 1 + 1;
inline constexpr size_t kMaxDataFrameSize = kDataHeaderSize + 128 + 1;
inline constexpr size_t kAccessCodeSize = 6;
inline constexpr size_t kEnvelopeSize = 8;
inline constexpr size_t kMinDatagramSize = kEnvelopeSize + kReplyFrameSize;
inline constexpr size_t kMaxDatagramSize = kEnvelopeSize + kMaxDataFrameSize;
// FF FF 06 code status checksum: at least the 5 bytes the tool needs to see an answer, and
// short of the 15 at which it starts draining the line.
inline constexpr size_t kAnswerFrameSize = 6;

using AccessCode = std::array<uint8_t, kAccessCodeSize>;

// 0xFF minus the 8-bit sum of the bytes.
uint8_t Checksum(std::span<const uint8_t> bytes);

// "FF 00 6A": upper-case hex, one space between bytes.
std::string Hex(std::span<const uint8_t> bytes);

// A frame whose length byte lies in this range could be something the panel understands;
// anything else after FF FF is a false start.
bool IsPlausibleFrameLength(uint8_t length);

// One frame as received, transport aside. `body` holds the frame's bytes up to, not
// including, its checksum; body[2] is the frame's own length byte. The transport decides
// whether the checksum and the length held (over UDP both belong to the envelope).
struct ReceivedFrame {
    std::vector<uint8_t> body;
    bool lengthOk = true;
    bool checksumOk = true;
};

// Takes a frame out of its UDP envelope. nullopt when the datagram cannot be a frame at all
// (outside 13..151 bytes, or no FF FF where the frame starts); such datagrams are ignored.
std::optional<ReceivedFrame> UnwrapDatagram(std::span<const uint8_t> datagram);

// The panel's answer as it goes out on the serial line.
std::vector<uint8_t> BuildAnswer(uint8_t code);

// The same answer in the UDP envelope, carrying the panel's own IPv4 address.
std::vector<uint8_t> WrapAnswer(std::span<const uint8_t> answer,
                                const std::array<uint8_t, 4>& ownAddress);

// Reassembles frames from a serial byte stream: bytes may arrive in any pieces, with noise
// between frames. A frame starts at FF FF followed by a plausible length and runs for that
// many bytes; everything else is skipped.
class StreamFramer {
  public:
    struct Item {
        enum class Kind { kFrame, kSkipped };
        Kind kind;
        std::vector<uint8_t> bytes;
    };

    void Feed(std::span<const uint8_t> bytes);
    // The next complete frame, or a run of skipped bytes; nullopt when more input is needed.
    std::optional<Item> Next();
    bool HasPartialInput() const { return !buffer_.empty(); }
    // Gives up on an unfinished frame (the line went quiet) and returns its bytes.
    std::vector<uint8_t> TakePartialInput();

  private:
    std::vector<uint8_t> buffer_;
};

}  // namespace panelsim
