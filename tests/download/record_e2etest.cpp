// The panel record kept by the main window's runs into the simulated panel: after a write
// that completes, fails or is stopped, over UDP and over the serial line, every byte it
// says known holds that value in the panel's memory, and it knows exactly the frames the
// panel accepted. A write of only what changed sends the frames that differ, and a write
// that failed is finished by sending the rest.

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/record_actions.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "e2e_fixture.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace e2e {
namespace {

using download::PanelRecord;
using download::WriteOutcome;

enum class Line { Udp, Serial };

// The items of a short job: passwords (7 frames), keypad times (3), zone types (8).
constexpr int kShortJobBoxes[] = {kPasswordsCheck, kKeypadTimesCheck, kZoneTypesCheck};
const std::vector<Range> kShortJobRanges = GroupRanges({0, 5, 8});

// Every address the ranges cover, once.
std::set<uint32_t> Covered(const std::vector<Range>& ranges) {
    std::set<uint32_t> addresses;
    for (const Range& r : ranges) {
        for (uint32_t k = 0; k < r.bytes; ++k) addresses.insert(r.address + k);
    }
    return addresses;
}

class RecordE2e : public MainWindowE2e, public ::testing::WithParamInterface<Line> {
  protected:
    void Open(Line line, panelsim::SimOptions options = {}) {
        WritePatternImage();
        if (line == Line::Udp) {
            port_ = StartPanelUdp(options);
            OpenWindow();
            StartUdpLink(port_);
            panel_ = "udp 127.0.0.1:" + std::to_string(port_);
        } else {
            StartPanelPty(options);
            if (IsSkipped()) return;
            OpenWindow();
            panel_ = std::string("serial ") + std::getenv("PANEL_COM1");
        }
    }
    void TickShortJob() {
        for (int box : kShortJobBoxes) ASSERT_TRUE(dlg->UserClick(box));
    }
    std::unique_ptr<PanelRecord> Record() const {
        auto record = std::make_unique<PanelRecord>();
        EXPECT_TRUE(record->Load(PanelRecord::PathBeside(kImageFileName)));
        return record;
    }
    // Every byte the record says known holds that value in the panel.
    static ::testing::AssertionResult TrueOf(const PanelRecord& record, const Bytes& memory) {
        for (uint32_t a = 0; a < download::kPanelMemorySize; ++a) {
            if (record.Known(a) && record.At(a) != memory[a]) {
                return ::testing::AssertionFailure()
                       << "the record says address " << a << " holds " << int(record.At(a))
                       << ", the panel holds " << int(memory[a]);
            }
        }
        return ::testing::AssertionSuccess();
    }
    // The record knows exactly the first `frames` frames of the short job.
    static ::testing::AssertionResult KnowsFirstFrames(const PanelRecord& record, size_t frames) {
        const auto plan = download::PlanFrames(GroupSet().set(0).set(5).set(8));
        uint32_t bytes = 0;
        for (size_t i = 0; i < frames && i < plan.size(); ++i) {
            if (record.KnownCount(plan[i].address, plan[i].length) != plan[i].length) {
                return ::testing::AssertionFailure() << "frame " << i << " is not known";
            }
            bytes += plan[i].length;
        }
        const uint32_t known = record.KnownCount(0, download::kPanelMemorySize);
        if (known != bytes) {
            return ::testing::AssertionFailure()
                   << known << " bytes known, the first " << frames << " frames hold " << bytes;
        }
        return ::testing::AssertionSuccess();
    }

    uint16_t port_ = 0;
    std::string panel_;
};

TEST_P(RecordE2e, ACompleteWriteIsKnownWholeAndLogged) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
    if (IsSkipped()) return;
    TickShortJob();
    ASSERT_TRUE(RunJob(kWriteSelectedButton));
    ASSERT_EQ(LastBox(), kDoneBox);

    const auto record = Record();
    EXPECT_EQ(record->Panel(), panel_);
    const Bytes memory = sim->Memory();
    EXPECT_TRUE(TrueOf(*record, memory));
    for (const auto& [address, bytes] : ImageOver(kShortJobRanges)) {
        EXPECT_TRUE(record->KnownEqual(address, bytes)) << address;
    }
    EXPECT_EQ(record->KnownCount(0, download::kPanelMemorySize), Covered(kShortJobRanges).size());
    ASSERT_EQ(record->Writes().size(), 1u);
    const download::WriteEntry& w = record->Writes()[0];
    EXPECT_EQ(w.outcome, WriteOutcome::Done);
    EXPECT_EQ(w.groups, GroupSet().set(0).set(5).set(8));
    EXPECT_EQ(w.framesAccepted, FramesFor(kShortJobRanges));
    EXPECT_EQ(w.link, panel_);
    EXPECT_FALSE(w.changedOnly);
    EXPECT_LE(w.startMs, w.endMs);
}

