// Sites and remembered settings through the main window on the headless backend: which
// folder start-up opens, 打开站点, 另存站点为, the recent sites, the voice file of the site,
// and the controls as the last session left them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/settings.h"
#include "app/site.h"
#include "download/download_group.h"
#include "download/panel_record.h"
#include "editors/editor_dialog.h"
#include "editors/system_editor.h"
#include "editors/system_editor_ids.h"
#include "link/scoped_env.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "office/panel_index.h"
#include "office/site_template.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/map_extent.h"
#include "support/temp_dir.h"
#include "support/utf8_path.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace fs = std::filesystem;
using namespace app;
using namespace app::mainwin;
using platform::HeadlessBackend;
namespace folders = platform::folders;

namespace {

// Binary mode writes the text byte for byte, so lengths and comparisons hold on Windows too, where
// text mode would turn each newline into two bytes. An existing file is replaced. The parent
// folder must already be there: a stream makes none, and a failed open passes silently.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
// A file that is missing or can't be opened reads as an empty string, so comparing the result with
// a non-empty text also proves that the file exists.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The tests compare folders as strings, so both sides need one spelling. weakly_canonical resolves
// links and ".." in the part of the path that exists and accepts a tail that does not, so it also
// works for a folder that a start-up or a copy has still to make. The result is UTF-8, as the
// window reports its folders.
std::string Canonical(const fs::path& p) { return testsupport::Utf8(fs::weakly_canonical(p)); }

// What a start-up showed: the site it opened, the window's title, its boxes.
struct StartUp {
    // Taken while the window is up, because CurrentSite() is asked from inside the modal handler.
    std::string site;
    std::string caption;
    // Only the boxes of this one start: the backend's messages are cleared before it.
    std::vector<std::string> messages;
    // Only the questions of this one start, cut from the backend's running list by the count taken
    // beforehand.
    std::vector<std::string> questions;
};

// Everything in a temporary root: the folder the program starts in, the sites, and the
// user's configuration folder.
class SiteTest : public ::testing::Test {
  protected:
    // The working directory becomes "home", which holds no image yet, so a test has to put one
    // there or change directory if it wants start-up to find a site in the current folder.
    void SetUp() override {
        root.Enter();  // the folder the test started in comes back at the end
        fs::create_directories(root.Path() / "home");
        fs::create_directories(root.Path() / "config");
        fs::current_path(root.Path() / "home");
        // The installed backend is a member of this fixture, so it has to be uninstalled before
        // the fixture goes.
        platform::InstallBackend(&backend);
    }
    // Uninstalls the backend while it still exists; members are destroyed after TearDown, and the
    // global pointer would otherwise outlive the object.
    void TearDown() override { platform::InstallBackend(nullptr); }
    // Makes the folder if needed and returns its canonical spelling, the one the window's own
    // folder is compared with. Calling it again for the same name only returns the path, and what
    // is in the folder stays.
    std::string Folder(const std::string& name) {
        const fs::path p = root.Path() / testsupport::PathOfUtf8(name);
        fs::create_directories(p);
        return Canonical(p);
    }
    // A site with an image whose byte 4000 tells it apart.
    std::string Site(const std::string& name, char mark) {
        const std::string folder = Folder(name);
        // Called again for a folder that already has an image, as the loops over cases do, this
        // still has to report Ok; the mark is then simply written once more.
        EXPECT_EQ(
            ImageStatus::Ok,
            CreateImageIfMissing((testsupport::PathOfUtf8(folder) / kImageFileName).string()));
        // Opening for both reading and writing keeps the existing bytes. With ios::out alone the
        // image would be cut to nothing, and only the mark would be left in it.
        std::fstream f(testsupport::PathOfUtf8(folder) / kImageFileName,
                       std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4000);
        f.put(mark);
        return folder;
    }
    // Reads back the byte that Site() wrote, so a test can tell whether an image was kept, copied
    // or replaced. With no file the read fails and gives the end-of-file value, which is none of
    // the letters used as marks.
    static char Mark(const std::string& folder) {
        std::ifstream f(testsupport::PathOfUtf8(folder) / kImageFileName, std::ios::binary);
        f.seekg(4000);
        return static_cast<char>(f.get());
    }
    // Lies under the folder that both environment variables of the fixture point to. A test can
    // therefore save settings here, start the whole program, and read back here what the program
    // remembered.
    std::string SettingsPath() const {
        return (root.Path() / "config" / "panelcfg" / "settings.conf").string();
    }
    // The settings file and the port lister go in before Create(), which fills the controls from
    // them. The empty port list keeps the adapters of the machine running the tests out of the COM
    // box.
    void Open(MainWindow& w) {
        w.UseSettingsFile(SettingsPath());
        w.SetPortLister([] { return std::vector<platform::SerialPortInfo>{}; });
        w.Create();
    }
    // Only names the folder and doesn't make it: the tests check that start-up creates it, or says
    // that it couldn't.
    std::string FirstSite() const { return testsupport::Utf8(root.Path() / "first"); }
    // Starts the program as its main() does, given path (none when empty), with program
    // as the program's own folder.
    StartUp Start(const std::string& path, const std::string& program) {
        // Messages can be cleared, but the questions are left to pile up over several starts in
        // one test, so their count is remembered to find the new ones.
        backend.ClearMessages();
        const size_t asked = backend.Questions().size();
        StartUp seen;
        // Runs in the user's place once the main window is up, inside InitInstance(). It only
        // looks and lets the first timer fire; when it returns, the session is over.
        backend.defaultModal = [&](platform::Dialog& d) {
            seen.caption = d.Caption();
            seen.site = CurrentSite();
            // What start-up has to say comes once the window is up, from the loop.
            backend.Headless().FireNextTimer();
        };
        // The start path, the first site's folder and the program's folder must all be set before
        // InitInstance(), since that call chooses the site and runs the whole session.
        Application app;
        if (!path.empty()) app.OpenAtStart(path);
        app.UseFirstSiteFolder(FirstSite());
        app.UseProgramFolder(program);
        // By the time this returns, the modal handler has filled in the site and the caption, and
        // the messages and questions are complete.
        EXPECT_EQ(0, app.InitInstance());
        seen.messages = backend.Messages();
        // Skips what earlier starts asked: with two questions on the list before and three now,
        // only the one at index 2 is copied.
        seen.questions.assign(backend.Questions().begin() + static_cast<long>(asked),
                              backend.Questions().end());
        return seen;
    }
    // The sites as the box lists them, top first. Since the most recently opened site stands at
    // the top, comparing the whole vector checks the order as well as the members.
    std::vector<std::string> RecentBox(const MainWindow& w) {
        std::vector<std::string> items;
        for (int i = 0; i < w.GetCount(kRecentSitesBox); ++i)
            items.push_back(w.GetItemText(kRecentSitesBox, i));
        return items;
    }

