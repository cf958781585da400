// The simulated panel driven in-process, fed frames built from the wire layout.

#include "panelsim/panel_sim.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include "panelsim/command_line.h"
#include "panelsim/frames.h"
#include "panelsim/server.h"
#include "panelsim/wire_frames.h"

namespace panelsim {
namespace {

using panelsim_test::Bytes;
using panelsim_test::ComplementOfSum;
using panelsim_test::DataFrame;
using panelsim_test::Erased;
using panelsim_test::ReplyFrame;
using panelsim_test::Wrap;

// Drives PanelSim in memory, with no socket or serial port, and compares answers, memory, counters
// and log lines with what the wire layout predicts. Exchange serves the parameterized suites: it
// sends a frame as serial bytes or wrapped in a datagram and reduces the answer to its code, so
// one table of cases covers both transports. A conversation keeps one simulator, since the waiting
// frame, the repeat check and the fault counts carry over between calls; independent cases start a
// new one. Further tests cover stream splitting, datagram limits, logging and command line
// parsing.
constexpr std::array<uint8_t, 4> kPanelAddress = {127, 0, 0, 1};

// The values are bytes and wrap after 0xFF. Counting(128, 0x80) runs from 0x80 to 0xFF, and
// Counting(40) from 0 to 39.
Bytes Counting(size_t count, uint8_t first = 0) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

enum class Via { kSerial, kUdp };

std::string ViaName(Via via) { return via == Via::kSerial ? "serial" : "udp"; }
void PrintTo(Via via, std::ostream* os) { *os << ViaName(via); }

// Builds names such as BadChecksum_udp. Case needs a name field made of letters, digits or
// underscores, because GoogleTest accepts nothing else in a test name, and the names within a
// table must differ.
template <typename Case>
std::string CaseAndTransportName(const ::testing::TestParamInfo<std::tuple<Case, Via>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + ViaName(std::get<1>(info.param));
}

// Sends one frame the way the transport carries it and returns the answer code, or -1 when
// the panel stayed silent. Checks the answer's framing on the way.
int Exchange(PanelSim& sim, Via via, const Bytes& frame) {
    // On the serial line the answer is a bare frame: FF FF, the length of the whole frame at index
    // 2, the code at index 3 and the checksum last. FF FF 06 EA 00 11 is six bytes long and gives
    // 0xEA.
    if (via == Via::kSerial) {
        auto answers = sim.HandleSerialBytes(frame);
        if (answers.empty()) return -1;
        EXPECT_EQ(answers.size(), 1u);
        const Bytes& a = answers[0].bytes;
        EXPECT_GE(a.size(), 5u);
        EXPECT_LT(a.size(), 15u);
        EXPECT_EQ(a[2], a.size());
        EXPECT_EQ(a.back(), ComplementOfSum(a, a.size() - 1));
        return a[3];
    }
    // Wrapping replaces the frame's checksum; a frame sent with a wrong one keeps it wrong
    // by the same amount in the envelope.
    Bytes datagram = Wrap(frame);
    // For a good frame the difference is 0 and the envelope's checksum stays right. For a frame
    // whose last byte should be 0x34 but is 0x35, it adds 1. The sum wraps in a byte, so a
    // difference of -1 works as well.
    datagram.back() += frame.back() - ComplementOfSum(frame, frame.size() - 1);
    auto answer = sim.HandleDatagram(datagram, kPanelAddress);
    if (!answer) return -1;
    const Bytes& a = answer->bytes;
    EXPECT_GE(a.size(), 13u);
    // The envelope puts eight bytes before the frame: the address handed to HandleDatagram, then
    // four zeros. All frame indexes move up by 8, so the length is at 10 and the code at 11.
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 8), Bytes({127, 0, 0, 1, 0, 0, 0, 0}));
    // In a datagram the length byte counts the envelope too, so it equals the size of the whole
    // datagram.
    EXPECT_EQ(a[10], a.size());
    EXPECT_EQ(a.back(), ComplementOfSum(a, a.size() - 1));
    return a[11];
}

TEST(ChecksumTest, IsTheComplementOfTheByteSum) {
    // 0x01 + 0x02 = 0x03, and its complement is 0xFC. An empty range sums to 0 and gives 0xFF. In
    // the last case the sum is 0x201, of which 0x01 is kept, giving 0xFE.
    EXPECT_EQ(Checksum(Bytes{0x01, 0x02}), 0xFC);
    EXPECT_EQ(Checksum(Bytes{}), 0xFF);
    EXPECT_EQ(Checksum(Bytes{0xFF, 0xFF, 0x03}), 0xFE);  // carries beyond 8 bits are dropped
}

// Runs its tests once per transport; GetParam() is the Via to pass to Exchange. The instantiation
// further down supplies the two values.
class BothTransports : public ::testing::TestWithParam<Via> {};

TEST_P(BothTransports, StoresAcceptedDataAtTheFrameAddressAndNothingElse) {
    PanelSim sim;
    const Bytes full = Counting(128, 0x80);  // holds 0xFF bytes, and FF FF at the end
    // Data that looks like the start of a frame; the panel must go by the length byte and not look
    // for FF FF inside a frame.
    const Bytes ones = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Exchange(sim, GetParam(), DataFrame(4000, {'1', '2', '3', '4', '5', '6'})), 0xEA);
    EXPECT_EQ(Exchange(sim, GetParam(), DataFrame(0x10000, full)), 0xEA);
    EXPECT_EQ(Exchange(sim, GetParam(), DataFrame(0, ones)), 0xEA);
    // The last valid address: one byte here just fits, while the refusal table sends two bytes to
    // the same place and expects 0x59.
    EXPECT_EQ(Exchange(sim, GetParam(), DataFrame(kMemorySize - 1, {0x42})), 0xEA);

    // The write of three 0xFF at address 0 is not copied in here. Erased memory has to read 0xFF
    // there for the comparison to hold, so only the stored count of 4 shows that this frame was
    // taken.
    Bytes expected = Erased();
    std::copy_n("123456", 6, expected.begin() + 4000);
    std::copy(full.begin(), full.end(), expected.begin() + 0x10000);
    expected[kMemorySize - 1] = 0x42;
    EXPECT_EQ(sim.Memory(), expected);
    EXPECT_EQ(sim.GetCounters().stored, 4u);
}

