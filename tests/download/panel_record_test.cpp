// The panel record file: what it says after each step of a write, read back from the disk
// as a program started after a crash would read it; which panel it describes; and the
// frames a write of only what changed sends.

#include "download/panel_record.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "download/frame_plan.h"
#include "download/record_keeper.h"
#include "link/download_frame.h"
#include "model/param_map.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

// These tests read the record from the disk while the writer still holds it, as a program
// started after a crash would find it. Windows lets no one open a file its writer holds
// without sharing, so there they cannot look.
#ifdef _WIN32
#define SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ() \
    GTEST_SKIP() << "Windows lets no one read the record while its writer holds it"
#else
#define SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ() \
    do {                                        \
    } while (false)
#endif

namespace {

using download::PanelRecord;
using download::WriteEntry;
using download::WriteOutcome;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPanelA = "udp 10.0.0.190:4017";
constexpr const char* kPanelB = "serial /dev/ttyUSB0";

class PanelRecordTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir_ / "PanelCfgV20.panel"; }
    // The record as the disk holds it now.
    std::unique_ptr<PanelRecord> Disk() const {
        auto r = std::make_unique<PanelRecord>();
        EXPECT_TRUE(r->Load(Path()));
        return r;
    }
    static WriteEntry Entry(std::initializer_list<int> groups, const char* link = kPanelA) {
        WriteEntry e;
        e.startMs = 1700000000000;
        for (int g : groups) e.groups.set(static_cast<size_t>(g));
        e.link = link;
        return e;
    }
    // A record of panel with bytes known at address, the write done.
    void Seed(const std::string& panel, uint32_t address, const Bytes& bytes) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), panel));
        r.BeginWrite(Entry({6}, panel.c_str()));
        r.Accepted(address, bytes, 0);
        r.EndWrite(WriteOutcome::Done, 10);
        r.Close();
    }

    testsupport::TempDir dir_{"panelcfg_record"};
};

TEST_F(PanelRecordTest, WhatWasAcceptedReadsBackWithItsWriteLog) {
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
        WriteEntry e = Entry({4, 6});
        e.changedOnly = true;
        r.BeginWrite(e);
        r.Accepted(15000, Bytes{0x41, 0x42, 0x43}, 5);
        r.Accepted(0x10000 + 5, Bytes{0x00, 0x07}, 6);
        r.EndWrite(WriteOutcome::Failed, 1700000000500);
        r.Close();
    }
    const auto rp = Disk();
    const PanelRecord& r = *rp;
    EXPECT_EQ(r.Panel(), kPanelA);
    EXPECT_TRUE(r.KnownEqual(15000, Bytes{0x41, 0x42, 0x43}));
    EXPECT_TRUE(r.KnownEqual(0x10005, Bytes{0x00, 0x07}));
    // Neighbours were never written: unknown, whatever value the file holds there.
    for (uint32_t a : {14999u, 15003u, 0x10004u, 0x10007u, 0u, download::kPanelMemorySize - 1}) {
        EXPECT_FALSE(r.Known(a)) << a;
    }
    EXPECT_EQ(r.KnownCount(0, download::kPanelMemorySize), 5u);
    ASSERT_EQ(r.Writes().size(), 1u);
    const WriteEntry& w = r.Writes()[0];
    EXPECT_EQ(w.startMs, 1700000000000);
    EXPECT_EQ(w.endMs, 1700000000500);
    EXPECT_EQ(w.groups, GroupSet().set(4).set(6));
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_EQ(w.framesAccepted, 2u);
    EXPECT_TRUE(w.changedOnly);
    EXPECT_EQ(w.link, kPanelA);
    ASSERT_TRUE(r.UnfinishedWrite());
    EXPECT_EQ(r.UnfinishedWrite()->groups, w.groups);
}

