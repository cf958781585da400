// The index of which site each panel was last written for: what it answers, what it
// never answers (a site that has gone, an entry of another panel under the same file
// name, a name that cannot be kept on a line), and how another site of a panel is found
// through it and through the records of sites the caller knows.

#include "office/panel_index.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "office/site_fixture.h"
#include "platform/system/folders.h"
#include "support/temp_dir.h"

using namespace office;
using namespace officetest;
using download::WriteOutcome;
namespace fs = std::filesystem;
namespace folders = platform::folders;

namespace {

constexpr const char* kPanel = "udp 10.0.0.190:4017";
// A panel as the index is given it: by its line's name.
panel_link::PanelId Id(const std::string& name) { return panel_link::PanelId::Parse(name); }

class PanelIndexTest : public ::testing::Test {
  protected:
    std::string Folder(const std::string& name) {
        const std::string path = root / name;
        EXPECT_TRUE(folders::CreateDirectories(path));
        return folders::Normalized(path);
    }
    // The files of the index, as the next reader finds them.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (!fs::exists(root / "index")) return names;
        for (const auto& e : fs::directory_iterator(root / "index")) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    testsupport::TempDir root;
    PanelIndex index{root / "index"};
};

TEST_F(PanelIndexTest, ThePanelsLastSiteIsWhatTheLastWriteNoted) {
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    EXPECT_EQ(index.SiteOf(Id(kPanel)), "") << "nothing noted yet";
    ASSERT_TRUE(index.Note(Id(kPanel), a));
    EXPECT_EQ(index.SiteOf(Id(kPanel)), a);
    EXPECT_EQ(index.SiteOf(Id("udp 10.0.0.191:4017")), "") << "another panel";
    ASSERT_TRUE(index.Note(Id(kPanel), b + "/."));
    EXPECT_EQ(index.SiteOf(Id(kPanel)), b) << "noted normalised";
    ASSERT_TRUE(index.Note(Id("serial /dev/serial/by-id/usb-FTDI-if00-port0"), a));
    EXPECT_EQ(index.SiteOf(Id("serial /dev/serial/by-id/usb-FTDI-if00-port0")), a);
    EXPECT_EQ(Entries().size(), 2u) << "one file a panel";
#ifndef _WIN32
    for (const std::string& name : Entries()) {
        EXPECT_EQ(fs::status(fs::path(root / "index") / name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
#endif

    fs::remove_all(b);
    EXPECT_EQ(index.SiteOf(Id(kPanel)), "") << "a site that has gone";
}

TEST_F(PanelIndexTest, WhatItCannotVouchForItDoesNotAnswer) {
    const std::string a = Folder("a");
    // Two names that make one file name: the name kept inside tells them apart.
    ASSERT_TRUE(index.Note(Id("serial /dev/tty_USB0"), a));
    EXPECT_EQ(index.SiteOf(Id("serial /dev/tty/USB0")), "");
    EXPECT_EQ(index.SiteOf(Id("serial /dev/tty_USB0")), a);
    // A name with a line break could forge the next line: it is neither kept nor looked up.
    EXPECT_FALSE(index.Note(Id("serial /dev/x\nsite=/"), a));
    EXPECT_EQ(index.SiteOf(Id("serial /dev/x\nsite=/")), "");
    EXPECT_FALSE(index.Note(Id(kPanel), a + "\n"));
    // No folder: an index that knows nothing and keeps nothing.
    const PanelIndex none;
    EXPECT_FALSE(none.Note(Id(kPanel), a));
    EXPECT_EQ(none.SiteOf(Id(kPanel)), "");
    // An entry that is not ours is ignored.
    ASSERT_TRUE(index.Note(Id(kPanel), a));
    for (const std::string& name : Entries()) {
        std::ofstream(fs::path(root / "index") / name, std::ios::trunc) << "garbage";
    }
    EXPECT_EQ(index.SiteOf(Id(kPanel)), "");
}

TEST_F(PanelIndexTest, AnotherSiteOfThePanelComesFromTheIndexElseFromTheRecordsKnown) {
    for (const char* name : {"a", "b", "c", "d"}) MakeSite(root / name);
    const std::string a = folders::Normalized(root / "a");
    const std::string b = folders::Normalized(root / "b");
    const std::string c = folders::Normalized(root / "c");
    const std::string d = folders::Normalized(root / "d");
    RecordWrite(b, kPanel, 3, WriteOutcome::Done);
    RecordWrite(c, "udp 10.0.0.5:4017", 3, WriteOutcome::Done);
    const std::vector<std::string> known = {a, c, b, d};
    EXPECT_EQ(SitesRecordingPanel(known, Id(kPanel), a), std::vector<std::string>{b});
    EXPECT_EQ(SitesRecordingPanel(known, Id(kPanel), b), std::vector<std::string>{}) << "itself";

    struct Case {
        const char* what;
        std::string indexed;  // the site the index names; empty: none
        std::string writing;
        std::string other;
    };
    const Case cases[] = {
        {"nothing indexed: a record that names it", "", a, b},
        {"indexed: the index's site first", d, a, d},
        {"indexed as the site itself: a record that names it", a, a, b},
        {"the site whose record names it, nothing else does", b, b, ""},
        {"a site of another panel writing this one", "", c, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove_all(root / "index");
        if (!k.indexed.empty()) ASSERT_TRUE(index.Note(Id(kPanel), k.indexed));
        EXPECT_EQ(OtherSiteOfPanel(index, Id(kPanel), k.writing, known), k.other);
    }
    EXPECT_EQ(OtherSiteOfPanel(index, Id("udp 10.9.9.9:4017"), a, known), "") << "a panel no one knows";
    EXPECT_EQ(OtherSiteOfPanel(index, Id(""), a, known), "");
}

TEST(OtherSiteWordsTest, TheSentenceAndTheQuestionSayTheSame) {
    EXPECT_EQ(OtherSiteQuestion(OtherSiteCase::NeverWritten, Id(kPanel), "/sites/a"),
              "此站点尚未写入过主机。本次将写入的主机 udp 10.0.0.190:4017 是站点 /sites/a "
              "的主机，确定要写入吗？");
    EXPECT_EQ(
        OtherSiteSentence(OtherSiteCase::NeverWritten, Id(kPanel), "/sites/a"),
        "此站点尚未写入过主机。本次将写入的主机 udp 10.0.0.190:4017 是站点 /sites/a 的主机。");
    EXPECT_EQ(OtherSiteQuestion(OtherSiteCase::SamePanel, Id(kPanel), "/sites/a"),
              "站点 /sites/a 也记录着这台主机。本次将写入的主机 udp 10.0.0.190:4017 是站点 "
              "/sites/a 的主机，确定要写入吗？");
}

}  // namespace
