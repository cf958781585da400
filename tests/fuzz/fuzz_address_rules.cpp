// The port rule and the IPv4 rule of the UDP start, against reference readings written
// here from the rules themselves.
//
// Input: text. Checked as a port text, as an address text, and, cut at the first two
// newlines, as the three parts of an address.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "link/udp_channel.h"
#include "model/text_rules.h"

using namespace model;
using namespace panel_link;

namespace {

std::optional<uint32_t> DigitsValue(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

void CheckPort(std::string_view text) {
    const uint32_t port = ParsePortText(text);
    const std::optional<uint32_t> expected = DigitsValue(text);
    FUZZ_CHECK(port == expected.value_or(kPortTextError));
    FUZZ_CHECK(port <= 99999);
}

void CheckAddress(std::string_view text) {
    const std::optional<Ipv4Octets> octets = ParseIpv4Text(text);
    size_t dots = 0;
    for (char c : text) dots += c == '.';
    std::optional<Ipv4Octets> expected;
    if (dots == 3) {
        Ipv4Octets parts{};
        bool ok = true;
        size_t start = 0;
        for (size_t i = 0; i < 4 && ok; ++i) {
            const size_t end = i < 3 ? text.find('.', start) : text.size();
            const std::optional<uint32_t> v = DigitsValue(text.substr(start, end - start));
            ok = v && *v <= 255;
            if (ok) parts[i] = static_cast<uint8_t>(*v);
            start = end + 1;
        }
        if (ok) expected = parts;
    }
    FUZZ_CHECK(octets == expected);
    if (!octets) return;
    // What is sent to is the decimal form of what was typed, and it reads back the same.
    const std::string formatted = FormatIpv4(*octets);
    FUZZ_CHECK(ParseIpv4Text(formatted) == octets);
    FUZZ_CHECK(formatted.size() <= text.size());
    FUZZ_CHECK(UnpackIpv4(PackIpv4(*octets)) == *octets);
    FUZZ_CHECK((PackIpv4(*octets) & 0xFF) == (*octets)[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckPort(text);
    CheckAddress(text);
    size_t from = 0;
    for (int i = 0; i < 3 && from <= text.size(); ++i) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view part = text.substr(from, end - from);
        CheckPort(part);
        CheckAddress(part);
        from = end + 1;
    }
    return 0;
}
