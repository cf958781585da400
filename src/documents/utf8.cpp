#include "documents/utf8.h"

namespace documents {

namespace {

unsigned char At(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

bool Continuation(std::string_view text, size_t i) {
    return i < text.size() && (At(text, i) & 0xC0) == 0x80;
}

}  // namespace

// The sequences RFC 3629 allows: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
    if (i >= text.size()) return 0;
    const unsigned char c = At(text, i);
    if (c < 0x80) return 1;
    size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + extra >= text.size()) return 0;
    if (At(text, i + 1) < low || At(text, i + 1) > high) return 0;
    for (size_t k = 2; k <= extra; ++k) {
        if (!Continuation(text, i + k)) return 0;
    }
    return extra + 1;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        if (n == 0) {
            out += kReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace documents
