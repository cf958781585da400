// diff and import-zones as the command line runs them: what goes to stdout and stderr,
// and the exit status.

#include "cli/document_commands.h"

#include <gtest/gtest.h>
#include <string>

#include "documents/image_fixture.h"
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
    const int code = RunImportZones("zones.csv");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zones.csv: line 2: unknown link1 device 'x9'\n"
              "zones.csv: line 3: unknown type '无此类型'\n"
              "panelcfg-cli: nothing imported: 2 errors\n");
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(testsupport::ReadBytes(kImageFileName), FactoryImage());
}

}  // namespace
