// The sites table: which folders are sites, and what it says of a site in each state a
// site can be in, without changing any of them.

#include "office/site_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "office/site_fixture.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/forked_holder.h"
#endif

using namespace office;
using namespace officetest;
using download::WriteOutcome;
namespace fs = std::filesystem;

namespace {

// The one panel that every recorded write in this file names, save that of folder c in the
// shared-panel test.
constexpr const char* kPanel = "udp 10.0.0.190:4017";

// The column's enum value is used as the index of its cell, so SiteCells has to return its cells
// in the order of Column. The root is passed empty; the folder column, which depends on it, is
// tested by calling SiteCells directly.
std::string Cell(const SiteStatus& site, Column column) {
    return SiteCells(site, "")[static_cast<size_t>(column)];
}

// root/a is level 1 and each turn of the loop goes one folder deeper. Were the limit 3, a, a/l2
// and a/l2/l3 would be expected, and deep would end at a/l2/l3/l4, made a site but left out of the
// expected list.
TEST(FindSitesTest, FindsSitesDownToTheDepthLimitAndNothingBelow) {
    testsupport::TempDir root;
    std::string deep = root / "a";
    std::vector<std::string> expected = {root / "a"};
    for (int level = 2; level <= kMaxSiteDepth + 1; ++level) {
        deep = platform::folders::Join(deep, "l" + std::to_string(level));
        if (level <= kMaxSiteDepth) expected.push_back(deep);
    }
    // These sites lie inside one another, so the search must go on below a folder that is itself a
    // site.
    for (const std::string& folder : expected) MakeSite(folder);
    MakeSite(deep);  // one level too deep
    // Folders without an image are not sites, however shallow they are.
    fs::create_directories(root.Path() / "empty" / "nothing");
    // The comparison is of whole vectors, so the order counts too: a parent comes before its
    // children.
    EXPECT_EQ(FindSites(root.Path().string()), expected);
}

TEST(FindSitesTest, TheRootItselfCanBeASite) {
    testsupport::TempDir root;
    MakeSite(root.Path().string());
    MakeSite(root / "b");
    EXPECT_EQ(FindSites(root.Path().string()),
              (std::vector<std::string>{root.Path().string(), root / "b"}));
}

#ifndef _WIN32
// The linked folder holds a real site, so a search that followed the link would also return
// link/elsewhere.
TEST(FindSitesTest, LinksToFoldersOutsideTheRootAreNotFollowed) {
    testsupport::TempDir root, outside;
    MakeSite(outside / "elsewhere");
    MakeSite(root / "here");
    fs::create_directory_symlink(outside.Path(), root.Path() / "link");
    EXPECT_EQ(FindSites(root.Path().string()), std::vector<std::string>{root / "here"});
}
#endif

TEST(FindSitesTest, AMissingRootHasNoSites) {
    testsupport::TempDir root;
    EXPECT_TRUE(FindSites(root / "missing").empty());
}

// One site in each state, and what the table says of it.
struct StateCase {
    // Used as the suffix of the test's name, so it must be unique among the cases and hold only
    // characters that gtest allows there.
    const char* name;
    size_t accepted;  // frames of the recorded write the panel took; npos: no write
    WriteOutcome outcome;
    bool changeAfter;  // the image changed after the write
    const char* outcomeText;
    bool attention;
};

class SiteStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(SiteStateTest, TheTableSaysWhatTheRecordAndImageShow) {
    const StateCase& c = GetParam();
    testsupport::TempDir root;
    const std::string site = root / "site";
    MakeSite(site);
    const size_t total = AllFrames().size();
    // SIZE_MAX stands for the whole plan, whose length is known only at run time. Zero means that
    // no write is recorded at all, not a write with no frame accepted.
    const size_t accepted = c.accepted == SIZE_MAX ? total : c.accepted;
    if (c.accepted != 0) RecordWrite(site, kPanel, accepted, c.outcome);
    // Must follow RecordWrite, which takes the accepted bytes from the image as it then is.
    // Changed earlier, the new byte would be recorded as accepted and nothing would differ.
    if (c.changeAfter) ChangeFirstFrame(site);