// A frame sent again right after it was stored (its answer came late, or was lost) is
// stored again and counted apart, so that tests can count each frame of a run once.
TEST_P(BothTransports, AFrameStoredAgainAtOnceIsCountedApart) {
    PanelSim sim;
    const Bytes a = DataFrame(4000, {'1', '2'});
    const Bytes b = DataFrame(4002, {'3'});
    // The repeat check looks at the frame stored just before. The second and the fifth frame match
    // their predecessor and count as stored again; the fourth follows b and does not, although a
    // was stored earlier.
    for (const Bytes* frame : {&a, &a, &b, &a, &a}) {
        EXPECT_EQ(Exchange(sim, GetParam(), *frame), 0xEA);
    }
    EXPECT_EQ(sim.GetCounters().stored, 5u);
    EXPECT_EQ(sim.GetCounters().storedAgain, 2u) << "a after a, twice; a after b is new";
}

// A frame the panel must refuse and the code it must answer with. The code is the same on both
// transports.
struct RefusalCase {
    const char* name;
    Bytes frame;
    uint8_t code;
};

// Flipping one bit always changes the byte, so the result can never be a valid checksum by chance.
Bytes WithBadChecksum(Bytes frame) {
    frame.back() ^= 0x01;
    return frame;
}

// The checksum is worked out again after the change. Otherwise the frame would be refused with
// 0x55 for its checksum, and the command would never be looked at.
Bytes WithCommand(Bytes frame, uint8_t command) {
    frame[3] = command;
    frame.back() = ComplementOfSum(frame, frame.size() - 1);
    return frame;
}

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Each frame breaks one rule, so the expected code is not open to doubt. WriteWithoutData is the
// five-byte reply frame with the write command 0x6A, too short to hold an access code and an
// address. ReachingPastMemory has one byte that fits and one that does not, and neither may be
// stored. In AddressThatWrapsAround, 0xFFFFFFFF + 2 is 1 in 32 bits, so a range check that adds in
// 32 bits would let it through.
const RefusalCase kRefusals[] = {
    {"BadChecksum", WithBadChecksum(DataFrame(100, {1, 2, 3})), 0x55},
    {"WrongAccessCode", DataFrame(100, {1, 2, 3}, "CFG301"), 0x58},
    {"UnknownCommand", WithCommand(DataFrame(100, {1, 2, 3}), 0x6B), 0x57},
    {"WriteWithoutData", WithCommand(ReplyFrame(), 0x6A), 0x56},
    {"ReachingPastMemory", DataFrame(kMemorySize - 1, {1, 2}), 0x59},
    {"AddressThatWrapsAround", DataFrame(0xFFFFFFFF, {1, 2}), 0x59},
};

class Refusal : public ::testing::TestWithParam<std::tuple<RefusalCase, Via>> {};

TEST_P(Refusal, AnswersItsCodeAndLeavesMemoryAlone) {
    const auto& [c, via] = GetParam();
    PanelSim sim;
    // Exchange keeps the checksum wrong in the envelope too, so BadChecksum draws 0x55 over UDP as
    // it does on the serial line.
    EXPECT_EQ(Exchange(sim, via, c.frame), c.code);
    EXPECT_EQ(sim.Memory(), Erased());
    EXPECT_EQ(sim.GetCounters().rejected, 1u);
    EXPECT_EQ(sim.GetCounters().stored, 0u);
    // The tool answers a refusal with a reply frame; nothing is waiting, so the panel keeps
    // quiet and the tool sends its frame again, instead of the two trading refusals for ever.
    EXPECT_EQ(Exchange(sim, via, ReplyFrame()), -1);
}

// Six frames times two transports make twelve tests.
INSTANTIATE_TEST_SUITE_P(Frames, Refusal,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::Values(Via::kSerial, Via::kUdp)),
                         CaseAndTransportName<RefusalCase>);

// One step of a conversation: what the tool sends, the answer code it should get (-1 for
// none) and how many frames the panel should have stored by then.
enum class Send { kA, kB, kBadA, kReply };
// The stored count is a running total, checked after each step, and includes frames stored again.
struct Step {
    Send send;
    int answer;
    uint64_t stored;
};

