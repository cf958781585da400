// The site as the unit of work, against the simulated panel: a switch of site refreshes
// everything the window shows of a site, the site's record names the panel the window
// reaches, a write into another panel asks first, a write that relied on the record says
// so, the record of a panel can be forgotten, and a start that is refused says why in the
// status.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/compare_dialog.h"
#include "app/item_boxes.h"
#include "app/record_actions.h"
#include "app/record_controls.h"
#include "app/site.h"
#include "app/write_progress.h"
#include "download/e2e_fixture.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "link/scoped_env.h"
#include "link/trace_transport.h"
#include "model/factory_defaults.h"
#include "office/panel_index.h"
#include "support/job_counts.h"
#include "platform/system/wall_clock.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace {

using e2e::Bytes;
using e2e::kDoneBox;
namespace fs = std::filesystem;
using namespace app::mainwin;

// The ids come out in the order of app::kItemBoxes, the same order Marked() walks, so the two
// vectors can be compared with ==. It is the expected mark list of a site whose record knows
// nothing of the panel.
std::vector<int> AllItems() {
    std::vector<int> all;
    for (const app::ItemBox& box : app::kItemBoxes) all.push_back(box.controlId);
    return all;
}

// Every frame "写所有配置" sends, as the run cuts them.
size_t AllParameterFrames() { return PlanFrames(AllParameterGroups()).size(); }

class SitePanelWindowTest : public e2e::MainWindowE2e {
  protected:
    std::string Here() const { return fs::current_path().string(); }
    std::string PanelName(uint16_t port) const { return "udp 127.0.0.1:" + std::to_string(port); }

    // A folder beside the working one holding a factory image.
    std::string MakeSite(const std::string& name) {
        const fs::path folder = fs::current_path() / name;
        fs::create_directories(folder);
        EXPECT_EQ(ImageStatus::Ok, CreateImageIfMissing((folder / kImageFileName).string()));
        return fs::weakly_canonical(folder).string();
    }
    // A record in folder of one finished write to panel, from sourcePort, knowing nothing.
    static void RecordWrite(const std::string& folder, const std::string& panel,
                            uint16_t sourcePort) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel((fs::path(folder) / "PanelCfgV20.panel").string(), panel));
        WriteEntry e;
        e.startMs = 1700000000000;
        e.link = panel;
        e.sourcePort = sourcePort;
        r.BeginWrite(e);
        r.EndWrite(WriteOutcome::Done, 1700000001000);
    }
    // The item boxes that show "已修改"; with unwritten, those that show "未写入".
    std::vector<int> Marked(bool unwritten = false) const {
        std::vector<int> marked;
        int i = 0;
        const std::string mark = unwritten ? app::kUnwrittenMark : app::kChangedMark;
        for (const app::ItemBox& box : app::kItemBoxes) {
            if (dlg->GetWindowText(kChangedMarkFirst + i++) == mark)
                marked.push_back(box.controlId);
        }
        return marked;
    }
    static void Alter(uint32_t address) {
        Bytes image = e2e::ReadFileBytes(kImageFileName);
        image[address] ^= 0x5A;
        e2e::WriteFileBytes(kImageFileName, image);
    }
    // The end of the last write of the site's record that sent data, as the words show it.
    static std::string LastDataWriteTime() {
        PanelRecord r;
        EXPECT_TRUE(r.Load("PanelCfgV20.panel"));
        for (auto w = r.Writes().rbegin(); w != r.Writes().rend(); ++w) {
            if (w->framesAccepted > 0) return platform::LocalTimeText(w->endMs, platform::TimeFormat::Second);
        }
        return "";
    }
    std::string CompareSummary() {
        std::string summary;
        backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
            summary = d.GetWindowText(app::compare_ids::kSummaryLabel);
        });
        EXPECT_TRUE(dlg->UserClick(kCompareButton));
        return summary;
    }
    // Everything the window derives from the site it is on.
    void ExpectShowing(const std::string& site, const std::vector<int>& marked,
                       const std::string& recordLabel, const std::string& compareSummary) {
        // compareSummary: how the comparison with the site's own record begins.
        EXPECT_EQ(dlg->ShownSite().Folder(), site);
        EXPECT_EQ(dlg->Caption(), app::SiteCaption(dlg->Template().caption, site));
        EXPECT_EQ(Marked(), marked);
        EXPECT_EQ(dlg->GetWindowText(kRecordLabel), recordLabel);
        const app::ProgressFigures cleared = app::StartFigures();
        EXPECT_EQ(dlg->GetProgressPos(kProgressBar), cleared.position);
        EXPECT_EQ(dlg->GetWindowText(kElapsedLabel), cleared.elapsed);
        EXPECT_EQ(dlg->GetWindowText(kLeftLabel), cleared.left);
        EXPECT_EQ(Status(), "");
        const std::string summary = CompareSummary();
        EXPECT_TRUE(summary.starts_with(compareSummary)) << summary;
        ASSERT_TRUE(dlg->UserClick(kReportButton));  // no answer scripted: cancelled
        ASSERT_FALSE(backend->Choosers().empty());
        const auto& chooser = backend->Choosers().back();
        EXPECT_TRUE(chooser.save);
        EXPECT_EQ(chooser.startDir, site);
        EXPECT_EQ(chooser.suggestedName, app::DatedReportFileName(app::TodayText()));
        if (dlg->GetCheck(kTraceCheck)) {
            EXPECT_EQ(dlg->Writer().TracePath(), (fs::path(site) / app::kTraceFileName).string());
        }
    }
    void SwitchByRecentBox(const std::string& site) {
        const int count = dlg->GetCount(kRecentSitesBox);
        for (int i = 0; i < count; ++i) {
            if (dlg->GetItemText(kRecentSitesBox, i) == site) {
                ASSERT_TRUE(dlg->UserSelect(kRecentSitesBox, i));
                return;
            }
        }
        FAIL() << site << " is not among the recent sites";
    }
    uint16_t StartSecondPanel() {
        second = std::make_unique<panelsim::PanelSimServer>();
        AlsoWatch(*second);
        std::string error;
        const uint16_t port = second->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        return port;
    }
    void MoveLinkTo(uint16_t port) {
        ASSERT_TRUE(dlg->UserType(kDestinationPortEdit, std::to_string(port)));
        ASSERT_TRUE(dlg->UserClick(kStartUdpButton));
        ASSERT_TRUE(dlg->UdpState().udpStarted) << LastBox();
    }
    void TearDown() override {
        MainWindowE2e::TearDown();
        if (second) second->Stop();
    }

    // The panel beside the fixture's own sim, with counters of its own, so a test can tell which
    // of the two received a frame.
    std::unique_ptr<panelsim::PanelSimServer> second;
};

