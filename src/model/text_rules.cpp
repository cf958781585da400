/*
 * Turns typed text into numbers and IPv4 octets, and moves text in and out of fixed-width byte
 * fields. Numeric parsing rests on one digit parser, whose empty result each wrapper turns into
 * its own fallback or passes on. Name encoding runs as a chain: UTF-8 to GBK, a cut at a character
 * boundary, then a zero-padded copy. The functions share no state and can be called in any order.
 */
#include "model/text_rules.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/gbk.h"

namespace model {

std::optional<uint32_t> ParseDecimalDigits(std::string_view text) {
    // The length cap also rules out overflow below. It counts leading zeros, so "00012" gives 12
    // but "000012" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

uint32_t ParseDecimalText(std::string_view text) {
    constexpr uint32_t kInvalid = 255;
    // A caller cannot tell this fallback from a typed "255".
    return ParseDecimalDigits(text).value_or(kInvalid);
}

std::optional<uint32_t> ParseBoundedNumber(std::string_view text, uint32_t limit) {
    const std::optional<uint32_t> value = ParseDecimalDigits(text);
    if (!value || *value >= limit) return std::nullopt;
    return value;
}

uint32_t ParsePortText(std::string_view text) {
    return ParseDecimalDigits(text).value_or(kPortTextError);
}

std::optional<Ipv4Octets> ParseIpv4Text(std::string_view text) {
    // The loop reads just four parts, so without this count "1.2.3.4.5" would pass as 1.2.3.4.
    if (std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
    Ipv4Octets octets{};
    for (uint8_t& octet : octets) {
        const size_t dot = text.find('.');
        // For the last part dot is npos, and substr then takes all that remains. The limit of 256
        // keeps the cast to uint8_t lossless.
        const std::optional<uint32_t> part = ParseBoundedNumber(text.substr(0, dot), 256);
        if (!part) return std::nullopt;
        octet = static_cast<uint8_t>(*part);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return octets;
}

bool IsIpv4TextPrefix(std::string_view text) {
    if (std::count(text.begin(), text.end(), '.') > 3) return false;
    size_t digits = 0;
    uint32_t value = 0;
    for (const char ch : text) {
        if (ch == '.') {
            digits = 0;
            value = 0;
            continue;
        }
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<uint32_t>(ch - '0');
        // Checking after every digit keeps value at 2559 or less before a refusal.
        if (++digits > 3 || value > 255) return false;
    }
    return true;
}

std::string FormatIpv4(std::span<const uint8_t, 4> octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

std::string FormatIpv4Padded(std::span<const uint8_t, 4> octets) {
    // Four parts of three digits, three dots and the NUL take exactly 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", octets[0], octets[1], octets[2],
                  octets[3]);
    return text;
}

std::string DecodeTextField(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

bool TextCodecAvailable() { return platform::GbkAvailable(); }

std::vector<uint8_t> EncodeTextField(std::string_view text, size_t width, size_t maxText) {
    std::vector<uint8_t> field(width, 0);
    const size_t n = std::min({text.size(), maxText, width});
    std::copy_n(text.begin(), n, field.begin());
    return field;
}

std::vector<uint8_t> EncodeGbkText(std::string_view gbk, size_t width, size_t maxText) {
    return EncodeTextField(platform::CutGbk(gbk, maxText), width, maxText);
}

std::vector<uint8_t> EncodeNameField(std::string_view utf8, size_t width) {
    // With width 16, eight double-byte characters need 16 bytes but 15 are allowed, so seven are
    // kept.
    return EncodeGbkText(platform::Utf8ToGbk(utf8), width, NameTextBytes(width));
}

std::string Excerpt(std::string_view utf8, size_t maxChars) {
    size_t end = 0;
    for (size_t chars = 0; end < utf8.size() && chars < maxChars; ++chars) {
        // A character goes on over its continuation bytes; malformed bytes count one each.
        ++end;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    }
    // A text of exactly maxChars characters ends here, without the ellipsis.
    if (end >= utf8.size()) return std::string(utf8);
    return std::string(utf8.substr(0, end)) + "…";
}

}  // namespace model