// A conversation run on one simulator set up with the given options. holdsA and holdsB tell whose
// data must be in memory at the end; they are separate from the stored counts, which go past 2
// when frames are repeated.
struct FaultCase {
    const char* name;
    SimOptions options;
    std::vector<Step> steps;
    bool holdsA;
    bool holdsB;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Starts from the default options, so that a table entry names only what it changes and other
// options keep their defaults.
SimOptions With(std::function<void(SimOptions&)> change) {
    SimOptions options;
    change(options);
    return options;
}

// The answers follow from counts the simulator keeps between steps. In BusyCountsPerNewFrame, A
// draws one busy answer and is stored on the reply frame; B is new and draws a busy answer of its
// own; B again is the same frame, so its one busy answer is used up and it is stored. In
// DropEverySecondAnswerStillStores, answers 2 and 4 are lost, yet the stored count still rises to
// 4, because the frame is stored before its answer is dropped.
const FaultCase kFaults[] = {
    {"NoFault", {}, {{Send::kA, 0xEA, 1}, {Send::kB, 0xEA, 2}}, true, true},
    {"BusyTwiceThenAcceptedOnReplyFrames",
     With([](SimOptions& o) { o.busyAnswers = 2; }),
     {{Send::kA, 0xF1, 0}, {Send::kReply, 0xF1, 0}, {Send::kReply, 0xEA, 1}},
     true,
     false},
    {"BusyCountsPerNewFrame",
     With([](SimOptions& o) { o.busyAnswers = 1; }),
     {{Send::kA, 0xF1, 0},
      {Send::kReply, 0xEA, 1},
      {Send::kB, 0xF1, 1},
      {Send::kB, 0xEA, 2},   // sent again unchanged: not new, so its count went on
      {Send::kB, 0xEA, 3}},  // once stored, a repeat is taken at once
     true,
     true},
    {"BusyWithRepliesIgnoredNeedsTheFrameAgain",
     With([](SimOptions& o) {
         // Two busy answers are due, and the ignored reply frame uses up neither of them. A is
         // answered busy on its first and second sending and stored on its third.
         o.busyAnswers = 2;
         o.answerReplies = false;
     }),
     {{Send::kA, 0xF1, 0}, {Send::kReply, -1, 0}, {Send::kA, 0xF1, 0}, {Send::kA, 0xEA, 1}},
     true,
     false},
    {"AcceptWithFc",
     With([](SimOptions& o) { o.acceptWithFc = true; }),
     {{Send::kA, 0xFC, 1}},
     true,
     false},
    {"DropEverySecondAnswerStillStores",
     With([](SimOptions& o) { o.dropEvery = 2; }),
     {{Send::kA, 0xEA, 1}, {Send::kB, -1, 2}, {Send::kB, 0xEA, 3}, {Send::kA, -1, 4}},
     true,
     true},
    {"DropCountsRefusalsToo",
     With([](SimOptions& o) { o.dropEvery = 2; }),
     {{Send::kBadA, 0x55, 0}, {Send::kA, -1, 1}, {Send::kB, 0xEA, 2}},
     true,
     true},
    {"SilentAfterOneFrame",
     With([](SimOptions& o) { o.silentAfter = 1; }),
     {{Send::kA, 0xEA, 1}, {Send::kB, -1, 1}, {Send::kReply, -1, 1}, {Send::kB, -1, 1}},
     true,
     false},
    {"SilentCountsBadFramesButNotReplies",
     With([](SimOptions& o) {
         // The bad frame and A make up the two frames allowed. The reply frame after them is still
         // answered, since it does not count, and it stores A. B is the third frame that counts
         // and meets silence.
         o.silentAfter = 2;
         o.busyAnswers = 1;
     }),
     {{Send::kBadA, 0x55, 0}, {Send::kA, 0xF1, 0}, {Send::kReply, 0xEA, 1}, {Send::kB, -1, 1}},
     true,
     false},
    {"SilentFromTheStart",
     With([](SimOptions& o) { o.silentAfter = 0; }),
     {{Send::kA, -1, 0}},
     false,
     false},
    {"BadChecksumCodeChosen",
     With([](SimOptions& o) { o.badChecksumCode = 0x33; }),
     {{Send::kBadA, 0x33, 0}, {Send::kA, 0xEA, 1}},
     true,
     false},
    {"ReplyWithNothingWaitingIsNotAnswered",
     {},
     {{Send::kReply, -1, 0}, {Send::kA, 0xEA, 1}, {Send::kReply, -1, 1}},
     true,
     false},
    {"LoseEverySecondFrameBeforeItIsStored",
     With([](SimOptions& o) { o.loseFramesEvery = 2; }),
     {{Send::kA, 0xEA, 1}, {Send::kB, -1, 1}, {Send::kB, 0xEA, 2}, {Send::kA, -1, 2}},
     true,
     true},
    {"LoseCountsBadFramesAndRepliesInArrivalOrder",
     With([](SimOptions& o) { o.loseFramesEvery = 2; }),
     {{Send::kBadA, 0x55, 0},
      {Send::kA, -1, 0},
      {Send::kReply, -1, 0},  // seen, but nothing waits: the lost frame never began a wait
      {Send::kA, -1, 0},
      {Send::kA, 0xEA, 1}},
     true,
     false},
    // Had the lost frame B reached the panel, it would have replaced A as the waiting frame
    // and the reply frame would have stored B instead.
    {"LostFrameDoesNotReplaceTheWaitingOne",
     With([](SimOptions& o) {
         // A is frame 1 and waits after its busy answer. B is frame 2 and is lost. The reply frame
         // is number 3 and stores A, which holdsB = false confirms at the end. The second reply
         // frame is number 4 and is lost.
         o.loseFramesEvery = 2;
         o.busyAnswers = 1;
     }),
     {{Send::kA, 0xF1, 0}, {Send::kB, -1, 0}, {Send::kReply, 0xEA, 1}, {Send::kReply, -1, 1}},
     true,
     false},
    {"LostReplyDoesNotUseUpABusyAnswer",
     With([](SimOptions& o) {
         // Frames 2 and 4, both replies, are lost. The two busy answers therefore go to frames 1
         // and 3, and frame 5 gets the acceptance. Had the lost replies counted, frame 3 would
         // already have been accepted.
         o.loseFramesEvery = 2;
         o.busyAnswers = 2;
     }),
     {{Send::kA, 0xF1, 0},
      {Send::kReply, -1, 0},
      {Send::kReply, 0xF1, 0},
      {Send::kReply, -1, 0},
      {Send::kReply, 0xEA, 1}},
     true,
     false},
    {"LostFramesDoNotCountTowardsSilence",
     With([](SimOptions& o) {
         // Frames 2 and 4 are lost, so the panel sees frames 1, 3 and 5. The first two of these
         // use up the limit of 2, and frame 5 meets silence. If lost frames counted, frame 3 would
         // already go unanswered.
         o.loseFramesEvery = 2;
         o.silentAfter = 2;
     }),
     {{Send::kA, 0xEA, 1},
      {Send::kB, -1, 1},
      {Send::kB, 0xEA, 2},
      {Send::kA, -1, 2},
      {Send::kA, -1, 2}},
     true,
     true},
    // Lost frames draw no answer, so they do not move the count of answers either.
    {"LoseFramesAndDropAnswersTogether",
     With([](SimOptions& o) {
         // Only frame 3 is lost. Frames 1, 2, 4 and 5 draw answers 1 to 4, of which 2 and 4 are
         // dropped. If the lost frame moved the answer count, frame 4 would have drawn answer 4
         // and stayed silent.
         o.loseFramesEvery = 3;
         o.dropEvery = 2;
     }),
     {{Send::kA, 0xEA, 1},
      {Send::kB, -1, 2},
      {Send::kB, -1, 2},
      {Send::kA, 0xEA, 3},
      {Send::kB, -1, 4}},
     true,
     true},
};

// Pairs each fault with each transport. Each pairing gets its own simulator, so the counts start
// at zero.
class Fault : public ::testing::TestWithParam<std::tuple<FaultCase, Via>> {};

TEST_P(Fault, AnswersAndStoresAsTheModeDictates) {
    const auto& [c, via] = GetParam();
    const Bytes dataA = {'A', 'A', 'A'};
    // The 0xFF in the middle is a value erased memory holds as well; it must be taken as data like
    // the bytes around it.
    const Bytes dataB = {'B', 'B', 0xFF, 'B'};
    const Bytes frameA = DataFrame(2000, dataA);
    const Bytes frameB = DataFrame(3000, dataB);
    PanelSim sim(c.options);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // The choices mix named frames with temporaries, so the expression yields a new Bytes
        // value. Binding it to a const reference keeps that value alive until the end of this pass
        // of the loop.
        const Bytes& frame = step.send == Send::kA      ? frameA
                             : step.send == Send::kB    ? frameB
                             : step.send == Send::kBadA ? WithBadChecksum(frameA)
                                                        : ReplyFrame();
        // EXPECT lets the conversation run on after a mismatch. Later steps depend on the state
        // left by earlier ones, so the first failing step is the one to look at.
        EXPECT_EQ(Exchange(sim, via, frame), step.answer) << "step " << i;
        EXPECT_EQ(sim.GetCounters().stored, step.stored) << "step " << i;
    }
    Bytes expected = Erased();
    if (c.holdsA) std::copy(dataA.begin(), dataA.end(), expected.begin() + 2000);
    if (c.holdsB) std::copy(dataB.begin(), dataB.end(), expected.begin() + 3000);
    // Compares the whole memory, so a byte stored at a wrong address fails the test as well as a
    // missing one.
    EXPECT_EQ(sim.Memory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, Fault,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Via::kSerial, Via::kUdp)),
                         CaseAndTransportName<FaultCase>);

