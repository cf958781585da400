/*
 * Checks, unwraps and builds the byte frames that pass between the tool and the simulated panel.
 * Input arrives by one of two routes: UnwrapDatagram handles a whole datagram at once, while
 * StreamFramer collects serial bytes and cuts frames out of them. In the other direction
 * BuildAnswer makes the serial form of an answer and WrapAnswer turns that into a datagram. Only
 * StreamFramer keeps state between calls, the bytes not yet handed out.
 */
#include "panelsim/frames.h"

#include <algorithm>

namespace panelsim {

uint8_t Checksum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // For the answer FF FF 06 EA 00 the sum is 750, or 0x2EE; the low byte EE taken from FF leaves
    // 0x11.
    return static_cast<uint8_t>(0xFF - (sum & 0xFF));
}

std::string Hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

bool IsPlausibleFrameLength(uint8_t length) {
    // The lower bound matters to later code: a 5-byte frame still leaves a 4-byte body, so the
    // command at body[3] exists.
    return length >= kReplyFrameSize && length <= kMaxDataFrameSize;
}

std::optional<ReceivedFrame> UnwrapDatagram(std::span<const uint8_t> datagram) {
    const size_t size = datagram.size();
    if (size < kMinDatagramSize || size > kMaxDatagramSize) return std::nullopt;
    if (datagram[kEnvelopeSize] != kHeaderByte || datagram[kEnvelopeSize + 1] != kHeaderByte) {
        return std::nullopt;
    }
    ReceivedFrame frame;
    // The envelope's length byte is the frame's plus 8; rebuild the frame's own so that
    // both transports hand the same bytes on.
    const uint8_t declared = datagram[kEnvelopeSize + 2];
    // The declared length counts the envelope too, so it is compared with the whole datagram. The
    // largest size, 151, still fits in one byte.
    frame.lengthOk = declared == size;
    frame.checksumOk = Checksum(datagram.first(size - 1)) == datagram[size - 1];
    frame.body.assign(datagram.begin() + kEnvelopeSize, datagram.end() - 1);
    // A declared length below 8 wraps around here, but lengthOk is already false then, as the size
    // is at least 13.
    frame.body[2] = static_cast<uint8_t>(declared - kEnvelopeSize);
    return frame;
}

std::vector<uint8_t> BuildAnswer(uint8_t code) {
    std::vector<uint8_t> answer = {kHeaderByte, kHeaderByte, kAnswerFrameSize, code, 0x00};
    answer.push_back(Checksum(answer));
    return answer;
}

std::vector<uint8_t> WrapAnswer(std::span<const uint8_t> answer,
                                const std::array<uint8_t, 4>& ownAddress) {
    std::vector<uint8_t> datagram(ownAddress.begin(), ownAddress.end());
    datagram.insert(datagram.end(), 4, 0x00);
    datagram.insert(datagram.end(), answer.begin(), answer.end() - 1);
    // Must come before the checksum, which covers the envelope and this length. The 6-byte answer
    // becomes 14 bytes long, with its own checksum left out and a new one added.
    datagram[kEnvelopeSize + 2] = static_cast<uint8_t>(answer[2] + kEnvelopeSize);
    datagram.push_back(Checksum(datagram));
    return datagram;
}

void StreamFramer::Feed(std::span<const uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<StreamFramer::Item> StreamFramer::Next() {
    // A position can start a frame unless a byte already present rules it out; the bytes
    // still to come get the benefit of the doubt.
    auto could_start_at = [&](size_t i) {
        // In FF FF FF 05 the first position fails, because 0xFF is no plausible length, and the
        // second one holds: one byte is skipped and the frame survives.
        if (buffer_[i] != kHeaderByte) return false;
        if (i + 1 < buffer_.size() && buffer_[i + 1] != kHeaderByte) return false;
        if (i + 2 < buffer_.size() && !IsPlausibleFrameLength(buffer_[i + 2])) return false;
        return true;
    };
    size_t start = 0;
    while (start < buffer_.size() && !could_start_at(start)) ++start;
    if (start > 0) {
        Item skipped{Item::Kind::kSkipped, {buffer_.begin(), buffer_.begin() + start}};
        buffer_.erase(buffer_.begin(), buffer_.begin() + start);
        return skipped;
    }
    // The scan has already checked the length byte, so it is at least 5 and each frame taken moves
    // the buffer forward.
    if (buffer_.size() < 3 || buffer_.size() < buffer_[2]) return std::nullopt;
    const size_t length = buffer_[2];
    Item frame{Item::Kind::kFrame, {buffer_.begin(), buffer_.begin() + length}};
    buffer_.erase(buffer_.begin(), buffer_.begin() + length);
    return frame;
}

std::vector<uint8_t> StreamFramer::TakePartialInput() {
    std::vector<uint8_t> taken;
    taken.swap(buffer_);
    return taken;
}

}  // namespace panelsim
