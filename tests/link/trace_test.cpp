// The trace: the words it puts to frames and answers, and the lines it writes around a
// line that takes frames and gives answers.

#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "link/download_frame.h"
#include "link/frame_view.h"
#include "link/trace_transport.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr AccessCode kCode = {'C', 'F', 'G', '3', '0', '0'};

// A round trip: what BuildDataFrame packs, ReadDataFrame must give back unchanged. The damaged
// copies below must each come back as an empty optional rather than as a view with wrong fields.
TEST(FrameView, ADataFrameReadsBackItsAddressAndData) {
    const Bytes data = {1, 2, 3};
    const Bytes frame = BuildDataFrame(kCode, 0x3A98, data);
    const auto view = panel_link::ReadDataFrame(frame);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->address, 0x3A98u);
    EXPECT_EQ(Bytes(view->data.begin(), view->data.end()), data);

    // Anything not exactly a data frame is none: a byte off anywhere is refused.
    Bytes badSum = frame;
    // Flipping the lowest bit of the last byte leaves length, address and data intact, so the
    // checksum alone has to give this copy away.
    badSum.back() ^= 1;
    Bytes badLength = frame;
    badLength[2] += 1;
    Bytes reply(5);
    const auto replyFrame = BuildReplyFrame(0xFF, 0xFF);
    // The built reply is a fixed-size array. Copying it into Bytes lets it stand in one list with
    // the damaged vectors; it is a sound frame, only of the other kind.
    reply.assign(replyFrame.begin(), replyFrame.end());
    for (const Bytes& other : {badSum, badLength, reply, Bytes(frame.begin(), frame.end() - 1)}) {
        EXPECT_FALSE(panel_link::ReadDataFrame(other)) << panel_link::HexBytes(other);
    }
}

// One frame or answer and the exact words expected for it. resend counts earlier sends of the same
// frame, 0 meaning the first, and is ignored when answer is true.
struct Described {
    Bytes bytes;
    unsigned resend;
    bool answer;
    std::string text;
};

class FrameWords : public ::testing::TestWithParam<Described> {};

TEST_P(FrameWords, SayWhatTheBytesAre) {
    const Described& c = GetParam();
    // The same bytes read differently by direction, so the case says which describer applies. Only
    // the one for sent frames is told the resend count.
    EXPECT_EQ(c.answer ? panel_link::DescribeAnswer(c.bytes)
                       : panel_link::DescribeSent(c.bytes, c.resend),
              c.text);
}

// Addresses are padded to six hex digits with the decimal value behind: 15000 is 0x003A98, and
// 65536 is 0x010000, one past what 16 bits hold. Among answers the fourth byte decides: 0xEA and
// 0xFC both count as accepted, 0xF1 as busy. The last case has three bytes and so ends before any
// code.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameWords,
    ::testing::Values(Described{BuildDataFrame(kCode, 15000, Bytes(128, 0x41)), 0, false,
                                "data frame, address 0x003A98 (15000), 128 bytes, first send"},
                      Described{BuildDataFrame(kCode, 0x10000, Bytes(7, 0)), 2, false,
                                "data frame, address 0x010000 (65536), 7 bytes, resend 2"},
                      Described{Bytes{0xFF, 0xFF, 0x05, 0x7C, 0x82}, 0, false,
                                "reply frame to FF FF"},
                      Described{Bytes{1, 2, 3}, 0, false, "not a frame"},
                      Described{Bytes{0xFF, 0xFF, 0x05, 0xEA, 0x16}, 0, true,
                                "answer FF FF, code 0xEA: accepted"},
                      Described{Bytes{0xFF, 0xFF, 0x05, 0xFC, 0x04}, 0, true,
                                "answer FF FF, code 0xFC: accepted"},
                      Described{Bytes{0xFF, 0xFF, 0x05, 0xF1, 0x0F}, 0, true,
                                "answer FF FF, code 0xF1: busy, not yet accepted"},
                      Described{Bytes{0x12, 0x34, 0x05, 0x55, 0x00}, 0, true,
                                "answer 12 34, code 0x55: not accepted"},
                      Described{Bytes{0xFF, 0xFF, 0x05}, 0, true, "too short to be an answer"}));