INSTANTIATE_TEST_SUITE_P(Transports, BothTransports, ::testing::Values(Via::kSerial, Via::kUdp),
                         [](const auto& info) { return ViaName(info.param); });

// The frame comes in over serial and is answered busy; the reply frame then comes as a datagram
// and draws 0xEA. The waiting frame thus belongs to the panel and not to a transport, and busy and
// accepting answers carry the same delay.
TEST(DelayTest, EveryAnswerCarriesTheDelayForTheTransport) {
    SimOptions options;
    options.answerDelay = std::chrono::milliseconds(250);
    options.busyAnswers = 1;
    PanelSim sim(options);
    auto serial = sim.HandleSerialBytes(DataFrame(10, {1}));
    ASSERT_EQ(serial.size(), 1u);
    EXPECT_EQ(serial[0].delay, std::chrono::milliseconds(250));
    auto datagram = sim.HandleDatagram(Wrap(ReplyFrame()), kPanelAddress);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->delay, std::chrono::milliseconds(250));
    EXPECT_EQ(datagram->bytes[11], 0xEA);
}

TEST(DelayTest, EveryAnswerCarriesTheSizeOfTheFrameItAnswers) {
    SimOptions options;
    // One busy answer keeps the data frame waiting, so the reply frame behind it is answered too.
    // Without it the reply frame would find nothing waiting and the stream would give only one
    // answer.
    options.busyAnswers = 1;
    PanelSim sim(options);
    Bytes stream = {0x00, 0x00};  // noise is not part of any frame
    const Bytes frame = DataFrame(10, Counting(128));
    stream.insert(stream.end(), frame.begin(), frame.end());
    const Bytes reply = ReplyFrame();
    stream.insert(stream.end(), reply.begin(), reply.end());
    auto serial = sim.HandleSerialBytes(stream);
    ASSERT_EQ(serial.size(), 2u);
    // 128 data bytes plus 15 for the header, access code, address and checksum make 143; the two
    // noise bytes are left out.
    EXPECT_EQ(serial[0].frameSize, 143u);
    EXPECT_EQ(serial[1].frameSize, 5u);
    auto datagram = sim.HandleDatagram(Wrap(DataFrame(20, {1, 2})), kPanelAddress);
    ASSERT_TRUE(datagram);
    // 2 data bytes plus 15, plus the 8 bytes of the envelope: over UDP the size is that of the
    // whole datagram.
    EXPECT_EQ(datagram->frameSize, 25u);
}