    const SiteStatus s = ReadSite(site);
    EXPECT_EQ(s.problem, "");
    EXPECT_FALSE(s.imageInUse);
    EXPECT_EQ(Cell(s, Column::Outcome), c.outcomeText);
    EXPECT_EQ(NeedsAttention(s), c.attention);
    if (c.accepted == 0) {
        EXPECT_TRUE(s.neverWritten);
        // No count at all, which is not the same as a count of zero: the cell shows the
        // never-written text instead.
        EXPECT_FALSE(s.pendingFrames);
        EXPECT_EQ(Cell(s, Column::Pending), kNeverWrittenText);
        EXPECT_EQ(s.panel, "");
        return;
    }
    EXPECT_EQ(s.panel, kPanel);
    ASSERT_TRUE(s.pendingFrames);
    // Frames not accepted are pending, and so is an accepted frame whose bytes changed since.
    // Failed gives total - 7, ChangedSince total - total + 1 = 1. The extra one is right only when
    // the changed first frame was among those accepted, else it would be counted twice.
    EXPECT_EQ(*s.pendingFrames, total - accepted + (c.changeAfter ? 1 : 0));
    EXPECT_EQ(Cell(s, Column::Job), "所有配置");
    // Only the length, 19 characters, is compared, so the check holds whatever time zone the text
    // is written in.
    EXPECT_EQ(Cell(s, Column::LastWrite).size(), std::string("2025-12-06 05:46:40").size());
}

INSTANTIATE_TEST_SUITE_P(
    States, SiteStateTest,
    ::testing::Values(StateCase{"NeverWritten", 0, WriteOutcome::Done, false, "", true},
                      StateCase{"FullyWritten", SIZE_MAX, WriteOutcome::Done, false, "完成", false},
                      StateCase{"ChangedSince", SIZE_MAX, WriteOutcome::Done, true, "完成", true},
                      StateCase{"Failed", 7, WriteOutcome::Failed, false, "失败", true},
                      StateCase{"Stopped", 3, WriteOutcome::Stopped, false, "已停止", true},
                      StateCase{"CutOff", 2, WriteOutcome::Running, false, "未结束", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With an unreadable record neither answer can be given: the site is not called never written, and
// no frames are counted as pending.
TEST(SiteTableTest, ADamagedRecordIsReportedAndNothingIsCounted) {
    testsupport::TempDir root;
    const std::string site = root / "site";
    MakeSite(site);
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before ReadSite opens it.
    std::ofstream(RecordOf(site), std::ios::binary) << "not a record";
    const SiteStatus s = ReadSite(site);
    EXPECT_NE(s.problem.find("主机记录无法读取"), std::string::npos) << s.problem;
    EXPECT_FALSE(s.pendingFrames);
    EXPECT_FALSE(s.neverWritten);
    EXPECT_TRUE(NeedsAttention(s));
}

TEST(SiteTableTest, AnImageThatCannotBeReadIsReported) {
    testsupport::TempDir root;
    const std::string site = root / "site";
    // This also makes the site's own folder, so MakeSite is not called; it would put a real image
    // at this path.
    fs::create_directories(fs::path(ImageOf(site)));  // a folder where the image should be
    const SiteStatus s = ReadSite(site);
    EXPECT_EQ(s.problem, "配置文件无法读取");
    EXPECT_FALSE(s.imageInUse);
    EXPECT_FALSE(s.pendingFrames);
}

#ifndef _WIN32
// The last write is in the record, a separate file that is not held, so it still shows. Counting
// pending frames needs the image's bytes, so that stays unset.
TEST(SiteTableTest, AnImageHeldByAnotherProgramShowsAsInUseWithItsLastWrite) {
    testsupport::TempDir root;
    const std::string site = root / "site";
    MakeSite(site);
    RecordWrite(site, kPanel, AllFrames().size(), WriteOutcome::Done);
    testsupport::ForkedHolder holder(ImageOf(site));
    ASSERT_TRUE(holder.Held());
    const SiteStatus s = ReadSite(site);
    EXPECT_TRUE(s.imageInUse);
    EXPECT_EQ(Cell(s, Column::InUse), kInUseText);
    EXPECT_EQ(Cell(s, Column::Outcome), "完成");
    EXPECT_FALSE(s.pendingFrames);
    // The state is read afresh by each ReadSite, so the site is free again as soon as the holder
    // lets go.
    holder.Release();
    EXPECT_FALSE(ReadSite(site).imageInUse);
}
#endif

TEST(SiteTableTest, ReadingASiteChangesNoFileOfIt) {
    testsupport::TempDir root;
    const std::string site = root / "site";
    MakeSite(site);
    RecordWrite(site, kPanel, 5, WriteOutcome::Failed);
    const auto image = testsupport::ReadBytes(ImageOf(site));
    const auto record = testsupport::ReadBytes(RecordOf(site));
    // The names are compared as well as the bytes, so a file left behind or removed by the reading
    // would show.
    const auto names = platform::folders::FileNames(site);
    ReadSite(site);
    EXPECT_EQ(testsupport::ReadBytes(ImageOf(site)), image);
    EXPECT_EQ(testsupport::ReadBytes(RecordOf(site)), record);
    EXPECT_EQ(platform::folders::FileNames(site), names);
}

TEST(SiteTableTest, CellsNameTheFolderBelowTheRoot) {
    // Filled by hand with no folder on disk: the cells are made from the status alone.
    SiteStatus s;
    s.folder = fs::path("/srv/sites/a/b").make_preferred().string();
    const std::string root = fs::path("/srv/sites").make_preferred().string();
    EXPECT_EQ(SiteCells(s, root)[0], platform::folders::Join("a", "b"));
    // A separator at the end of the root makes no difference to the name below it.
    EXPECT_EQ(SiteCells(s, root + fs::path("/").make_preferred().string())[0],
              platform::folders::Join("a", "b"));
    EXPECT_EQ(SiteCells(s, s.folder)[0], ".");
    // A folder that is not below the root keeps its whole path.
    EXPECT_EQ(SiteCells(s, "/elsewhere")[0], s.folder);
    EXPECT_EQ(SiteCells(s, root).size(), kColumnCount);
}

TEST(SiteTableTest, SortsTimesAndCountsAsNumbersAndNeverWrittenLast) {
    SiteStatus early, late, never, nine, ten;
    early.folder = "e", late.folder = "l", never.folder = "n", nine.folder = "9", ten.folder = "10";
    early.lastWrite = LastWrite{1000, 0, "", WriteOutcome::Done};
    late.lastWrite = LastWrite{2000, 0, "", WriteOutcome::Done};
    never.neverWritten = true;
    nine.pendingFrames = 9;
    ten.pendingFrames = 10;
    EXPECT_TRUE(SiteLess(early, late, Column::LastWrite));
    // The two columns treat a never-written site in opposite ways: it comes first by last write,
    // but after any count by pending frames, here after 10.
    EXPECT_TRUE(SiteLess(never, early, Column::LastWrite));  // no write sorts first
    EXPECT_TRUE(SiteLess(nine, ten, Column::Pending));
    EXPECT_TRUE(SiteLess(ten, never, Column::Pending));
    EXPECT_TRUE(SiteLess(ten, nine, Column::Folder));  // text: "10" before "9"
}

// As a Chinese reader sorts: 六 (liu) 三 (san) 四 (si) 五 (wu), not 三五六四 by code point;
// Latin letters and digits before every hanzi.
TEST(SiteTableTest, SortsNamesInPinyinOrder) {
    const std::vector<std::string> names = {"五号楼", "三号楼", "B栋", "六号楼", "四号楼", "10"};
    std::vector<SiteStatus> sites;
    for (const std::string& name : names) {
        SiteStatus s;
        s.folder = name;
        s.panel = name;
        sites.push_back(s);
    }
    // Folder and panel hold the same text in each row, so both columns must give the same order.
    for (Column column : {Column::Folder, Column::Panel}) {
        std::vector<SiteStatus> sorted = sites;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [column](const auto& a, const auto& b) { return SiteLess(a, b, column); });
        std::vector<std::string> order;
        for (const SiteStatus& s : sorted) order.push_back(s.folder);
        EXPECT_EQ(order,
                  (std::vector<std::string>{"10", "B栋", "六号楼", "三号楼", "四号楼", "五号楼"}));
    }
}

TEST(SiteTableTest, TheReaderReadsAFewSitesAtATime) {
    testsupport::TempDir root;
    for (const char* name : {"a", "b", "c"}) MakeSite(root / name);
    SiteTableReader reader;
    reader.Start(root.Path().string());
    EXPECT_EQ(reader.Total(), 3u);
    // The return value is the number of sites read by this call: of three, two now and the one
    // left over next time, though two are asked for again.
    EXPECT_EQ(reader.ReadSome(2), 2u);
    EXPECT_FALSE(reader.Done());
    EXPECT_EQ(reader.ReadSome(2), 1u);
    EXPECT_TRUE(reader.Done());
    ASSERT_EQ(reader.Sites().size(), 3u);
    EXPECT_EQ(reader.Sites()[2].folder, root / "c");
}

// A folder copied by hand with its record names its original's panel: each of the two is
// named beside the other, and both want looking at; a site alone on its panel, or never
// written, names none.
TEST(SiteTableTest, SitesWhoseRecordsNameOnePanelNameEachOther) {
    testsupport::TempDir root;
    for (const char* name : {"a", "copy-of-a", "c", "new"}) MakeSite(root / name);
    RecordWrite(root / "a", kPanel, AllFrames().size(), WriteOutcome::Done);
    // Only the record is copied. The images of both sites are the same factory image, so the copy
    // has no pending frames, and the shared panel alone makes it need attention.
    fs::copy_file(RecordOf(root / "a"), RecordOf(root / "copy-of-a"));
    RecordWrite(root / "c", "udp 10.0.0.191:4017", AllFrames().size(), WriteOutcome::Done);
    std::vector<SiteStatus> sites;
    for (const std::string& folder : FindSites(root.Path().string())) {
        sites.push_back(ReadSite(folder));
    }
    ASSERT_EQ(sites.size(), 4u);
    // One site's files cannot tell of another's, so the name is filled in only by
    // MarkSharedPanels, which needs the whole list.
    for (const SiteStatus& s : sites) EXPECT_EQ(s.samePanelAs, "") << "read alone: " << s.folder;
    MarkSharedPanels(sites);
    // In the order of their folders: a, c, copy-of-a, new.
    const std::string expected[] = {root / "copy-of-a", "", root / "a", ""};
    for (size_t i = 0; i < sites.size(); ++i) {
        SCOPED_TRACE(sites[i].folder);
        EXPECT_EQ(sites[i].samePanelAs, expected[i]);
        EXPECT_EQ(SiteCells(sites[i], root.Path().string())[static_cast<size_t>(Column::SamePanel)],
                  expected[i].empty() ? "" : fs::path(expected[i]).filename().string());
        // Of the two sites that share no panel, c is fully written and needs nothing, while new
        // needs attention because it was never written.
        EXPECT_EQ(NeedsAttention(sites[i]), !expected[i].empty() || sites[i].neverWritten);
    }
    // Marking again after a change leaves no stale name.
    sites[2].panel = "udp 10.0.0.192:4017";
    // Only copy-of-a was given another panel, yet a must lose its name too, so each marking has to
    // clear what the one before it set.
    MarkSharedPanels(sites);
    EXPECT_EQ(sites[0].samePanelAs, "");
    EXPECT_EQ(sites[2].samePanelAs, "");
}

}  // namespace