// A line that records what it was given and answers from a list.
class ScriptedLine : public Transport {
  public:
    std::string Open() override { return ""; }
    void BeginRun() override {}
    void Send(std::span<const uint8_t> frame) override {
        sent.emplace_back(frame.begin(), frame.end());
    }
    std::vector<uint8_t> TakeAnswer() override {
        if (answers.empty()) return {};
        Bytes a = answers.front();
        answers.pop_front();
        return a;
    }
    void Close() override {}
    size_t MinAnswerLength() const override { return 5; }
    bool TickMayTakeAnswer() const override { return true; }
    bool AnswerDrivenSendSetsTimeout() const override { return true; }
    unsigned LineMs(size_t) const override { return 0; }
    unsigned CopyWindowMs() const override { return 0; }
    PanelId PanelName() const override { return PanelId::Parse("serial /dev/ttyTEST"); }

    std::vector<Bytes> sent;
    std::deque<Bytes> answers;
};

// Reads the file back without its newlines. A file that can't be opened gives an empty list, which
// the callers' size checks then catch.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TraceTransport, EveryFrameAndAnswerIsALineWithTheMillisecond) {
    testsupport::TempDir dir("panelcfg_trace");
    const std::string path = dir / "trace.txt";
    // 2021-01-01 00:00:00 UTC and on, 7 ms a reading; the local hour may differ.
    int64_t now = 1609459200000 + 123;
    panel_link::TraceFile file([&] { return now += 7; });
    ASSERT_TRUE(file.Open(path));
    ScriptedLine line;
    panel_link::TraceTransport trace(file);
    trace.SetInner(line);

    const Bytes frame = BuildDataFrame(kCode, 4000, Bytes{0x31, 0x32});
    const auto reply = BuildReplyFrame(0xFF, 0xFF);
    line.answers = {{0xFF, 0xFF, 0x05, 0xF1, 0x0F}, {0xFF, 0xFF, 0x05, 0xEA, 0x16}};
    ASSERT_EQ(trace.Open(), "");
    trace.BeginRun();
    trace.Send(frame);
    EXPECT_EQ(trace.TakeAnswer().size(), 5u);
    trace.Send(reply);
    EXPECT_EQ(trace.TakeAnswer().size(), 5u);
    EXPECT_TRUE(trace.TakeAnswer().empty());  // no answer: no line
    trace.Send(frame);
    trace.Close();
    file.Close();

    EXPECT_EQ(line.sent.size(), 3u);  // everything passed on to the line
    const auto lines = Lines(path);
    const std::vector<std::string> tails = {
        " # open serial /dev/ttyTEST",
        " send " + panel_link::HexBytes(frame) +
            " | data frame, address 0x000FA0 (4000), 2 bytes, first send",
        " recv FF FF 05 F1 0F | answer FF FF, code 0xF1: busy, not yet accepted",
        " send FF FF 05 7C " + panel_link::HexBytes(std::span(reply).last(1)) +
            " | reply frame to FF FF",
        " recv FF FF 05 EA 16 | answer FF FF, code 0xEA: accepted",
        " send " + panel_link::HexBytes(frame) +
            " | data frame, address 0x000FA0 (4000), 2 bytes, resend 1",
        " # close serial /dev/ttyTEST",
    };
    ASSERT_EQ(lines.size(), tails.size());
    int lastMs = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // "YYYY-MM-DD hh:mm:ss.mmm", then the rest.
        ASSERT_GT(lines[i].size(), 23u);
        EXPECT_EQ(lines[i].substr(23), tails[i]) << i;
        EXPECT_EQ(lines[i][4], '-');
        EXPECT_EQ(lines[i][19], '.');
        const int ms = std::stoi(lines[i].substr(20, 3));
        EXPECT_EQ(ms, (123 + 7 * static_cast<int>(i + 1)) % 1000) << lines[i];
        EXPECT_NE(ms, lastMs);
        lastMs = ms;
    }
}

TEST(TraceTransport, ATraceFileGrowsAcrossRuns) {
    testsupport::TempDir dir("panelcfg_trace");
    const std::string path = dir / "trace.txt";
    for (int run = 0; run < 2; ++run) {
        // A new TraceFile each turn, destroyed at the end of it without a Close. The second Open
        // must append to what the first left, or only one line would remain.
        panel_link::TraceFile file([] { return int64_t{0}; });
        ASSERT_TRUE(file.Open(path));
        file.Note("run " + std::to_string(run));
    }
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("# run 0"), std::string::npos);
    EXPECT_NE(lines[1].find("# run 1"), std::string::npos);
}

}  // namespace