// Every K-th answer given, on either line, carries a copy to follow; answers lost on
// purpose are not given, so they neither get a copy nor move the count.
TEST(DuplicateTest, EveryKthAnswerGivenGetsACopy) {
    for (Via via : {Via::kSerial, Via::kUdp}) {
        SCOPED_TRACE(ViaName(via));
        SimOptions options;
        options.duplicateEvery = 2;
        options.duplicateAfter = std::chrono::milliseconds(3);
        options.dropEvery = 5;
        // A new simulator for each transport, so that both counts start over.
        PanelSim sim(options);
        std::vector<bool> copied;
        for (int i = 0; i < 10; ++i) {
            // The same frame is sent ten times. A repeat is stored and answered again, so there is
            // one answer to count per pass.
            const Bytes frame = via == Via::kUdp ? Wrap(DataFrame(100, {1})) : DataFrame(100, {1});
            if (via == Via::kUdp) {
                auto answer = sim.HandleDatagram(frame, {127, 0, 0, 1});
                // A dropped answer adds no entry. The list holds answers 1, 2, 3, 4, 6, 7, 8 and
                // 9, and the copies belong to 2, 4, 7 and 9.
                if (answer) copied.push_back(answer->copyAfter.has_value());
                if (answer && answer->copyAfter) EXPECT_EQ(*answer->copyAfter, options.duplicateAfter);
            } else {
                for (const Answer& a : sim.HandleSerialBytes(frame)) copied.push_back(a.copyAfter.has_value());
            }
        }
        // Ten answers, the fifth and tenth lost: eight given, every second one copied.
        EXPECT_EQ(copied, (std::vector<bool>{false, true, false, true, false, true, false, true}));
        EXPECT_EQ(sim.GetCounters().answersDuplicated, 4u);
        // The total covers neither the two lost answers nor the four copies.
        EXPECT_EQ(sim.GetCounters().answers, 8u);
    }
}

// The two frames differ in their data byte alone, 0x41 and 0x42, so the log and the memory show
// which one got through. The lost frame is logged in full but has no rx, stored or tx line.
TEST(LoseFramesTest, LostFramesAreLoggedAndCountedApartFromThoseSeen) {
    SimOptions options;
    options.loseFramesEvery = 2;
    PanelSim sim(options);
    std::vector<std::string> lines;
    sim.SetLogSink([&](const std::string& line) { lines.push_back(line); });
    // Noise is no frame and does not move the count; of two frames in one read, the second
    // is lost.
    Bytes stream = {0x00};
    const Bytes first = DataFrame(0x0FA0, {0x41});
    const Bytes second = DataFrame(0x0FA0, {0x42});
    stream.insert(stream.end(), first.begin(), first.end());
    stream.insert(stream.end(), second.begin(), second.end());
    EXPECT_EQ(sim.HandleSerialBytes(stream).size(), 1u);
    const std::vector<std::string> expected = {
        "skipped: 00",
        "rx FF FF 10 6A 43 46 47 33 30 30 00 00 0F A0 41 34",
        "stored: 0x00000FA0+1",
        "tx FF FF 06 EA 00 11",
        "lost on the way: FF FF 10 6A 43 46 47 33 30 30 00 00 0F A0 42 33",
    };
    EXPECT_EQ(lines, expected);
    const Counters& c = sim.GetCounters();
    EXPECT_EQ(c.framesLost, 1u);
    EXPECT_EQ(c.frames, 1u);
    EXPECT_EQ(c.stored, 1u);
    EXPECT_EQ(c.answers, 1u);
    // Losing a frame is not dropping its answer: no answer was made, so this count stays at 0, and
    // the frame does not count as ignored either.
    EXPECT_EQ(c.answersDropped, 0u);
    EXPECT_EQ(c.ignored, 0u);
    EXPECT_EQ(sim.Memory()[0x0FA0], 0x41);
}

TEST(SerialStreamTest, FrameSplitAnywhereIsAnsweredOnceWhenComplete) {
    const Bytes frame = DataFrame(500, Counting(40));
    // Tries each cut that leaves at least one byte on both sides, through the FF FF, the length
    // byte, the address and the data up to just before the checksum. A new simulator per cut keeps
    // leftovers of one split out of the next.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        PanelSim sim;
        EXPECT_TRUE(sim.HandleSerialBytes(std::span(frame).first(cut)).empty()) << cut;
        EXPECT_EQ(sim.HandleSerialBytes(std::span(frame).subspan(cut)).size(), 1u) << cut;
        EXPECT_EQ(sim.GetCounters().stored, 1u) << cut;
    }
}

TEST(SerialStreamTest, ByteByByteWithTwoFramesInOneReadAndNoiseBetween) {
    PanelSim sim;
    const Bytes a = DataFrame(100, {0xFF, 0xFF, 0x10});  // FF FF plus a plausible length inside
    const Bytes b = DataFrame(200, {0x05});
    size_t answers = 0;
    // Each byte is a read of its own. An answer may come only with the last byte, and the FF FF 10
    // inside the data must not start a second frame.
    for (uint8_t byte : a) answers += sim.HandleSerialBytes(Bytes{byte}).size();
    EXPECT_EQ(answers, 1u);

    // None of the eight bytes may begin a frame. FF 00 is no start mark, FF FF FF would claim a
    // length of 255, and FF FF 90 a length of 144, one more than the largest frame of 143. The
    // search has to move on a byte at a time, or it would run into the start of b.
    Bytes stream = {0x00, 0x12, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x90};  // noise, false starts
    stream.insert(stream.end(), b.begin(), b.end());
    stream.insert(stream.end(), a.begin(), a.end());
    EXPECT_EQ(sim.HandleSerialBytes(stream).size(), 2u);

    EXPECT_EQ(sim.GetCounters().stored, 3u);
    // Exactly the eight noise bytes; a higher count would mean that part of a real frame was
    // thrown away.
    EXPECT_EQ(sim.GetCounters().bytesSkipped, 8u);
    Bytes expected = Erased();
    expected[100] = 0xFF;
    expected[101] = 0xFF;
    expected[102] = 0x10;
    expected[200] = 0x05;
    EXPECT_EQ(sim.Memory(), expected);
}

