// The editors' decimal conversion: one to five ASCII digits give their value, any other
// text 255. Checked against a reading written here and against the port rule, which
// reads the same digits and differs only in its error value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "model/text_rules.h"

using namespace model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool digits = !text.empty() && text.size() <= 5;
    uint32_t expected = 0;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) expected = expected * 10 + static_cast<uint32_t>(c - '0');
    }
    const uint32_t value = ParseDecimalText(text);
    FUZZ_CHECK(value == (digits ? expected : 255u));
    if (digits) FUZZ_CHECK(value == ParsePortText(text));
    return 0;
}