// Read from the disk after every step, as a program would find it after being killed
// there: a byte is known only with the value the panel may hold at that moment.
TEST_F(PanelRecordTest, TheFileIsTrueAtEveryStepOfAFrame) {
    SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ();
    Seed(kPanelA, 100, {1, 2, 3, 4});
    PanelRecord r;
    ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
    r.BeginWrite(Entry({6}));
    ASSERT_EQ(Disk()->Writes().back().outcome, WriteOutcome::Running);

    const Bytes frame = {1, 9, 3, 9};
    r.Forget(100, frame);  // the frame is about to go out: 101 and 103 may change
    {
        const auto diskp = Disk();
        const PanelRecord& disk = *diskp;
        EXPECT_TRUE(disk.KnownEqual(100, Bytes{1}));
        EXPECT_FALSE(disk.Known(101));
        EXPECT_TRUE(disk.KnownEqual(102, Bytes{3}));
        EXPECT_FALSE(disk.Known(103));
    }
    r.Accepted(100, frame, 1000);  // accepted; its data waits to be on the disk
    EXPECT_FALSE(Disk()->Known(101));
    EXPECT_FALSE(Disk()->Known(103));
    r.Accepted(200, Bytes{5}, 1000 + PanelRecord::kFlushMs);  // a second later: both marked
    {
        const auto diskp = Disk();
        const PanelRecord& disk = *diskp;
        EXPECT_TRUE(disk.KnownEqual(100, frame));
        EXPECT_TRUE(disk.KnownEqual(200, Bytes{5}));
    }
    // A frame that repeats what is known forgets nothing.
    r.Forget(100, frame);
    EXPECT_TRUE(Disk()->KnownEqual(100, frame));
    // Left without EndWrite, as a killed program leaves it: the write shows unfinished.
    const auto diskp = Disk();
    const PanelRecord& disk = *diskp;
    ASSERT_TRUE(disk.UnfinishedWrite());
    EXPECT_EQ(disk.UnfinishedWrite()->outcome, WriteOutcome::Running);
}

TEST_F(PanelRecordTest, AFrameOverDataNotYetMarkedForgetsIt) {
    SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ();
    PanelRecord r;
    ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
    r.BeginWrite(Entry({6}));
    r.Accepted(300, Bytes{1, 1}, 0);
    r.Forget(300, Bytes{1, 2});  // the same bytes again before the batch was marked
    r.EndWrite(WriteOutcome::Stopped, 5);
    const auto diskp = Disk();
    const PanelRecord& disk = *diskp;
    EXPECT_TRUE(disk.KnownEqual(300, Bytes{1}));
    EXPECT_FALSE(disk.Known(301));
}

struct SwitchCase {
    const char* name;
    std::vector<const char*> panels;  // opened in turn; each writes one byte, its index + 1
    const char* expectedPanel;
    Bytes expectedAt50;  // empty: address 50 unknown
    std::vector<std::string> archives;
};

class RecordSwitchTest : public PanelRecordTest,
                         public ::testing::WithParamInterface<SwitchCase> {};

// Each panel writes its own number at address 50 + its turn; what the current record
// holds at 50 tells which panel's history it carries.
TEST_P(RecordSwitchTest, APanelKeepsItsOwnRecord) {
    const SwitchCase& c = GetParam();
    for (size_t i = 0; i < c.panels.size(); ++i) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), c.panels[i]));
        r.BeginWrite(Entry({6}, c.panels[i]));
        r.Accepted(50, Bytes{static_cast<uint8_t>(i + 1)}, 0);
        r.EndWrite(WriteOutcome::Done, 1);
    }
    const auto nowp = Disk();
    const PanelRecord& now = *nowp;
    EXPECT_EQ(now.Panel(), c.expectedPanel);
    EXPECT_TRUE(now.KnownEqual(50, c.expectedAt50));
    for (const std::string& panel : c.archives) {
        PanelRecord kept;
        ASSERT_TRUE(kept.Load(PanelRecord::ArchivePath(Path(), panel))) << panel;
        EXPECT_EQ(kept.Panel(), panel);
        EXPECT_TRUE(kept.Known(50));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, RecordSwitchTest,
    ::testing::Values(SwitchCase{"SamePanelTwice", {kPanelA, kPanelA}, kPanelA, {2}, {}},
                      SwitchCase{"AnotherPanel", {kPanelA, kPanelB}, kPanelB, {2}, {kPanelA}},
                      SwitchCase{
                          "BackToTheFirst", {kPanelA, kPanelB, kPanelA}, kPanelA, {3}, {kPanelB}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelRecordTest, ABackToTheFirstPanelKeepsItsHistory) {
    for (const char* panel : {kPanelA, kPanelB, kPanelA}) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), panel));
        r.BeginWrite(Entry({6}, panel));
        r.EndWrite(WriteOutcome::Done, 1);
    }
    EXPECT_EQ(Disk()->Writes().size(), 2u);  // both writes to A, none to B
}

