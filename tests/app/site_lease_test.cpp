// The site's lease: its file, how another process's lease is judged (live, gone, too
// old), taking and releasing it; and through the main window on the headless backend, a
// second window on a leased site (只读打开, 取消, a stale lease taken over), the lease
// following the site, and the window showing what another copy changed once it is active
// again. The user, the PC, the processes and the clock are the test's own.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/site.h"
#include "app/site_lease.h"
#include "app/site_lease_question.h"
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "download/panel_record.h"
#include "editors/editor_dialog.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"
#include "support/utf8_path.h"

using namespace app;
using namespace app::mainwin;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kNow = int64_t{1790000000} * 1000;  // some day in 2026

// One PC's processes and clock, as the leases of several windows see them.
struct FakePc {
    int64_t now = kNow;
    std::string pc = "PC-前台";
    std::set<unsigned long> running;

    // The system as the process pid of user sees it.
    LeaseSystem As(unsigned long pid, std::string user = "张工", unsigned long parent = 1) {
        running.insert(pid);
        LeaseSystem s;
        s.nowMs = [this] { return now; };
        s.user = [user] { return user; };
        s.pc = [this] { return pc; };
        s.pid = [pid] { return pid; };
        s.parentPid = [parent] { return parent; };
        s.runs = [this](unsigned long p) { return running.count(p) != 0; };
        return s;
    }
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class LeaseTest : public ::testing::Test {
  protected:
    std::string Folder(const std::string& name) {
        const fs::path p = root.Path() / testsupport::PathOfUtf8(name);
        fs::create_directories(p);
        return testsupport::Utf8(fs::weakly_canonical(p));
    }
    static fs::path LeaseFile(const std::string& folder) {
        return testsupport::PathOfUtf8(folder) / kLeaseFileName;
    }
    static void PutLease(const std::string& folder, const LeaseHolder& h) {
        WriteText(LeaseFile(folder), LeaseText(h));
    }
    static std::optional<LeaseHolder> LeaseIn(const std::string& folder) {
        if (!fs::exists(LeaseFile(folder))) return std::nullopt;
        return ParseLease(ReadText(LeaseFile(folder)));
    }

    testsupport::TempDir root{"panelcfg_lease"};
    FakePc here;
};

TEST_F(LeaseTest, TheFileSaysWhoWhereWhichProcessAndSinceWhen) {
    const LeaseHolder h{"张工", "PC-前台", 4242, kNow, kNow + 5};
    EXPECT_EQ(h, ParseLease(LeaseText(h)));
    // Line breaks in a name cannot add lines of their own.
    const LeaseHolder odd{"a\nsince=1", "b\r\npid=9", 7, 5};
    const auto back = ParseLease(LeaseText(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(7u, back->pid);
    EXPECT_EQ(5, back->sinceMs);

    const char* notLeases[] = {
        "",
        "user=a\npc=b\npid=1\n",                   // no since
        "user=a\npc=b\npid=1\nsince=1\n",          // never said when it was last in use
        "user=a\npc=b\npid=0\nsince=1\n",          // no process 0
        "user=a\npc=b\npid=x\nsince=1\n",          // not a number
        "user=a\npc=b\npid=1\nsince=1",            // cut off in its last line
        "user=a\npc=b\npid=-1\nsince=1\n",
    };
    for (const char* text : notLeases) EXPECT_FALSE(ParseLease(text)) << text;
}

TEST_F(LeaseTest, AnotherProcesssLeaseIsLiveUntilItsProcessIsGoneOrItIsADayOldFromElsewhere) {
    const LeaseSystem me = here.As(100);
    here.running.insert(200);
    struct Case {
        const char* what;
        std::string pc;
        unsigned long pid;
        int64_t ageMs;
        LeaseState state;
        bool parent;
    };
    const Case cases[] = {
        {"this process", here.pc, 100, 0, LeaseState::Ours, false},
        {"a running process of this PC", here.pc, 200, kStaleLeaseMs * 3, LeaseState::Live, false},
        {"a process of this PC that is gone", here.pc, 300, 0, LeaseState::ProcessGone, false},
        {"the process that started this one", here.pc, 1, 0, LeaseState::Live, true},
        {"another PC, an hour old", "PC-机房", 300, 3600 * 1000, LeaseState::Live, false},
        {"another PC, just a day old", "PC-机房", 300, kStaleLeaseMs, LeaseState::Live, false},
        {"another PC, over a day old", "PC-机房", 300, kStaleLeaseMs + 1, LeaseState::TooOld,
         false},
        {"another PC, this process's number", "PC-机房", 100, 0, LeaseState::Live, false},
    };
    here.running.insert(1);
    const std::string site = Folder("site");
    EXPECT_EQ(LeaseState::Free, LookAtLease(site, me).state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutLease(site, {"李工", c.pc, c.pid, kNow - c.ageMs, kNow - c.ageMs});
        const LeaseLook look = LookAtLease(site, me);
        EXPECT_EQ(c.state, look.state);
        EXPECT_EQ(c.parent, look.heldByParent);
        ASSERT_TRUE(look.holder);
        EXPECT_EQ(c.pid, look.holder->pid);
        // The command line refuses every live lease but its parent's.
        const bool refused = look.HeldByOther() && !c.parent;
        EXPECT_EQ(refused, !LeaseRefusal(site, me).empty());
    }
    WriteText(LeaseFile(site), "no lease of ours");
    EXPECT_EQ(LeaseState::Unreadable, LookAtLease(site, me).state);
    EXPECT_TRUE(LookAtLease(site, me).HeldByOther()) << "someone made it: it counts as held";
    EXPECT_NE(std::string::npos, LeaseRefusal(site, me).find("不知道是谁"));
}

TEST_F(LeaseTest, TakenOnceReleasedByItsHolderOnlyAndTakenOverWhenStale) {
    const std::string a = Folder("一号楼");
    const std::string b = Folder("二号楼");
    SiteLease first(here.As(100, "张工"));
    SiteLease second(here.As(200, "李工"));

    const SiteLease::Attempt taken = first.Take(a);
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(LeaseState::Free, taken.before.state);
    const LeaseHolder mine{"张工", here.pc, 100, kNow, kNow};
    EXPECT_EQ(mine, LeaseIn(a));
    EXPECT_EQ(a, first.Folder());

    // A second window finds it and takes nothing; its release leaves the first's lease.
    const SiteLease::Attempt refused = second.Take(a);
    EXPECT_FALSE(refused.taken);
    EXPECT_EQ(LeaseState::Live, refused.before.state);
    EXPECT_EQ(mine, refused.before.holder);
    second.Release();
    EXPECT_EQ(mine, LeaseIn(a));
    const std::string sentence = LeaseHeldSentence(a, refused.before);
    for (const std::string& word : {a, std::string("张工"), here.pc, std::string("100"),
                                    LeaseTimeText(kNow)}) {
        EXPECT_NE(std::string::npos, sentence.find(word)) << word << " in " << sentence;
    }

    // Taking another site lets go of the first.
    ASSERT_TRUE(first.Take(b).taken);
    EXPECT_FALSE(LeaseIn(a));
    EXPECT_TRUE(LeaseIn(b));
    ASSERT_TRUE(first.Take(b).taken) << "its own lease again";

    // The first window's process ends without releasing: the second takes it over.
    here.running.erase(100);
    here.now += 1000;
    const SiteLease::Attempt over = second.Take(b);
    EXPECT_TRUE(over.taken);
    EXPECT_EQ(LeaseState::ProcessGone, over.before.state);
    EXPECT_EQ((LeaseHolder{"李工", here.pc, 200, here.now, here.now}), LeaseIn(b));
    EXPECT_NE(std::string::npos, LeaseTakenOverNote(b, over.before).find("不在运行"));
    // What the first would release now is no longer its lease.
    first.Release();
    EXPECT_EQ(200u, LeaseIn(b)->pid);
    second.Release();
    EXPECT_FALSE(LeaseIn(b));
}

// A window in use says so again now and then, so that a week's work in one window is
// not taken for a lease left behind; one left alone for a day is.
TEST_F(LeaseTest, AWindowInUseRenewsItsLeaseAndOnlyItsOwn) {
    const std::string site = Folder("site");
    FakePc elsewhere;
    elsewhere.pc = "PC-机房";
    SiteLease lease(here.As(100));
    ASSERT_TRUE(lease.Take(site).taken);
    const std::string taken = ReadText(LeaseFile(site));

    here.now += kLeaseRenewMs - 1;
    lease.Renew();
    EXPECT_EQ(taken, ReadText(LeaseFile(site))) << "renewed at most once an hour";

    here.now = kNow + kStaleLeaseMs / 2;
    lease.Renew();
    EXPECT_EQ(kNow, LeaseIn(site)->sinceMs) << "opened when it was opened";
    EXPECT_EQ(here.now, LeaseIn(site)->renewedMs);
    elsewhere.now = kNow + kStaleLeaseMs + 1;
    EXPECT_EQ(LeaseState::Live, LookAtLease(site, elsewhere.As(300)).state);
    elsewhere.now = here.now + kStaleLeaseMs + 1;
    EXPECT_EQ(LeaseState::TooOld, LookAtLease(site, elsewhere.As(300)).state);

    // Taken over meanwhile: the renewal leaves the other window's lease alone.
    SiteLease other(elsewhere.As(300, "李工"));
    ASSERT_TRUE(other.Take(site).taken);
    here.now = elsewhere.now + kLeaseRenewMs;
    lease.Renew();
    EXPECT_EQ(300u, LeaseIn(site)->pid);
}

TEST_F(LeaseTest, OpenSitesNamesTheSitesOthersHaveOpen) {
    const std::string a = Folder("一号楼");
    const std::string b = Folder("二号楼");
    SiteLease mine(here.As(100));
    SiteLease theirs(here.As(200, "李工"));
    ASSERT_TRUE(mine.Take(a).taken);
    EXPECT_EQ("", OpenSitesText({a, b}, testsupport::Utf8(root.Path()), here.As(100)))
        << "this window's own site is no news";
    ASSERT_TRUE(theirs.Take(b).taken);
    const std::string text = OpenSitesText({a, b}, testsupport::Utf8(root.Path()), here.As(100));
    EXPECT_NE(std::string::npos, text.find("二号楼 由 李工")) << text;
    EXPECT_EQ(std::string::npos, text.find("一号楼")) << text;
}

// --- through the main window -----------------------------------------------------------

class WindowLeaseTest : public LeaseTest {
  protected:
    void SetUp() override {
        root.Enter();
        site = Folder("三号楼");
        other = Folder("四号楼");
        ASSERT_EQ(model::ImageStatus::Ok,
                  model::CreateImageIfMissing(
                      testsupport::Utf8(testsupport::PathOfUtf8(other) / model::kImageFileName)));
        platform::InstallBackend(&backend);
        fs::current_path(testsupport::PathOfUtf8(site));
    }
    void TearDown() override { platform::InstallBackend(nullptr); }

    // A window of process pid, opened on the current folder as start-up does.
    std::unique_ptr<MainWindow> Open(unsigned long pid, const std::string& user = "张工") {
        auto w = std::make_unique<MainWindow>();
        w->UseSiteLease(here.As(pid, user));
        w->Create();
        return w;
    }
    // The lease question's next answer.
    void Answer(int button) {
        backend.ExpectModal(SiteLeaseQuestion::kDialogId, [button](platform::Dialog& d) {
            EXPECT_NE(std::string::npos,
                      d.GetWindowText(SiteLeaseQuestion::kTextLabel).find("正由 张工"));
            d.UserClick(button);
        });
    }
    size_t Asked() const {
        const auto& log = backend.ModalLog();
        return static_cast<size_t>(std::count(log.begin(), log.end(), SiteLeaseQuestion::kDialogId));
    }

    platform::HeadlessBackend backend;
    std::string site;
    std::string other;
};

TEST_F(WindowLeaseTest, ASecondWindowOpensALeasedSiteReadOnlyOrNotAtAll) {
    auto first = Open(100);
    EXPECT_EQ(0u, Asked());
    EXPECT_EQ(100u, LeaseIn(site)->pid);
    EXPECT_FALSE(first->ReadOnly());

    // 取消: the second window does not open.
    Answer(platform::IDCANCEL);
    auto declined = Open(200, "李工");
    EXPECT_EQ(1u, Asked());
    EXPECT_FALSE(declined->IsOpen());
    EXPECT_EQ(100u, LeaseIn(site)->pid);

    // 只读打开: open, marked in the title, nothing that changes the site can be done.
    Answer(platform::IDOK);
    auto second = Open(200, "李工");
    ASSERT_TRUE(second->IsOpen());
    EXPECT_TRUE(second->ReadOnly());
    EXPECT_NE(std::string::npos, second->Caption().find(editors::kReadOnlyCaptionMark));
    EXPECT_EQ(std::string::npos, first->Caption().find(editors::kReadOnlyCaptionMark));
    for (int id : {kDefaultsButton, kWriteAllButton, kWriteNamesButton, kWriteSelectedButton,
                   kWriteBootButton, kWriteVoiceButton, kResumeButton, kForgetPanelButton}) {
        EXPECT_FALSE(second->IsWindowEnabled(id)) << id;
        EXPECT_TRUE(first->IsWindowEnabled(id) || id == kResumeButton) << id;
    }
    // An editor opens to be looked at; its save is refused and the image stays.
    const std::string before = ReadText(model::kImageFileName);
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [](platform::Dialog& d) {
        EXPECT_NE(std::string::npos, d.Caption().find(editors::kReadOnlyCaptionMark));
        d.UserType(editors::printer_ids::kTestInterval, "9");
        d.UserClick(editors::printer_ids::kSave);
    });
    backend.ClearMessages();
    ASSERT_TRUE(second->UserClick(kPrintButton));
    ASSERT_FALSE(backend.Messages().empty());
    EXPECT_EQ(editors::kReadOnlySiteMessage, backend.Messages().front());
    EXPECT_TRUE(backend.SaveQuestions().empty()) << "nothing asks to save what cannot be";
    EXPECT_EQ(before, ReadText(model::kImageFileName));

    // The read-only window's close leaves the first window's lease; the first's removes it.
    second->UserCancel();
    EXPECT_EQ(100u, LeaseIn(site)->pid);
    first->UserCancel();
    EXPECT_FALSE(LeaseIn(site));
}

TEST_F(WindowLeaseTest, AStaleLeaseIsTakenOverWithANote) {
    struct Case {
        const char* what;
        std::string pc;
        int64_t ageMs;
        const char* why;
    };
    const Case cases[] = {
        {"its process is gone on this PC", here.pc, 0, "不在运行"},
        {"another PC's, over a day old", "PC-机房", kStaleLeaseMs + 60000, "超过一天"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutLease(site, {"李工", c.pc, 300, kNow - c.ageMs, kNow - c.ageMs});
        backend.ClearMessages();
        auto w = Open(100);
        EXPECT_EQ(0u, Asked());
        EXPECT_FALSE(w->ReadOnly());
        EXPECT_TRUE(backend.Messages().empty()) << "the note waits for the window to be up";
        ASSERT_TRUE(backend.Headless().FireNextTimer());
        ASSERT_FALSE(backend.Messages().empty());
        EXPECT_NE(std::string::npos, backend.Messages().front().find(c.why));
        EXPECT_NE(std::string::npos, backend.Messages().front().find("李工"));
        EXPECT_EQ(100u, LeaseIn(site)->pid);
        w->UserCancel();
        EXPECT_FALSE(LeaseIn(site));
    }
}

TEST_F(WindowLeaseTest, TheLeaseFollowsTheSiteAndALeasedSiteCanBeDeclined) {
    auto w = Open(100);
    SiteLease elsewhere(here.As(200, "张工"));
    ASSERT_TRUE(elsewhere.Take(other).taken);

    // 取消: the window stays on its site, with its lease.
    Answer(platform::IDCANCEL);
    backend.ExpectFolder(other);
    ASSERT_TRUE(w->UserClick(kOpenSiteButton));
    EXPECT_EQ(site, w->ShownSite().Folder());
    EXPECT_EQ(100u, LeaseIn(site)->pid);
    EXPECT_FALSE(w->ReadOnly());

    // 只读打开: the window moves, its old site is free, the other keeps its holder.
    Answer(platform::IDOK);
    backend.ExpectFolder(other);
    ASSERT_TRUE(w->UserClick(kOpenSiteButton));
    EXPECT_EQ(other, w->ShownSite().Folder());
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(LeaseIn(site));
    EXPECT_EQ(200u, LeaseIn(other)->pid);

    // Back to a free site: the window holds it and may change it again.
    backend.ExpectFolder(site);
    ASSERT_TRUE(w->UserClick(kOpenSiteButton));
    EXPECT_FALSE(w->ReadOnly());
    EXPECT_TRUE(w->IsWindowEnabled(kWriteAllButton));
    EXPECT_EQ(std::string::npos, w->Caption().find(editors::kReadOnlyCaptionMark));
    EXPECT_EQ(100u, LeaseIn(site)->pid);
    EXPECT_EQ(2u, Asked());
}

TEST_F(WindowLeaseTest, WhatAnotherCopyChangedShowsWhenTheWindowIsActiveAgain) {
    auto w = Open(100);
    const std::string shown = w->GetWindowText(kRecordLabel);
    const std::string panel = "udp 10.0.0.190:4017";
    {
        // The other copy's write leaves its record in the site.
        download::PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel("PanelCfgV20.panel", panel));
        download::WriteEntry e;
        e.link = panel;
        r.BeginWrite(e);
        r.EndWrite(download::WriteOutcome::Done, 1);
    }
    EXPECT_EQ(shown, w->GetWindowText(kRecordLabel)) << "nothing looks while the window is away";
    here.now += kLeaseRenewMs;
    w->UserActivateWindow();
    EXPECT_EQ(here.now, LeaseIn(site)->renewedMs) << "a window in use renews its lease";
    EXPECT_NE(shown, w->GetWindowText(kRecordLabel));
    EXPECT_NE(std::string::npos, w->GetWindowText(kRecordLabel).find(panel));
}

TEST_F(WindowLeaseTest, TheOverviewSaysWhoHasASiteOpen) {
    SiteLease theirs(here.As(200, "李工"));
    ASSERT_TRUE(theirs.Take(other).taken);
    auto w = Open(100);  // holds its own site: no news of it
    SiteOverview overview(testsupport::Utf8(root.Path()), 1, "");
    overview.UseLeaseSystem(here.As(100));
    overview.Create();
    ASSERT_TRUE(backend.Headless().RunUntil([&] { return !overview.Reading(); }, 60000));
    const std::string status = overview.GetWindowText(overview_ids::kProgressLabel);
    EXPECT_NE(std::string::npos, status.find("四号楼 由 李工")) << status;
    EXPECT_EQ(std::string::npos, status.find("三号楼")) << status;
}

}  // namespace
