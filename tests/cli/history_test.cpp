// The site's history and card through the program itself: every command that changes the
// site makes a version naming who (--technician) and what, history lists them newest
// first, label and restore, diff of versions by number and label, site-info, and what is
// refused.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cli/history_commands.h"
#include "documents/image_fixture.h"
#include "documents/site_versions.h"
#include "model/site_card.h"
#include "platform/system/gbk.h"
#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace {

using testsupport::CliProcess;

// Reads in binary mode so that line endings and non-ASCII bytes reach the comparisons unaltered. A
// file that cannot be opened comes back as an empty string, so the failure shows up in whatever
// the caller searches for next.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file. The stream is a temporary that is destroyed at the end of the
// statement, so the text is flushed and closed before a CLI process started afterwards reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Ran {
    int code;
    std::string out, err;
};

// Each test gets a fresh site folder and a separate output folder, so exported tables and pages
// never lie among the site's own files. The site starts without an image; tests that need one
// write the factory image first.
class CliHistoryTest : public ::testing::Test {
  protected:
    testsupport::TempDir site{"cli-history"};
    testsupport::TempDir output{"cli-history-out"};
    model::Site Site() const { return model::Site(site.Path().string()); }

    // Puts --dir in front of the command, so callers pass just the command and its own arguments.
    // Wait has to come before Out and Err are read, because the output is complete only once the
    // process has ended; it is given 60 seconds.
    Ran Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", site.Path().string()});
        CliProcess p(args, output.Path().string());
        const int code = p.Wait(CliProcess::Clock::now() + std::chrono::seconds(60));
        return {code, p.Out(), p.Err()};
    }
    // Reads the history from disk inside the test process, so it shows what the finished commands
    // really stored. Call it again after another command; an earlier result does not follow the
    // file.
    model::SiteHistory History() {
        const documents::HistoryRead read = documents::ReadHistory(Site());
        EXPECT_TRUE(read.readable);
        return read.history;
    }
    // Builds an import table from the site's current export, so a second call starts from the
    // names that the first import left. The checks are EXPECT because ASSERT macros cannot be used
    // in a function that returns a value.
    std::string ZoneTable(const char* name) {
        // One device's first zone renamed, in the columns export writes.
        const std::string path = output / "zones.csv";
        const Ran exported = Cli({"export", "--format", "csv", "-o", path});
        EXPECT_EQ(0, exported.code) << exported.err;
        std::string csv = ReadText(path);
        // The leading newline ties the match to the start of a row, so the same text further along
        // a line cannot match. The trailing "1," is the zone number, which leaves the zone's name
        // as the next column.
        const std::string first = "\n000,00号设备,1,";  // the device's name beside its number
        const size_t row = csv.find(first);
        EXPECT_NE(std::string::npos, row);
        const size_t nameAt = row + first.size();
        // Cuts from the start of the name to the next comma, so the old name may be empty or of a
        // different length and the later columns stay as they were.
        csv.replace(nameAt, csv.find(',', nameAt) - nameAt, name);
        WriteText(path, csv);
        return path;
    }
};

// Three changing commands give four versions: the first one also stores the state it found as
// version 1, under its own technician. The export inside ZoneTable adds none.
TEST_F(CliHistoryTest, EveryChangeIsAVersionWithWhoAndWhat) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    const std::string table = ZoneTable("前门");
    ASSERT_EQ(0, Cli({"--technician", "张工", "import-zones", table}).code);
    ASSERT_EQ(0, Cli({"--technician", "李工", "site-info", "--set", "customer=华联超市"}).code);
    // Runs without --technician, so version 4 is expected with an empty name. The line it prints
    // names version 3, the state just before the reset, and not the version the reset itself
    // makes.
    const Ran reset = Cli({"defaults", "--yes"});
    ASSERT_EQ(0, reset.code);
    EXPECT_NE(std::string::npos, reset.out.find(cli::KeptVersionLine(3))) << reset.out;

    const model::SiteHistory h = History();
    struct Expected {
        const char* what;
        const char* technician;
    } expected[] = {{documents::kFirstVersionWhat, "张工"},
                    {documents::kImportWhat, "张工"},
                    {documents::kCardWhat, "李工"},
                    {documents::kDefaultsWhat, ""}};
    // Has to stop the test on a mismatch, since the loop and the checks below index both lists.
    // Index i holds version i + 1, so Versions()[2] is version 3, the card change.
    ASSERT_EQ(std::size(expected), h.Versions().size());
    for (size_t i = 0; i < h.Versions().size(); ++i) {
        const model::HistoryVersion& v = h.Versions()[i];
        EXPECT_EQ(expected[i].what, v.what) << i;
        EXPECT_EQ(expected[i].technician, v.author.technician) << i;
        EXPECT_FALSE(v.author.user.empty()) << i;
    }
    // The customer was empty before, which is why two spaces stand in front of the arrow: the old
    // value between them is missing.
    EXPECT_EQ(std::vector<std::string>{"站点信息 用户名称:  → 华联超市"}, h.Versions()[2].changes);
    EXPECT_EQ(1, h.Versions()[1].changedCount);
    EXPECT_NE(std::string::npos, h.Versions()[1].changes[0].find("前门"));
    EXPECT_GT(h.Versions()[3].changedCount, 0) << "the reset takes the zone's name back";

    const Ran text = Cli({"history"});
    EXPECT_EQ(0, text.code);
    EXPECT_LT(text.out.find("第 4 版"), text.out.find("第 1 版"));
    EXPECT_NE(std::string::npos, text.out.find("李工（"));
    const Ran json = Cli({"history", "--format", "json"});
    EXPECT_EQ(0, json.code);
    EXPECT_NE(std::string::npos, json.out.find("\"what\": \"导入防区表\""));
}

