// Cutting GBK text is the same on every system: it needs only the lead-byte range.
#include "platform/system/gbk.h"

#include <cstdint>

namespace platform {
namespace {

bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace

std::string_view CutGbk(std::string_view gbk, size_t maxBytes) {
    size_t end = 0;
    while (end < gbk.size()) {
        const size_t width = IsGbkLead(static_cast<uint8_t>(gbk[end])) ? 2 : 1;
        // A lead byte whose second byte is missing is half a character as well.
        if (end + width > gbk.size() || end + width > maxBytes) break;
        end += width;
    }
    return gbk.substr(0, end);
}

}  // namespace platform
