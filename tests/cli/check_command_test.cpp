// check as the command line runs it: the findings as text or JSON, the exit status, and
// the other sites that name the same panel found beside the site or below --among.

#include "cli/check_command.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "documents/image_fixture.h"
#include "download/panel_record.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace imagetest;
using namespace cli;

// Sites whose records carry this same text count as naming one panel. The shared-panel test also
// expects it verbatim inside the finding, so a change here must be made in that string too.
constexpr const char* kPanel = "udp 10.0.0.190:4017";

// A site folder below root holding image, its record naming panel when one is given.
std::string MakeSite(const testsupport::TempDir& root, const std::string& name, const Bytes& image,
                     const std::string& panel = "") {
    const std::string folder = root / name;
    std::filesystem::create_directories(folder);
    testsupport::WriteBytes(folder + "/" + kImageFileName, image);
    if (!panel.empty()) {
        download::PanelRecord record;
        // The record's path is derived from the image's path. EXPECT is used because gtest's
        // ASSERT macros compile only in functions returning void; on failure the folder is still
        // returned.
        EXPECT_TRUE(record.OpenForPanel(
            download::PanelRecord::PathBeside(folder + "/" + kImageFileName), panel));
        record.Close();
    }
    return folder;
}

// code is what RunCheck returned inside the test process, not the status of a separate program.
struct Printed {
    int code;
    std::string out, err;
};

// An empty among leaves RunCheck to search beside the site, while a root given there replaces that
// search.
Printed Check(const std::string& folder, Format format,
              const std::vector<std::string>& among = {}) {
    // gtest allows one capture per stream at a time, so both start here and both must be ended by
    // their Get calls before Check can run again.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunCheck(model::Site(folder), format, among, "");
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
}

// The site has a record but no neighbours, so the shared-panel search has nothing to match. Both
// outputs are compared whole, so one extra line would fail the test.
TEST(CheckCommand, ACleanSiteSaysSoAndExitsZero) {
    testsupport::TempDir root("checkclean");
    const std::string site = MakeSite(root, "a", FactoryImage(), kPanel);
    const Printed text = Check(site, Format::Text);
    EXPECT_EQ(text.code, kExitOk);
    EXPECT_EQ(text.out, "未发现问题。\n");
    const Printed json = Check(site, Format::Json);
    EXPECT_EQ(json.code, kExitOk);
    EXPECT_EQ(json.out, "{\"findings\": [], \"count\": 0}\n");
}

TEST(CheckCommand, FindingsArePrintedAndExitOne) {
    testsupport::TempDir root("checkfound");
    Bytes image = FactoryImage();
    // Row 2 counts from zero and is reported as device 003. The byte 65 is one past the top of the
    // range 01 to 64, which makes it the single fault in the image.
    Put(image, "ZONE-LD", 2, ZoneCol(3, 1), {4, 65});
    const std::string site = MakeSite(root, "a", image);
    const Printed text = Check(site, Format::Text);
    EXPECT_EQ(text.code, kExitFailed);
    // rfind with position 0 succeeds only at the very start, so the finding must be the first
    // thing printed.
    EXPECT_EQ(text.out.rfind("设备 003 防区 2 联动3：联动点数 65 不在 01 至 64 之间", 0), 0u)
        << text.out;
    EXPECT_NE(text.out.find("共 1 处问题。\n"), std::string::npos);
    const Printed json = Check(site, Format::Json);
    EXPECT_EQ(json.code, kExitFailed);
    EXPECT_NE(json.out.find("\"kind\": \"link-point\""), std::string::npos) << json.out;
}

// Site b shares the panel of a, and c names another one, so of the two neighbours exactly one is
// reported.
TEST(CheckCommand, AnotherSiteOfThePanelIsFoundBesideTheSiteOrBelowAmong) {
    testsupport::TempDir root("checkshared");
    const std::string a = MakeSite(root, "a", FactoryImage(), kPanel);
    MakeSite(root, "b", FactoryImage(), kPanel);
    MakeSite(root, "c", FactoryImage(), "serial COM3");
    const Printed beside = Check(a, Format::Text);
    EXPECT_EQ(beside.code, kExitFailed);
    EXPECT_NE(beside.out.find("站点：站点 "), std::string::npos) << beside.out;
    EXPECT_NE(beside.out.find("也记录着这台主机 udp 10.0.0.190:4017"), std::string::npos);
    EXPECT_NE(beside.out.find("共 1 处问题。"), std::string::npos) << beside.out;

    // --among looks below its root instead: a folder holding only site c finds nothing.
    testsupport::TempDir elsewhere("checkamong");
    MakeSite(elsewhere, "c", FactoryImage(), "serial COM3");
    // Site b still sits beside a, yet the result is clean, which shows that the root is searched
    // instead of the neighbours and not in addition to them.
    EXPECT_EQ(Check(a, Format::Text, {elsewhere.Path().string()}).code, kExitOk);
    // Adding a match to the same root turns the result around, so the clean run before it did not
    // come from a root that went unsearched.
    MakeSite(elsewhere, "d", FactoryImage(), kPanel);
    EXPECT_EQ(Check(a, Format::Text, {elsewhere.Path().string()}).code, kExitFailed);
}

// The status is the same as for findings. What tells the two apart is that the reason goes to
// stderr and stdout stays empty.
TEST(CheckCommand, AnImageThatCannotBeReadIsAFailureWithItsReason) {
    testsupport::TempDir root("checknone");
    const Printed run = Check(root.Path().string(), Format::Text);
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("无法读取配置文件"), std::string::npos) << run.err;
}

TEST(CheckCommand, ItsArgumentsAreCheckedBeforeAnythingIsRead) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        std::string error;
    };
    const Case cases[] = {
        {{"check"}, true, ""},
        {{"--dir", "x", "check", "--format", "json", "--among", "r1", "--among", "r2"}, true, ""},
        {{"check", "extra"}, false, "unexpected argument 'extra'"},
        {{"check", "--format", "csv"}, false, "check prints text or json"},
        {{"check", "--among"}, false, "--among needs a value"},
        {{"export", "--among", "r"}, false, "--among belongs to 'check'"},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseArguments(c.args);
        EXPECT_EQ(r.options.has_value(), c.accepted) << c.args.back();
        // Only the beginning of the message is compared. For an accepted case the expected text is
        // empty and compares nothing, so has_value decides it.
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
        // Only the long accepted case has more than three arguments, so these values belong to it.
        // Both roots must be kept, in the order given.
        if (r.options && c.args.size() > 3) {
            EXPECT_EQ(r.options->format, Format::Json);
            EXPECT_EQ(r.options->amongRoots, (std::vector<std::string>{"r1", "r2"}));
        }
    }
}

}  // namespace