// Versions build up in order: 1 is the factory state, 2 the first import, 3 the second import and
// 4 the restore. The label is set before the second import, while version 2 is still the newest.
TEST_F(CliHistoryTest, LabelRestoreAndDiffOfVersions) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    const Ran imported = Cli({"import-zones", ZoneTable("前门")});
    ASSERT_EQ(0, imported.code);
    EXPECT_NE(std::string::npos, imported.out.find(cli::KeptVersionLine(1))) << imported.out;
    ASSERT_EQ(0, Cli({"label", "2", "交接"}).code);
    ASSERT_EQ(0, Cli({"import-zones", ZoneTable("后门")}).code);
    const std::string dir = site.Path().string();

    // A side written as folder@number or folder@label means a stored version, and the bare folder
    // means the current image. Diff exits with 1 when the sides differ, 0 when they match and 2
    // when a version or label is not found. For example, @3 against the folder gives 0, because
    // the second import made version 3 and nothing has changed since.
    struct DiffCase {
        std::vector<std::string> sides;
        int code;
        const char* shows;  // in stdout; "" for nothing
    } diffs[] = {
        {{dir + "@1", dir + "@2"}, 1, "前门"},
        {{dir + "@交接", dir}, 1, "前门 → 后门"},
        {{dir + "@3", dir}, 0, ""},
        {{dir + "@交接", dir + "@2"}, 0, ""},
        {{dir + "@9", dir}, 2, ""},
        {{dir + "@验收", dir}, 2, ""},
    };
    for (const DiffCase& c : diffs) {
        // Starts the process directly, because Cli would add --dir, which diff does not accept.
        CliProcess p({"diff", c.sides[0], c.sides[1]}, output.Path().string());
        EXPECT_EQ(c.code, p.Wait(CliProcess::Clock::now() + std::chrono::seconds(60)))
            << c.sides[0] << " " << c.sides[1] << ": " << p.Err();
        if (*c.shows) EXPECT_NE(std::string::npos, p.Out().find(c.shows)) << p.Out();
    }

    // Taken before the restore, so the image is compared with the bytes that version 2 held
    // beforehand.
    const auto second = History().ImageOf(2);
    const Ran restored = Cli({"restore", "2", "--yes"});
    ASSERT_EQ(0, restored.code) << restored.err;
    EXPECT_EQ(second, testsupport::ReadBytes(Site().Image()));
    const model::SiteHistory h = History();
    // A restore adds version 4 and keeps version 3, so it can itself be undone. The label stays on
    // version 2 and does not move to the new version.
    ASSERT_EQ(4u, h.Versions().size());
    EXPECT_EQ(documents::RestoreWhat(2), h.Versions()[3].what);
    EXPECT_EQ(std::vector<std::string>{"交接"}, h.Versions()[1].labels);
}

TEST_F(CliHistoryTest, RefusalsTouchNothing) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    // Makes versions 1 and 2 before the snapshots, so the history file exists and "restore 1" and
    // "label 1" name a real version. They are then refused only for the missing --yes and the
    // missing label text.
    ASSERT_EQ(0, Cli({"site-info", "--set", "phone=123"}).code);
    const auto history = testsupport::ReadBytes(model::HistoryPath(Site()));
    const auto image = testsupport::ReadBytes(Site().Image());
    // Malformed arguments exit with 2, while a well-formed request for version 9, which does not
    // exist, exits with 1.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"restore", "1"}, 2, "add --yes"},
        {{"restore", "x", "--yes"}, 2, "no version number"},
        {{"restore", "9", "--yes"}, 1, documents::kNoSuchVersionMessage},
        {{"label", "9", "验收"}, 1, documents::kNoSuchVersionMessage},
        {{"label", "1"}, 2, "label needs"},
        {{"history", "--format", "csv"}, 2, "history prints text or json"},
        {{"site-info", "--set", "colour=red"}, 2, "KEY one of customer"},
    };
    for (const Case& c : cases) {
        const Ran r = Cli(c.args);
        EXPECT_EQ(c.code, r.code) << c.args[0] << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    }
    // Compared once after all the cases, byte for byte, so a single refused command that rewrote
    // either file would fail here.
    EXPECT_EQ(history, testsupport::ReadBytes(model::HistoryPath(Site())));
    EXPECT_EQ(image, testsupport::ReadBytes(Site().Image()));
}

