// diff and import-zones as the command line runs them: what goes to stdout and stderr,
// and the exit status.

#include "cli/document_commands.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "app/site.h"
#include "documents/diff.h"
#include "documents/image_fixture.h"
#include "download/panel_record.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace imagetest;
using namespace cli;

// A site folder stands for its image; a side that is neither is refused with status 2.
TEST(DiffCommandTest, SidesAreImageFilesOrSiteFolders) {
    testsupport::TempDir site("diffsite");
    Bytes edited = FactoryImage();
    Put(edited, "EXIT-TIME", 3, 0, {0, 45});
    testsupport::WriteBytes(site / kImageFileName, FactoryImage());
    testsupport::WriteBytes(site / "other.pel", edited);

    testing::internal::CaptureStdout();
    const int differs = RunDiff(site.Path().string(), site / "other.pel");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "键盘 从键盘3 退出延时: 10 → 45\n");
    EXPECT_EQ(differs, kExitFailed);
    EXPECT_EQ(RunDiff(site / "other.pel", site / "other.pel"), kExitOk);
    EXPECT_EQ(RunDiff(site / "other.pel", site / "missing.pel"), kExitUsage);
    EXPECT_EQ(RunDiff(site / "missing", site.Path().string()), kExitUsage);
}

// Damaged files given to diff, each in the shape a cut-off copy or a broken disk leaves:
// refused with status 2 and a sentence that says what is wrong, the window's comparison
// says the same in its own words, and nothing on disk changes.
struct DamagedSide {
    const char* what;
    const char* name;
    std::function<Bytes()> bytes;
    const char* refusal;  // after "panelcfg-cli: diff: '<path>'"
    const char* shown;    // the window's summary, before ": <path>"
};
void PrintTo(const DamagedSide& c, std::ostream* os) { *os << c.what; }

// A record as a write leaves it for a panel that took nothing yet.
Bytes FreshRecord() {
    testsupport::TempDir dir("freshrecord");
    const std::string path = dir / "PanelCfgV20.panel";
    {
        download::PanelRecord record;
        EXPECT_TRUE(record.OpenForPanel(path, "udp 10.0.0.190:4017"));
        record.Close();
    }
    return testsupport::ReadBytes(path);
}

class DamagedDiffTest : public ::testing::TestWithParam<DamagedSide> {};

TEST_P(DamagedDiffTest, IsRefusedWithItsReasonAndNothingChanges) {
    const DamagedSide& c = GetParam();
    testsupport::TempDir site("damageddiff");
    const std::string image = site / kImageFileName;
    const std::string damaged = site / c.name;
    testsupport::WriteBytes(image, FactoryImage());
    const Bytes bytes = c.bytes();
    testsupport::WriteBytes(damaged, bytes);

    for (const bool damagedFirst : {false, true}) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = damagedFirst ? RunDiff(damaged, image) : RunDiff(image, damaged);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "panelcfg-cli: diff: '" + damaged + "' " + c.refusal + "\n");
        EXPECT_EQ(code, kExitUsage);
    }
    const documents::Comparison shown = documents::CompareImage(image, damaged, true);
    EXPECT_FALSE(shown.readable);
    EXPECT_EQ(shown.summary, std::string(c.shown) + ": " + damaged);
    EXPECT_EQ(testsupport::ReadBytes(image), FactoryImage());
    EXPECT_EQ(testsupport::ReadBytes(damaged), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site.Path()), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DamagedDiffTest,
    ::testing::Values(DamagedSide{"empty record", "PanelCfgV20.panel", [] { return Bytes{}; },
                                  "is a damaged or cut-off panel record", "主机记录已损坏或不完整"},
                      DamagedSide{"record cut after its magic", "PanelCfgV20.panel",
                                  [] {
                                      const Bytes whole = FreshRecord();
                                      return Bytes(whole.begin(), whole.begin() + 8);
                                  },
                                  "is a damaged or cut-off panel record", "主机记录已损坏或不完整"},
                      DamagedSide{"record cut in half", "PanelCfgV20.udp_10.0.0.190_4017.panel",
                                  [] {
                                      const Bytes whole = FreshRecord();
                                      return Bytes(whole.begin(), whole.begin() + whole.size() / 2);
                                  },
                                  "is a damaged or cut-off panel record", "主机记录已损坏或不完整"},
                      DamagedSide{"record with a damaged header", "PanelCfgV20.panel",
                                  [] {
                                      Bytes whole = FreshRecord();
                                      whole[0] ^= 0xFF;
                                      return whole;
                                  },
                                  "is a damaged or cut-off panel record", "主机记录已损坏或不完整"},
                      DamagedSide{"record of zeros", "PanelCfgV20.panel",
                                  [] { return Bytes(FreshRecord().size(), 0); },
                                  "is a damaged or cut-off panel record", "主机记录已损坏或不完整"},
                      DamagedSide{"empty image", "other.pel", [] { return Bytes{}; },
                                  "is empty: not an image", "文件是空的，不是配置文件"}));

// Each error on its own line of stderr after the file's name, then why nothing was
// imported after the program's.
TEST(ImportZonesCommandTest, RefusedFileListsEveryErrorAndWritesNothing) {
    testsupport::TempDir dir("zonecommand");
    dir.Enter();
    testsupport::WriteBytes(kImageFileName, FactoryImage());
    const std::string table =
        "device,zone,name,type,link1 device,link1 point,link1 property,link2 device,link2 point,"
        "link2 property,link3 device,link3 point,link3 property\n"
        "004,2,x,立即,x9,,,,,,,,\n"
        "004,3,x,无此类型,,,,,,,,,\n";
    testsupport::WriteBytes("zones.csv", Bytes(table.begin(), table.end()));
    testing::internal::CaptureStderr();
    const int code = RunImportZones(model::Site(app::CurrentSite()), "zones.csv");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zones.csv: 第 2 行第 5 列（link1 device）：联动1 设备“x9”不是可选的一项\n"
              "zones.csv: 第 3 行第 4 列（type）：类型“无此类型”不是可选的一项\n"
              "panelcfg-cli: 未导入任何数据：共 2 处错误\n");
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(testsupport::ReadBytes(kImageFileName), FactoryImage());
}

}  // namespace