    // Must stay the first member: the two environment overrides below build their values from its
    // path, and members are made in the order they are declared. They are destroyed in reverse, so
    // the folder outlives everything that refers to it.
    testsupport::TempDir root{"sites"};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (root.Path() / "config").string()};
    ScopedEnv appData{"APPDATA", (root.Path() / "config").string()};  // where Windows looks
    HeadlessBackend backend;
};

// --- start-up -------------------------------------------------------------------------

TEST_F(SiteTest, StartUpOpensTheCurrentFolderWithAnImageElseTheLastSiteElseTheFirstSite) {
    struct Case {
        const char* what;
        // Whether "home", the folder the program starts in, already holds an image.
        bool imageHere;
        std::vector<std::string> recent;  // names under the root; "gone" is deleted
        const char* opened;               // "home", a site's name, or "first"
    };
    const Case cases[] = {
        {"an image here wins over the last site", true, {"north", "south"}, "home"},
        {"none here: the last site", false, {"north", "south"}, "north"},
        {"the last site gone: the one before", false, {"gone", "south"}, "south"},
        {"none here, no site yet: the first site", false, {}, "first"},
        {"every site gone: the first site", false, {"gone"}, "first"},
        {"the program's folder is no site to make", false, {"program", "south"}, "south"},
        {"nor is it the first site's stand-in", false, {"program"}, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Out of home first: Windows removes no folder that is a process's current one.
        fs::current_path(root.Path());
        // Each case starts without the folders an earlier one may have filled: an image left in
        // "home", or a "first" already made, would decide the next case. "north" and "south" may
        // stay, as they are the same in every case.
        for (const char* name : {"home", "config", "first", "program"}) {
            fs::remove_all(root.Path() / name);
        }
        const std::string home = Folder("home");
        const std::string program = Folder("program");
        fs::current_path(home);
        if (c.imageHere) Site("home", 'H');
        Site("north", 'N');
        Site("south", 'S');
        WindowSettings saved;
        // Folder() makes every remembered folder, even "gone", so that the saved path has its
        // canonical spelling; "gone" is removed just afterwards. For {"gone", "south"} the file
        // then names a missing folder first and a real site second, and start-up has to reach the
        // second.
        for (const std::string& name : c.recent) saved.recentSites.push_back(Folder(name));
        fs::remove_all(root.Path() / "gone");
        ASSERT_TRUE(SaveSettings(SettingsPath(), saved));

        // No path is given, so the choice rests on the current folder, the remembered sites and
        // the first site, in that order.
        const StartUp seen = Start("", program);
        const std::string expected = Canonical(root.Path() / c.opened);
        EXPECT_EQ(expected, seen.site);
        // The title ends in the folder's own name, not its path, so the name in the case table can
        // be appended as it is.
        EXPECT_EQ(app::MainWindowTemplate().caption + " - " + c.opened, seen.caption);
        EXPECT_TRUE(fs::exists(testsupport::PathOfUtf8(expected) / kImageFileName));
        // An equality rather than a plain false: the image must be in "home" when that is the site
        // opened and must be absent in all the other cases.
        EXPECT_EQ(std::string(c.opened) == "home",
                  fs::exists(testsupport::PathOfUtf8(home) / kImageFileName))
            << "no factory image is made in a folder the program only started in";
        EXPECT_FALSE(fs::exists(testsupport::PathOfUtf8(program) / kImageFileName))
            << "nor in the program's own folder";
        if (std::string(c.opened) == "first") {
            ASSERT_EQ(1u, seen.messages.size()) << "the installer is told where the site is";
            EXPECT_EQ(FirstSiteMessage(FirstSite()), seen.messages[0]);
        } else {
            EXPECT_TRUE(seen.messages.empty());
        }
        // Read from disk after the session has ended, so this checks what the next start would
        // find, not what the window held in memory.
        const WindowSettings after = LoadSettings(SettingsPath());
        ASSERT_FALSE(after.recentSites.empty());
        EXPECT_EQ(expected, after.recentSites.front()) << "the opened site is remembered first";
    }
}

TEST_F(SiteTest, StartUpPassesOverARecentFolderItCannotWrite) {
    const std::string unwritable = "/proc";
    // Skips both where the folder doesn't exist, as on systems without /proc, and where it counts
    // as writable; in either case the test would prove nothing.
    if (!folders::IsDirectory(unwritable) || folders::IsWritableFolder(unwritable)) {
        GTEST_SKIP() << "needs a folder no process can write, as /proc on Linux";
    }
    const std::string south = Site("south", 'S');
    // Asks the choice directly, without a window or a settings file. "home" has no image, so the
    // current folder doesn't win and the remembered sites are tried.
    StartPlaces places;
    places.cwd = Folder("home");
    places.firstSite = FirstSite();
    places.recent = {unwritable, south};
    EXPECT_EQ(south, ChooseStartSite(places));
    // With nothing else remembered, the choice falls through to the first site, whose folder need
    // not exist yet at this point.
    places.recent = {unwritable};
    EXPECT_EQ(FirstSite(), ChooseStartSite(places));
}

TEST_F(SiteTest, TheFirstSiteThatCannotBeMadeIsSaidAndNothingIsMadeThere) {
    const std::string home = Folder("home");
    fs::current_path(home);
    // A file where the first site's folder would go: no folder can be made there.
    WriteText(root.Path() / "first", "not a folder");
    // No settings were saved, so no recent site comes before the first site, and start-up has to
    // run into the file standing in its place.
    const StartUp seen = Start("", Folder("program"));
    ASSERT_EQ(1u, seen.messages.size());
    EXPECT_EQ(FirstSiteFailedMessage(FirstSite()), seen.messages[0]);
    EXPECT_EQ(home, seen.site) << "the window opens where it started, as before";
}

// --- a site given to the window ----------------------------------------------------------

TEST_F(SiteTest, TheWindowOpensTheSiteItIsGivenByFolderImageOrRecord) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    {
        download::PanelRecord record;
        // Opening the record for a panel puts the file on disk, which is what one of the cases
        // below hands to the program. It is closed again before any start-up, so that the program
        // is the only one using it.
        ASSERT_TRUE(record.OpenForPanel(
            (testsupport::PathOfUtf8(north) / "PanelCfgV20.panel").string(), "udp 10.0.0.9:4017"));
        record.Close();
    }
    struct Case {
        const char* what;
        std::string given;
        // The folder the window should show, whatever form the path was given in.
        std::string opened;
    };
    const Case cases[] = {
        {"a site's folder", north, north},
        {"its image", (testsupport::PathOfUtf8(north) / kImageFileName).string(), north},
        {"its panel record", (testsupport::PathOfUtf8(north) / "PanelCfgV20.panel").string(),
         north},
        {"a folder named relatively", "../south", south},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The relative case depends on this folder: from "home", "../south" leads to the site
        // beside it.
        fs::current_path(Folder("home"));
        const StartUp seen = Start(c.given, Folder("program"));
        EXPECT_EQ(c.opened, seen.site);
        EXPECT_EQ(app::MainWindowTemplate().caption + " - " + folders::BaseName(c.opened), seen.caption);
        EXPECT_TRUE(seen.messages.empty()) << testing::PrintToString(seen.messages);
        EXPECT_TRUE(seen.questions.empty());
        // The settings file is kept from case to case, so the opened site has to move to the front
        // each time. Before the last case "north" is in front, and afterwards it must be "south".
        EXPECT_EQ(c.opened, LoadSettings(SettingsPath()).recentSites.front());
    }
    EXPECT_EQ('N', Mark(north)) << "an image opened is not replaced";
}

