#include "link/download_frame.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include "link/scoped_env.h"

using namespace model;
using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

const AccessCode kCode = {'C', 'F', 'G', '3', '0', '0'};

// A frame or datagram is intact when all its bytes, checksum included, sum to 0xFF.
uint8_t SumOf(const Bytes& bytes) {
    // The 0u start value makes the addition run in unsigned int, and the cast then keeps the low
    // eight bits. Since a checksum is 0xFF minus the sum of the other bytes modulo 256, adding it
    // in must give 0xFF.
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// Bounds are not checked: from + count must lie within bytes, so tests use offsets that the
// frame's length is known to cover.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(from + count));
}

TEST(Checksum, IsTheComplementOfTheEightBitSum) {
    struct Case {
        Bytes bytes;
        uint8_t expected;
    };
    const Case cases[] = {
        {{}, 0xFF},
        {{0x01, 0x02}, 0xFC},
        {{0xFF}, 0x00},
        {{0x80, 0x80}, 0xFF},  // the sum wraps to 0
        {{0xFF, 0xFF, 0x03}, 0xFE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Checksum(c.bytes), c.expected) << "over " << c.bytes.size() << " bytes";
    }
}

TEST(Checksum, IsStoredRightBehindTheBytesItCovers) {
    Bytes buffer = {0x01, 0x02, 0xAA, 0xBB};
    // The count is also the index written, so the buffer needs at least count + 1 bytes. Here 0x01
    // + 0x02 = 0x03 gives 0xFC at index 2, and 0xBB behind it must survive.
    StoreChecksum(buffer, 2);
    EXPECT_EQ(buffer, (Bytes{0x01, 0x02, 0xFC, 0xBB}));
    // Covering no bytes is allowed: the sum is 0, so 0xFF lands on the first byte.
    StoreChecksum(buffer, 0);
    EXPECT_EQ(buffer[0], 0xFF);
}

TEST(DataFrame, PasswordFrameMatchesTheProtocolByteForByte) {
    const Bytes data = {'1', '2', '3', '4', '5', '6'};
    // The third byte is the whole frame's length, 0x15 = 15 + 6 data bytes. The address 4000 is
    // 0x0FA0, and the first 20 bytes sum to 0x5C4, whose low byte 0xC4 has the complement 0x3B.
    const Bytes expected = {0xFF, 0xFF, 0x15, 0x6A, 'C', 'F', 'G', '3', '0', '0', 0x00,
                            0x00, 0x0F, 0xA0, '1',  '2', '3', '4', '5', '6', 0x3B};
    EXPECT_EQ(BuildDataFrame(kCode, 4000, data), expected);
}

TEST(DataFrame, LengthIsFifteenPlusTheDataAndOutOfRangeCountsGiveNoFrame) {
    struct Case {
        size_t dataCount;
        size_t frameLength;  // 0: refused
    };
    // Both edges of the range are tried: 1 and 128 data bytes are taken, 0 and 129 are not. 300
    // would look like 44 if the count were cut to a byte before the check.
    const Case cases[] = {{1, 16}, {2, 17}, {127, 142}, {128, 143}, {0, 0}, {129, 0}, {300, 0}};
    for (const Case& c : cases) {
        const Bytes frame = BuildDataFrame(kCode, 0, Bytes(c.dataCount, 0x5A));
        ASSERT_EQ(frame.size(), c.frameLength) << c.dataCount << " data bytes";
        // A refused frame has no bytes to index, so the checks below would read outside it.
        if (frame.empty()) continue;
        EXPECT_EQ(frame[kFrameLengthOffset], c.frameLength);
        EXPECT_EQ(SumOf(frame), 0xFF);
    }
}

TEST(DataFrame, AddressIsBigEndianWhateverItsValue) {
    struct Case {
        uint32_t address;
        Bytes wire;
    };
    const Case cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},          {0x10000, {0x00, 0x01, 0x00, 0x00}},
        {4000, {0x00, 0x00, 0x0F, 0xA0}},       {0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        const Bytes frame = BuildDataFrame(kCode, c.address, Bytes{0x00});
        EXPECT_EQ(Slice(frame, 10, 4), c.wire) << std::hex << c.address;
        EXPECT_EQ(SumOf(frame), 0xFF);
    }
}