TEST_F(SitePanelWindowTest, SwitchingSiteRefreshesEverythingTheWindowShowsOfIt) {
    e2e::WritePatternImage();
    const std::string a = fs::weakly_canonical(Here()).string();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(dlg->UserClick(kTraceCheck));
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    ASSERT_TRUE(Marked().empty());
    ASSERT_NE(Status(), "");
    ASSERT_NE(dlg->GetProgressPos(kProgressBar), app::StartFigures().position);
    const auto traceOfA = fs::file_size(fs::path(a) / app::kTraceFileName);

    const std::string b = MakeSite("b");
    backend->ExpectFolder(b);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    ExpectShowing(b, {}, "主机: 未写入过", app::kNoRecordMessage);
    EXPECT_EQ(Marked(true), AllItems());
    // A site never written keeps the fields, but not the link A's write started.
    EXPECT_TRUE(dlg->GetCheck(kIpRadio));
    EXPECT_EQ(dlg->GetWindowText(kDestinationPortEdit), std::to_string(port));
    EXPECT_FALSE(dlg->UdpState().udpStarted);

    // The trace of B's run goes into B's file; A's stays as it was. The panel is A's, as
    // A's record (a recent site) says.
    StartUdpLink(port);
    backend->ExpectAnswer(true);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    EXPECT_EQ(backend->Questions().back(),
              office::OtherSiteQuestion(office::OtherSiteCase::NeverWritten, panel_link::PanelId::Parse(PanelName(port)), a));
    EXPECT_EQ(fs::file_size(fs::path(a) / app::kTraceFileName), traceOfA);
    EXPECT_GT(fs::file_size(fs::path(b) / app::kTraceFileName), 0u);

    SwitchByRecentBox(a);
    ExpectShowing(a, {}, "主机: " + PanelName(port), app::kSameAsRecordText);
    SwitchByRecentBox(b);
    ExpectShowing(b, AllItems(), "主机: " + PanelName(port), "共 ");
}