TEST_F(SiteTest, AGivenFolderBecomesASiteAsOpenSiteMakesOne) {
    const std::string recent = Site("south", 'S');
    WindowSettings saved;
    // A remembered site to fall back on: if the given folder were ignored, start-up would show
    // "south" and the comparison would fail.
    saved.recentSites = {recent};
    ASSERT_TRUE(SaveSettings(SettingsPath(), saved));
    fs::current_path(Folder("home"));

    // An empty folder at once.
    const std::string fresh = Folder("新站点");
    StartUp seen = Start(fresh, Folder("program"));
    EXPECT_EQ(fresh, seen.site);
    EXPECT_TRUE(seen.questions.empty());
    EXPECT_TRUE(fs::exists(testsupport::PathOfUtf8(fresh) / kImageFileName));

    // One with other files after the question 打开站点 asks; no is the last site.
    const std::string docs = Folder("documents");
    WriteText(testsupport::PathOfUtf8(docs) / "letter.txt", "hello");
    // The refusal has to come first: after a yes the folder holds an image, so the next start
    // would open it without asking. On a no, the window shows the site opened just before, which
    // start-up has remembered ahead of "south".
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The answer is queued before the start, because the question comes up inside Start().
        backend.ExpectAnswer(yes);
        seen = Start(docs, Folder("program"));
        EXPECT_EQ((std::vector<std::string>{NewSiteQuestion(docs)}), seen.questions);
        EXPECT_EQ(yes ? docs : fresh, seen.site);
        EXPECT_EQ(yes, fs::exists(testsupport::PathOfUtf8(docs) / kImageFileName));
    }
}

TEST_F(SiteTest, APathThatNamesNoSiteIsSaidAndStartUpGoesOnWithoutIt) {
    const std::string north = Site("north", 'N');
    WindowSettings saved;
    saved.recentSites = {north};
    ASSERT_TRUE(SaveSettings(SettingsPath(), saved));
    const std::string home = Folder("home");
    WriteText(testsupport::PathOfUtf8(home) / "notes.txt", "hello");
    WriteText(testsupport::PathOfUtf8(home) / "backup.pel", "not the site's image");
    fs::current_path(home);
    // Four ways to name no site: a missing folder, an image path inside a missing folder, an
    // existing file of another kind, and a file with the image's extension but not its name.
    const std::string cases[] = {
        (root.Path() / "nowhere").string(),
        (root.Path() / "nowhere" / kImageFileName).string(),
        (testsupport::PathOfUtf8(home) / "notes.txt").string(),
        (testsupport::PathOfUtf8(home) / "backup.pel").string(),
    };
    for (const std::string& given : cases) {
        SCOPED_TRACE(given);
        fs::current_path(home);
        const StartUp seen = Start(given, Folder("program"));
        // The message carries the path exactly as it was given, and it is the only one: going on
        // to the last site adds nothing more.
        EXPECT_EQ((std::vector<std::string>{NotASiteMessage(given)}), seen.messages);
        EXPECT_EQ(north, seen.site) << "the window opens as it would without the path";
        // Two of the paths lie in "home", which must not become a site just because a file in it
        // was named.
        EXPECT_FALSE(fs::exists(testsupport::PathOfUtf8(home) / kImageFileName));
    }
}

// --- dropped on the window --------------------------------------------------------------