TEST_P(RecordE2e, AFailedWriteKnowsWhatThePanelTookBeforeFallingSilent) {
    panelsim::SimOptions silent;
    silent.silentAfter = 5;
    ASSERT_NO_FATAL_FAILURE(Open(GetParam(), silent));
    if (IsSkipped()) return;
    TickShortJob();
    ASSERT_TRUE(RunJob(kWriteSelectedButton));
    ASSERT_EQ(LastBox(), kFailedBox);

    const auto record = Record();
    EXPECT_TRUE(TrueOf(*record, sim->Memory()));
    EXPECT_TRUE(KnowsFirstFrames(*record, 5));
    ASSERT_EQ(record->Writes().size(), 1u);
    EXPECT_EQ(record->Writes()[0].outcome, WriteOutcome::Failed);
    EXPECT_EQ(record->Writes()[0].framesAccepted, 5u);
    ASSERT_TRUE(std::holds_alternative<app::ResumePlan>(dlg->Records().PlanResume()));
}

TEST_P(RecordE2e, AStoppedWriteKnowsTheFramesAcceptedBeforeTheStop) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
    if (IsSkipped()) return;
    TickShortJob();
    ASSERT_TRUE(dlg->UserClick(kWriteSelectedButton));
    ASSERT_TRUE(Drive([&] { return sim->GetCounters().stored >= 4; }));
    backend->ExpectAnswer(true);  // "stop and leave?"
    dlg->UserCancel();
    ASSERT_FALSE(dlg->WriteInProgress());

    const auto record = Record();
    EXPECT_TRUE(TrueOf(*record, sim->Memory()));
    ASSERT_EQ(record->Writes().size(), 1u);
    const download::WriteEntry& w = record->Writes()[0];
    EXPECT_EQ(w.outcome, WriteOutcome::Stopped);
    // The fourth frame may be stored while its answer has not been taken yet.
    const uint64_t stored = sim->GetCounters().stored;
    EXPECT_GE(w.framesAccepted + 1, stored);
    EXPECT_LE(w.framesAccepted, stored);
    EXPECT_TRUE(KnowsFirstFrames(*record, w.framesAccepted));
}

INSTANTIATE_TEST_SUITE_P(Lines, RecordE2e, ::testing::Values(Line::Udp, Line::Serial),
                         [](const auto& info) {
                             return std::string(info.param == Line::Udp ? "Udp" : "Serial");
                         });

// Changes made to the image after everything was written, and the frames a write of only
// what changed then sends, counted from the map's shapes.
struct Change {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // address, bytes to alter
    uint64_t frames;
};

class ChangedOnlyE2e : public MainWindowE2e, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedOnlyE2e, SendsExactlyTheFramesThatDiffer) {
    const Change& c = GetParam();
    WritePatternImage();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_EQ(LastBox(), kDoneBox);

    Bytes image = ReadFileBytes(kImageFileName);
    for (const auto& [address, count] : c.ranges) {
        for (uint32_t k = 0; k < count; ++k) image[address + k] ^= 0x5A;
    }
    WriteFileBytes(kImageFileName, image);
    const uint64_t framesBefore = sim->GetCounters().frames;
    dlg->Records().Keeper().SelectChangedForNextRun();
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_TRUE(StartsWith(LastBox(), c.frames == 0 ? kUpToDateBox : kDoneBox)) << LastBox();

    // With nothing to send, one frame the panel holds goes again to hear it answer.
    const uint64_t onTheLine = c.frames == 0 ? 1 : c.frames;
    EXPECT_EQ(sim->GetCounters().frames - framesBefore, onTheLine);
    std::vector<Range> all;
    for (const auto& group : kGroupRanges) all.insert(all.end(), group.begin(), group.end());
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(all)));
    const auto record = std::make_unique<PanelRecord>();
    ASSERT_TRUE(record->Load("PanelCfgV20.panel"));
    EXPECT_TRUE(record->Writes().back().changedOnly);
    EXPECT_EQ(record->Writes().back().framesAccepted, onTheLine);
    EXPECT_EQ(record->Writes().back().check, c.frames == 0);
}

// Device 5 as its editor saves it: attribute (ZDSB-ATTR 6000 + 5), name (ZDSB-NAME 32768 +
// 5 x 16), the names of its zones 40 to 47 (ZONE-NAME 15000 + 640, one frame: 640 to 767),
// their types (ZONE-SORT 35000 + 40), and their three linkages (ZONE-LD rows at 37000 +
// (r x 1024 + 40) x 2, LD-ATTR rows at 44000 + r x 1024 + 40: a frame each row).
INSTANTIATE_TEST_SUITE_P(Changes, ChangedOnlyE2e,
                         ::testing::Values(Change{"NothingChanged", {}, 0},
                                           Change{"OneZoneName", {{15000 + 16 * 9, 16}}, 1},
                                           Change{"OneKeypadTime", {{4716 + 2 * 3, 2}}, 1},
                                           Change{"WholeDevice",
                                                  {{6005, 1},
                                                   {32768 + 80, 16},
                                                   {15000 + 640, 128},
                                                   {35040, 8},
                                                   {37080, 16},
                                                   {37000 + 1064 * 2, 16},
                                                   {37000 + 2088 * 2, 16},
                                                   {44040, 8},
                                                   {44000 + 1064, 8},
                                                   {44000 + 2088, 8}},
                                                  10}),
                         [](const auto& info) { return std::string(info.param.name); });