TEST_F(SitePanelWindowTest, TheSitesPanelChoosesTheTransportAndAnUnwrittenSiteKeepsIt) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    const std::string udpSite = MakeSite("udp-site");
    // Neither recorded panel exists; the test looks only at what the window takes over from the
    // records.
    RecordWrite(udpSite, "udp 10.0.0.77:4100", 4200);
    const std::string serialSite = MakeSite("serial-site");
    RecordWrite(serialSite, "serial /dev/ttyUSB7", 0);
    const std::string newSite = MakeSite("new-site");

    backend->ExpectFolder(udpSite);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    EXPECT_TRUE(dlg->GetCheck(kIpRadio));
    EXPECT_FALSE(dlg->GetCheck(kSerialRadio));
    EXPECT_EQ(dlg->GetWindowText(kDeviceIpEdit), "10.0.0.77");
    EXPECT_EQ(dlg->GetWindowText(kDestinationPortEdit), "4100");
    EXPECT_EQ(dlg->GetWindowText(kSourcePortEdit), "4200");
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    // The link still went to the first site's panel: the site's own needs 启动IP.
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    // The counter before the refused write. It has to be the same afterwards, since the first
    // panel is still running and would count a stray frame.
    const uint64_t frames = sim->GetCounters().frames;
    // RunJob holds true although the start is refused, so the box, the status and the frame
    // counter carry the check.
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(LastBox(), "请先按启动IP");
    EXPECT_EQ(Status(), "请先按启动IP");
    EXPECT_EQ(sim->GetCounters().frames, frames);

    // A serial panel: the line, not the device, which is this PC's.
    const std::string port1 = dlg->GetWindowText(kComPortBox);
    backend->ExpectFolder(serialSite);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    EXPECT_TRUE(dlg->GetCheck(kSerialRadio));
    EXPECT_FALSE(dlg->GetCheck(kIpRadio));
    EXPECT_EQ(dlg->GetWindowText(kComPortBox), port1);
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());

    backend->ExpectFolder(newSite);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    // A site without a record changes nothing: the serial radio comes from the site just left, and
    // the IP fields still hold what the UDP site set two switches ago.
    EXPECT_TRUE(dlg->GetCheck(kSerialRadio));
    EXPECT_EQ(dlg->GetWindowText(kDeviceIpEdit), "10.0.0.77");
    EXPECT_EQ(dlg->GetWindowText(kDestinationPortEdit), "4100");
    EXPECT_EQ(dlg->GetWindowText(kSourcePortEdit), "4200");
}

// A link open to the site's own panel stays open across the switch.
TEST_F(SitePanelWindowTest, ALinkToTheSitesOwnPanelStaysOpen) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    const std::string same = MakeSite("same");
    // The recorded name has to match the open link's exactly; that match is what keeps the link
    // open and lets the write below go without a question.
    RecordWrite(same, PanelName(port), 0);
    backend->ExpectFolder(same);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    EXPECT_TRUE(dlg->UdpState().udpStarted);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(LastBox(), kDoneBox);
    EXPECT_TRUE(backend->Questions().empty());
}