TEST(DataFrame, DataBytesOf0xFFTravelUnescaped) {
    // The frame itself starts with two 0xFF bytes, so data of the same value is the case where
    // escaping or a resynchronising scan would show up as a changed length or content.
    const Bytes data(kMaxFrameData, 0xFF);
    const Bytes frame = BuildDataFrame(kCode, 0x10000, data);
    ASSERT_EQ(frame.size(), kMaxFrameLength);
    EXPECT_EQ(Slice(frame, 14, kMaxFrameData), data);
    EXPECT_EQ(SumOf(frame), 0xFF);
}

TEST(DataFrame, CarriesTheAccessCodeItIsGiven) {
    const AccessCode other = {'~', ' ', 'a', 'Z', '9', '!'};
    const Bytes frame = BuildDataFrame(other, 0, Bytes{1});
    EXPECT_EQ(Slice(frame, 4, 6), Bytes(other.begin(), other.end()));
}

TEST(UdpEnvelope, PasswordFrameBecomesA29ByteDatagram) {
    const Bytes frame = BuildDataFrame(kCode, 4000, Bytes{'1', '2', '3', '4', '5', '6'});
    const Bytes expected = {0xC0, 0xA8, 0x01, 0x17, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                            0x1D, 0x6A, 'C',  'F',  'G',  '3',  '0',  '0',  0x00, 0x00,
                            0x0F, 0xA0, '1',  '2',  '3',  '4',  '5',  '6',  0xB3};
    EXPECT_EQ(WrapForUdp(frame, {192, 168, 1, 23}), expected);
}

TEST(UdpEnvelope, FullFrameBecomes151BytesWithTheFrameInside) {
    Bytes data(kMaxFrameData);
    // The data runs from 0x80 to 0xFF without repeating, so a copy shifted by even one byte fails
    // the comparison.
    std::iota(data.begin(), data.end(), uint8_t{0x80});
    const Bytes frame = BuildDataFrame(kCode, 0x10000, data);
    const Bytes datagram = WrapForUdp(frame, {10, 0, 0, 7});
    ASSERT_EQ(datagram.size(), kMaxDatagramLength);
    EXPECT_EQ(Slice(datagram, 0, 8), (Bytes{10, 0, 0, 7, 0, 0, 0, 0}));
    EXPECT_EQ(datagram[10], 151);
    EXPECT_EQ(Slice(datagram, 8, 2), Slice(frame, 0, 2));
    // Everything from the frame's offset 3 up to its checksum must move unchanged. The length at
    // offset 2 and the final checksum are left out because wrapping rewrites both.
    EXPECT_EQ(Slice(datagram, 11, frame.size() - 4), Slice(frame, 3, frame.size() - 4));
    EXPECT_EQ(SumOf(datagram), 0xFF);
}

TEST(UdpEnvelope, RefusesWhatCannotBeAFrame) {
    EXPECT_TRUE(WrapForUdp(Bytes(4, 0), {1, 2, 3, 4}).empty());
    // The length field is one byte: 247 + 8 = 255 still fits, while 248 + 8 = 256 would wrap to 0.
    EXPECT_TRUE(WrapForUdp(Bytes(248, 0), {1, 2, 3, 4}).empty());
    EXPECT_EQ(WrapForUdp(Bytes(247, 0), {1, 2, 3, 4}).size(), 255u);
}

TEST(ReplyFrame, EchoesTheAnswerBytesAndChecksumsThemAsReceived) {
    struct Case {
        uint8_t b0, b1;
        uint8_t checksum;
    };
    // The echoed bytes count towards the checksum: 0x12 + 0x34 + 0x05 + 0x7C = 0xC7, whose
    // complement is 0x38.
    const Case cases[] = {{0xFF, 0xFF, 0x80}, {0x00, 0x00, 0x7E}, {0x12, 0x34, 0x38}};
    for (const Case& c : cases) {
        const auto reply = BuildReplyFrame(c.b0, c.b1);
        EXPECT_EQ(Bytes(reply.begin(), reply.end()), (Bytes{c.b0, c.b1, 5, 0x7C, c.checksum}));
    }
}

