#include "platform/system/gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace platform {
namespace {

// glibc knows code page 936 as "GBK" (and "CP936", the same table).
constexpr const char* kGbkCharset = "GBK";
constexpr const char* kUtf8Charset = "UTF-8";

// Opening a conversion costs far more than converting one short name, and the factory
// defaults convert over a thousand; each thread keeps its two descriptors open.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts input; at a sequence the target cannot take (or the source does not
    // form), writes '?' and goes on after the bytes badLength says to pass over.
    // replaced, when given, counts the sequences that became '?'.
    template <typename BadLength>
    std::string Convert(std::string_view input, BadLength badLength, size_t* replaced = nullptr) {
        std::string out;
        if (!Valid()) {
            out.assign(input.size(), '?');
            if (replaced) *replaced = input.size();
            return out;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(input.size() * 2 + 4);
        char buffer[256];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t r = ::iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut off by the end of the text).
            const size_t skip = std::min(inLeft, std::max<size_t>(1, badLength(in, inLeft)));
            out.push_back('?');
            if (replaced) ++*replaced;
            in += skip;
            inLeft -= skip;
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
};

bool InRange(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// Bytes to replace by one '?' at a UTF-8 sequence iconv refused: a whole well-formed
// character that GBK lacks, or the longest start of a well-formed sequence otherwise.
size_t BadUtf8Length(const char* text, size_t left) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    const uint8_t lead = s[0];
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (InRange(lead, 0xC2, 0xDF)) {
        need = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        need = 3;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (InRange(lead, 0xF0, 0xF4)) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    size_t n = 1;
    while (n < need && n < left) {
        const uint8_t b = s[n];
        if (n == 1 ? !InRange(b, lo, hi) : !InRange(b, 0x80, 0xBF)) break;
        ++n;
    }
    return n;
}

bool IsGbkLead(uint8_t b) { return InRange(b, 0x81, 0xFE); }

// A lead byte with a byte that may follow it is one unknown character; anything else is
// one stray byte, so that a following ASCII character survives.
size_t BadGbkLength(const char* text, size_t left) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    if (left >= 2 && IsGbkLead(s[0]) && (InRange(s[1], 0x40, 0x7E) || InRange(s[1], 0x80, 0xFE))) {
        return 2;
    }
    return 1;
}

Converter& ToGbk() {
    thread_local Converter converter(kGbkCharset, kUtf8Charset);
    return converter;
}

Converter& FromGbk() {
    thread_local Converter converter(kUtf8Charset, kGbkCharset);
    return converter;
}

}  // namespace

bool GbkAvailable() { return ToGbk().Valid() && FromGbk().Valid(); }

std::string Utf8ToGbk(std::string_view utf8) { return ToGbk().Convert(utf8, BadUtf8Length); }

std::string GbkToUtf8(std::string_view gbk) { return FromGbk().Convert(gbk, BadGbkLength); }

std::optional<std::string> GbkToUtf8Exact(std::string_view gbk) {
    size_t replaced = 0;
    std::string utf8 = FromGbk().Convert(gbk, BadGbkLength, &replaced);
    if (replaced != 0) return std::nullopt;
    return utf8;
}

}  // namespace platform