TEST_F(SiteTest, AFolderImageOrRecordDroppedOnTheWindowOpensItsSiteAndAnythingElseIsSaid) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    {
        download::PanelRecord record;
        // Gives "south" a panel record on disk for the drop case that names that file.
        ASSERT_TRUE(record.OpenForPanel(
            (testsupport::PathOfUtf8(south) / "PanelCfgV20.panel").string(), "udp 10.0.0.9:4017"));
        record.Close();
    }
    const std::string home = Folder("home");
    WriteText(testsupport::PathOfUtf8(home) / "notes.txt", "hello");
    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        std::string opened;  // empty: the window stays on north and says why
    };
    // The several-paths case names two valid sites, so it shows that the first one decides.
    // Dropping the site already open counts as opened, which means no message and its place at the
    // front of the recent sites.
    const Case cases[] = {
        {"a site's folder", {south}, south},
        {"its image", {(testsupport::PathOfUtf8(south) / kImageFileName).string()}, south},
        {"its panel record",
         {(testsupport::PathOfUtf8(south) / "PanelCfgV20.panel").string()},
         south},
        {"of several, the first", {south, north}, south},
        {"the site it is on", {north}, north},
        {"a file of no site", {(testsupport::PathOfUtf8(home) / "notes.txt").string()}, ""},
        {"a path to nothing", {(root.Path() / "nowhere").string()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "north" holds an image, so each new window opens there, whatever the previous case left
        // in the settings.
        fs::current_path(north);
        backend.ClearMessages();
        MainWindow w;
        Open(w);
        w.UserDropPaths(c.dropped);
        EXPECT_EQ(c.opened.empty() ? north : c.opened, w.ShownSite().Folder());
        // Exactly one message, naming the dropped path, when the window stays where it was, and
        // none at all when a site opens.
        const std::vector<std::string> said =
            c.opened.empty() ? std::vector<std::string>{NotASiteMessage(c.dropped.front())}
                             : std::vector<std::string>{};
        EXPECT_EQ(said, backend.Messages());
        if (!c.opened.empty())
            EXPECT_EQ(c.opened, LoadSettings(SettingsPath()).recentSites.front());
    }
    EXPECT_EQ('S', Mark(south)) << "an image opened is not replaced";

    // Not while a write runs, as 打开站点.
    fs::current_path(north);
    MainWindow w;
    Open(w);
    // The started job must still be running when the folder is dropped; the drop is then ignored
    // and "north" stays open.
    ASSERT_TRUE(w.UserClick(kWriteBootButton));
    w.UserDropPaths({south});
    EXPECT_EQ(north, w.ShownSite().Folder());
}

// --- 打开站点 ----------------------------------------------------------------------------

TEST_F(SiteTest, OpeningAnEmptyFolderMakesItASiteWithTheFactoryImage) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    MainWindow w;
    Open(w);
    EXPECT_EQ(app::MainWindowTemplate().caption + " - north", w.Caption());
    const std::string fresh = Folder("新站点");

    // Queues the chooser's answer. It has to be set before the click, since the chooser opens and
    // closes within it.
    backend.ExpectFolder(fresh);
    ASSERT_TRUE(w.UserClick(kOpenSiteButton));
    ASSERT_EQ(1u, backend.Choosers().size());
    EXPECT_TRUE(backend.Choosers()[0].folder);
    EXPECT_EQ("打开站点", backend.Choosers()[0].title);
    // Beside the site, where its neighbours are, not inside it.
    EXPECT_EQ(folders::ParentFolder(north), backend.Choosers()[0].startDir);
    EXPECT_TRUE(backend.Questions().empty()) << "an empty folder needs no question";
    // It says that it made a site there.
    EXPECT_EQ(
        backend.Messages(),
        std::vector<std::string>{"该文件夹是空的，已在其中建立新站点（出厂设置）：\n" + fresh});
    // Cleared so that the cancelled chooser further down can be checked for having said nothing.
    backend.ClearMessages();
    EXPECT_EQ(fresh, w.ShownSite().Folder());
    // A new image must have the full factory length, so a file merely created and left empty or
    // cut short would fail here.
    EXPECT_EQ(testsupport::FreshImageLength(),
              fs::file_size(testsupport::PathOfUtf8(fresh) / kImageFileName));
    EXPECT_EQ(app::MainWindowTemplate().caption + " - 新站点", w.Caption());
    EXPECT_EQ((std::vector<std::string>{fresh, north}), RecentBox(w));
    EXPECT_EQ(0, w.GetCurSel(kRecentSitesBox));
    EXPECT_EQ('N', Mark(north)) << "the site left is untouched";

    // A cancelled chooser changes nothing.
    ASSERT_TRUE(w.UserClick(kOpenSiteButton));
    EXPECT_EQ(fresh, w.ShownSite().Folder());
    EXPECT_TRUE(backend.Messages().empty());
}

// The site is the window's value, not the working directory: a switch leaves the
// directory as it was, and what the editor shows and saves is the new site's image, never
// the one where the program started.
TEST_F(SiteTest, ASwitchedSiteIsWhatTheEditorsWorkOnAndTheDirectoryStays) {
    const std::string north = Site("north", 'N');
    const std::string east = Site("east", 'E');
    fs::current_path(north);
    const fs::path started = fs::current_path();
    // Reads the whole image, so that a change anywhere in it shows, not only one at the marked
    // byte.
    const auto image = [](const std::string& site) {
        return testsupport::ReadBytes((testsupport::PathOfUtf8(site) / kImageFileName).string());
    };
    const auto northBefore = image(north);
    MainWindow w;
    Open(w);
    backend.ExpectFolder(east);
    w.UserClick(kOpenSiteButton);
    ASSERT_EQ(east, w.ShownSite().Folder());
    EXPECT_EQ(fs::current_path(), started) << "no change of directory after start-up";

    const auto eastBefore = image(east);
    std::string shown;
    // Runs while the editor is open: it notes the address shown, types another, saves and closes
    // the dialog.
    backend.ExpectModal(editors::SystemEditor::kDialogId, [&](platform::Dialog& d) {
        shown = d.GetWindowText(editors::system_ids::kCommAddress);
        // The typed address has to differ from the one shown, or the save could leave the bytes as
        // they were. A shown "7" becomes "8"; anything else becomes "7".
        d.UserType(editors::system_ids::kCommAddress, shown == "7" ? "8" : "7");
        d.UserClick(editors::system_ids::kSave);
        d.UserCancel();
    });
    ASSERT_TRUE(w.UserClick(kSystemButton));
    EXPECT_FALSE(shown.empty()) << "the editor read the site's image";
    // The two comparisons belong together: the image of the new site changed, and that of the
    // folder the program started in did not.
    EXPECT_NE(image(east), eastBefore) << "the save went into the shown site";
    EXPECT_EQ(image(north), northBefore) << "nothing went where the program started";
}

TEST_F(SiteTest, AFolderWithOtherFilesAsksBeforeBecomingASite) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    const std::string docs = Folder("documents");
    // One file that isn't the image is enough to make the folder no longer empty, and so to bring
    // up the question.
    WriteText(testsupport::PathOfUtf8(docs) / "letter.txt", "hello");
    MainWindow w;
    Open(w);

    backend.ExpectFolder(docs);
    backend.ExpectAnswer(false);
    w.UserClick(kOpenSiteButton);
    ASSERT_EQ(1u, backend.Questions().size());
    EXPECT_EQ(
        "文件夹中没有配置文件PanelCfgV20.pel：\n" + docs + "\n要在其中新建站点（出厂设置）吗？",
        backend.Questions()[0]);
    EXPECT_EQ(north, w.ShownSite().Folder());
    EXPECT_FALSE(fs::exists(testsupport::PathOfUtf8(docs) / kImageFileName));
    EXPECT_EQ(app::MainWindowTemplate().caption + " - north", w.Caption());

    // The same folder again, now with a yes. Because the refusal left no image behind, the
    // question has to come a second time.
    backend.ExpectFolder(docs);
    backend.ExpectAnswer(true);
    w.UserClick(kOpenSiteButton);
    EXPECT_EQ(docs, w.ShownSite().Folder());
    EXPECT_TRUE(fs::exists(testsupport::PathOfUtf8(docs) / kImageFileName));
    EXPECT_EQ("hello", ReadText(testsupport::PathOfUtf8(docs) / "letter.txt"));

    // A folder that has gone since it was chosen is named in the message.
    backend.ExpectFolder((root.Path() / "vanished").string());
    w.UserClick(kOpenSiteButton);
    EXPECT_EQ("站点文件夹不存在：\n" + (root.Path() / "vanished").string(),
              backend.Messages().back());
    EXPECT_EQ(docs, w.ShownSite().Folder());
}

// --- 另存站点为 --------------------------------------------------------------------------

