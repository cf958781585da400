// The order in which the panel record reaches the disk: what it claims known must be true
// of the panel whenever the program stops, so a byte is forgotten on the disk before a
// frame that changes it goes out, and accepted data is on the disk before it is known.
// The record is written through a file that notes every write and sync; the run's line
// notes its sends in the same log.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "download/record_keeper.h"
#include "link/scoped_env.h"
#include "model/factory_defaults.h"
#include "run_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace testing_run;

namespace {

using Bytes = std::vector<uint8_t>;
using Log = std::vector<std::string>;

constexpr const char* kPanel = "serial /dev/ttyUSB0";

// The system's file, noting each write by the part of the record it lands in.
class NotingFile final : public RecordFile {
  public:
    explicit NotingFile(Log& log) : log_(log) {}

    bool Open(const std::string& path, Mode mode) override { return file_.Open(path, mode); }
    bool OpenTemporaryBeside(const std::string& finalPath) override {
        return file_.OpenTemporaryBeside(finalPath);
    }
    bool IsOpen() const override { return file_.IsOpen(); }
    const std::string& Path() const override { return file_.Path(); }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override {
        return file_.ReadAt(offset, out, count);
    }
    bool WriteAt(uint64_t offset, const void* data, size_t count) override {
        using namespace record_layout;
        if (offset >= kMapOffset && offset < kMapOffset + kMapSize) {
            log_.push_back("map");
        } else if (offset >= kMemoryOffset && offset < kMapOffset) {
            log_.push_back("memory");
        } else {
            log_.push_back("other");
        }
        return file_.WriteAt(offset, data, count);
    }
    uint64_t Length() const override { return file_.Length(); }
    bool SyncData() override {
        log_.push_back("sync");
        return file_.SyncData();
    }
    bool Close() override { return file_.Close(); }

  private:
    Log& log_;
    SystemRecordFile file_;
};

// A write of the map before the entry at `before` that no sync follows before it.
bool MapUnsyncedBefore(const Log& log, size_t before) {
    bool unsynced = false;
    for (size_t i = 0; i < before && i < log.size(); ++i) {
        if (log[i] == "map") unsynced = true;
        if (log[i] == "sync") unsynced = false;
    }
    return unsynced;
}

class RecordOrderTest : public ::testing::Test {
  protected:
    std::string RecordPath() const { return dir_ / "PanelCfgV20.panel"; }
    // A finished write of kPanel that left bytes known at address.
    void Seed(uint32_t address, const Bytes& bytes) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(RecordPath(), kPanel));
        WriteEntry e;
        e.groups.set(6);
        e.link = kPanel;
        r.BeginWrite(e);
        r.Accepted(address, bytes, 0);
        r.EndWrite(WriteOutcome::Done, 10);
    }

    testsupport::TempDir dir_{"panelcfg_record_order"};
    Log log_;
    NotingFile file_{log_};
};

struct OrderCase {
    const char* name;
    std::function<void(PanelRecord&)> act;
    Log expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class RecordOrderCaseTest : public RecordOrderTest,
                            public ::testing::WithParamInterface<OrderCase> {};

// The record knows 1, 2 at 15000.
TEST_P(RecordOrderCaseTest, WritesAndSyncsGoInTheOrderThatKeepsTheRecordTrue) {
    Seed(15000, {1, 2});
    PanelRecord record;
    record.UseFile(&file_);
    ASSERT_TRUE(record.OpenForPanel(RecordPath(), kPanel));
    record.BeginWrite(WriteEntry{});
    log_.clear();
    GetParam().act(record);
    EXPECT_EQ(log_, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RecordOrderCaseTest,
    ::testing::Values(
        OrderCase{"AForgetIsOnTheDiskWhenItReturns",
                  [](PanelRecord& r) { r.Forget(15000, Bytes{9, 9}); },
                  {"map", "sync"}},
        OrderCase{"ForgetsWithoutASyncShareTheOneThatFollows",
                  [](PanelRecord& r) {
                      r.Forget(15000, Bytes{9}, false);
                      r.Forget(15001, Bytes{9}, false);
                      r.SyncMap();
                  },
                  {"map", "map", "sync"}},
        OrderCase{"BytesTheFrameLeavesAsTheyAreAreNotWritten",
                  [](PanelRecord& r) { r.Forget(15000, Bytes{1, 2}); },
                  {}},
        OrderCase{"AcceptedDataIsOnTheDiskBeforeTheMapCallsItKnown",
                  [](PanelRecord& r) {
                      r.Accepted(20000, Bytes{5, 6}, 0);
                      r.Flush(0);
                  },
                  {"memory", "sync", "map"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A serial line with a name, so that the keeper finds the record seeded for it.
class NamedSerial : public FakeSerialTransport {
  public:
    panel_link::PanelId PanelName() const override { return panel_link::PanelId::Parse(kPanel); }
};

// A whole run: the record knows the first frame of the zone names with other bytes than
// the image's, so that frame changes what the record knows. Its forgetting must be on the
// disk before the first frame goes out.
TEST_F(RecordOrderTest, TheMapIsOnTheDiskBeforeTheFirstFrameGoesOut) {
    const std::string imagePath = dir_ / "PanelCfgV20.pel";
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(imagePath));
    const Bytes image = testsupport::ReadBytes(imagePath);
    const std::vector<PlannedFrame> plan = PlanFrames(GroupSet().set(6));
    ASSERT_FALSE(plan.empty());
    Bytes other = FrameData(plan.front(), image, {});
    for (uint8_t& b : other) b ^= 1;
    Seed(plan.front().address, other);

    ScopedEnv accessCode{"PANEL_ACCESS_CODE", std::nullopt};
    platform::HeadlessEventLoop loop;
    FakeHost host{loop};
    NamedSerial serial;
    DownloadRun run{host, host};
    run.imagePath = imagePath;
    host.run = &run;
    host.serial = &serial;
    RecordKeeper keeper([] { return int64_t{1700000000000}; });
    keeper.imagePath = imagePath;
    keeper.SetRecordFile(&file_);
    run.SetObserver(&keeper);
    serial.onWrite = [&](const std::vector<uint8_t>&) { log_.push_back("send"); };
    serial.panel = [](const std::vector<uint8_t>&) { return Answer(0xEA); };

    run.MarkJob(Job::SelectedItems, GroupSet().set(6), host.Line());
    for (int fired = 0; fired < 100000 && loop.FireNextTimer() && run.Running(); ++fired) {
    }
    ASSERT_EQ(run.Outcome(), RunOutcome::Done);

    size_t firstSend = log_.size();
    for (size_t i = 0; i < log_.size(); ++i) {
        if (log_[i] == "send") {
            firstSend = i;
            break;
        }
    }
    ASSERT_LT(firstSend, log_.size()) << "the run sent nothing";
    const Log before(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(firstSend));
    EXPECT_NE(std::find(before.begin(), before.end(), "map"), before.end())
        << "the frame's bytes were never forgotten on the disk";
    EXPECT_FALSE(MapUnsyncedBefore(log_, firstSend))
        << "the map was written but not synced when the first frame went out";
    EXPECT_TRUE(keeper.Problem().empty()) << keeper.Problem();
}

}  // namespace