TEST_F(SitePanelWindowTest, AWriteIntoAnotherPanelAsksFirstAndNoSendsNothing) {
    const uint16_t first = StartPanelUdp();
    const uint16_t other = StartSecondPanel();
    OpenWindow();
    StartUdpLink(first);
    // This write makes the record name the first panel. Without it there would be no other panel
    // to ask about.
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    MoveLinkTo(other);

    const size_t boxes = Boxes().size();
    backend->ExpectAnswer(false);
    // A plain click and not RunJob, since after a 否 no run is expected to start.
    ASSERT_TRUE(dlg->UserClick(kWriteBootButton));
    const std::string question = app::AnotherPanelQuestion(PanelName(first), PanelName(other));
    // The wording is spelled out once here; the comparison below then uses the function's result.
    EXPECT_EQ(question,
              "此站点上次写入的是主机 " + PanelName(first) + "，本次将写入主机 " +
                  PanelName(other) + "。确定要写入吗？");
    ASSERT_EQ(backend->Questions(), std::vector<std::string>{question});
    EXPECT_FALSE(dlg->WriteInProgress());
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(Status(), "");
    // Two seconds of simulated time give a run that had started in spite of the answer the chance
    // to send, which makes the zero below mean something.
    backend->Headless().Advance(2000);
    EXPECT_EQ(second->GetCounters().frames, 0u);

    backend->ExpectAnswer(true);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(LastBox(), kDoneBox);
    // Exactly one boot write has arrived, so the declined attempt left nothing behind to be sent
    // later.
    EXPECT_EQ(second->GetCounters().stored, testsupport::BootFrames());
    EXPECT_EQ(dlg->GetWindowText(kRecordLabel), "主机: " + PanelName(other));
    PanelRecord kept;
    EXPECT_TRUE(kept.Load(PanelRecord::ArchivePath("PanelCfgV20.panel", PanelName(first))))
        << "the first panel's record is kept as it was";

    // Told instead of asked (the command line): the sentence, and the write goes on.
    dlg->AskBeforeAnotherPanel(false);
    MoveLinkTo(first);
    ASSERT_TRUE(dlg->UserClick(kWriteBootButton));
    // The sentence about the other panel is a box too, and it comes up before the run. Waiting
    // until kDoneBox is last again therefore waits for the end of this run and not of the one
    // before.
    ASSERT_TRUE(Drive([&] { return !dlg->WriteInProgress() && LastBox() == kDoneBox; }));
    // Still the two questions from above, one answered no and one yes.
    EXPECT_EQ(backend->Questions().size(), 2u);
    ASSERT_GE(Boxes().size(), 2u);
    // The box before the last. The names are the other way round from the question above, because
    // the record now names the second panel and the link goes to the first.
    EXPECT_EQ(Boxes()[Boxes().size() - 2],
              app::AnotherPanelSentence(PanelName(other), PanelName(first)));
    EXPECT_EQ(LastBox(), kDoneBox);
    // The first panel has received the opening boot write and this one; the two in between were
    // aimed at the other panel.
    EXPECT_EQ(sim->GetCounters().stored, 2 * testsupport::BootFrames());
}

TEST_F(SitePanelWindowTest, AWriteOfOnlyWhatChangedSaysWhatItSentAndReliedOn) {
    e2e::WritePatternImage();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    const std::string written = LastDataWriteTime();
    ASSERT_TRUE(dlg->UserClick(kChangedOnlyCheck));

    const uint64_t frames = sim->GetCounters().frames;
    ASSERT_TRUE(RunJob(kWriteAllButton));
    // Nothing differs: the last frame goes again, and only its acceptance says up to date.
    const std::string upToDate = "主机已是最新（主机已接受重发的 1 帧；依据 " + written +
                                 " 的写入记录，主机已有其余 " +
                                 std::to_string(AllParameterFrames() - 1) + " 帧，未重发）。";
    EXPECT_EQ(LastBox(), upToDate);
    EXPECT_EQ(Status(), upToDate);
    EXPECT_EQ(std::count(Boxes().begin(), Boxes().end(), kDoneBox), 1) << "only the first run's";
    EXPECT_EQ(sim->GetCounters().frames, frames + 1);

    Alter(15000 + 16 * 77);  // one zone name
    ASSERT_TRUE(dlg->GetCheck(kChangedOnlyCheck)) << "the setting stays for the next write";
    ASSERT_TRUE(RunJob(kWriteAllButton));
    EXPECT_EQ(LastBox(), "写完成!\n已发送 1 帧；依据 " + written + " 的写入记录，主机已有其余 " +
                             std::to_string(AllParameterFrames() - 1) + " 帧，未重发。");
    EXPECT_EQ(Status(), "写完毕! 发送 1 帧，主机已有 " +
                            std::to_string(AllParameterFrames() - 1) + " 帧");
    EXPECT_EQ(sim->GetCounters().frames, frames + 2);

    // A whole write says what it always said.
    ASSERT_TRUE(dlg->UserClick(kChangedOnlyCheck));
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(LastBox(), kDoneBox);
    EXPECT_EQ(Status(), "写完毕!");
}

