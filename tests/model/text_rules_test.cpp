/*
 * Checks the text rules against tables of inputs and expected results: numbers and IPv4 addresses
 * read from text, addresses formatted, fixed-width fields encoded and decoded, and long texts cut
 * to an excerpt. Numbers and complete addresses run as parameterized suites, one test a row, while
 * the rest loop over local cases and name the failing row in the message. Where two conversions
 * are inverse, as with formatting and parsing an address, the result of one is fed to the other.
 * The tests share no changing state and can run in any order.
 */
#include "model/text_rules.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace model;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole view, including NULs inside a std::string. A bare literal ends at its first
// NUL, which is why padded expectations below are joined from std::string pieces.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// --- numbers ------------------------------------------------------------------------------

// One table for the three readings of a number: they share the digits rule and differ only
// in what a text outside it gives, so a row shows all three side by side.
struct NumberCase {
    // A view with its own length, so that the row holding "1" and a NUL keeps both characters. As
    // a C string it would read as a plain "1" and be accepted.
    std::string_view text;
    std::optional<uint32_t> digits;  // the value of one to five ASCII digits
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// The expected fallbacks are derived from the one optional: "12a" has no digits value, so it must
// give 255 as a decimal and kPortTextError as a port. The text "255" also gives 255, so a caller
// of ParseDecimalText can't tell that value from an error; ParseDecimalDigits can.
TEST_P(NumberText, DecimalGives255AndPortGives65535ForAnythingButOneToFiveDigits) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(ParseDecimalDigits(c.text), c.digits);
    EXPECT_EQ(ParseDecimalText(c.text), c.digits.value_or(255u));
    EXPECT_EQ(ParsePortText(c.text), c.digits.value_or(kPortTextError));
}

// The limit is on the count of digits, not on the value: "00255" has five and reads as 255,
// "000255" has six and is refused, and "99999" passes even though it is above any port.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberText,
    ::testing::Values(NumberCase{"", std::nullopt}, NumberCase{"0", 0u}, NumberCase{"7", 7u},
                      NumberCase{"99999", 99999u}, NumberCase{"999999", std::nullopt},
                      NumberCase{"100000", std::nullopt}, NumberCase{"00255", 255u},
                      NumberCase{"000255", std::nullopt}, NumberCase{"00042", 42u},
                      NumberCase{"00080", 80u}, NumberCase{"12a", std::nullopt},
                      NumberCase{"a12", std::nullopt}, NumberCase{"-1", std::nullopt},
                      NumberCase{" 12", std::nullopt}, NumberCase{"12 ", std::nullopt},
                      NumberCase{"1.5", std::nullopt}, NumberCase{"+5", std::nullopt},
                      NumberCase{"65534", 65534u}, NumberCase{"65535", 65535u},
                      NumberCase{"10000", 10000u}, NumberCase{"240", 240u},
                      NumberCase{" 1", std::nullopt}, NumberCase{"+1", std::nullopt},
                      NumberCase{"1.0", std::nullopt},
                      NumberCase{"\xEF\xBC\x91", std::nullopt},  // full-width digit one
                      NumberCase{std::string_view("1\0", 2), std::nullopt}));

// The limit is exclusive: with 1000, the text "999" is accepted and "1000" is not.
struct BoundedCase {
    const char* text;
    uint32_t limit;
    std::optional<uint32_t> value;
};

class BoundedNumber : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedNumber, AcceptsOnlyOneToFiveDigitsBelowTheLimit) {
    const BoundedCase& c = GetParam();
    // The quotes in the message make an empty text or a leading blank visible when a row fails.
    EXPECT_EQ(ParseBoundedNumber(c.text, c.limit), c.value) << "'" << c.text << "'";
}