// The copy is a new site: the image, the voice file and the site's own documents go,
// what the old panel holds (the record, the records kept under a panel's name) and the
// trace of its line do not, and the copy shows what a site never written shows.
TEST_F(SiteTest, SaveAsCopiesTheSiteFilesAndSwitchesToTheCopy) {
    const std::string north = Site("north", 'N');
    const fs::path from = testsupport::PathOfUtf8(north);
    // Long enough and unlike anything else in the folder, so the byte comparison after the copy
    // shows that the whole file went across.
    WriteText(from / kVoiceFileName, std::string(3000, 'v'));
    {
        download::PanelRecord record;
        ASSERT_TRUE(
            record.OpenForPanel((from / "PanelCfgV20.panel").string(), "udp 10.0.0.9:4017"));
        record.Close();
        // Opening the same file for a second panel sets the first panel's record aside under that
        // panel's name, giving the site both kinds of record. The copy must leave both behind.
        ASSERT_TRUE(
            record.OpenForPanel((from / "PanelCfgV20.panel").string(), "udp 10.0.0.8:4017"));
        record.Close();
    }
    ASSERT_TRUE(fs::exists(from / "PanelCfgV20.udp_10.0.0.9_4017.panel"));
    // Three files to tell apart: the trace shares the image's stem but stays, the second shares
    // the stem and is copied, and the last has another name and stays.
    WriteText(from / "PanelCfgV20-trace.txt", "trace");
    WriteText(from / "PanelCfgV20.notes", "the site's own");
    WriteText(from / "notes.txt", "not the panel's");
    fs::current_path(north);
    MainWindow w;
    Open(w);
    ASSERT_EQ("主机: udp 10.0.0.8:4017", w.GetWindowText(kRecordLabel));
    // Built by hand rather than with Folder(), which would make the folder; here the copy itself
    // has to make it.
    const std::string copy = (root.Path() / "north-copy").string();  // made by the copy

    backend.ExpectFolder(copy);
    ASSERT_TRUE(w.UserClick(kSaveSiteAsButton));
    // The streamed text is evaluated only if the check fails, so front() is never called on an
    // empty list. The same holds where other checks stream it.
    EXPECT_TRUE(backend.Messages().empty()) << backend.Messages().front();
    EXPECT_EQ("另存站点为", backend.Choosers().back().title);
    EXPECT_EQ(folders::ParentFolder(north), backend.Choosers().back().startDir);
    EXPECT_EQ(Canonical(copy), w.ShownSite().Folder());
    for (const char* name : {kImageFileName, kVoiceFileName, "PanelCfgV20.notes"}) {
        EXPECT_EQ(testsupport::ReadBytes((from / name).string()),
                  testsupport::ReadBytes((testsupport::PathOfUtf8(copy) / name).string()))
            << name;
    }
    for (const char* name : {"PanelCfgV20.panel", "PanelCfgV20.udp_10.0.0.9_4017.panel",
                             "PanelCfgV20-trace.txt", "notes.txt"}) {
        EXPECT_FALSE(fs::exists(testsupport::PathOfUtf8(copy) / name)) << name;
    }
    EXPECT_EQ("主机: 未写入过", w.GetWindowText(kRecordLabel));
    // The marks have consecutive ids in the order of kItemBoxes, so item i has its mark at
    // kChangedMarkFirst + i. In a copy every one must show the unwritten mark.
    for (size_t i = 0; i < std::size(kItemBoxes); ++i) {
        EXPECT_EQ(kUnwrittenMark, w.GetWindowText(kChangedMarkFirst + static_cast<int>(i)));
    }
    EXPECT_EQ(app::MainWindowTemplate().caption + " - north-copy", w.Caption());
    EXPECT_EQ((std::vector<std::string>{Canonical(copy), north}), RecentBox(w));
    // The site it was saved from is its template, for every item.
    const std::vector<office::TemplateItem> remembered = office::ReadTemplate(copy);
    // An ASSERT, because the loop below indexes kItemBoxes by the positions of the remembered
    // list; a longer list would read past its end.
    ASSERT_EQ(std::size(kItemBoxes), remembered.size());
    for (size_t i = 0; i < remembered.size(); ++i) {
        EXPECT_EQ(kItemBoxes[i].cliKey, remembered[i].item);
        EXPECT_EQ(north, remembered[i].source);
    }
    // Nothing has been edited since the copy, so it has to match its template completely.
    const auto match = office::MatchTemplate(copy);
    ASSERT_TRUE(match);
    EXPECT_EQ(office::kMatchesTemplateText, office::MatchText(*match));
}

TEST_F(SiteTest, SaveAsNeverOverwritesAnotherSiteOrCopiesOntoItself) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    fs::current_path(north);
    MainWindow w;
    Open(w);

    // "south" already holds an image, so the copy has to be refused before anything is written;
    // its mark is checked to prove it.
    backend.ExpectFolder(south);
    w.UserClick(kSaveSiteAsButton);
    EXPECT_EQ("该文件夹中已有配置文件，请选择另一个文件夹：\n" + south, backend.Messages().back());
    EXPECT_EQ('S', Mark(south));
    EXPECT_EQ(north, w.ShownSite().Folder());

    // The trailing slash makes the text differ from the window's folder while naming the same
    // place. It has to be recognised as the current site, with its own message rather than the one
    // about a folder that already has an image.
    backend.ExpectFolder(north + "/");
    w.UserClick(kSaveSiteAsButton);
    EXPECT_EQ("请选择当前站点以外的文件夹。", backend.Messages().back());
    EXPECT_EQ(north, w.ShownSite().Folder());
}

// A folder named by typing, deeper than any there is yet: made, and the copy goes in.
TEST_F(SiteTest, SaveAsMakesATypedNewFolder) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    MainWindow w;
    Open(w);
    // Neither of the two levels exists, so the copy has to make the parent as well as the folder
    // itself.
    const std::string typed = testsupport::Utf8(root.Path()) + "/客户/新楼";
    backend.ExpectFolder(typed);
    ASSERT_TRUE(w.UserClick(kSaveSiteAsButton));
    EXPECT_TRUE(backend.Messages().empty()) << backend.Messages().front();
    EXPECT_EQ(Canonical(testsupport::PathOfUtf8(typed)), w.ShownSite().Folder());
    EXPECT_EQ('N', Mark(typed));
}