TEST_F(SitePanelWindowTest, ForgettingThePanelsRecordSendsEverythingAndLeavesOtherPanels) {
    e2e::WritePatternImage();
    const uint16_t first = StartPanelUdp();
    const uint16_t other = StartSecondPanel();
    OpenWindow();
    // The other panel is written first, so that the write to the first panel puts its record into
    // the archive, where forgetting must not reach it.
    StartUdpLink(other);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    MoveLinkTo(first);
    backend->ExpectAnswer(true);  // another panel than the record's
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    const std::string archive = PanelRecord::ArchivePath("PanelCfgV20.panel", PanelName(other));
    // The archive's bytes as they are before anything is forgotten, to be compared whole at the
    // end.
    const Bytes otherRecord = e2e::ReadFileBytes(archive);
    ASSERT_FALSE(otherRecord.empty());
    ASSERT_TRUE(Marked().empty());

    const std::string question = app::ForgetPanelQuestion(PanelName(first));
    backend->ExpectAnswer(false);
    ASSERT_TRUE(dlg->UserClick(kForgetPanelButton));
    EXPECT_EQ(backend->Questions().back(), question);
    EXPECT_TRUE(Marked().empty()) << "否 forgets nothing";

    backend->ExpectAnswer(true);
    ASSERT_TRUE(dlg->UserClick(kForgetPanelButton));
    EXPECT_EQ(LastBox(), app::ForgetPanelMessage(PanelName(first), ForgetResult::Forgotten));
    EXPECT_EQ(Marked(), AllItems());
    EXPECT_EQ(dlg->GetWindowText(kRecordLabel), "主机: " + PanelName(first))
        << "the site still knows its panel";
    EXPECT_EQ(e2e::ReadFileBytes(archive), otherRecord);

    ASSERT_TRUE(dlg->UserClick(kChangedOnlyCheck));
    const uint64_t frames = sim->GetCounters().frames;
    ASSERT_TRUE(RunJob(kWriteAllButton));
    // With the record forgotten, a write of only what changed has nothing to rely on and sends as
    // many frames as a full one.
    EXPECT_EQ(sim->GetCounters().frames - frames, AllParameterFrames());
    // Only the beginning is compared, since a write of only what changed may add a line of its own
    // after the usual text.
    EXPECT_TRUE(LastBox().starts_with(kDoneBox)) << LastBox();
}

