#include "link/download_frame.h"

#include <algorithm>
#include <cstdlib>

namespace panel_link {

namespace {

constexpr size_t kFrameHeaderLength = 14;  // start, start, length, command, code, address
constexpr size_t kAccessCodeOffset = 4;
constexpr size_t kAddressOffset = 10;

}  // namespace

uint8_t Checksum(std::span<const uint8_t> bytes) {
    uint8_t sum = 0;
    // The sum wraps at 256: FF FF 05 7C adds up to 0x27F, keeps 0x7F and gives the checksum 0x80.
    // No bytes at all give 0xFF.
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(0xFF - sum);
}

void StoreChecksum(std::span<uint8_t> buffer, size_t count) {
    buffer[count] = Checksum(buffer.first(count));
}

std::vector<uint8_t> BuildDataFrame(const AccessCode& code, uint32_t address,
                                    std::span<const uint8_t> data) {
    if (data.empty() || data.size() > kMaxFrameData) return {};
    const size_t length = data.size() + kFrameOverhead;
    std::vector<uint8_t> frame(length);
    frame[0] = kFrameStart;
    frame[1] = kFrameStart;
    // The cast loses nothing, since length is at most 128 + 15 = 143.
    frame[kFrameLengthOffset] = static_cast<uint8_t>(length);
    frame[3] = kWriteCommand;
    for (size_t i = 0; i < code.size(); ++i) frame[kAccessCodeOffset + i] = code[i];
    // Most significant byte first, the order ReadDataFrame shifts them back in: 15000 goes out as
    // 00 00 3A 98.
    frame[kAddressOffset + 0] = static_cast<uint8_t>(address >> 24);
    frame[kAddressOffset + 1] = static_cast<uint8_t>(address >> 16);
    frame[kAddressOffset + 2] = static_cast<uint8_t>(address >> 8);
    frame[kAddressOffset + 3] = static_cast<uint8_t>(address);
    for (size_t i = 0; i < data.size(); ++i) frame[kFrameHeaderLength + i] = data[i];
    StoreChecksum(frame, length - 1);
    return frame;
}

std::array<uint8_t, kReplyFrameLength> BuildReplyFrame(uint8_t answerByte0, uint8_t answerByte1) {
    std::array<uint8_t, kReplyFrameLength> reply{
        answerByte0, answerByte1, static_cast<uint8_t>(kReplyFrameLength), kReplyCommand, 0};
    StoreChecksum(reply, kReplyFrameLength - 1);
    return reply;
}

std::vector<uint8_t> WrapForUdp(std::span<const uint8_t> frame,
                                const model::Ipv4Octets& localAddress) {
    // The lower bound makes sure the length byte exists; the upper one admits at most 247 bytes,
    // as 247 + 8 just fits that byte.
    if (frame.size() < kReplyFrameLength || frame.size() + kUdpEnvelopeLength > 0xFF) return {};
    const size_t length = frame.size() + kUdpEnvelopeLength;
    std::vector<uint8_t> datagram(kUdpEnvelopeLength, 0);
    std::copy(localAddress.begin(), localAddress.end(), datagram.begin());
    datagram.insert(datagram.end(), frame.begin(), frame.end());
    // The frame's own length byte is raised, not rewritten: the panel reads it as the
    // datagram's length, and a frame always carries its true length there.
    uint8_t& lengthByte = datagram[kUdpEnvelopeLength + kFrameLengthOffset];
    lengthByte = static_cast<uint8_t>(lengthByte + kUdpEnvelopeLength);
    // Overwrites the frame's own checksum, now the last byte, so a 16-byte frame becomes 24 bytes
    // and not 25.
    StoreChecksum(datagram, length - 1);
    return datagram;
}

std::span<const uint8_t> AnswerInDatagram(std::span<const uint8_t> datagram) {
    if (datagram.size() <= kUdpEnvelopeLength) return {};
    return datagram.subspan(kUdpEnvelopeLength);
}

size_t SerialAnswerLength(std::span<const uint8_t> received) {
    if (received.size() < kMinAnswerLength) return 0;
    // With a length byte of 20 and 15 bytes received the result stays 0 until five more arrive; a
    // length byte of 3 counts as 5.
    const size_t length = std::max<size_t>(received[kFrameLengthOffset], kMinAnswerLength);
    return received.size() >= length ? length : 0;
}

bool SerialAnswerIsWhole(std::span<const uint8_t> answer) {
    if (answer.size() < kMinAnswerLength) return false;
    const size_t length = answer[kFrameLengthOffset];
    if (length < kMinAnswerLength || length > answer.size()) return false;
    return Checksum(answer.first(length - 1)) == answer[length - 1];
}

AnswerKind ClassifyAnswer(uint8_t answerCode) {
    switch (answerCode) {
        case kWriteCommand | 0x80:
        case 0xFC:
            return AnswerKind::Accepted;
        case 0xE0:
        case 0xE2:
        case 0xF1:
        case 0xF2:
            return AnswerKind::NotYetAccepted;
        default:
            return AnswerKind::NotAccepted;
    }
}

std::optional<AccessCode> ParseAccessCode(std::string_view text, std::string* error) {
    bool valid = text.size() == kAccessCodeLength;
    // Bytes above 0x7F fail whether char is signed or not: they are either negative or greater
    // than 0x7E.
    for (char c : text) valid = valid && c >= 0x20 && c <= 0x7E;
    if (!valid) {
        if (error) {
            *error = std::string("环境变量") + kAccessCodeVariable +
                     "设置的访问码必须是6个可打印的ASCII字符!";
        }
        return std::nullopt;
    }
    AccessCode code{};
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(text[i]);
    return code;
}

std::optional<AccessCode> LoadAccessCode(std::string* error) {
    const char* value = std::getenv(kAccessCodeVariable);
    // Only an unset variable is null. One set to nothing reaches the parser as an empty text and
    // is refused for its length.
    return ParseAccessCode(value ? std::string_view(value) : kDefaultAccessCode, error);
}

}  // namespace panel_link