TEST(SerialStreamTest, UnfinishedFrameDroppedWhenTheLineGoesQuiet) {
    PanelSim sim;
    const Bytes frame = DataFrame(100, {7, 7, 7});
    EXPECT_TRUE(sim.HandleSerialBytes(std::span(frame).first(9)).empty());
    EXPECT_TRUE(sim.HasPartialSerialInput());
    // The test makes this call itself, so no waiting is needed: the simulator keeps a partial
    // frame until it gets more bytes or is told to drop them.
    sim.DropPartialSerialInput();
    EXPECT_FALSE(sim.HasPartialSerialInput());
    // Without the drop, the resent frame would be read as the tail of the lost one.
    auto answers = sim.HandleSerialBytes(frame);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes[3], 0xEA);
    // The nine dropped bytes count as skipped, so they do not vanish from the totals.
    EXPECT_EQ(sim.GetCounters().bytesSkipped, 9u);
}

// A line that echoes would bring the panel its own answer. If it refused that as an unknown
// command, the refusal would come back as well, and the exchange would never end. The echo must
// therefore draw no answer and not count as rejected.
TEST(SerialStreamTest, OwnAnswerEchoedBackIsNotAnswered) {
    PanelSim sim;
    auto answers = sim.HandleSerialBytes(DataFrame(100, {1}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(sim.HandleSerialBytes(answers[0].bytes).empty());
    EXPECT_EQ(sim.GetCounters().rejected, 0u);
}

TEST(DatagramTest, ThingsThatCannotBeFramesAreIgnored) {
    const Bytes good = Wrap(DataFrame(100, {1}));
    Bytes notFfFf = good;
    // Index 8 is the first byte after the envelope, where the frame's FF FF has to begin.
    notFfFf[8] = 0x00;
    const Bytes cases[] = {
        Bytes(good.begin(), good.begin() + 12),  // shorter than the smallest frame
        Bytes(152, 0xFF),                        // longer than the largest
        notFfFf,
        {},
    };
    // The smallest datagram is 8 + 5 = 13 bytes and the largest 8 + 143 = 151, so 12 and 152 lie
    // just outside. The 152 bytes of 0xFF do have FF FF in the right place, so only their size
    // rules them out.
    for (const Bytes& datagram : cases) {
        PanelSim sim;
        EXPECT_FALSE(sim.HandleDatagram(datagram, kPanelAddress)) << datagram.size();
        EXPECT_EQ(sim.GetCounters().ignored, 1u);
        EXPECT_EQ(sim.Memory(), Erased());
    }
}

// The datagram is 25 bytes long and claims 24 or 26. Unlike input that cannot be a frame, it is
// answered, with 0x56, and nothing is stored.
TEST(DatagramTest, LengthByteMustMatchTheDatagramSize) {
    for (int delta : {-1, +1}) {
        Bytes datagram = Wrap(DataFrame(100, {1, 2}));
        datagram[10] = static_cast<uint8_t>(datagram[10] + delta);
        // The length byte is part of the sum. Without a new checksum the answer would be 0x55 and
        // the length would go untested.
        datagram.back() = ComplementOfSum(datagram, datagram.size() - 1);
        PanelSim sim;
        auto answer = sim.HandleDatagram(datagram, kPanelAddress);
        ASSERT_TRUE(answer) << delta;
        EXPECT_EQ(answer->bytes[11], 0x56) << delta;
        EXPECT_EQ(sim.Memory(), Erased()) << delta;
    }
}

TEST(DatagramTest, LargestFrameFillsTheLargestDatagram) {
    PanelSim sim;
    const Bytes data = Counting(128);
    const Bytes datagram = Wrap(DataFrame(0x20000, data));
    ASSERT_EQ(datagram.size(), 151u);
    // An address other than the usual one, to show that the answer's envelope starts with the
    // address passed in and not with a fixed value.
    auto answer = sim.HandleDatagram(datagram, {127, 0, 0, 5});
    ASSERT_TRUE(answer);
    EXPECT_EQ(Bytes(answer->bytes.begin(), answer->bytes.begin() + 4), Bytes({127, 0, 0, 5}));
    EXPECT_EQ(answer->bytes[11], 0xEA);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sim.Memory().begin() + 0x20000));
}

TEST(LogTest, OneLineEachForFrameVerdictAndAnswerInHex) {
    SimOptions options;
    // The second answer is dropped, so one run shows both spellings: tx for an answer given and
    // lost for one held back. A lost frame has its own text, "lost on the way".
    options.dropEvery = 2;
    PanelSim sim(options);
    std::vector<std::string> lines;
    sim.SetLogSink([&](const std::string& line) { lines.push_back(line); });
    sim.HandleSerialBytes(Bytes{0x00});
    sim.HandleSerialBytes(DataFrame(0x0FA0, {0x41}));
    // Differs from the frame before only in its checksum, 0x35 for 0x34. The stored line gives the
    // address and, after the plus sign, the number of data bytes; a refusal gives its reason
    // instead.
    sim.HandleSerialBytes(WithBadChecksum(DataFrame(0x0FA0, {0x41})));
    const std::vector<std::string> expected = {
        "skipped: 00",
        "rx FF FF 10 6A 43 46 47 33 30 30 00 00 0F A0 41 34",
        "stored: 0x00000FA0+1",
        "tx FF FF 06 EA 00 11",
        "rx FF FF 10 6A 43 46 47 33 30 30 00 00 0F A0 41 35",
        "refused: bad checksum",
        "lost FF FF 06 55 00 A6",
    };
    EXPECT_EQ(lines, expected);
}