// A folder this user may not write opens with a notice, to look at: the title says so,
// an editor refuses its save saying why before anything is typed, and the zone import is
// refused the same way; the boot and voice jobs, which write no file, stay offered.
TEST_F(SiteTest, AReadOnlyFolderOpensWithANoticeAndItsEditorsToLookAt) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    fs::current_path(north);
    MainWindow w;
    // Replaces the check for write access, so that only "south" counts as read-only. Real
    // permissions wouldn't do, since a privileged user can write regardless of them. It is set
    // before the window is created, so it already applies to the first site.
    w.UseFolderCheck([&](const std::string& folder) { return folder != south; });
    Open(w);
    EXPECT_FALSE(w.FolderReadOnly());
    EXPECT_TRUE(backend.Messages().empty());

    backend.ExpectFolder(south);
    ASSERT_TRUE(w.UserClick(kOpenSiteButton));
    EXPECT_EQ(backend.Messages(), std::vector<std::string>{ReadOnlyFolderNote(south)});
    EXPECT_TRUE(w.FolderReadOnly());
    EXPECT_EQ(app::MainWindowTemplate().caption + " - south" + editors::kReadOnlyCaptionMark,
              w.Caption());
    EXPECT_TRUE(w.IsWindowEnabled(kWriteBootButton));
    const auto before =
        testsupport::ReadBytes((testsupport::PathOfUtf8(south) / kImageFileName).string());
    // Tries to save with nothing typed: the refusal has to come from the folder, not from a value,
    // and the image is compared afterwards to show that it stayed as it was.
    backend.ExpectModal(editors::SystemEditor::kDialogId, [](platform::Dialog& editor) {
        EXPECT_NE(editor.Caption().find(editors::kReadOnlyCaptionMark), std::string::npos);
        editor.UserClick(editors::system_ids::kSave);
        editor.UserCancel();
    });
    ASSERT_TRUE(w.UserClick(kSystemButton));
    EXPECT_EQ(backend.Messages().back(), kReadOnlyFolderMessage);
    EXPECT_EQ(before,
              testsupport::ReadBytes((testsupport::PathOfUtf8(south) / kImageFileName).string()));

    // Back on a folder it can write, the window is itself again.
    ASSERT_TRUE(w.UserSelect(kRecentSitesBox, 1));
    EXPECT_FALSE(w.FolderReadOnly());
    EXPECT_EQ(app::MainWindowTemplate().caption + " - north", w.Caption());
}

TEST(SiteFolderWritable, AFolderItCanWriteAndOneThatIsNotThere) {
    testsupport::TempDir dir{"writable"};
    EXPECT_TRUE(SiteFolderWritable(dir.Path().string()));
    // Asking must not bring the folder into being: a missing one is simply not writable.
    EXPECT_FALSE(SiteFolderWritable((dir.Path() / "missing").string()));
    // The second check runs with an image present, so the answer must hold for the existing file
    // as well as for the folder.
    ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing((dir.Path() / kImageFileName).string()));
    EXPECT_TRUE(SiteFolderWritable(dir.Path().string())) << "its image too";
}

// --- recent sites ---------------------------------------------------------------------

TEST_F(SiteTest, ARecentSiteOpensFromTheListAndAVanishedOneIsDropped) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    const std::string east = Site("east", 'E');
    WindowSettings saved;
    // "north" is saved last but is also the current folder and holds an image. Opening it moves it
    // to the front without a second entry, which turns south, east, north into north, south, east.
    saved.recentSites = {south, east, north};
    ASSERT_TRUE(SaveSettings(SettingsPath(), saved));
    fs::current_path(north);
    MainWindow w;
    Open(w);
    EXPECT_EQ((std::vector<std::string>{north, south, east}), RecentBox(w));

    // Index 2 is "east". Choosing it brings it to the top and moves the two others down in their
    // old order, leaving "south" at index 2 for the next step.
    ASSERT_TRUE(w.UserSelect(kRecentSitesBox, 2));
    EXPECT_EQ(east, w.ShownSite().Folder());
    EXPECT_EQ(app::MainWindowTemplate().caption + " - east", w.Caption());
    EXPECT_EQ((std::vector<std::string>{east, north, south}), RecentBox(w));

    // The folder goes while it is still listed. Choosing it must report it, take it off the list
    // and leave "east" open.
    fs::remove_all(south);
    ASSERT_TRUE(w.UserSelect(kRecentSitesBox, 2));
    EXPECT_EQ("站点文件夹不存在：\n" + south, backend.Messages().back());
    EXPECT_EQ(east, w.ShownSite().Folder());
    EXPECT_EQ((std::vector<std::string>{east, north}), RecentBox(w));
    EXPECT_EQ(0, w.GetCurSel(kRecentSitesBox)) << "the box shows the site still open";
    // Closing the window saves the settings, so the shortened list can be read back from disk.
    w.UserCancel();
    EXPECT_EQ((std::vector<std::string>{east, north}), LoadSettings(SettingsPath()).recentSites);
}

TEST_F(SiteTest, NineSitesLeaveTheEightMostRecent) {
    std::vector<std::string> sites;
    for (int i = 0; i < 9; ++i) sites.push_back(Folder("s" + std::to_string(i)));
    fs::current_path(sites[0]);
    MainWindow w;
    Open(w);
    // Eight switches after starting in s0. The box then runs from s8 at the top down to s1, and s0
    // has dropped out as the oldest.
    for (size_t i = 1; i < sites.size(); ++i) {
        backend.ExpectFolder(sites[i]);
        w.UserClick(kOpenSiteButton);
    }
    const std::vector<std::string> recent = RecentBox(w);
    ASSERT_EQ(8u, recent.size());
    EXPECT_EQ(sites[8], recent.front());
    EXPECT_EQ(sites[1], recent.back());
}

TEST_F(SiteTest, ASiteCannotBeSwitchedWhileAWriteRuns) {
    const std::string north = Site("north", 'N');
    const std::string south = Site("south", 'S');
    fs::current_path(north);
    MainWindow w;
    Open(w);
    ASSERT_TRUE(w.UserClick(kWriteBootButton));
    for (int id : {kOpenSiteButton, kSaveSiteAsButton, kRecentSitesBox}) {
        EXPECT_FALSE(w.IsWindowEnabled(id)) << id;
    }
    EXPECT_TRUE(w.IsWindowEnabled(kStopWriteButton));
    // A folder is queued so that the click would switch the site if it got through. The disabled
    // button refuses it, and no chooser opens.
    backend.ExpectFolder(south);
    EXPECT_FALSE(w.UserClick(kOpenSiteButton));
    EXPECT_EQ(north, w.ShownSite().Folder());
    EXPECT_TRUE(backend.Choosers().empty());
}

// --- the voice file ------------------------------------------------------------------

