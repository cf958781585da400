/*
 * Turns frames and answers back into an address, data and words. ReadDataFrame is the gate for
 * data frames: DescribeSent calls something a data frame only when it passes there, and otherwise
 * tries the reply frame's shape. DescribeAnswer gets its verdict from ClassifyAnswer by way of
 * AnswerMeaning, so the codes are sorted in one place.
 */
#include "link/frame_view.h"

#include <cstdio>

#include "link/download_frame.h"

namespace panel_link {

namespace {
constexpr size_t kAddressOffset = 10;
constexpr size_t kDataOffset = 14;
}  // namespace

std::optional<DataFrameView> ReadDataFrame(std::span<const uint8_t> frame) {
    // Must come before the fixed offsets are read, since a shorter span would not hold them.
    if (frame.size() < kMinFrameLength || frame.size() > kMaxFrameLength) return std::nullopt;
    if (frame[0] != kFrameStart || frame[1] != kFrameStart || frame[3] != kWriteCommand ||
        frame[kFrameLengthOffset] != frame.size() ||
        Checksum(frame.first(frame.size() - 1)) != frame.back()) {
        return std::nullopt;
    }
    DataFrameView view;
    for (size_t i = 0; i < 4; ++i) view.address = (view.address << 8) | frame[kAddressOffset + i];
    // The view borrows the frame's bytes and must not outlive them. Taking off 15 leaves out
    // header and checksum, so a 16-byte frame yields one data byte.
    view.data = frame.subspan(kDataOffset, frame.size() - kFrameOverhead);
    return view;
}

const char* AnswerMeaning(uint8_t answerCode) {
    switch (ClassifyAnswer(answerCode)) {
        case AnswerKind::Accepted:
            return "accepted";
        case AnswerKind::NotYetAccepted:
            return "busy, not yet accepted";
        case AnswerKind::NotAccepted:
            break;
    }
    return "not accepted";
}

std::string DescribeSent(std::span<const uint8_t> frame, unsigned resend) {
    char text[96];
    if (auto data = ReadDataFrame(frame)) {
        const int n =
            std::snprintf(text, sizeof text, "data frame, address 0x%06X (%u), %zu bytes, ",
                          static_cast<unsigned>(data->address),
                          static_cast<unsigned>(data->address), data->data.size());
        // snprintf returns the length the full text needs; this text stays well below 96
        // characters, so n is also the length stored.
        std::string out(text, static_cast<size_t>(n));
        return out + (resend == 0 ? std::string("first send") : "resend " + std::to_string(resend));
    }
    if (frame.size() == kReplyFrameLength && frame[3] == kReplyCommand) {
        std::snprintf(text, sizeof text, "reply frame to %02X %02X", frame[0], frame[1]);
        return text;
    }
    return "not a frame";
}

std::string DescribeAnswer(std::span<const uint8_t> answer) {
    // Four bytes are enough here, because only the echoed bytes and the code at offset 3 are read.
    if (answer.size() <= kAnswerCodeOffset) return "too short to be an answer";
    const uint8_t code = answer[kAnswerCodeOffset];
    char text[64];
    std::snprintf(text, sizeof text, "answer %02X %02X, code 0x%02X: ", answer[0], answer[1], code);
    return text + std::string(AnswerMeaning(code));
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        // The space goes in front of each pair but the first, so three bytes give eight characters
        // with none trailing.
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

}  // namespace panel_link
