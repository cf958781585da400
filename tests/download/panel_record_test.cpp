// The panel record file: what it says after each step of a write, read back from the disk
// as a program started after a crash would read it; which panel it describes; and the
// frames a write of only what changed sends.

#include "download/panel_record.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "download/frame_plan.h"
#include "download/record_keeper.h"
#include "link/download_frame.h"
#include "link/trace_transport.h"
#include "model/param_map.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "platform/system/wall_clock.h"

using namespace model;
using namespace panel_link;
using namespace download;

// These tests read the record from the disk while the writer still holds it, as a program
// started after a crash would find it. Windows lets no one open a file its writer holds
// without sharing, so there they cannot look.
#ifdef _WIN32
constexpr bool kHeldFilesReadable = false;
#define SKIP_WHERE_A_HELD_FILE_CANNOT_BE_READ() \
    GTEST_SKIP() << "Windows lets no one read the record while its writer holds it"
#else
constexpr bool kHeldFilesReadable = true;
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

// --- a damaged record: set aside under a name of its own, and a new one begins ----------

struct DamageCase {
    const char* name;
    // The whole record's bytes made into the damaged ones.
    std::function<void(Bytes&)> damage;
};

Bytes CutTo(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

class DamagedRecordTest : public PanelRecordTest,
                          public ::testing::WithParamInterface<DamageCase> {
  protected:
    // The site's record, damaged as the case says; its bytes as they are now.
    Bytes Damage() {
        Seed(kPanelA, 100, {1, 2, 3});
        Bytes bytes = testsupport::ReadBytes(Path());
        GetParam().damage(bytes);
        testsupport::WriteBytes(Path(), bytes);
        return bytes;
    }
    // What the folder holds under a kept name of a damaged record.
    std::vector<std::string> KeptCopies() const {
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".damaged") != std::string::npos) kept.push_back(entry.path().string());
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }
};

// Today's date in a kept name, so that the installer can tell copies apart.
constexpr int64_t kNoon = 1798977600000;  // 2027-01-03 12:00:00 UTC

TEST_P(DamagedRecordTest, IsSetAsideAndTheNextWriteStartsANewRecord) {
    const Bytes damaged = Damage();
    EXPECT_EQ(PanelRecord::Inspect(Path()), RecordState::Damaged);
    {
        // The keeper's way: the record becomes the site's once the panel has answered.
        PanelRecord r;
        ASSERT_TRUE(r.OpenForWrite(Path(), kPanelA, kNoon));
        ASSERT_FALSE(r.SetAsideAs().empty());
        EXPECT_EQ(testsupport::ReadBytes(r.SetAsideAs()), damaged) << "kept as it was";
        EXPECT_NE(r.SetAsideAs().find(".damaged-"), std::string::npos) << r.SetAsideAs();
        EXPECT_EQ(r.KnownCount(0, kPanelMemorySize), 0u) << "nothing of the damaged one is trusted";
        r.BeginWrite(Entry({6}));
        r.Accepted(15000, Bytes{0x41}, kNoon);
        r.EndWrite(WriteOutcome::Done, kNoon + 1);
    }
    EXPECT_EQ(PanelRecord::Inspect(Path()), RecordState::Whole);
    const auto disk = Disk();
    EXPECT_EQ(disk->Panel(), kPanelA);
    EXPECT_TRUE(disk->KnownEqual(15000, Bytes{0x41}));
    ASSERT_EQ(disk->Writes().size(), 1u);
    EXPECT_EQ(disk->Writes()[0].outcome, WriteOutcome::Done);

    // Damaged again: the second copy takes a name of its own, the first stays as it was.
    const Bytes again = Damage();
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForWrite(Path(), kPanelA, kNoon));
        ASSERT_FALSE(r.SetAsideAs().empty());
    }
    const auto kept = KeptCopies();
    ASSERT_EQ(kept.size(), 2u);
    std::vector<Bytes> contents = {testsupport::ReadBytes(kept[0]), testsupport::ReadBytes(kept[1])};
    EXPECT_NE(std::find(contents.begin(), contents.end(), damaged), contents.end());
    EXPECT_NE(std::find(contents.begin(), contents.end(), again), contents.end());
}