TEST_F(PanelRecordTest, AFileThatIsNoRecordIsKeptAsideNotOverwritten) {
    { std::ofstream(Path()) << "not a record"; }
    PanelRecord r;
    ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
    r.Close();
    std::ifstream kept(PanelRecord::ArchivePath(Path(), "unreadable"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not a record");
    EXPECT_EQ(Disk()->Panel(), kPanelA);
}

TEST_F(PanelRecordTest, LoadRefusesWhatIsNoWholeRecord) {
    PanelRecord r;
    EXPECT_FALSE(r.Load(Path()));  // missing
    Seed(kPanelA, 0, {1});
    std::filesystem::resize_file(Path(), 1000);  // cut inside the memory
    EXPECT_FALSE(r.Load(Path()));
    std::filesystem::remove(Path());
    Seed(kPanelA, 0, {1});
    {
        std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.put('X');
    }
    EXPECT_FALSE(r.Load(Path()));
}

// Text fields as another program or a damaged disk may leave them, without the NUL that
// ends them: a panel name that does not end is no record; a write's link reads as far as
// the record would have kept it.
TEST_F(PanelRecordTest, TextFieldsWithoutTheirEnd) {
    using namespace record_layout;
    constexpr auto kPanelAt = static_cast<std::streamoff>(kPanelOffset);
    constexpr auto kLinkAt = static_cast<std::streamoff>(kWritesOffset + kLinkOffset);  // 1st
    auto overwrite = [&](std::streamoff at, std::streamoff length, char c) {
        std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f << std::string(static_cast<size_t>(length), c);
    };
    PanelRecord r;
    Seed(kPanelA, 0, {1});
    overwrite(kLinkAt, static_cast<std::streamoff>(kLinkField), 'B');
    ASSERT_TRUE(r.Load(Path()));
    ASSERT_EQ(r.Writes().size(), 1u);
    EXPECT_EQ(r.Writes()[0].link, std::string(kLinkField - 1, 'B'));
    EXPECT_EQ(r.Panel(), kPanelA);

    overwrite(kPanelAt, static_cast<std::streamoff>(kPanelField), 'A');
    EXPECT_FALSE(r.Load(Path()));
    EXPECT_EQ(r.Panel(), kPanelA) << "what was loaded before stays";
}

TEST_F(PanelRecordTest, WritesCountedButCutOffAreLeftOut) {
    Seed(kPanelA, 0, {1});
    const auto length = std::filesystem::file_size(Path());
    std::filesystem::resize_file(Path(), length - 10);  // the only entry cut short
    PanelRecord r;
    ASSERT_TRUE(r.Load(Path()));
    EXPECT_TRUE(r.Writes().empty());
    EXPECT_TRUE(r.KnownEqual(0, Bytes{1}));
}

TEST(PanelRecordPaths, BesideTheImageAndUnderThePanelsName) {
    EXPECT_EQ(PanelRecord::PathBeside("PanelCfgV20.pel"), "PanelCfgV20.panel");
    EXPECT_EQ(PanelRecord::PathBeside("/site.a/PanelCfgV20.pel"), "/site.a/PanelCfgV20.panel");
    EXPECT_EQ(PanelRecord::PathBeside("/site.a/image"), "/site.a/image.panel");
    EXPECT_EQ(PanelRecord::ArchivePath("d/PanelCfgV20.panel", "udp 10.0.0.190:4017"),
              "d/PanelCfgV20.udp_10.0.0.190_4017.panel");
    EXPECT_EQ(PanelRecord::ArchivePath("PanelCfgV20.panel", "serial /dev/ttyUSB0"),
              "PanelCfgV20.serial__dev_ttyUSB0.panel");
}

// --- the frames of a job, and which of them a write of only what changed sends ---------

struct PlanCase {
    const char* name;
    GroupSet groups;
    uint32_t voiceLength;
    std::vector<std::pair<uint32_t, uint32_t>> firstFrames;  // address, length
    size_t frames;
};

class FramePlanTest : public ::testing::TestWithParam<PlanCase> {};

// Frames of at most 128 bytes that the map's shapes of the groups' entries take.
size_t FramesOfTheMapsShapes(const GroupSet& groups) {
    size_t frames = 0;
    for (int g = 0; g < kParamGroupCount; ++g) {
        if (!groups.test(static_cast<size_t>(g))) continue;
        for (int e = 0; e < kDownloadGroups[g].count; ++e) {
            model::ParamItem item;
            if (!model::LookupParam(kDownloadGroups[g].names[e], item)) continue;
            frames += (model::TotalBytes(item) + kMaxFrameData - 1) / kMaxFrameData;
        }
    }
    return frames;
}
constexpr size_t kMapTextBytes = model::kParamMapLength + 1;  // the text and its zero

// Counts worked out from the shapes: ZONE-NAME 1024 x 16 bytes = 128 full frames; the
// passwords 6 + 48 + 384 + 6 + 1 bytes = 1 + 1 + 3 + 1 + 1; the map text and its zero in
// full frames and a rest; 1000 voice bytes and the 256-byte trailer = 10 frames.
TEST_P(FramePlanTest, CutAsTheRunCutsThem) {
    const PlanCase& c = GetParam();
    const auto plan = download::PlanFrames(c.groups, c.voiceLength);
    ASSERT_EQ(plan.size(), c.frames);
    for (size_t i = 0; i < c.firstFrames.size(); ++i) {
        EXPECT_EQ(plan[i].address, c.firstFrames[i].first) << i;
        EXPECT_EQ(plan[i].length, c.firstFrames[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FramePlanTest,
    ::testing::Values(
        PlanCase{"ZoneNames", GroupSet().set(6), 0, {{15000, 128}, {15128, 128}}, 128},
        PlanCase{"Passwords",
                 GroupSet().set(0),
                 0,
                 {{4000, 6}, {4010, 48}, {4100, 128}, {4228, 128}, {4356, 128}, {4600, 6}},
                 7},
        PlanCase{"MapText", GroupSet().set(kBootGroup), 0, {{0, 128}},
                 (kMapTextBytes + kMaxFrameData - 1) / kMaxFrameData},
        PlanCase{"Voice", GroupSet().set(kVoiceGroup), 1000, {{0x10000, 128}}, 10},
        PlanCase{"AllParameters", download::AllParameterGroups(), 0, {{4000, 6}},
                 FramesOfTheMapsShapes(download::AllParameterGroups())}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePlan, TheLastMapFrameCarriesTheRest) {
    const auto plan = download::PlanFrames(GroupSet().set(kBootGroup));
    const uint32_t fullFrames = kMapTextBytes / kMaxFrameData;
    ASSERT_NE(0u, kMapTextBytes % kMaxFrameData) << "the text ends in a frame of its own";
    EXPECT_EQ(plan.back().address, fullFrames * kMaxFrameData);
    EXPECT_EQ(plan.back().length, kMapTextBytes - fullFrames * kMaxFrameData);
}

class ChangedFramesTest : public PanelRecordTest {
  protected:
    // An image, and a record that knows every byte all parameters write, equal to it.
    void SetUp() override {
        image.assign(48 * 1024, 0);
        for (size_t a = 0; a < image.size(); ++a) image[a] = static_cast<uint8_t>(a % 251);
        ASSERT_TRUE(record.OpenForPanel(Path(), kPanelA));
        record.BeginWrite(Entry({}));
        for (const auto& f : download::PlanFrames(download::AllParameterGroups())) {
            record.Accepted(f.address, download::FrameData(f, image, {}), 0);
        }
        record.EndWrite(WriteOutcome::Done, 1);
    }
    size_t ToSend() const {
        return download::FramesToSend(download::PlanFrames(download::AllParameterGroups()), image,
                                      {}, record);
    }
    Bytes image;
    PanelRecord record;
};

TEST_F(ChangedFramesTest, OnlyTheFramesHoldingAChangeAreSent) {
    EXPECT_EQ(ToSend(), 0u);
    EXPECT_TRUE(download::ChangedGroups(image, record).none());

    image[15000 + 16 * 9 + 3] ^= 0x20;  // one letter of zone name 10: group 6, one frame
    EXPECT_EQ(ToSend(), 1u);
    EXPECT_EQ(download::ChangedGroups(image, record), GroupSet().set(6));

    image[4700 + 2] ^= 1;  // keypad 2's alarm time: group 8, a frame of its own
    EXPECT_EQ(ToSend(), 2u);
    EXPECT_EQ(download::ChangedGroups(image, record), GroupSet().set(6).set(8));
}

TEST_F(ChangedFramesTest, AByteTheRecordDoesNotKnowIsSentAsChanged) {
    // The panel may have been changed where a frame went out unconfirmed.
    record.Forget(32768, Bytes{0xAB});  // differs from the image's byte there: forgotten
    EXPECT_EQ(ToSend(), 1u);
    EXPECT_EQ(download::ChangedGroups(image, record), GroupSet().set(4));
}

// The keeper at a run's start: every known byte the job will change becomes unknown on
// the disk before the first frame, and bytes the job leaves as they are stay known.
TEST_F(PanelRecordTest, ARunStartForgetsWhatItsJobWillChange) {
    SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ();
    testsupport::TempDir site("panelcfg_keeper");
    const std::string imagePath = site / "PanelCfgV20.pel";
    Bytes image(48 * 1024, 0x30);
    image[15000 + 16] = 0x31;  // zone 2's name differs from what the panel holds
    // No image on the disk: the keeper takes the bytes the run read, never the file.
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(PanelRecord::PathBeside(imagePath), kPanelA));
        r.BeginWrite(Entry({6}));
        r.Accepted(15000, Bytes(256, 0x30), 0);  // zone names 1 to 16 as 0x30
        r.Accepted(4000, Bytes{0x77}, 0);        // a password byte the job does not touch
        r.EndWrite(WriteOutcome::Done, 1);
    }
    download::RecordKeeper keeper([] { return int64_t{5}; });
    keeper.imagePath = imagePath;
    download::RunStart start;
    start.groups.set(6);
    start.panel = kPanelA;
    start.image = image;
    keeper.RunStarted(start);

    PanelRecord disk;
    ASSERT_TRUE(disk.Load(PanelRecord::PathBeside(imagePath)));
    EXPECT_FALSE(disk.Known(15000 + 16));
    EXPECT_EQ(disk.KnownCount(15000, 256), 255u);
    EXPECT_TRUE(disk.KnownEqual(4000, Bytes{0x77}));
    EXPECT_EQ(disk.Writes().back().outcome, WriteOutcome::Running);
}

}  // namespace
