#pragma once
// The write protocol's byte formats: data frame, reply frame, UDP envelope, checksum and
// the meaning of the panel's answer code. Pure functions over bytes; the channels move
// the bytes and the download run decides when to build and send what.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_rules.h"

namespace panel_link {

inline constexpr uint8_t kFrameStart = 0xFF;    // bytes 0 and 1 of every data frame
inline constexpr uint8_t kWriteCommand = 0x6A;  // the only command the tool builds
inline constexpr uint8_t kReplyCommand = 0x7C;  // answers an answer that did not accept
inline constexpr size_t kFrameOverhead = 15;    // header (14) + checksum (1)
inline constexpr size_t kMaxFrameData = 128;
inline constexpr size_t kMinFrameLength = kFrameOverhead + 1;              // 16
inline constexpr size_t kMaxFrameLength = kFrameOverhead + kMaxFrameData;  // 143
inline constexpr size_t kReplyFrameLength = 5;
inline constexpr size_t kUdpEnvelopeLength = 8;
inline constexpr size_t kMaxDatagramLength = kMaxFrameLength + kUdpEnvelopeLength;  // 151
inline constexpr size_t kFrameLengthOffset = 2;
inline constexpr size_t kAnswerCodeOffset = 3;
// The shortest answer the run looks at: the two echoed bytes, length, code, checksum.
inline constexpr size_t kMinAnswerLength = 5;

inline constexpr size_t kAccessCodeLength = 6;
using AccessCode = std::array<uint8_t, kAccessCodeLength>;

// 0xFF minus the 8-bit sum of bytes, i.e. the complement of that sum.
uint8_t Checksum(std::span<const uint8_t> bytes);
// Stores the checksum of buffer[0, count) at buffer[count]; buffer must hold count + 1.
void StoreChecksum(std::span<uint8_t> buffer, size_t count);

// A data frame carrying data (1 to kMaxFrameData bytes) for panel address onwards.
// Empty when the data count is out of range, so a caller's slicing fault cannot produce
// a frame whose length byte lies.
std::vector<uint8_t> BuildDataFrame(const AccessCode& code, uint32_t address,
                                    std::span<const uint8_t> data);

// The five-byte frame sent back when the panel's answer did not accept the frame.
std::array<uint8_t, kReplyFrameLength> BuildReplyFrame(uint8_t answerByte0, uint8_t answerByte1);

// The datagram that carries frame over UDP: the PC's own address, four zeros, the frame
// with its length byte raised by 8, and a checksum over the whole datagram in place of
// the frame's. Empty when frame is not a frame (shorter than a reply frame, or too long
// for its length byte to grow by 8).
std::vector<uint8_t> WrapForUdp(std::span<const uint8_t> frame,
                                const model::Ipv4Octets& localAddress);

// The panel's answer inside a datagram it sent: everything behind the envelope. Empty
// for a datagram no longer than the envelope.
std::span<const uint8_t> AnswerInDatagram(std::span<const uint8_t> datagram);

// Where a panel's answer over the serial line ends. An answer is laid out like a frame:
// two bytes, then its whole length N at offset 2. It is complete once at least
// kMinAnswerLength bytes and at least N bytes have arrived; a length byte below
// kMinAnswerLength counts as kMinAnswerLength. N is trusted even above the 15 bytes the
// run reads first, so that the run's read and its drain behind it take the whole answer
// instead of leaving its tail to pass for the next one. Returns the length of the
// complete answer at the start of received, 0 while it is not complete; a length byte
// that no later bytes satisfy keeps it 0, and the run's own timeout reads what came.
size_t SerialAnswerLength(std::span<const uint8_t> received);

// Whether the bytes read after a frame on the serial line are one whole answer: a length
// byte N of at least kMinAnswerLength that the bytes cover, and at N - 1 the checksum of
// the N - 1 bytes before it. Anything else (noise, an answer cut off or run into the
// next, a length longer than what was read) is no answer, whatever its code byte says:
// the line has no other way to tell an answer from bytes that happen to look like one.
bool SerialAnswerIsWhole(std::span<const uint8_t> answer);

enum class AnswerKind {
    Accepted,        // 0xEA (write command | 0x80) or 0xFC
    NotYetAccepted,  // 0xE0, 0xE2, 0xF1, 0xF2: the panel is busy; look again soon
    NotAccepted,     // anything else
};
AnswerKind ClassifyAnswer(uint8_t answerCode);

// The access code is a setting of the installation, read from the environment so that
// it never has to be compiled in. Unset means the default below.
inline constexpr const char* kAccessCodeVariable = "PANEL_ACCESS_CODE";
inline constexpr std::string_view kDefaultAccessCode = "CFG300";

// Exactly six printable ASCII characters (0x20 to 0x7E). Otherwise nullopt and, when
// error is given, the text to show the installer.
std::optional<AccessCode> ParseAccessCode(std::string_view text, std::string* error);
// The access code of this run: PANEL_ACCESS_CODE when set, kDefaultAccessCode otherwise.
// A set but malformed value is refused, never replaced by the default.
std::optional<AccessCode> LoadAccessCode(std::string* error);

}  // namespace panel_link