TEST(ReplyFrame, WrappedForUdpIsThirteenBytesWithLength13) {
    const auto reply = BuildReplyFrame(0xFF, 0xFF);
    const Bytes datagram = WrapForUdp(reply, {127, 0, 0, 1});
    ASSERT_EQ(datagram.size(), 13u);
    EXPECT_EQ(datagram[10], 13);
    EXPECT_EQ(datagram[11], 0x7C);
    EXPECT_EQ(SumOf(datagram), 0xFF);
}

TEST(Answer, OnlyEAAndFCAcceptAndFourCodesMeanNotYet) {
    // The counter is an int because a uint8_t could never exceed 0xFF and the loop would not end.
    for (int code = 0; code <= 0xFF; ++code) {
        AnswerKind expected = AnswerKind::NotAccepted;
        if (code == 0xEA || code == 0xFC) expected = AnswerKind::Accepted;
        if (code == 0xE0 || code == 0xE2 || code == 0xF1 || code == 0xF2) {
            expected = AnswerKind::NotYetAccepted;
        }
        EXPECT_EQ(ClassifyAnswer(static_cast<uint8_t>(code)), expected) << "code " << code;
    }
}

TEST(Answer, InADatagramIsWhatFollowsTheEnvelope) {
    Bytes datagram(13);
    std::iota(datagram.begin(), datagram.end(), uint8_t{0});
    const auto answer = AnswerInDatagram(datagram);
    EXPECT_EQ(Bytes(answer.begin(), answer.end()), Slice(datagram, 8, 5));
    // Eight bytes are an envelope with nothing behind it, and shorter input must not be sliced
    // past its end; both give an empty answer.
    EXPECT_TRUE(AnswerInDatagram(Bytes(8, 1)).empty());
    EXPECT_TRUE(AnswerInDatagram(Bytes{}).empty());
}

// An answer on the serial line: bytes 0 and 1, its length at offset 2, at least five.
TEST(SerialAnswer, CompleteOnceItsLengthAndAtLeastFiveBytesHaveArrived) {
    struct Case {
        const char* what;
        size_t received;  // bytes arrived
        uint8_t length;   // the answer's byte at offset 2
        size_t complete;  // what the rule gives
    };
    // The rule is need = max(5, length), with need returned once that many bytes have arrived and
    // 0 before. With 7 received and length 5 the result is 5, leaving two bytes for the next
    // answer.
    const Case cases[] = {
        {"nothing", 0, 0, 0},
        {"no length byte yet", 2, 0, 0},
        {"fewer than five", 4, 4, 0},
        {"short reply", 5, 5, 5},
        {"length below five counts as five", 5, 3, 5},
        {"length zero counts as five", 5, 0, 5},
        {"length below five, four bytes", 4, 0, 0},
        {"behind it the next answer begins", 7, 5, 5},
        {"one byte short of sixteen", 15, 16, 0},
        {"sixteen", 16, 16, 16},
        {"longer than the run's first read", 19, 20, 0},
        {"twenty", 20, 20, 20},
        {"the longest frame", 143, 143, 143},
        {"length 255 not yet", 254, 255, 0},
        {"length 255", 255, 255, 255},
        {"length 255 and more", 300, 255, 255},
    };
    for (const Case& c : cases) {
        Bytes received(c.received, 0xEA);
        // With two bytes or fewer there is no offset 2 to write. The 0xEA filler would read as
        // length 234, so taking the length from a wrong offset makes the complete cases fail.
        if (received.size() > 2) received[2] = c.length;
        EXPECT_EQ(SerialAnswerLength(received), c.complete) << c.what;
    }
}

