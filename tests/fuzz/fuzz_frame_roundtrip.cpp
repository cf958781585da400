// Frame builders against a decoder written here from the wire format alone.
//
// The first input byte picks a mode:
//   0: build a data frame, its datagram and a reply frame from fuzzed fields, decode
//      them and expect the fields back;
//   1: take the input as a data frame, 2: as a datagram, with length byte and checksum
//      fixed up so that it reaches the decoder's real checks; whatever decodes must be
//      rebuilt by the builders byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "link/download_frame.h"

using namespace model;
using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

bool SumsToFF(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    return (sum & 0xFF) == 0xFF;
}

struct DataFrame {
    AccessCode code{};
    uint32_t address = 0;
    Bytes data;
};

std::optional<DataFrame> DecodeDataFrame(std::span<const uint8_t> f) {
    if (f.size() < 16 || f.size() > 143) return std::nullopt;
    if (f[0] != 0xFF || f[1] != 0xFF || f[2] != f.size() || f[3] != 0x6A) return std::nullopt;
    if (!SumsToFF(f)) return std::nullopt;
    DataFrame out;
    for (size_t i = 0; i < 6; ++i) out.code[i] = f[4 + i];
    out.address = uint32_t{f[10]} << 24 | uint32_t{f[11]} << 16 | uint32_t{f[12]} << 8 | f[13];
    out.data.assign(f.begin() + 14, f.end() - 1);
    return out;
}

struct Datagram {
    Ipv4Octets local{};
    Bytes frame;  // as it was before wrapping, its own checksum restored
};

std::optional<Datagram> DecodeDatagram(std::span<const uint8_t> d) {
    if (d.size() < 13 || d.size() > 255) return std::nullopt;
    if (d[4] != 0 || d[5] != 0 || d[6] != 0 || d[7] != 0) return std::nullopt;
    if (d[10] != d.size() || !SumsToFF(d)) return std::nullopt;
    Datagram out;
    for (size_t i = 0; i < 4; ++i) out.local[i] = d[i];
    out.frame.assign(d.begin() + 8, d.end() - 1);
    out.frame[2] = static_cast<uint8_t>(out.frame[2] - 8);
    unsigned sum = 0;
    for (uint8_t b : out.frame) sum += b;
    out.frame.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
    return out;
}

bool IsReplyFrame(std::span<const uint8_t> r, uint8_t b0, uint8_t b1) {
    return r.size() == 5 && r[0] == b0 && r[1] == b1 && r[2] == 5 && r[3] == 0x7C && SumsToFF(r);
}

void BuildAndDecode(std::span<const uint8_t> in) {
    if (in.size() < 17) return;
    AccessCode code{};
    for (size_t i = 0; i < 6; ++i) code[i] = in[i];
    const uint32_t address =
        uint32_t{in[6]} << 24 | uint32_t{in[7]} << 16 | uint32_t{in[8]} << 8 | in[9];
    const Ipv4Octets local{in[10], in[11], in[12], in[13]};
    const uint8_t echo0 = in[14], echo1 = in[15];
    // The count is a field of its own, so counts out of range are as easy to reach as
    // any other; the bytes repeat what the input has.
    const std::span<const uint8_t> source = in.subspan(17);
    Bytes data(in[16]);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = source.empty() ? 0 : source[i % source.size()];
    }

    const Bytes frame = BuildDataFrame(code, address, data);
    if (data.empty() || data.size() > kMaxFrameData) {
        FUZZ_CHECK(frame.empty());
    } else {
        const auto decoded = DecodeDataFrame(frame);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(decoded->code == code && decoded->address == address);
        FUZZ_CHECK(decoded->data == data);

        const Bytes datagram = WrapForUdp(frame, local);
        FUZZ_CHECK(datagram.size() == frame.size() + kUdpEnvelopeLength);
        const auto unwrapped = DecodeDatagram(datagram);
        FUZZ_CHECK(unwrapped.has_value());
        FUZZ_CHECK(unwrapped->local == local && unwrapped->frame == frame);
    }

    const auto reply = BuildReplyFrame(echo0, echo1);
    FUZZ_CHECK(IsReplyFrame(reply, echo0, echo1));
    const auto unwrapped = DecodeDatagram(WrapForUdp(reply, local));
    FUZZ_CHECK(unwrapped.has_value() && unwrapped->local == local);
    FUZZ_CHECK(unwrapped->frame == Bytes(reply.begin(), reply.end()));
}

void DecodeFixedUpFrame(std::span<const uint8_t> in) {
    if (in.size() < kMinFrameLength || in.size() > kMaxFrameLength) return;
    Bytes f(in.begin(), in.end());
    f[kFrameLengthOffset] = static_cast<uint8_t>(f.size());
    StoreChecksum(f, f.size() - 1);
    const auto decoded = DecodeDataFrame(f);
    const bool headerOk = f[0] == 0xFF && f[1] == 0xFF && f[3] == kWriteCommand;
    FUZZ_CHECK(decoded.has_value() == headerOk);
    if (!decoded) return;
    FUZZ_CHECK(BuildDataFrame(decoded->code, decoded->address, decoded->data) == f);
}

void DecodeFixedUpDatagram(std::span<const uint8_t> in) {
    if (in.size() < kUdpEnvelopeLength + kReplyFrameLength || in.size() > 255) return;
    Bytes d(in.begin(), in.end());
    d[kUdpEnvelopeLength + kFrameLengthOffset] = static_cast<uint8_t>(d.size());
    StoreChecksum(d, d.size() - 1);
    const auto decoded = DecodeDatagram(d);
    FUZZ_CHECK(decoded.has_value() == (d[4] == 0 && d[5] == 0 && d[6] == 0 && d[7] == 0));
    if (!decoded) return;
    FUZZ_CHECK(WrapForUdp(decoded->frame, decoded->local) == d);
    const auto answer = AnswerInDatagram(d);
    FUZZ_CHECK(answer.size() == d.size() - kUdpEnvelopeLength);
    // A datagram that carries a data frame carries exactly what the builders make of it.
    if (const auto inner = DecodeDataFrame(decoded->frame)) {
        FUZZ_CHECK(WrapForUdp(BuildDataFrame(inner->code, inner->address, inner->data),
                              decoded->local) == d);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> in(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            BuildAndDecode(in);
            break;
        case 1:
            DecodeFixedUpFrame(in);
            break;
        default:
            DecodeFixedUpDatagram(in);
            break;
    }
    // Every code has one meaning, and only the two accepting codes accept.
    const AnswerKind kind = ClassifyAnswer(data[0]);
    FUZZ_CHECK((kind == AnswerKind::Accepted) == (data[0] == 0xEA || data[0] == 0xFC));
    return 0;
}
