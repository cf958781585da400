// The write jobs of the main window into the simulated panel over loopback UDP: what the
// panel holds afterwards, exactly over the written ranges, and what the window shows.

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "download/frame_plan.h"
#include "e2e_fixture.h"
#include "model/param_map.h"

using namespace model;

namespace e2e {
namespace {

struct JobCase {
    const char* name;
    int button;
    std::vector<int> boxes;  // checked before the button is pressed
    std::vector<int> groups;
    uint64_t frames;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class UdpJobTest : public MainWindowE2e, public ::testing::WithParamInterface<JobCase> {};

TEST_P(UdpJobTest, PanelHoldsTheImageOverExactlyTheJobsRanges) {
    const JobCase& c = GetParam();
    WritePatternImage();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    for (int box : c.boxes) ASSERT_TRUE(dlg->UserClick(box));

    ASSERT_TRUE(RunJob(c.button));

    EXPECT_EQ(Boxes(), std::vector<std::string>{kDoneBox});
    EXPECT_EQ(Status(), "写完毕!");
    std::vector<Range> ranges;
    for (int g : c.groups)
        ranges.insert(ranges.end(), kGroupRanges[g].begin(), kGroupRanges[g].end());
    EXPECT_EQ(FramesFor(ranges), c.frames) << "the table of ranges disagrees with the case";
    const panelsim::Counters counters = sim->GetCounters();
    EXPECT_EQ(counters.stored, c.frames);
    EXPECT_EQ(counters.frames, c.frames) << "no frame was sent twice";
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(ranges)));
    // A completed run over UDP unlocks the work and, with the link still open, the
    // transport as "IP发送" allows.
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    EXPECT_TRUE(dlg->UdpState().udpStarted);
}

std::vector<int> AllGroups() {
    std::vector<int> g;
    for (int i = 0; i < kParamGroupCount; ++i) g.push_back(i);
    return g;
}

// The frames the tool plans for the groups: the case's ranges must take as many.
uint64_t Planned(const std::vector<int>& groups) {
    return PlanFrames(GroupSetOf(groups)).size();
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, UdpJobTest,
    ::testing::Values(JobCase{"AllParameters", kWriteAllButton, {}, AllGroups(),
                              Planned(AllGroups())},
                      JobCase{"Names", kWriteNamesButton, {}, {4, 6}, Planned({4, 6})},
                      // 1026 alone: groups 11 and 12, nine entries; CENTER-IP-ADDR writes again the
                      // eight bytes its two neighbours wrote.
                      JobCase{"IpItemsOnly", kWriteSelectedButton, {kIpCheck}, {11, 12},
                              Planned({11, 12})},
                      JobCase{"PasswordsAndRemote",
                              kWriteSelectedButton,
                              {kPasswordsCheck, kRemoteCheck},
                              {0, 15},
                              Planned({0, 15})},
                      // Ticked boxes do not widen the all-parameters job.
                      JobCase{"AllParametersIgnoresTheBoxes",
                              kWriteAllButton,
                              {kPasswordsCheck, kIpCheck},
                              AllGroups(),
                              Planned(AllGroups())}),
    [](const ::testing::TestParamInfo<JobCase>& info) { return info.param.name; });

TEST_F(MainWindowE2e, BootJobWritesTheMapTextWithItsZero) {
    WritePatternImage();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    // 启动IP's own line comes before the run, and the run clears the field as it starts.
    const size_t before = StatusLog().size() + 1;
    ASSERT_TRUE(dlg->UserClick(kPasswordsCheck));  // a ticked box does not widen the boot job

    ASSERT_TRUE(RunJob(kWriteBootButton));

    EXPECT_EQ(LastBox(), kDoneBox);
    const Bytes map(ParamMap, ParamMap + kParamMapLength + 1);
    EXPECT_EQ(sim->GetCounters().stored, FramesFor({{"map text", 0, uint32_t(map.size())}}));
    EXPECT_EQ(map.back(), 0);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0, map}}));
    // The frames, then the end: the last frame shows the entry complete.
    const size_t frames = sim->GetCounters().stored;
    ASSERT_EQ(StatusLog()[before - 1].second, "");
    ASSERT_EQ(StatusLog().size() - before, frames + 1);
    EXPECT_TRUE(StatusLog()[before + frames - 1].second.starts_with("16.0-->100"));
}

Bytes VoicePattern(size_t length) {
    Bytes v(length);
    for (size_t k = 0; k < length; ++k) v[k] = static_cast<uint8_t>(k * 7 + 3);
    return v;
}

struct VoiceCase {
    const char* name;
    size_t length;
};
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

class UdpVoiceTest : public MainWindowE2e, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(UdpVoiceTest, VoiceFileGoesToItsAddressFollowedByZeros) {
    const VoiceCase& c = GetParam();
    const Bytes voice = VoicePattern(c.length);
    WriteFileBytes(kVoiceFileName, voice);
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);

    ASSERT_TRUE(RunJob(kWriteVoiceButton));

    EXPECT_EQ(LastBox(), kDoneBox);
    EXPECT_EQ(sim->GetCounters().stored,
              FramesFor({{"voice and trailer", kVoiceAddress, uint32_t(c.length + kVoiceTrailer)}}));
    Bytes expected = voice;
    expected.resize(c.length + kVoiceTrailer, 0);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0x10000, expected}}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UdpVoiceTest,
                         ::testing::Values(VoiceCase{"Empty", 0}, VoiceCase{"OneByte", 1},
                                           VoiceCase{"Largest", kMaxVoiceLength}),
                         [](const ::testing::TestParamInfo<VoiceCase>& info) {
                             return info.param.name;
                         });

TEST_F(MainWindowE2e, EachJobClearsTheOtherFileJobSoAVoiceJobAfterABootJobSendsOnlyTheVoice) {
    WritePatternImage();
    const Bytes voice = VoicePattern(300);
    WriteFileBytes(kVoiceFileName, voice);
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);

    ASSERT_TRUE(RunJob(kWriteBootButton));
    const uint64_t bootFrames = sim->GetCounters().stored;
    ASSERT_EQ(bootFrames, FramesFor({{"map text", 0, uint32_t(kParamMapLength + 1)}}));
    ASSERT_TRUE(RunJob(kWriteVoiceButton));

    EXPECT_EQ(Boxes(), (std::vector<std::string>{kDoneBox, kDoneBox}));
    EXPECT_EQ(sim->GetCounters().stored - bootFrames,
              FramesFor({{"voice and trailer", kVoiceAddress, 300 + kVoiceTrailer}}));
    Bytes expectedVoice = voice;
    expectedVoice.resize(300 + kVoiceTrailer, 0);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0, Bytes(ParamMap, ParamMap + kParamMapLength + 1)},
                                            {0x10000, expectedVoice}}));
}

}  // namespace
}  // namespace e2e