TEST_F(SiteTest, AMissingVoiceFileNamesTheFolderAndOffersToCopyOneIn) {
    const std::string north = Site("north", 'N');
    const std::string elsewhere = Folder("recordings");
    const std::string good = (testsupport::PathOfUtf8(elsewhere) / "alarm.wav").string();
    WriteText(good, std::string(5000, 'w'));
    const std::string huge = (testsupport::PathOfUtf8(elsewhere) / "long.wav").string();
    // One byte over the limit, the smallest length that has to be refused.
    WriteText(huge, std::string(kMaxVoiceLength + 1, 'w'));
    fs::current_path(north);
    MainWindow w;
    Open(w);
    // The question names the folder that was searched, so it holds the site's path and is put
    // together here instead of standing in the table.
    const std::string question =
        "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称\n查找的文件夹：" + north +
        "\n要选择一个语音文件复制到站点中吗？";

    struct Case {
        const char* what;
        bool yes;
        std::string file;  // what the chooser gives; empty: cancelled
        const char* message;
    };
    const Case cases[] = {
        {"declined", false, "", nullptr},
        {"chooser cancelled", true, "", nullptr},
        {"longer than the panel takes", true, huge, "所选语音文件长度应小于160K!"},
        {"a file that went away", true, elsewhere + "/gone.wav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.ClearMessages();
        const size_t asked = backend.Questions().size();
        backend.ExpectAnswer(c.yes);
        // With no file queued the chooser counts as cancelled. For the declined case nothing may
        // be queued anyway, as no chooser comes up to use it.
        if (!c.file.empty()) backend.ExpectFile(c.file);
        ASSERT_TRUE(w.UserClick(kWriteVoiceButton));
        ASSERT_EQ(asked + 1, backend.Questions().size());
        EXPECT_EQ(question, backend.Questions().back());
        EXPECT_FALSE(w.WriteInProgress()) << "no run without a voice file";
        EXPECT_FALSE(fs::exists(testsupport::PathOfUtf8(north) / kVoiceFileName));
        // Three outcomes: a message of its own for a file that is too long, silence when the user
        // declined or cancelled, and otherwise a copy failure that names the chosen file.
        if (c.message) {
            EXPECT_EQ((std::vector<std::string>{c.message}), backend.Messages());
        } else if (c.file.empty()) {
            EXPECT_TRUE(backend.Messages().empty());
        } else {
            EXPECT_EQ((std::vector<std::string>{"语音文件复制失败：\n" + c.file}),
                      backend.Messages());
        }
    }

    backend.ExpectAnswer(true);
    backend.ExpectFile(good);
    ASSERT_TRUE(w.UserClick(kWriteVoiceButton));
    EXPECT_EQ("选择语音文件", backend.Choosers().back().title);
    EXPECT_EQ(north, backend.Choosers().back().startDir);
    EXPECT_EQ(std::string(5000, 'w'), ReadText(testsupport::PathOfUtf8(north) / kVoiceFileName));
    EXPECT_TRUE(w.WriteInProgress()) << "the job goes on with the copied file";
    EXPECT_EQ(std::string(5000, 'w'), ReadText(good)) << "the chosen file stays where it was";

    // Present now: the job starts without a question.
    w.UserClick(kStopWriteButton);
    const size_t asked = backend.Questions().size();
    ASSERT_TRUE(w.UserClick(kWriteVoiceButton));
    EXPECT_EQ(asked, backend.Questions().size());
    EXPECT_TRUE(w.WriteInProgress());
}

// --- remembered settings -------------------------------------------------------------

TEST_F(SiteTest, TheControlsComeBackAsTheLastSessionLeftThem) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    // The first adapter also has a path by its identity, the second has none, so the list holds
    // both kinds.
    const std::vector<platform::SerialPortInfo> found = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0 — FT232R", "/dev/serial/by-id/usb-FTDI-if00-port0"},
        {"/dev/ttyACM0", "/dev/ttyACM0 — modem", ""}};
    struct Case {
        const char* what;
        std::function<void(MainWindow&)> change;
    };
    // Each change leaves a different kind of choice to remember. The box begins with COM1, so
    // index 4 is COM5, while index 9 lies beyond the fixed names among the adapters found; the
    // last case types a name that no list contains.
    const Case cases[] = {
        {"IP with its fields and items",
         [](MainWindow& w) {
             w.UserClick(kIpRadio);
             w.UserType(kDeviceIpEdit, "192.168.7.20");
             w.UserType(kDestinationPortEdit, "5000");
             w.UserType(kSourcePortEdit, "5001");
             w.UserClick(kPasswordsCheck);
             w.UserClick(kIpCheck);
         }},
        {"COM5", [](MainWindow& w) { w.UserSelect(kComPortBox, 4); }},
        {"a found adapter", [](MainWindow& w) { w.UserSelect(kComPortBox, 9); }},
        {"a typed device", [](MainWindow& w) { w.UserType(kComPortBox, "/dev/ttyS9"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this each case would begin with the choices of the one before.
        fs::remove_all(root.Path() / "config");
        WindowSettings first;
        {
            MainWindow w;
            w.UseSettingsFile(SettingsPath());
            w.SetPortLister([&] { return found; });
            w.Create();
            c.change(w);
            // Taken before closing, as the state the second window has to reproduce in full.
            first = w.CurrentSettings();
            w.UserCancel();  // closing remembers
        }
        // The adapter is listed elsewhere now: it is found again by the path it opens.
        std::vector<platform::SerialPortInfo> later = {found[1], found[0]};
        MainWindow again;
        again.UseSettingsFile(SettingsPath());
        again.SetPortLister([&] { return later; });
        again.Create();
        EXPECT_EQ(first, again.CurrentSettings());
        // Only the fields of the chosen transport are enabled, so this shows that the restored
        // choice also took effect on the controls around it.
        EXPECT_EQ(first.ip, again.IsWindowEnabled(kDeviceIpEdit));
        EXPECT_EQ(!first.ip, again.IsWindowEnabled(kComPortBox));
    }
    // What was chosen, as the second window shows it.
    const WindowSettings last = LoadSettings(SettingsPath());
    EXPECT_EQ("/dev/ttyS9", last.port);
}

TEST_F(SiteTest, ABrokenSettingsFileStartsWithTheDefaults) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    // The settings folder must be made by hand here, because the plain stream in WriteText() makes
    // none.
    fs::create_directories(testsupport::PathOfUtf8(SettingsPath()).parent_path());
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of "ELF" is one. The text also holds lines that look like settings, which must not be
    // picked up from such a file.
    static const char kJunk[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0transport=ip\nport=COM\x01";
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The 1 taken off is the terminator that the compiler adds.
    WriteText(SettingsPath(), std::string(kJunk, sizeof kJunk - 1));
    MainWindow w;
    Open(w);
    EXPECT_TRUE(backend.Messages().empty());
    EXPECT_TRUE(w.GetCheck(kSerialRadio));
    EXPECT_EQ("COM1", w.GetWindowText(kComPortBox));
    EXPECT_EQ("10.0.0.190", w.GetWindowText(kDeviceIpEdit));
    // ... and the next save replaces it with a good one.
    w.UserClick(kIpRadio);
    w.UserCancel();
    EXPECT_TRUE(LoadSettings(SettingsPath()).ip);
}

TEST_F(SiteTest, WithoutASettingsFileNothingIsReadOrWritten) {
    const std::string north = Site("north", 'N');
    fs::current_path(north);
    WindowSettings saved;
    // Not the default: had the window read the file, the serial button checked below would be off.
    saved.ip = true;
    ASSERT_TRUE(SaveSettings(SettingsPath(), saved));
    const std::string before = ReadText(SettingsPath());
    MainWindow w;  // as the command line opens it
    w.Create();
    EXPECT_TRUE(w.GetCheck(kSerialRadio));
    // Changes a control, so that a save on closing would alter the file and be noticed.
    w.UserSelect(kComPortBox, 3);
    w.UserCancel();
    EXPECT_EQ(before, ReadText(SettingsPath()));
}

// Chinese folder names all the way, as an installer on a Chinese Windows names sites: open
// one, save it as another (made by the copy) and come back to the first from the list.
TEST_F(SiteTest, SitesInChineseFoldersOpenSaveAsAndReopen) {
    const std::string first = Folder("三号楼");
    // Opens in the empty "home" that SetUp() made the current folder; the folder with the Chinese
    // name is reached only through the chooser.
    MainWindow w;
    Open(w);
    backend.ExpectFolder(first);
    ASSERT_TRUE(w.UserClick(kOpenSiteButton));
    ASSERT_EQ(backend.Messages().size(), 1u) << "the empty folder became a site";
    backend.ClearMessages();
    EXPECT_EQ(first, w.ShownSite().Folder());
    EXPECT_TRUE(fs::is_regular_file(testsupport::PathOfUtf8(first) / kImageFileName));
    EXPECT_EQ(app::MainWindowTemplate().caption + " - 三号楼", w.Caption());

    // Two new levels, the inner one with a space in its name. The path is put together as UTF-8
    // text, as a user would type it, and not made beforehand.
    const std::string copy = testsupport::Utf8(root.Path()) + "/备份/三号楼 副本";
    backend.ExpectFolder(copy);
    ASSERT_TRUE(w.UserClick(kSaveSiteAsButton));
    ASSERT_TRUE(backend.Messages().empty()) << backend.Messages().front();
    EXPECT_EQ(Canonical(testsupport::PathOfUtf8(copy)), w.ShownSite().Folder());
    EXPECT_EQ(
        testsupport::ReadBytes(testsupport::Utf8(testsupport::PathOfUtf8(first) / kImageFileName)),
        testsupport::ReadBytes(testsupport::Utf8(testsupport::PathOfUtf8(copy) / kImageFileName)));
    EXPECT_EQ(app::MainWindowTemplate().caption + " - 三号楼 副本", w.Caption());

    const std::vector<std::string> recent = RecentBox(w);
    // Looks the entry up instead of assuming its index, so the test doesn't depend on what else
    // the list holds. The distance from the beginning is the index to select.
    const auto at = std::find(recent.begin(), recent.end(), first);
    ASSERT_NE(at, recent.end()) << "三号楼 is not among the recent sites";
    ASSERT_TRUE(w.UserSelect(kRecentSitesBox, static_cast<int>(at - recent.begin())));
    EXPECT_EQ(first, w.ShownSite().Folder());
    EXPECT_EQ(app::MainWindowTemplate().caption + " - 三号楼", w.Caption());
}

// Start-up with remembered settings fills the fields of a site never written with the last
// site's panel; they do not bind it: its first write there asks, naming the last site,
// whether that is known from the last site's record or from the index of panels.
TEST_F(SiteTest, AtStartUpTheRememberedPanelOfTheLastSiteIsNotASiteNeverWrittensOwn) {
    const std::string panel = "udp 127.0.0.1:4017";
    struct Case {
        const char* what;
        bool recent;   // the last site is a recent site, its record naming the panel
        bool indexed;  // the index names it as the panel's
    };
    const Case cases[] = {{"the last site's record", true, false}, {"the index", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders go, so that in the second case neither the recent list nor the record left
        // by the first can name the last site; only the index remains to do so.
        fs::remove_all(root.Path() / "config");
        fs::remove_all(root.Path() / "north");
        const std::string north = Site("north", 'N');
        if (c.recent) {
            download::PanelRecord record;
            ASSERT_TRUE(record.OpenForPanel(
                (testsupport::PathOfUtf8(north) / "PanelCfgV20.panel").string(), panel));
            record.Close();
        }
        if (c.indexed) {
            // The index is looked for beside the settings file, so it must be written there for
            // the window to find it.
            ASSERT_TRUE(
                office::PanelIndex(office::PanelIndexBeside(SettingsPath())).Note(panel_link::PanelId::Parse(panel), north));
        }
        // The fields spell the same panel as the string above, so the link the window starts is to
        // the very panel that the last site is known by.
        WindowSettings saved;
        saved.ip = true;
        saved.deviceIp = "127.0.0.1";
        saved.destinationPort = "4017";
        // Port 0 leaves the choice of a free port to the system, so the test doesn't collide with
        // one already in use.
        saved.sourcePort = "0";
        if (c.recent) saved.recentSites = {north};
        ASSERT_TRUE(SaveSettings(SettingsPath(), saved));
        // The refusal at the end of the first case leaves this site without a record, so it still
        // counts as never written in the second.
        const std::string home = Site("home", 'H');  // never written
        fs::current_path(home);

        MainWindow w;
        Open(w);
        ASSERT_EQ(home, CurrentSite());
        EXPECT_TRUE(w.GetCheck(kIpRadio));
        EXPECT_EQ("127.0.0.1", w.GetWindowText(kDeviceIpEdit))
            << "remembered settings fill the fields";
        EXPECT_EQ("4017", w.GetWindowText(kDestinationPortEdit));
        EXPECT_EQ("主机: 未写入过", w.GetWindowText(kRecordLabel));
        // The link has to be up first, so that the write gets as far as the question about the
        // other site.
        ASSERT_TRUE(w.UserClick(kStartUdpButton));
        ASSERT_TRUE(w.UdpState().udpStarted)
            << (backend.Messages().empty() ? "" : backend.Messages().back());
        // The refusal ends the attempt before any job starts, so the test needs no panel to answer
        // it.
        backend.ExpectAnswer(false);
        ASSERT_TRUE(w.UserClick(kWriteBootButton));
        ASSERT_FALSE(backend.Questions().empty());
        EXPECT_EQ(office::OtherSiteQuestion(office::OtherSiteCase::NeverWritten, panel_link::PanelId::Parse(panel), north),
                  backend.Questions().back());
        EXPECT_FALSE(w.WriteInProgress()) << "否: nothing goes out";
        w.UserCancel();
    }
}

}  // namespace