// Each refused start replaces what the run before left in the status.
TEST_F(SitePanelWindowTest, ARefusedStartSaysWhyInTheStatus) {
    // COM1 is pointed at a path that does not exist, so opening it fails on any machine, whatever
    // ports it has. Set before the window opens and put back when the test ends.
    ScopedEnv com1("PANEL_COM1", (fs::current_path() / "no-such-port").string());
    OpenWindow();
    struct Case {
        const char* what;
        std::function<void()> press;
        std::string status;
    };
    // The cases share one window and run in this order, so the serial radio chosen in the second
    // stays chosen for those after it.
    const Case cases[] = {
        {"UDP not started",
         [&] {
             ASSERT_TRUE(dlg->UserClick(kIpRadio));
             ASSERT_TRUE(dlg->UserClick(kWriteBootButton));
         },
         "请先按启动IP"},
        {"the port missing",
         [&] {
             ASSERT_TRUE(dlg->UserClick(kSerialRadio));
             ASSERT_TRUE(dlg->UserClick(kWriteBootButton));
         },
         "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序"},
        {"nothing ticked", [&] { ASSERT_TRUE(dlg->UserClick(kWriteSelectedButton)); },
         "请选择需要写入的配置项!"},
        {"no voice file, none chosen", [&] { ASSERT_TRUE(dlg->UserClick(kWriteVoiceButton)); },
         ""},
        {"nothing to resume", [&] { ASSERT_TRUE(dlg->UserClick(kResumeButton)); },
         app::kNoRecordMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this text an empty status would pass whether or not the refused start had
        // cleared it.
        dlg->SetWindowText(kStatusEdit, "写完毕!");  // what a run before left
        c.press();
        ASSERT_TRUE(Drive([&] { return !dlg->WriteInProgress(); }));
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(SitePanelWindowTest, StartingTheLinkShowsItIsOpen) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    const std::string status = Status();
    const std::string head = "IP已启动 本机 " + dlg->UdpState().localAddressText + ":";
    ASSERT_TRUE(status.starts_with(head)) << status;
    // What follows the colon is the port alone, so a status with anything after the port fails the
    // digit check.
    const std::string localPort = status.substr(head.size());
    ASSERT_FALSE(localPort.empty());
    EXPECT_EQ(localPort.find_first_not_of("0123456789"), std::string::npos) << localPort;
    EXPECT_GT(std::stoi(localPort), 0) << "the port the system chose for source port 0";
}

// --- sites and the panels of other sites ------------------------------------------------

class OtherSitesPanelTest : public SitePanelWindowTest {
  protected:
    // Where the window keeps its index: fixed when the test starts, as a switch of site
    // changes the working folder.
    std::string IndexFolder() const { return indexFolder_; }
    office::PanelIndex Index() const { return office::PanelIndex(IndexFolder()); }
    void OpenWindowWithIndex(Clock clock = Clock::Injected) {
        OpenWindow(clock);
        dlg->UsePanelIndex(IndexFolder());
    }
    // The first write's question, declined (nothing goes out) and then accepted.
    void ExpectAskedThenWritten(int button, const std::string& question,
                                const std::function<uint64_t()>& framesReceived) {
        const uint64_t before = framesReceived();
        const size_t asked = backend->Questions().size();
        backend->ExpectAnswer(false);
        ASSERT_TRUE(dlg->UserClick(button));
        ASSERT_EQ(backend->Questions().size(), asked + 1);
        EXPECT_EQ(backend->Questions().back(), question);
        EXPECT_FALSE(dlg->WriteInProgress());
        EXPECT_EQ(framesReceived(), before) << "否 sends nothing";
        backend->ExpectAnswer(true);
        ASSERT_TRUE(RunJob(button));
        EXPECT_TRUE(LastBox().starts_with(kDoneBox)) << LastBox();
        EXPECT_GT(framesReceived(), before);
    }

    void SetUp() override {
        SitePanelWindowTest::SetUp();
        indexFolder_ = (fs::current_path() / "index").string();
    }

    std::string indexFolder_;
};

// Site a's panel, known from the index (written by another window, or the command line)
// or from a recent site's record, is not where a site never written goes unasked; the
// link a's write started does not survive the switch either.
TEST_F(OtherSitesPanelTest, ASiteNeverWrittenAsksBeforeItsFirstWriteIntoAnotherSitesPanel) {
    enum class Known { Index, RecentRecord };
    for (const Known known : {Known::Index, Known::RecentRecord}) {
        SCOPED_TRACE(known == Known::Index ? "known from the index"
                                           : "from a recent site's record");
        const uint16_t port = StartPanelUdp();
        fs::remove_all(IndexFolder());
        const std::string fresh = MakeSite(known == Known::Index ? "fresh-1" : "fresh-2");
        const std::string a = MakeSite(known == Known::Index ? "a-1" : "a-2");
        fs::current_path(fresh);
        OpenWindowWithIndex();
        if (known == Known::Index) {
            ASSERT_TRUE(Index().Note(panel_link::PanelId::Parse(PanelName(port)), a));
        } else {
            RecordWrite(a, PanelName(port), 0);
            backend->ExpectFolder(a);
            ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
            SwitchByRecentBox(fresh);
        }
        ASSERT_EQ(dlg->GetWindowText(kRecordLabel), "主机: 未写入过");
        EXPECT_EQ(Marked(true), AllItems()) << "nothing is known of its panel";
        StartUdpLink(port);
        ExpectAskedThenWritten(
            kWriteBootButton,
            office::OtherSiteQuestion(office::OtherSiteCase::NeverWritten, panel_link::PanelId::Parse(PanelName(port)), a),
            [&] { return sim->GetCounters().frames; });
        EXPECT_EQ(Index().SiteOf(panel_link::PanelId::Parse(PanelName(port))), fresh) << "the panel is this site's now";
        EXPECT_TRUE(Marked(true).empty());

        // Written, and the panel its own: no question any more.
        const size_t asked = backend->Questions().size();
        ASSERT_TRUE(RunJob(kWriteBootButton));
        EXPECT_EQ(LastBox(), kDoneBox);
        EXPECT_EQ(backend->Questions().size(), asked);
        dlg.reset();
        sim->Stop();
    }
}

// After a's write the link is open to a's panel; a site never written that is opened next
// gets no link (its next write needs 启动IP, which shows the address), and a site whose
// record names that same panel keeps it.
TEST_F(OtherSitesPanelTest, ALinkOfAnotherSiteIsClosedOnTheSwitchUnlessTheSitesRecordNamesIt) {
    const uint16_t port = StartPanelUdp();
    OpenWindowWithIndex();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    const std::string fresh = MakeSite("fresh");
    backend->ExpectFolder(fresh);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    const uint64_t frames = sim->GetCounters().frames;
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(LastBox(), "请先按启动IP");
    EXPECT_EQ(sim->GetCounters().frames, frames);
    EXPECT_EQ(dlg->GetWindowText(kDeviceIpEdit), "127.0.0.1") << "the fields stay";
    EXPECT_EQ(dlg->GetWindowText(kDestinationPortEdit), std::to_string(port));
}

// Over serial there is no link to start: the index knows the cable's panel as a's.
TEST_F(OtherSitesPanelTest, OverSerialTheFirstWriteOfASiteNeverWrittenAsksToo) {
    StartPanelPty();
    if (IsSkipped()) return;
    const std::string a = fs::weakly_canonical(Here()).string();
    OpenWindowWithIndex(Clock::Real);
    ASSERT_TRUE(dlg->GetCheck(kSerialRadio));
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    const std::string panel = dlg->Records().SitePanelName();
    ASSERT_TRUE(panel.starts_with("serial ")) << panel;
    EXPECT_EQ(Index().SiteOf(panel_link::PanelId::Parse(panel)), a);

    const std::string fresh = MakeSite("fresh");
    backend->ExpectFolder(fresh);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    ExpectAskedThenWritten(kWriteBootButton,
                           office::OtherSiteQuestion(office::OtherSiteCase::NeverWritten, panel_link::PanelId::Parse(panel), a),
                           [&] { return sim->GetCounters().frames; });
    EXPECT_EQ(Index().SiteOf(panel_link::PanelId::Parse(panel)), fresh);
}

// 另存站点为 starts a new site: the copy is never written, so its first write into the
// original's panel asks, naming the original.
TEST_F(OtherSitesPanelTest, ACopyMadeBySaveAsIsNeverWrittenAndAsksNamingTheOriginal) {
    e2e::WritePatternImage();
    const std::string a = fs::weakly_canonical(Here()).string();
    const uint16_t port = StartPanelUdp();
    OpenWindowWithIndex();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteAllButton));
    ASSERT_EQ(LastBox(), kDoneBox);
    const std::string copy = (fs::path(a) / "copy").string();
    backend->ExpectFolder(copy);
    ASSERT_TRUE(dlg->UserClick(kSaveSiteAsButton));
    ASSERT_EQ(dlg->ShownSite().Folder(), copy);
    EXPECT_EQ(dlg->GetWindowText(kRecordLabel), "主机: 未写入过");
    EXPECT_EQ(Marked(true), AllItems());
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    EXPECT_EQ(e2e::ReadFileBytes(fs::path(copy) / kImageFileName), e2e::ReadFileBytes(fs::path(a) / kImageFileName));

    StartUdpLink(port);
    ASSERT_TRUE(dlg->UserClick(kChangedOnlyCheck));
    ExpectAskedThenWritten(
        kWriteAllButton,
        office::OtherSiteQuestion(office::OtherSiteCase::NeverWritten, panel_link::PanelId::Parse(PanelName(port)), a),
        [&] { return sim->GetCounters().frames; });
}