// A genuine "255" must pass under a limit of 1000 while malformed texts give no value, so the two
// stay distinct here.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedNumber,
    ::testing::Values(BoundedCase{"0", 1000, 0}, BoundedCase{"999", 1000, 999},
                      BoundedCase{"1000", 1000, std::nullopt}, BoundedCase{"00042", 1000, 42},
                      BoundedCase{"65535", 65536, 65535}, BoundedCase{"65536", 65536, std::nullopt},
                      BoundedCase{"99999", 100000, 99999},
                      // What ParseDecimalText would have turned into 255 and let through:
                      BoundedCase{"", 1000, std::nullopt},
                      BoundedCase{"000255", 1000, std::nullopt},
                      BoundedCase{"12a", 1000, std::nullopt},
                      BoundedCase{" 12", 1000, std::nullopt}, BoundedCase{"-1", 1000, std::nullopt},
                      BoundedCase{"1.5", 1000, std::nullopt}, BoundedCase{"255", 1000, 255}));

// --- IPv4 addresses ---------------------------------------------------------------------

struct IpCase {
    const char* text;
    std::optional<Ipv4Octets> octets;
};

class Ipv4Text : public ::testing::TestWithParam<IpCase> {};

// Each part follows the five-digit rule of the numbers and must also be at most 255: "00192" reads
// as 192, while "000010" is refused for its six digits although its value would fit.
TEST_P(Ipv4Text, FourDecimalPartsOfAtMost255) {
    const IpCase& c = GetParam();
    EXPECT_EQ(ParseIpv4Text(c.text), c.octets) << "'" << c.text << "'";
}

using Ip = Ipv4Octets;
INSTANTIATE_TEST_SUITE_P(
    Texts, Ipv4Text,
    ::testing::Values(
        IpCase{"10.0.0.190", Ip{10, 0, 0, 190}},
        IpCase{"010.000.000.190", Ip{10, 0, 0, 190}},  // decimal, never octal
        IpCase{"192.168.1.10", Ip{192, 168, 1, 10}}, IpCase{"192.168.001.010", Ip{192, 168, 1, 10}},
        IpCase{"255.255.255.255", Ip{255, 255, 255, 255}},
        IpCase{"255.255.255.000", Ip{255, 255, 255, 0}}, IpCase{"0.0.0.0", Ip{0, 0, 0, 0}},
        IpCase{"00192.168.1.1", Ip{192, 168, 1, 1}}, IpCase{"00255.1.1.1", Ip{255, 1, 1, 1}},
        IpCase{"256.1.1.1", std::nullopt}, IpCase{"10.0.0.256", std::nullopt},
        IpCase{"10.0.0", std::nullopt}, IpCase{"10.0.0.1.2", std::nullopt},
        IpCase{"10..0.190", std::nullopt}, IpCase{"10.0.0.1x", std::nullopt},
        IpCase{"10.0.0.", std::nullopt}, IpCase{".10.0.0", std::nullopt},
        IpCase{"000010.0.0.1", std::nullopt}, IpCase{"000255.1.1.1", std::nullopt},
        IpCase{"", std::nullopt}, IpCase{"...", std::nullopt}, IpCase{"a.b.c.d", std::nullopt},
        IpCase{" 10.0.0.1", std::nullopt}, IpCase{"1.2.3.4 ", std::nullopt},
        IpCase{"1.2.-3.4", std::nullopt}, IpCase{"1.1.1.256", std::nullopt},
        IpCase{"1.2.3", std::nullopt}, IpCase{"1.2.3.4.5", std::nullopt},
        IpCase{"10..0.1", std::nullopt}, IpCase{"1.2.3.", std::nullopt},
        IpCase{".1.2.3", std::nullopt}));