using namespace record_layout;
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"Empty", [](Bytes& b) { b = CutTo(b, 0); }},
        DamageCase{"CutInTheHeader", [](Bytes& b) { b = CutTo(b, 100); }},
        DamageCase{"CutAfterTheHeader", [](Bytes& b) { b = CutTo(b, kHeaderSize); }},
        DamageCase{"CutInTheMemory", [](Bytes& b) { b = CutTo(b, kMemoryOffset + 1000); }},
        DamageCase{"CutAByteShortOfTheWrites", [](Bytes& b) { b = CutTo(b, kWritesOffset - 1); }},
        DamageCase{"NoRecordAtAll", [](Bytes& b) { b = Bytes{'n', 'o', 't', ' ', 'a'}; }},
        DamageCase{"AnotherVersion", [](Bytes& b) { b[8] = 99; }},
        DamageCase{"APanelNameWithoutItsEnd",
                   [](Bytes& b) { std::fill_n(b.begin() + kPanelOffset, kPanelField, 'A'); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The record kept for another panel, damaged the same way: a write to that panel sets it
// aside too, instead of failing on it for good, and the site's own record stays as it was.
TEST_F(PanelRecordTest, ADamagedRecordKeptForAnotherPanelIsSetAsideToo) {
    Seed(kPanelB, 100, {1});
    Seed(kPanelA, 100, {2});  // B's record is now kept under its name
    const std::string keptB = PanelRecord::ArchivePath(Path(), kPanelB);
    std::filesystem::resize_file(keptB, record_layout::kMapOffset);
    const Bytes site = testsupport::ReadBytes(Path());
    ASSERT_EQ(PanelRecord::Inspect(keptB), RecordState::Damaged);
    ASSERT_EQ(PanelRecord::Inspect(Path()), RecordState::Whole);
    PanelRecord r;
    ASSERT_TRUE(r.OpenForWrite(Path(), kPanelB, kNoon));
    EXPECT_FALSE(r.SetAsideAs().empty());
    EXPECT_FALSE(std::filesystem::exists(keptB));
    EXPECT_EQ(r.KnownCount(0, kPanelMemorySize), 0u);
    r.Close();
    EXPECT_EQ(testsupport::ReadBytes(Path()), site);
}

TEST_F(PanelRecordTest, AWholeRecordAndNoneAreNeverSetAside) {
    PanelRecord r;
    EXPECT_EQ(PanelRecord::Inspect(Path()), RecordState::None);
    ASSERT_TRUE(r.OpenForWrite(Path(), kPanelA, kNoon));
    EXPECT_TRUE(r.SetAsideAs().empty());
    r.Close();
    Seed(kPanelA, 0, {1});
    EXPECT_EQ(PanelRecord::Inspect(Path()), RecordState::Whole);
    ASSERT_TRUE(r.OpenForWrite(Path(), kPanelA, kNoon));
    EXPECT_TRUE(r.SetAsideAs().empty());
    EXPECT_TRUE(r.KnownEqual(0, Bytes{1}));
}

// --- the site's panel changes only when the new panel has accepted a frame -------------

// The site's record of panel A; a write to another panel that reaches nothing leaves it
// byte for byte, makes no record of its own when there was none, and updates the one kept
// for that panel when there was one.
TEST_F(PanelRecordTest, AWriteThatReachedNothingLeavesTheSitesRecordAsItWas) {
    Seed(kPanelA, 100, {1, 2, 3});
    const Bytes siteRecord = testsupport::ReadBytes(Path());
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForWrite(Path(), kPanelB, kNoon));
        EXPECT_FALSE(r.IsSitePanel());
        r.BeginWrite(Entry({6}, kPanelB));
        r.Forget(100, Bytes{9, 9, 9});
        r.EndWrite(WriteOutcome::Failed, kNoon);
    }
    EXPECT_EQ(testsupport::ReadBytes(Path()), siteRecord);
    EXPECT_FALSE(std::filesystem::exists(PanelRecord::ArchivePath(Path(), kPanelB)));
    EXPECT_FALSE(std::filesystem::exists(PanelRecord::ArchivePath(Path(), kPanelA)));

    // B has a record kept from before: it learns of the failed write, where it lies.
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), kPanelB));
        r.BeginWrite(Entry({6}, kPanelB));
        r.Accepted(200, Bytes{7, 7}, 0);
        r.EndWrite(WriteOutcome::Done, 1);
    }
    Seed(kPanelA, 100, {1, 2, 3});  // A is the site's panel again
    const Bytes siteAgain = testsupport::ReadBytes(Path());
    const std::string keptB = PanelRecord::ArchivePath(Path(), kPanelB);
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForWrite(Path(), kPanelB, kNoon));
        r.BeginWrite(Entry({6}, kPanelB));
        r.Forget(200, Bytes{8, 7});  // on the disk before the frame goes out
        if (kHeldFilesReadable) {
            PanelRecord kept;
            ASSERT_TRUE(kept.Load(keptB));
            EXPECT_FALSE(kept.Known(200));
            EXPECT_TRUE(kept.KnownEqual(201, Bytes{7}));
        }
        r.EndWrite(WriteOutcome::Failed, kNoon);
    }
    EXPECT_EQ(testsupport::ReadBytes(Path()), siteAgain);
    PanelRecord kept;
    ASSERT_TRUE(kept.Load(keptB));
    EXPECT_EQ(kept.Writes().back().outcome, WriteOutcome::Failed);
}