// A folder copied by hand keeps its record: both sites name one panel, and writing either
// asks first, naming the other.
TEST_F(OtherSitesPanelTest, TwoSitesNamingOnePanelAskBeforeEitherIsWritten) {
    const std::string a = fs::weakly_canonical(Here()).string();
    const uint16_t port = StartPanelUdp();
    OpenWindowWithIndex();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    const std::string copy = (fs::path(a) / "by-hand").string();
    fs::create_directories(copy);
    for (const char* name : {kImageFileName, "PanelCfgV20.panel"}) {
        fs::copy_file(fs::path(a) / name, fs::path(copy) / name);
    }
    backend->ExpectFolder(copy);
    ASSERT_TRUE(dlg->UserClick(kOpenSiteButton));
    EXPECT_EQ(dlg->GetWindowText(kRecordLabel), "主机: " + PanelName(port));
    EXPECT_TRUE(dlg->UdpState().udpStarted) << "the record names the panel the link reaches";

    const auto frames = [&] { return sim->GetCounters().frames; };
    ExpectAskedThenWritten(
        kWriteBootButton,
        office::OtherSiteQuestion(office::OtherSiteCase::SamePanel, panel_link::PanelId::Parse(PanelName(port)), a), frames);
    EXPECT_EQ(Index().SiteOf(panel_link::PanelId::Parse(PanelName(port))), copy);

    SwitchByRecentBox(a);
    ExpectAskedThenWritten(
        kWriteBootButton,
        office::OtherSiteQuestion(office::OtherSiteCase::SamePanel, panel_link::PanelId::Parse(PanelName(port)), copy), frames);
}

}  // namespace