TEST(AccessCodeTest, SixPrintableCharactersOnly) {
    EXPECT_TRUE(ParseAccessCode("CFG300"));
    // A space is allowed, and ~ is the last printable ASCII character.
    EXPECT_TRUE(ParseAccessCode("a b~!#"));
    EXPECT_FALSE(ParseAccessCode("CFG30"));
    EXPECT_FALSE(ParseAccessCode("CFG3000"));
    // The length is passed so that the zero byte stays in the string. It then has six characters,
    // and only the unprintable one can be the cause of the refusal.
    EXPECT_FALSE(ParseAccessCode(std::string("CFG30\0", 6)));
    EXPECT_FALSE(ParseAccessCode("CFG30\x80"));
}

struct Ipv4Case {
    const char* text;
    bool valid;
};

// An octet may have a leading zero as long as it has at most three digits: 010 is accepted, 0127
// is not. Anything before or after the four octets, even a space, makes the text invalid.
TEST(Ipv4Test, DottedDecimalOfFourOctets) {
    const Ipv4Case cases[] = {
        {"127.0.0.1", true},    {"255.255.255.255", true}, {"010.0.0.1", true},
        {"127.0.0.256", false}, {"127.0.0", false},        {"127.0.0.1.2", false},
        {"127..0.1", false},    {"127.0.0.1x", false},     {"", false},
        {"0127.0.0.1", false},  {"127.0.0.1 ", false},     {"localhost", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIpv4(c.text).has_value(), c.valid) << c.text;
    EXPECT_EQ(ParseIpv4("10.20.30.40"), (std::array<uint8_t, 4>{10, 20, 30, 40}));
    EXPECT_TRUE(IsLoopback({127, 8, 9, 10}));
    EXPECT_FALSE(IsLoopback({0, 0, 0, 0}));
    EXPECT_FALSE(IsLoopback({128, 0, 0, 1}));
}

struct BadArgumentsCase {
    std::vector<std::string> args;
    const char* errorPart;
};

// Each row holds arguments and a piece of the message they must draw, so the wording around it can
// change freely. Values just past a limit stand for the ranges: 49 and 4000001 for --baud, 60001
// for --delay, 65536 for the port. 0xEA and 252, which is 0xFC, are turned down as the code for a
// bad checksum because they mean acceptance.
TEST(CommandLineTest, BadArgumentsAreRefusedWithAReason) {
    const BadArgumentsCase cases[] = {
        {{}, "--udp ADDR:PORT or --pty"},
        {{"--udp", "192.168.1.5:4000"}, "loopback"},
        {{"--udp", "0.0.0.0:4000"}, "loopback"},
        {{"--udp", "127.0.0.1"}, "ADDR:PORT"},
        {{"--udp", "127.0.0.1:65536"}, "65535"},
        {{"--udp", "127.0.0.1:"}, "65535"},
        {{"--udp", "localhost:1"}, "dotted"},
        {{"--udp", "127.0.0.1:1", "--pty"}, "either"},
        {{"--pty", "--pty"}, "either"},
        {{"--pty", "--busy"}, "--busy needs a value"},
        {{"--pty", "--busy", "-1"}, "--busy"},
        {{"--pty", "--busy", "3x"}, "--busy"},
        {{"--pty", "--delay", "60001"}, "--delay"},
        {{"--pty", "--bad-checksum-code", "0x100"}, "255"},
        {{"--pty", "--bad-checksum-code", "0xEA"}, "accepting"},
        {{"--pty", "--bad-checksum-code", "252"}, "accepting"},
        {{"--pty", "--code", "ABC"}, "six"},
        {{"--pty", "--dump", ""}, "--dump needs a value"},
        {{"--pty", "--accept-fc=1"}, "takes no value"},
        {{"--pty", "--frobnicate"}, "unknown"},
        {{"--pty", "extra"}, "unknown"},
        {{"--pty", "--lose-frames", "-1"}, "--lose-frames"},
        {{"--pty", "--lose-frames", "1000001"}, "--lose-frames"},
        {{"--pty", "--lose-frames="}, "--lose-frames needs a value"},
        {{"--pty", "--baud", "0"}, "--baud needs a rate from 50"},
        {{"--pty", "--baud", "49"}, "--baud needs a rate from 50"},
        {{"--pty", "--baud", "4000001"}, "4000000"},
        {{"--pty", "--baud", "fast"}, "--baud needs a rate"},
        {{"--pty", "--baud"}, "--baud needs a value"},
        {{"--udp", "127.0.0.1:0", "--baud", "9600"}, "needs --pty"},
        {{"--baud=9600", "--udp", "127.0.0.1:0"}, "needs --pty"},
        {{"--baud", "9600"}, "--udp ADDR:PORT or --pty"},
        {{"--pty", "--answer-from-other-port"}, "needs --udp"},
        {{"--pty", "--stranger-every", "10"}, "needs --udp"},
        {{"--pty", "--duplicate-every", "x"}, "--duplicate-every"},
        {{"--pty", "--duplicate-after", "60001"}, "--duplicate-after"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // The null pointer stands for an environment without an access code, so the outcome
        // depends on the arguments alone.
        auto parsed = ParseCommandLine(c.args, nullptr);
        EXPECT_FALSE(parsed.commandLine) << joined;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << joined << parsed.error;
    }
}

// Mixes both ways of giving a value, "--code=ABC123" and "--busy 3", with decimal and hexadecimal
// numbers. --baud is missing because it is refused without --pty; the next test covers it.
TEST(CommandLineTest, EveryOptionReachesTheSimulator) {
    auto parsed = ParseCommandLine(
        {"--udp", "127.0.0.2:0x1F90", "--code=ABC123", "--busy", "3", "--accept-fc", "--drop-every",
         "4", "--silent-after", "0", "--bad-checksum-code", "0x33", "--delay=250",
         "--ignore-replies", "--answer-from-other-port", "--duplicate-every", "5",
         "--duplicate-after=2", "--stranger-every", "10", "--dump", "mem.bin", "--log", "f.log"},
        "ZZZZZZ");
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    const CommandLine& line = *parsed.commandLine;
    EXPECT_EQ(line.transport, CommandLine::Transport::kUdp);
    EXPECT_EQ(line.udpAddress, "127.0.0.2");
    // 0x1F90 is 8080.
    EXPECT_EQ(line.udpPort, 8080);
    EXPECT_EQ(line.sim.accessCode, *ParseAccessCode("ABC123"));  // --code beats the variable
    EXPECT_EQ(line.sim.busyAnswers, 3u);
    EXPECT_TRUE(line.sim.acceptWithFc);
    EXPECT_EQ(line.sim.dropEvery, 4u);
    // Zero is a value of its own and means silence from the first frame, which differs from the
    // option not being given.
    EXPECT_EQ(line.sim.silentAfter, 0u);
    EXPECT_EQ(line.sim.badChecksumCode, 0x33);
    EXPECT_EQ(line.sim.answerDelay, std::chrono::milliseconds(250));
    EXPECT_FALSE(line.sim.answerReplies);
    EXPECT_TRUE(line.sim.answerFromOtherPort);
    EXPECT_EQ(line.sim.duplicateEvery, 5u);
    EXPECT_EQ(line.sim.duplicateAfter, std::chrono::milliseconds(2));
    EXPECT_EQ(line.sim.strangerEvery, std::chrono::milliseconds(10));
    EXPECT_EQ(line.dumpPath, "mem.bin");
    EXPECT_EQ(line.logPath, "f.log");
}

struct SlowLinkCase {
    std::vector<std::string> args;
    uint32_t loseFramesEvery;
    uint32_t baudRate;
};

// Covers the lowest and highest values still accepted, next to those the bad arguments test
// refuses: 50 and 4000000 for --baud, 0 and 1000000 for --lose-frames. 0x2580 is 9600. Losing
// frames works with either transport and together with dropped answers and a delay.
TEST(CommandLineTest, SlowLinkOptionsReachTheSimulator) {
    const SlowLinkCase cases[] = {
        {{"--pty"}, 0, 0},
        {{"--pty", "--lose-frames", "0"}, 0, 0},
        {{"--udp", "127.0.0.1:0", "--lose-frames=3", "--drop-every", "2", "--delay", "400"}, 3, 0},
        {{"--pty", "--lose-frames", "1000000"}, 1000000, 0},
        {{"--pty", "--baud", "9600"}, 0, 9600},
        {{"--baud=0x2580", "--pty"}, 0, 9600},
        {{"--pty", "--baud", "50"}, 0, 50},
        {{"--pty", "--baud", "4000000", "--lose-frames", "5"}, 5, 4000000},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        auto parsed = ParseCommandLine(c.args, nullptr);
        ASSERT_TRUE(parsed.commandLine) << joined << parsed.error;
        EXPECT_EQ(parsed.commandLine->sim.loseFramesEvery, c.loseFramesEvery) << joined;
        EXPECT_EQ(parsed.commandLine->sim.baudRate, c.baudRate) << joined;
    }
}

TEST(CommandLineTest, AccessCodeFromTheEnvironmentOrTheDefault) {
    auto defaults = ParseCommandLine({"--pty"}, nullptr);
    ASSERT_TRUE(defaults.commandLine);
    EXPECT_EQ(defaults.commandLine->sim.accessCode, *ParseAccessCode("CFG300"));
    // Empty, not 0: with 0 the default panel would never answer.
    EXPECT_FALSE(defaults.commandLine->sim.silentAfter);
    EXPECT_EQ(defaults.commandLine->sim.badChecksumCode, 0x55);

    auto fromEnvironment = ParseCommandLine({"--pty"}, "XY9876");
    ASSERT_TRUE(fromEnvironment.commandLine);
    EXPECT_EQ(fromEnvironment.commandLine->sim.accessCode, *ParseAccessCode("XY9876"));

    // The message has to name the variable, since the faulty value appears nowhere among the
    // arguments.
    auto bad = ParseCommandLine({"--pty"}, "short");
    EXPECT_FALSE(bad.commandLine);
    EXPECT_NE(bad.error.find("PANEL_ACCESS_CODE"), std::string::npos);
}

TEST(CommandLineTest, HelpNeedsNoTransportAndExplainsTheModes) {
    // Neither the missing transport nor the three-character access code may stand in the way of
    // the help text.
    auto parsed = ParseCommandLine({"--help"}, "bad");
    ASSERT_TRUE(parsed.commandLine);
    EXPECT_TRUE(parsed.commandLine->help);
    const std::string help = HelpText();
    // The list is kept by hand, so a new option is checked here only once it has been added.
    for (const char* option :
         {"--udp", "--pty", "--code", "PANEL_ACCESS_CODE", "--busy", "--accept-fc", "--drop-every",
          "--silent-after", "--bad-checksum-code", "--delay", "--lose-frames", "--baud", "--dump",
          "--log"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace panelsim