// Noise on the line that happens to hold 0xEA or 0xFC where the code goes is no answer:
// only bytes whose length byte they reach and whose checksum holds are one.
TEST(SerialAnswer, WholeOnlyWithItsLengthAndChecksum) {
    auto whole = [](Bytes a) {
        StoreChecksum(a, a[2] - 1u);
        return a;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool whole;
    };
    const Case cases[] = {
        {"the simulated panel's six bytes", whole({0xFF, 0xFF, 6, 0xEA, 0, 0}), true},
        {"five bytes, the shortest", whole({0x12, 0x34, 5, 0xFC, 0}), true},
        {"echoed bytes of any value", whole({0x00, 0x7F, 6, 0xF1, 9, 0}), true},
        {"fifteen bytes", whole(Bytes{0xFF, 0xFF, 15, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         true},
        {"bytes behind a whole answer", [&] {
             Bytes b = whole({0xFF, 0xFF, 6, 0xEA, 0, 0});
             b.insert(b.end(), {1, 2, 3});
             return b;
         }(), true},
        {"nothing", {}, false},
        {"four bytes", {0xFF, 0xFF, 4, 0xEA}, false},
        {"noise with an accepting code", {0x01, 0x02, 0x03, 0xEA, 0x05, 0x06}, false},
        {"a checksum off by one", {0xFF, 0xFF, 6, 0xEA, 0, 0x12}, false},
        {"a length beyond the bytes", {0xFF, 0xFF, 7, 0xEA, 0, 0x10}, false},
        {"a length below five", {0xFF, 0xFF, 4, 0xEA, 0x14, 0}, false},
        {"a length of zero", {0xFF, 0xFF, 0, 0xEA, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SerialAnswerIsWhole(c.bytes), c.whole) << c.what;
}

TEST(AccessCodeText, ExactlySixPrintableAsciiCharacters) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Some literals are split because a hex or octal escape would otherwise swallow the digits, or
    // the C, that follow. The last case passes its size of 6 explicitly, since construction from a
    // plain literal stops at the NUL and would test only a short text. The three-byte character
    // plus CFG also makes six bytes, so it must fail on content, not length.
    const Case cases[] = {
        {"CFG300", true},
        {"~ !@#$", true},
        {"", false},
        {"CFG30", false},
        {"CFG3000", false},
        {"CFG\x7f"
         "00",
         false},
        {"CFG\t00", false},
        {"CFG\n00", false},
        {"\xe4\xb8\xad"
         "CFG",
         false},
        {std::string("CFG\0"
                     "00",
                     6),
         false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto code = ParseAccessCode(c.text, &error);
        EXPECT_EQ(code.has_value(), c.valid) << "text \"" << c.text << "\"";
        if (code) {
            EXPECT_EQ(std::string(code->begin(), code->end()), c.text);
        } else {
            // The message has to name the environment variable, so that whoever set it can tell
            // what to correct.
            EXPECT_NE(error.find(kAccessCodeVariable), std::string::npos) << error;
        }
    }
}

TEST(AccessCodeSetting, UnsetVariableGivesTheDefault) {
    ScopedEnv env(kAccessCodeVariable, std::nullopt);
    std::string error;
    const auto code = LoadAccessCode(&error);
    ASSERT_TRUE(code.has_value()) << error;
    EXPECT_EQ(std::string(code->begin(), code->end()), kDefaultAccessCode);
}

TEST(AccessCodeSetting, VariableOverridesTheDefault) {
    ScopedEnv env(kAccessCodeVariable, "Ab1-9z");
    // Passing no error string is allowed.
    const auto code = LoadAccessCode(nullptr);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(std::string(code->begin(), code->end()), "Ab1-9z");
}

TEST(AccessCodeSetting, MalformedValueIsRefusedNotReplacedByTheDefault) {
    // A variable set to nothing counts as set and is refused, unlike an unset one; the other two
    // values are one character short and two too long.
    for (const char* value : {"", "SHORT", "TOOLONG7"}) {
#ifdef _WIN32
        // Windows keeps no variable with an empty value: setting one removes it, which is
        // the unset case above.
        if (*value == '\0') continue;
#endif
        ScopedEnv env(kAccessCodeVariable, value);
        std::string error;
        EXPECT_FALSE(LoadAccessCode(&error).has_value()) << "value \"" << value << "\"";
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