class ResumeE2e : public MainWindowE2e {
  protected:
    // The short job into a panel on loopback UDP, its write started; the panel's port.
    uint16_t StartShortJob() {
        WritePatternImage();
        const uint16_t port = StartPanelUdp();
        OpenWindow();
        StartUdpLink(port);
        for (int box : kShortJobBoxes) EXPECT_TRUE(dlg->UserClick(box));
        EXPECT_TRUE(dlg->UserClick(kWriteSelectedButton));
        return port;
    }
};

// The panel's line goes dead part-way; once it is back, "继续写入" sends the rest.
TEST_F(ResumeE2e, AFailedWriteIsFinishedByTheFramesThePanelDidNotTake) {
    const uint16_t port = StartShortJob();
    ASSERT_TRUE(Drive([&] {
        // Once ten answers have left: on the shared clock an answer leaves at its own
        // instant, after the frame is stored, and one still held would die with the line.
        if (sim->GetCounters().answersReleased >= 10) sim->Stop();
        return !dlg->WriteInProgress();
    }));
    ASSERT_EQ(LastBox(), kFailedBox);
    PanelRecord broken;
    ASSERT_TRUE(broken.Load("PanelCfgV20.panel"));
    const uint32_t accepted = broken.Writes().back().framesAccepted;
    ASSERT_GE(accepted, 10u);

    std::string error;
    ASSERT_EQ(sim->StartUdp("127.0.0.1", port, &error), port) << error;
    // A failed run leaves the link to be started again.
    ASSERT_TRUE(dlg->UserClick(kStartUdpButton));
    ASSERT_TRUE(dlg->UdpState().udpStarted);
    const uint64_t framesBefore = sim->GetCounters().frames;
    const auto plan = dlg->Records().PlanResume();
    ASSERT_TRUE(std::holds_alternative<app::ResumePlan>(plan));
    dlg->Records().Keeper().SelectChangedForNextRun();
    const size_t boxes = Boxes().size();
    dlg->StartWrite(std::get<app::ResumePlan>(plan).job, std::get<app::ResumePlan>(plan).groups);
    ASSERT_TRUE(Drive([&] { return Boxes().size() != boxes; }));
    // A resume says how much it sent and what the record said the panel already held.
    ASSERT_TRUE(StartsWith(LastBox(), kDoneBox)) << LastBox();

    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(kShortJobRanges)));
    EXPECT_EQ(sim->GetCounters().frames - framesBefore, FramesFor(kShortJobRanges) - accepted);
    EXPECT_EQ(std::get<std::string>(dlg->Records().PlanResume()), app::kNothingToResumeMessage);
}

// A write the line broke off, of what the panel already held from an earlier complete
// write: "继续写入" finds every frame left already in the panel by the record, sends only
// the last of them again to hear the panel answer and says so, naming the write it relied
// on, never "写完成!".
TEST_F(ResumeE2e, AResumeOfFramesThePanelAlreadyHeldChecksWithOneFrameAndSaysSo) {
    const uint16_t port = StartShortJob();
    ASSERT_TRUE(Drive([&] { return !dlg->WriteInProgress(); }));
    ASSERT_EQ(LastBox(), kDoneBox);

    const uint64_t firstWrite = sim->GetCounters().stored;
    ASSERT_TRUE(dlg->UserClick(kWriteSelectedButton));
    ASSERT_TRUE(Drive([&] {
        // Halfway through the job: the line dies with frames left to resume.
        if (sim->GetCounters().stored >= firstWrite + FramesFor(kShortJobRanges) / 2) sim->Stop();
        return !dlg->WriteInProgress();
    }));
    ASSERT_EQ(LastBox(), kFailedBox);
    std::string error;
    ASSERT_EQ(sim->StartUdp("127.0.0.1", port, &error), port) << error;
    ASSERT_TRUE(dlg->UserClick(kStartUdpButton));

    const uint64_t framesBefore = sim->GetCounters().frames;
    const size_t boxes = Boxes().size();
    ASSERT_TRUE(dlg->UserClick(kResumeButton));
    ASSERT_TRUE(Drive([&] { return Boxes().size() != boxes && !dlg->WriteInProgress(); }));
    EXPECT_TRUE(StartsWith(LastBox(), kUpToDateBox)) << LastBox();
    EXPECT_EQ(std::count(Boxes().begin() + static_cast<std::ptrdiff_t>(boxes), Boxes().end(),
                         std::string(kDoneBox)),
              0);
    EXPECT_EQ(sim->GetCounters().frames, framesBefore + 1);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(kShortJobRanges)));
}

}  // namespace
}  // namespace e2e