TEST_F(CliHistoryTest, SiteInfoSetsAndShowsTheCard) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    // Three --set options in one command make one version, so the count at the end is 2: the state
    // found and this change.
    const Ran set = Cli({"site-info", "--set", "customer=华联超市", "--set", "address=北京路 1 号",
                         "--set", "notes=第一行\n第二行"});
    ASSERT_EQ(0, set.code) << set.err;
    EXPECT_NE(std::string::npos, set.out.find("用户名称: 华联超市\n"));
    const model::SiteCard card = model::ReadCard(Site());
    EXPECT_EQ("北京路 1 号", card.Get(model::CardField::Address));
    EXPECT_EQ("第一行\n第二行", card.Get(model::CardField::Notes));
    const Ran json = Cli({"site-info", "--format", "json"});
    EXPECT_NE(std::string::npos, json.out.find("\"customer\": \"华联超市\""));
    EXPECT_NE(std::string::npos, json.out.find("\"notes\": \"第一行\\u000a第二行\""));
    // Showing changes nothing: no version.
    EXPECT_EQ(2u, History().Versions().size());
}

// sites shows the card's customer and the last change, and --search keeps the sites that
// hold the text in a cell.
TEST_F(CliHistoryTest, SitesShowsAndSearchesTheCustomer) {
    // Uses a root of its own with a single site folder below it, because the sites command takes a
    // root folder and refuses the --dir that Cli would add.
    testsupport::TempDir sites("cli-history-sites");
    const std::string root = sites.Path().string();
    const std::string one = sites / "north";
    std::filesystem::create_directories(one);
    testsupport::WriteBytes(model::Site(one).Image(), imagetest::FactoryImage());
    CliProcess set({"--dir", one, "--technician", "张工", "site-info", "--set", "customer=华联超市"},
                   output.Path().string());
    ASSERT_EQ(0, set.Wait(CliProcess::Clock::now() + std::chrono::seconds(60))) << set.Err();
    struct Case {
        const char* search;  // nullptr: none
        bool listed;
    } cases[] = {{nullptr, true}, {"华联", true}, {"百货大楼不存在", false}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"sites", root, "--format", "json"};
        if (c.search) args.insert(args.end(), {"--search", c.search});
        CliProcess p(args, output.Path().string());
        p.Wait(CliProcess::Clock::now() + std::chrono::seconds(60));
        const std::string out = p.Out();
        EXPECT_EQ(c.listed, out.find("\"customer\": \"华联超市\"") != std::string::npos)
            << (c.search ? c.search : "") << ": " << out.substr(0, 400);
        if (c.listed) EXPECT_NE(std::string::npos, out.find("张工（")) << out.substr(0, 400);
    }
}

// Version 2, the card change, gets the label and version 3 is the import after it, so the page
// must list only what came after version 2. No write command has run, hence the expected note that
// the panel does not yet hold this configuration.
TEST_F(CliHistoryTest, TheHandoverAddsTheChangesSinceALabel) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    ASSERT_EQ(0, Cli({"site-info", "--set", "customer=华联超市"}).code);
    ASSERT_EQ(0, Cli({"label", "2", "交接"}).code);
    ASSERT_EQ(0, Cli({"--technician", "张工", "import-zones", ZoneTable("前门")}).code);
    const std::string page = output / "handover.html";
    const Ran r = Cli({"export", "--format", "html", "--since", "交接", "-o", page});
    ASSERT_EQ(0, r.code) << r.err;
    const std::string html = ReadText(page);
    for (const char* want : {"<td>华联超市</td>", "自“交接”（第 2 版）以来的修改", "张工（", "导入防区表",
                             "注意：主机尚未写入本文档中的配置", "第 3 版"}) {
        EXPECT_NE(std::string::npos, html.find(want)) << want;
    }
    // An unknown label is found out only against the site's history and exits with 1. Using
    // --since without the html format is an argument error and exits with 2.
    const Ran unknown = Cli({"export", "--format", "html", "--since", "验收", "-o", page});
    EXPECT_EQ(1, unknown.code);
    EXPECT_NE(std::string::npos, unknown.err.find("no version '验收'")) << unknown.err;
    EXPECT_EQ(2, Cli({"export", "--since", "交接"}).code) << "only the html has the changes";
}

// Damage is not a failure of the command: it exits with 0, warns on stderr and reports an empty
// history on stdout.
TEST_F(CliHistoryTest, ADamagedHistoryIsSetAsideAndSaid) {
    testsupport::WriteBytes(Site().Image(), imagetest::FactoryImage());
    WriteText(model::HistoryPath(Site()), "not a history");
    const Ran r = Cli({"history"});
    EXPECT_EQ(0, r.code);
    EXPECT_NE(std::string::npos, r.err.find("已损坏")) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("站点还没有历史"));
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(site.Path())) {
        // The name goes on after "damaged-", so the folder is searched by prefix instead of for
        // one exact name.
        kept = kept || entry.path().filename().string().starts_with("PanelCfgV20-history.damaged-");
    }
    EXPECT_TRUE(kept);
}

}  // namespace