// Judges a text while it is being typed, so empty parts are allowed that ParseIpv4Text refuses.
// Width is stricter here: a part may have three digits at most, so "0010" fails, whereas the full
// parser takes "00192.168.1.1".
TEST(Ipv4TextPrefix, TakesOnlyWhatCanStillBecomeAnAddress) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // The refused rows are those that typing further can't mend: 256 only grows with more digits,
    // and a fourth dot opens a part that an address doesn't have.
    const Case cases[] = {
        {"", true},
        {"1", true},
        {"192.", true},
        {"192.168.1.10", true},
        {"255.255.255.255", true},
        {"010.000.000.190", true},  // three digits a part, leading zeros included
        {"192..1.10", true},        // a part emptied on the way to retyping it
        {"...", true},
        {"256", false},
        {"192.168.1.256", false},
        {"1.2.3.4.", false},  // a fifth part
        {"1.2.3.4.5", false},
        {"0010", false},  // four digits
        {"192.168.1.1a", false},
        {" 1", false},
        {"1,2", false},
        {"-1", false},
        {"１", false},  // a full-width digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, IsIpv4TextPrefix(c.text)) << "'" << c.text << "'";
    }
}

// The padded form gives every part three digits, so it is always 15 characters long; the plain
// form drops leading zeros.
TEST(Ipv4Format, PlainAndPadded) {
    struct Case {
        Ip octets;
        const char* plain;
        const char* padded;
    };
    const Case cases[] = {
        {{10, 0, 0, 190}, "10.0.0.190", "010.000.000.190"},
        {{192, 168, 1, 5}, "192.168.1.5", "192.168.001.005"},
        {{192, 168, 1, 10}, "192.168.1.10", "192.168.001.010"},
        {{0, 0, 0, 0}, "0.0.0.0", "000.000.000.000"},
        {{255, 255, 255, 0}, "255.255.255.0", "255.255.255.000"},
        {{1, 22, 133, 255}, "1.22.133.255", "001.022.133.255"},
    };
    for (const Case& c : cases) {
        // Four checks share each row, so the trace tells which address a failure belongs to.
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(FormatIpv4(c.octets), c.plain);
        EXPECT_EQ(FormatIpv4Padded(c.octets), c.padded);
        // Either text reads back as the same address.
        EXPECT_EQ(ParseIpv4Text(c.plain), c.octets);
        // This holds only because leading zeros are read as decimal: "010" must give 10, where an
        // octal reading would give 8.
        EXPECT_EQ(ParseIpv4Text(c.padded), c.octets);
    }
}

// --- text fields of the image -----------------------------------------------------------