// A never-written site stays so: no record appears until a panel has answered.
TEST_F(PanelRecordTest, ANeverWrittenSiteGetsItsRecordWithTheFirstAcceptedFrame) {
    PanelRecord r;
    ASSERT_TRUE(r.OpenForWrite(Path(), kPanelA, kNoon));
    r.BeginWrite(Entry({6}));
    EXPECT_FALSE(std::filesystem::exists(Path()));
    r.Accepted(15000, Bytes{0x41, 0x42}, kNoon);
    EXPECT_TRUE(r.IsSitePanel());
    EXPECT_TRUE(std::filesystem::exists(Path()));
    if (kHeldFilesReadable) {
        EXPECT_EQ(Disk()->Panel(), kPanelA);
        ASSERT_EQ(Disk()->Writes().size(), 1u);
        EXPECT_EQ(Disk()->Writes()[0].outcome, WriteOutcome::Running);
    }
    r.EndWrite(WriteOutcome::Done, kNoon + 5);
    r.Close();
    EXPECT_TRUE(Disk()->KnownEqual(15000, Bytes{0x41, 0x42}));
    EXPECT_EQ(Disk()->Writes()[0].framesAccepted, 1u);
}

// The first accepted frame makes the new panel's record the site's: the one before is kept
// under its panel's name, with what it knew.
TEST_F(PanelRecordTest, TheFirstAcceptedFrameMakesTheNewPanelTheSites) {
    Seed(kPanelA, 100, {1, 2, 3});
    PanelRecord r;
    ASSERT_TRUE(r.OpenForWrite(Path(), kPanelB, kNoon));
    r.BeginWrite(Entry({6}, kPanelB));
    r.Accepted(300, Bytes{4}, kNoon);
    r.EndWrite(WriteOutcome::Failed, kNoon + 1);
    r.Close();
    EXPECT_EQ(Disk()->Panel(), kPanelB);
    EXPECT_TRUE(Disk()->KnownEqual(300, Bytes{4}));
    PanelRecord a;
    ASSERT_TRUE(a.Load(PanelRecord::ArchivePath(Path(), kPanelA)));
    EXPECT_TRUE(a.KnownEqual(100, Bytes{1, 2, 3}));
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

// A time the record does not hold (a damaged entry's zero) never reads as a date.
TEST(WriteTimeText, ShowsOnlyTimesTheRecordHolds) {
    for (int64_t none : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
        EXPECT_EQ(download::WriteTimeText(none), download::kUnknownTimeText) << none;
        EXPECT_EQ(download::WriteTimeText(none, true), download::kUnknownTimeText) << none;
    }
    const int64_t ms = 1798977600123;
    EXPECT_EQ(download::WriteTimeText(ms), platform::LocalTimeText(ms, platform::TimeFormat::Second));
    EXPECT_EQ(download::WriteTimeText(ms, true), platform::LocalTimeText(ms, platform::TimeFormat::Millisecond));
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
    start.panel = panel_link::PanelId::Parse(kPanelA);
    start.image = image;
    keeper.RunStarted(start);

    PanelRecord disk;
    ASSERT_TRUE(disk.Load(PanelRecord::PathBeside(imagePath)));
    EXPECT_FALSE(disk.Known(15000 + 16));
    EXPECT_EQ(disk.KnownCount(15000, 256), 255u);
    EXPECT_TRUE(disk.KnownEqual(4000, Bytes{0x77}));
    EXPECT_EQ(disk.Writes().back().outcome, WriteOutcome::Running);
}

// --- a write of only what changed that finds nothing to send checks with one frame -----

struct CheckCase {
    const char* name;
    std::vector<size_t> differing;  // frames of the job whose bytes the record does not hold
    std::vector<size_t> wanted;     // frames that go out; kLast for the job's last
    bool check;
};
constexpr size_t kLast = static_cast<size_t>(-1);

class CheckFrameTest : public PanelRecordTest, public ::testing::WithParamInterface<CheckCase> {};

// The zone names' 128 frames, all known to the record as the image has them; the keeper
// is asked about each as the run offers them, some with other bytes than the record's.
TEST_P(CheckFrameTest, OnlyAJobWithNothingToSendSendsItsLastFrameAgain) {
    const CheckCase& c = GetParam();
    const GroupSet job = GroupSet().set(6);
    const auto plan = download::PlanFrames(job);
    const Bytes image(48 * 1024, 0x30);
    testsupport::WriteBytes(dir_ / "PanelCfgV20.pel", image);
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
        r.BeginWrite(Entry({6}));
        for (const auto& f : plan) r.Accepted(f.address, download::FrameData(f, image, {}), 0);
        r.EndWrite(WriteOutcome::Done, 1700000000000);
    }
    download::RecordKeeper keeper([] { return int64_t{1700000001000}; });
    keeper.imagePath = dir_ / "PanelCfgV20.pel";
    keeper.SelectChangedForNextRun();
    download::RunStart start;
    start.groups = job;
    start.panel = panel_link::PanelId::Parse(kPanelA);
    start.image = image;
    keeper.RunStarted(start);
    ASSERT_TRUE(keeper.SelectsFrames());

    auto resolve = [&](size_t i) { return i == kLast ? plan.size() - 1 : i; };
    std::vector<size_t> wanted;
    for (size_t i = 0; i < plan.size(); ++i) {
        Bytes data = download::FrameData(plan[i], image, {});
        for (size_t d : c.differing) {
            if (resolve(d) == i) data[0] ^= 1;
        }
        const download::FrameSlice slice{plan[i].address, data, plan[i].group, 0};
        if (keeper.WantFrame(slice)) {
            wanted.push_back(i);
            keeper.FrameSending(slice);
        }
    }
    std::vector<size_t> expected;
    for (size_t i : c.wanted) expected.push_back(resolve(i));
    EXPECT_EQ(wanted, expected);
    EXPECT_EQ(keeper.Tally().check, c.check);
    EXPECT_EQ(keeper.Tally().sent, expected.size());
    EXPECT_EQ(keeper.Tally().held, plan.size() - expected.size());
    EXPECT_EQ(keeper.Tally().recordMs, 1700000000000) << "the write the record learned from";
    keeper.RunEnded(download::RunOutcome::Failed);
    EXPECT_EQ(Disk()->Writes().back().check, c.check);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CheckFrameTest,
    ::testing::Values(CheckCase{"NothingDiffers", {}, {kLast}, true},
                      CheckCase{"TheFirstFrameDiffers", {0}, {0}, false},
                      CheckCase{"TheLastFrameDiffers", {kLast}, {kLast}, false},
                      CheckCase{"TwoDiffer", {3, 70}, {3, 70}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A check write taught the record nothing: a later write cites the write before it.
TEST_F(PanelRecordTest, AChangedWriteReliesOnTheLastWriteThatSentDataNotOnACheck) {
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), kPanelA));
        r.BeginWrite(Entry({6}));
        r.Accepted(15000, Bytes{1}, 0);
        r.EndWrite(WriteOutcome::Done, 1700000000000);
        WriteEntry check = Entry({6});
        check.changedOnly = true;
        check.check = true;
        r.BeginWrite(check);
        r.Accepted(15000, Bytes{1}, 0);
        r.EndWrite(WriteOutcome::Done, 1700000009000);
    }
    ASSERT_TRUE(Disk()->Writes().back().check);
    EXPECT_TRUE(Disk()->Writes().back().changedOnly) << "as an older reader takes it too";
    download::RecordKeeper keeper([] { return int64_t{1700000010000}; });
    keeper.imagePath = dir_ / "PanelCfgV20.pel";
    download::RunStart start;
    start.groups.set(6);
    start.panel = panel_link::PanelId::Parse(kPanelA);
    keeper.RunStarted(start);
    EXPECT_EQ(keeper.Tally().recordMs, 1700000000000);
    keeper.RunEnded(download::RunOutcome::Stopped);
}

// A write to another panel that the panel never answered: the keeper leaves the site's
// record as it was and tells which panel the site still has.
TEST_F(PanelRecordTest, TheKeeperLeavesTheSitesRecordWhenTheRunsPanelTookNothing) {
    Seed(kPanelA, 15000, {1, 2});
    const Bytes before = testsupport::ReadBytes(Path());
    download::RecordKeeper keeper([] { return int64_t{1700000010000}; });
    keeper.imagePath = dir_ / "PanelCfgV20.pel";
    download::RunStart start;
    start.groups.set(6);
    start.panel = panel_link::PanelId::Parse(kPanelB);
    keeper.RunStarted(start);
    const Bytes nines{9, 9};
    keeper.FrameSending(download::FrameSlice{15000, nines, 6, 0});
    keeper.RunEnded(download::RunOutcome::Failed);
    EXPECT_EQ(testsupport::ReadBytes(Path()), before);
    EXPECT_EQ(keeper.RunPanel().Text(), kPanelB);
    EXPECT_EQ(keeper.SitePanelBefore().Text(), kPanelA);
    EXPECT_EQ(keeper.Tally().accepted, 0u);
    EXPECT_TRUE(keeper.Problem().empty()) << keeper.Problem();
}

}  // namespace
