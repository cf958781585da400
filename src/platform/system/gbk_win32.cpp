// Windows side of the GBK codec: code page 936, one character at a time. The system's
// table is wider than GBK proper (private-use codes, best-fit guesses), so every result
// is checked and anything outside GBK becomes '?' exactly as on the other systems.

#include <cstdint>
#include <windows.h>

#include "platform/system/gbk.h"

namespace platform {
namespace {

constexpr UINT kGbkCodePage = 936;
constexpr char32_t kEuro = 0x20AC;  // GBK's one single byte above ASCII: 0x80

bool InRange(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
bool IsGbkLead(uint8_t b) { return InRange(b, 0x81, 0xFE); }
bool IsGbkTrail(uint8_t b) { return InRange(b, 0x40, 0x7E) || InRange(b, 0x80, 0xFE); }
// Code page 936 gives the private-use area to codes GBK leaves unassigned.
bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// One well-formed UTF-8 character at text: its code point and length, or the length of
// the bytes to replace by one '?' (a whole character, or the longest start of a
// well-formed sequence) with ok false.
struct Utf8Step {
    char32_t code = 0;
    size_t length = 1;
    bool ok = false;
};

Utf8Step NextUtf8(const uint8_t* s, size_t left) {
    const uint8_t lead = s[0];
    if (lead < 0x80) return {lead, 1, true};
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t code;
    if (InRange(lead, 0xC2, 0xDF)) {
        need = 2;
        code = lead & 0x1F;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        need = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (InRange(lead, 0xF0, 0xF4)) {
        need = 4;
        code = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    size_t n = 1;
    while (n < need && n < left) {
        const uint8_t b = s[n];
        if (n == 1 ? !InRange(b, lo, hi) : !InRange(b, 0x80, 0xBF)) break;
        code = (code << 6) | (b & 0x3F);
        ++n;
    }
    return {code, n, n == need};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {  // GBK holds nothing beyond the basic plane
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Appends the GBK bytes of c; false (nothing appended) when GBK has no such character.
bool AppendGbk(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return true;
    }
    if (c == kEuro) {
        out.push_back('\x80');
        return true;
    }
    if (c > 0xFFFF || IsPrivateUse(c) || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const wchar_t wide = static_cast<wchar_t>(c);
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                        sizeof bytes, nullptr, &usedDefault);
    if (usedDefault || n != 2 || !IsGbkLead(static_cast<uint8_t>(bytes[0])) ||
        !IsGbkTrail(static_cast<uint8_t>(bytes[1]))) {
        return false;
    }
    out.append(bytes, 2);
    return true;
}

// The character of the double-byte code lead, trail; 0 when GBK does not assign it.
char32_t DecodeGbkPair(uint8_t lead, uint8_t trail) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2);
    if (n != 1) return 0;
    const char32_t c = static_cast<char32_t>(wide[0]);
    if (c < 0x80 || c == 0xFFFD || IsPrivateUse(c)) return 0;
    return c;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 4);
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Step step = NextUtf8(s + at, utf8.size() - at);
        if (!step.ok || !AppendGbk(out, step.code)) out.push_back('?');
        at += step.length;
    }
    return out;
}

namespace {

// replaced counts the sequences that became '?'.
std::string DecodeGbk(std::string_view gbk, size_t& replaced) {
    std::string out;
    out.reserve(gbk.size() * 2 + 4);
    const auto* s = reinterpret_cast<const uint8_t*>(gbk.data());
    size_t at = 0;
    while (at < gbk.size()) {
        const uint8_t b = s[at];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++at;
        } else if (b == 0x80) {
            AppendUtf8(out, kEuro);
            ++at;
        } else if (at + 1 < gbk.size() && IsGbkLead(b) && IsGbkTrail(s[at + 1])) {
            // A lead byte with a byte that may follow it is one character, known or not.
            const char32_t c = DecodeGbkPair(b, s[at + 1]);
            if (c != 0) {
                AppendUtf8(out, c);
            } else {
                out.push_back('?');
                ++replaced;
            }
            at += 2;
        } else {
            // One stray byte, so that a following ASCII character survives.
            out.push_back('?');
            ++replaced;
            ++at;
        }
    }
    return out;
}

}  // namespace

// Code page 936 is part of every Windows that has Chinese support at all; a system without
// it converts nothing, as POSIX without its modules.
bool GbkAvailable() { return ::IsValidCodePage(kGbkCodePage) != FALSE; }

std::string GbkToUtf8(std::string_view gbk) {
    size_t replaced = 0;
    return DecodeGbk(gbk, replaced);
}

std::optional<std::string> GbkToUtf8Exact(std::string_view gbk) {
    size_t replaced = 0;
    std::string utf8 = DecodeGbk(gbk, replaced);
    if (replaced != 0 || !GbkAvailable()) return std::nullopt;
    return utf8;
}

}  // namespace platform