TEST(TextField, DecodeEndsAtTheFirstNulOrTheFieldsEnd) {
    struct Case {
        const char* what;
        Bytes field;
        std::string expected;
    };
    // Bytes after the first NUL are ignored, whatever they hold. An erased field has no NUL, so it
    // decodes to six 0xFF characters and not to an empty text.
    const Case cases[] = {
        {"digits, NUL, stale bytes", {'1', '2', '3', 0, 'x', 'y'}, "123"},
        {"six digits without NUL", B("123456"), "123456"},
        {"empty", Bytes(6, 0), ""},
        {"name filling all 16 bytes", B("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP"},
        {"GBK name", {0xD6, 0xF7, 0xBB, 0xFA, 0, 0xFF}, "\xD6\xF7\xBB\xFA"},
        {"erased", Bytes(6, 0xFF), std::string(6, '\xFF')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeTextField(c.field), c.expected);
    }
}

// The buffer has no NUL, and more text follows the 16 bytes of the field, so the length of the
// span is the only thing that can end the decoding.
TEST(TextField, DecodeNeverLooksBeyondTheField) {
    const Bytes buffer = B("0123456789ABCDEFafter");
    EXPECT_EQ(DecodeTextField(std::span(buffer).first(16)), "0123456789ABCDEF");
}

TEST(TextField, EncodeCutsToTheLimitAndEndsAShorterTextWithANul) {
    struct Case {
        const char* what;
        std::string text;
        // The size of the result in bytes, whatever the length of the text; the bytes the text
        // doesn't use are zero.
        size_t width;
        // The most bytes taken from the text. Equal to width, a full text leaves no NUL; at width
        // - 1, as in the last row, 17 letters are cut to 15 and the sixteenth byte stays zero.
        size_t maxText;
        Bytes expected;
    };
    const Case cases[] = {
        {"short password", "1234", 6, 6, {'1', '2', '3', '4', 0, 0}},
        {"full password, no NUL", "123456", 6, 6, B("123456")},
        {"too long password", "1234567", 6, 6, B("123456")},
        {"empty", "", 6, 6, Bytes(6, 0)},
        {"phone number", "0123456789", 15, 15, B(std::string("0123456789") + std::string(5, '\0'))},
        {"name cut to 15 keeps its NUL", "ABCDEFGHIJKLMNOPQ", 16, 15,
         B(std::string("ABCDEFGHIJKLMNO") + '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncodeTextField(c.text, c.width, c.maxText), c.expected);
    }
}

// The one encoding of a name field, for the editors, the zone table and the factory names:
// GBK, at most width - 1 bytes and the NUL, never the first half of a character at the end.
TEST(NameField, IsGbkOfAtMostWidthLessOneBytesWithNoHalfCharacter) {
    // The expected bytes are GBK while the inputs are UTF-8, so without a converter the test is
    // skipped instead of failing.
    if (!TextCodecAvailable()) GTEST_SKIP() << "needs the system's GBK converter";
    struct Case {
        const char* what;
        std::string utf8;
        size_t width;
        Bytes expected;
    };
    const std::string zone = "\xB7\xC0\xC7\xF8";  // 防区 in GBK
    // The width counts the NUL: width 9 leaves 8 bytes, exactly four two-byte characters, so
    // nothing is lost. Width 7 leaves 6, and after "A" and two characters only one byte is free,
    // so it is zeroed. Width 1 has room for the NUL alone.
    const Case cases[] = {
        {"ASCII fills all but the NUL", "ABCDEFGHIJKLMNOPQ", 16,
         B(std::string("ABCDEFGHIJKLMNO") + '\0')},
        {"a shorter name ends in zeros", "防区", 8, B(zone + std::string(4, '\0'))},
        // 6 bytes of text fit: "A" and two characters, not half of a third.
        {"a cut keeps no half character", "A防区防区", 7, B("A" + zone + std::string(2, '\0'))},
        {"a cut at a character's end keeps it", "防区防区", 9, B(zone + zone + '\0')},
        {"no room", "防区", 1, Bytes(1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncodeNameField(c.utf8, c.width), c.expected);
        // Looks at the expected bytes, not the encoder's result, so it holds the table itself to
        // the limit that NameTextBytes gives.
        EXPECT_LE(DecodeTextField(c.expected).size(), NameTextBytes(c.width));
    }
}

}  // namespace

// The mark comes on top of the limit: a text one character over keeps kExcerptChars characters and
// then gains "…", while a text exactly at the limit comes back unchanged.
TEST(Excerpt, KeepsWholeCharactersUpToTheLimitAndMarksWhatIsLeftOff) {
    const std::string at(kExcerptChars, 'a');
    const std::string chinese = [] {
        std::string text;
        // The <= makes this one character longer than the limit, so the excerpt has to cut it.
        for (size_t i = 0; i <= kExcerptChars; ++i) text += "门";
        return text;
    }();
    struct Case {
        const char* what;
        std::string text;
        std::string excerpt;
    };
    // In the malformed row the stray byte uses up one place, so only kExcerptChars - 1 of the
    // letters after it are kept.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "前门", "前门"},
        {"exactly the limit", at, at},
        {"one over", at + "b", at + "…"},
        {"a megabyte", std::string(1 << 20, 'x'), std::string(kExcerptChars, 'x') + "…"},
        // Three bytes a character: the cut falls between characters, never inside one.
        {"Chinese one over", chinese, chinese.substr(0, 3 * kExcerptChars) + "…"},
        // A stray continuation byte counts as one character of its own.
        {"malformed", std::string(1, '\x80') + at, std::string(1, '\x80') + at.substr(1) + "…"},
    };
    for (const Case& c : cases) EXPECT_EQ(Excerpt(c.text), c.excerpt) << c.what;
    // Two characters here are six bytes in UTF-8, so a limit counted in bytes would cut inside the
    // first one.
    EXPECT_EQ(Excerpt("前门后门", 2), "前门…") << "the limit counts characters, not bytes";
}
