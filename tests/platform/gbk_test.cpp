/*
 * Checks the conversion between UTF-8 and GBK and the cutting of GBK text to a byte limit. The
 * tests walk tables of cases, and SCOPED_TRACE names the failing row. The plain conversions
 * replace what they cannot convert with '?', the exact decoding returns nothing instead, and the
 * cut drops a character that does not fit whole. Bytes are written as hex escapes, with literals
 * split where a following digit or letter would be read as part of the escape.
 */
#include "platform/system/gbk.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using platform::CutGbk;
using platform::GbkToUtf8;
using platform::Utf8ToGbk;

struct CodecCase {
    const char* what;
    // A std::string rather than a C string, so that a text with a NUL inside keeps its full
    // length.
    std::string utf8;
    std::string gbk;
};

// Texts that convert both ways without loss.
const CodecCase kRoundTrips[] = {
    {"empty", "", ""},
    {"ascii", "COM1 9600", "COM1 9600"},
    {"chinese", "中文", "\xD6\xD0\xCE\xC4"},
    {"mixed name", "05号设备", "05\xBA\xC5\xC9\xE8\xB1\xB8"},
    {"panel's own", "主机本身", "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED"},
    {"full-width comma", "中心1，中心2",
     "\xD6\xD0\xD0\xC4"
     "1\xA3\xAC\xD6\xD0\xD0\xC4"
     "2"},
    {"embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
};

TEST(GbkCodec, ConvertsBothWaysWithoutLoss) {
    for (const CodecCase& c : kRoundTrips) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
}

// The count of '?' follows the UTF-8 rules on which bytes may belong together. E4 B8 is a valid
// start, so cut off it gives one. C0 can start nothing, so C0 80 gives two. A0 may not follow ED,
// so ED A0 80 gives three.
TEST(GbkCodec, EachUnencodableCharacterOrMalformedSequenceBecomesOneQuestionMark) {
    const CodecCase cases[] = {
        {"emoji GBK lacks",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        {"stray byte",
         "a\xFF"
         "b",
         "a?b"},
        {"lone continuation byte",
         "\x80"
         "z",
         "?z"},
        {"character cut off at the end", "x\xE4\xB8", "x?"},
        {"character cut off by ASCII",
         "\xE4\xB8"
         "y",
         "?y"},
        {"overlong NUL", "\xC0\x80", "??"},
        {"surrogate half", "\xED\xA0\x80", "???"},
        {"good text around bad", "中\xFF文", "\xD6\xD0?\xCE\xC4"},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

// Here gbk is the input and utf8 the expected text. A newline cannot be a second byte, so 81 0A
// gives '?' and keeps the newline, while AA A1 has the form of a pair and goes as a whole for one
// '?'.
TEST(GbkCodec, BytesThatAreNotGbkBecomeQuestionMarksAndSpareWhatFollows) {
    const CodecCase cases[] = {
        {"lead byte at the end", "a?", "a\x81"},
        {"lead byte before a newline", "?\n", "\x81\n"},
        {"byte 0xFF", "?x", "\xFFx"},
        {"unassigned double-byte code", "?x", "\xAA\xA1x"},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
}

// The exact decoding gives the text only when no byte needed a '?': the same sequences
// that become '?' above make it give nothing, and a text that itself holds '?' is text.
TEST(GbkCodec, ExactDecodingRefusesWhatWouldBecomeAQuestionMark) {
    ASSERT_TRUE(platform::GbkAvailable()) << "this system has its converter";
    const struct {
        const char* what;
        std::string gbk;
        // std::nullopt is a refusal, unlike the empty string, which is the proper decoding of
        // empty input.
        std::optional<std::string> utf8;
    } cases[] = {
        {"empty", "", ""},
        {"text", "\xD6\xD0\xCE\xC4?", "中文?"},
        {"lead byte at the end", "a\x81", std::nullopt},
        {"lead byte before a comma", "\x81,", std::nullopt},
        {"byte 0xFF", "\xFFx", std::nullopt},
        {"unassigned double-byte code", "\xAA\xA1x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::GbkToUtf8Exact(c.gbk), c.utf8);
    }
}

// Each round adds 7 bytes of UTF-8 and 5 of GBK, so 3500 bytes must become 2500. The odd lengths
// make characters fall at shifting offsets, should the conversion work in blocks.
TEST(GbkCodec, LongTextConvertsWhole) {
    std::string utf8;
    std::string gbk;
    for (int i = 0; i < 500; ++i) {
        utf8 += "防区\xFF";
        gbk += "\xB7\xC0\xC7\xF8?";
    }
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

// Second bytes can lie in the range of first bytes, so the last byte kept does not tell whether a
// character is whole; pairs must be counted from the start. B0 A1 B0 A1 cut at 3 would end in a
// lone B0, so 2 bytes remain.
TEST(CutGbk, KeepsTheLongestPrefixWithoutHalfACharacter) {
    struct Case {
        const char* what;
        std::string gbk;
        // Counted in bytes, not characters. Even a limit beyond the end does not keep a half
        // character: 81 at the end of "ab\x81" is dropped with room for 10.
        size_t maxBytes;
        std::string expected;
    };
    const std::string zhongwen = "\xD6\xD0\xCE\xC4";  // two characters
    const Case cases[] = {
        {"fits", "abc", 5, "abc"},
        {"ascii cut", "abcdef", 4, "abcd"},
        {"cut between characters", zhongwen, 2, "\xD6\xD0"},
        {"cut inside a character", zhongwen, 3, "\xD6\xD0"},
        {"room for none", zhongwen, 1, ""},
        {"ascii then a character cut inside", "a" + zhongwen, 2, "a"},
        {"odd offset pairs counted from the start", "a" + zhongwen, 4, "a\xD6\xD0"},
        {"trail byte that looks like a lead", "\xB0\xA1\xB0\xA1", 3, "\xB0\xA1"},
        {"lead byte missing its second byte", "ab\x81", 10, "ab"},
        {"single-byte 0x80 and 0xFF",
         "\x80\xFF"
         "a",
         2, "\x80\xFF"},
        {"zero limit", "abc", 0, ""},
        {"fifteen bytes of a name",
         "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED"
         "1234567",
         15,
         "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED"
         "1234567"},
        {"fifteenth byte a lead",
         "12345678"
         "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED",
         15,
         "12345678"
         "\xD6\xF7\xBB\xFA\xB1\xBE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutGbk(c.gbk, c.maxBytes), c.expected);
    }
}

}  // namespace
