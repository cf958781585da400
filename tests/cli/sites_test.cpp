// The office side of panelcfg-cli as a process: "sites" prints every site below a folder
// in three formats with an exit status a script can alert on, and "write --changed
// --sites" writes several sites into several simulated panels at once, a faulty panel
// ending only its own site, nothing of one site reaching another's panel or files, and
// Ctrl-C stopping them all cleanly.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/options.h"
#include "documents/utf8.h"
#include "link/scoped_env.h"
#include "office/batch_write.h"
#include "office/panel_index.h"
#include "office/site_fixture.h"
#include "panelsim/server.h"
#include "platform/system/child_process.h"
#include "platform/system/folders.h"
#include "support/temp_dir.h"

using namespace officetest;
using download::WriteOutcome;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together, as they came
};

// The command line started with args; interrupt, when set, is asked once the output holds
// it whether to send Ctrl-C now.
CliRun RunCli(const std::vector<std::string>& args,
              const std::function<bool(const std::string&)>& interrupt = {}) {
    platform::process::ChildProcess cli;
    CliRun run;
    if (!cli.Start(PANELCFG_CLI, args)) {
        ADD_FAILURE() << "panelcfg-cli did not start";
        return run;
    }
    bool interrupted = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::optional<int> code;
    while (!(code = cli.Poll()) && std::chrono::steady_clock::now() < giveUp) {
        run.output += cli.ReadAvailable();
        if (interrupt && !interrupted && interrupt(run.output)) {
            cli.Interrupt();
            interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.output += cli.ReadAvailable();
    EXPECT_TRUE(code) << "panelcfg-cli did not end in time:\n" << run.output;
    run.exitCode = code.value_or(-1);
    return run;
}

std::string PanelName(uint16_t port) { return "udp 127.0.0.1:" + std::to_string(port); }

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class CliSitesTest : public ::testing::Test {
  protected:
    // A site whose image differs from every other site's in its last frame, and whose
    // record names panel, the panel lacking the last pending frames of all parameters.
    std::string Site(const std::string& name, const std::string& panel,
                     size_t pending = AllFrames().size()) {
        const std::string site = root / name;
        MakeSite(site);
        WriteMark(site, static_cast<uint8_t>(0x41 + sites_.size()));
        if (!panel.empty()) {
            RecordWrite(site, panel, AllFrames().size() - pending, WriteOutcome::Done);
        }
        sites_.push_back(site);
        return site;
    }
    static void WriteMark(const std::string& site, uint8_t mark) {
        model::ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(ImageOf(site)));
        ASSERT_TRUE(image.WriteAt(AllFrames().back().address, &mark, 1));
        ASSERT_TRUE(image.Close());
    }
    uint16_t Panel(panelsim::SimOptions options = {}) {
        panels_.push_back(std::make_unique<panelsim::PanelSimServer>(options));
        std::string error;
        const uint16_t port = panels_.back()->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        return port;
    }
    // The panel holds exactly the site's image in the last frames of all parameters.
    static void ExpectPanelHoldsSite(const panelsim::PanelSimServer& panel, const std::string& site,
                                     size_t frames) {
        const auto memory = panel.Memory();
        const auto image = ReadImage(site);
        const auto plan = AllFrames();
        for (auto frame = plan.end() - static_cast<std::ptrdiff_t>(frames); frame != plan.end();
             ++frame) {
            const auto data = download::FrameData(*frame, image, {});
            ASSERT_TRUE(std::equal(data.begin(), data.end(), memory.begin() + frame->address))
                << site << " at " << frame->address;
        }
    }
    static std::vector<download::WriteEntry> Writes(const std::string& site) {
        download::PanelRecord record;
        EXPECT_TRUE(record.Load(RecordOf(site))) << site;
        return record.Writes();
    }

    testsupport::TempDir root;
    std::vector<std::string> sites_;
    std::vector<std::unique_ptr<panelsim::PanelSimServer>> panels_;
};

TEST_F(CliSitesTest, SitesPrintsEveryFormatAndExitsOneWhenASiteNeedsLooking) {
    const std::string done = Site("a", "");
    RecordWrite(done, PanelName(4017), AllFrames().size(), WriteOutcome::Done);
    CliRun text = RunCli({"sites", root.Path().string()});
    EXPECT_EQ(text.exitCode, cli::kExitOk) << text.output;
    EXPECT_NE(text.output.find("a  "), std::string::npos) << text.output;
    EXPECT_NE(text.output.find(PanelName(4017)), std::string::npos);

    Site("b", "");  // never written
    const std::string failed = Site("c", "");
    RecordWrite(failed, PanelName(4018), 5, WriteOutcome::Failed);
    struct FormatCase {
        const char* format;
        const char* mustHold;
    };
    for (const FormatCase& c : {FormatCase{"text", office::kNeverWrittenText},
                                FormatCase{"csv", "site,panel,same_panel_as,last_write"},
                                FormatCase{"json", "\"pending_frames\": null"}}) {
        const CliRun run = RunCli({"sites", root.Path().string(), "--format", c.format});
        EXPECT_EQ(run.exitCode, cli::kExitFailed) << c.format << run.output;
        EXPECT_NE(run.output.find(c.mustHold), std::string::npos) << c.format << run.output;
        EXPECT_NE(run.output.find("失败"), std::string::npos) << c.format;
    }
    const CliRun json = RunCli({"sites", root.Path().string(), "--format=json"});
    EXPECT_EQ(Count(json.output, "\"site\": "), 3u);
    EXPECT_EQ(Count(json.output, "\"pending_frames\": " + std::to_string(AllFrames().size() - 5)),
              1u);
    const CliRun csv = RunCli({"sites", root.Path().string(), "--format", "csv"});
    EXPECT_EQ(Count(csv.output, "\n"), 4u);  // the heading and a row a site
}

TEST_F(CliSitesTest, BadOfficeArgumentsTouchNothing) {
    const std::string site = Site("a", PanelName(9));
    const auto before = ReadImage(site);
    const std::vector<std::vector<std::string>> cases = {
        {"sites"},
        {"sites", "x", "y"},
        {"sites", "x", "--show-passwords"},
        {"sites", "x", "--format", "html"},
        {"--dir", site, "sites", "x"},
        {"write", "--sites", site},
        {"write", "--changed", "--sites"},
        {"write", "--changed", "--sites", site, "--udp", "127.0.0.1", "--dport", "9", "--sport",
         "0"},
        {"write", "--changed", "--sites", site, "--all"},
        {"write", "--changed", "--sites", site, "--trace", "t.txt"},
        {"write", "--changed", "--sites", site, "--parallel", "0"},
        {"write", "--changed", "--sites", site, "--parallel",
         std::to_string(office::kMaxParallel + 1)},
        {"write", "--changed", "--parallel", "2", "--udp", "127.0.0.1", "--dport", "9", "--sport",
         "0"},
        {"export", "--parallel", "2"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, cli::kExitUsage) << args.front() << " " << run.output;
    }
    EXPECT_EQ(ReadImage(site), before);
    EXPECT_EQ(Writes(site).size(), 1u);
}

TEST_F(CliSitesTest, SitesWithoutAKnownPanelRefuseTheBatchBeforeAnythingStarts) {
    const uint16_t port = Panel();
    Site("a", PanelName(port));
    const std::string never = Site("b", "");
    const CliRun run = RunCli({"write", "--changed", "--sites", root.Path().string()});
    EXPECT_EQ(run.exitCode, cli::kExitFailed);
    EXPECT_NE(run.output.find(never), std::string::npos) << run.output;
    EXPECT_EQ(panels_.front()->GetCounters().frames, 0u);
}

// One healthy panel, one silent from the start, one busy, one answering from another
// port, all written together: each ends on its own, each panel holds only its own site.
// Answers from another port than the panel's are never taken, so that site fails like
// the silent one, and its record claims nothing. A few frames a site keep the busy
// panel's reply frames (150 ms apart) short.
TEST_F(CliSitesTest, FaultyPanelsEndOnlyTheirOwnSitesAndNothingCrosses) {
    constexpr size_t kPending = 4;
    panelsim::SimOptions silent, busy, otherPort;
    silent.silentAfter = 0;
    busy.busyAnswers = 2;
    otherPort.answerFromOtherPort = true;
    const std::vector<uint16_t> ports = {Panel(), Panel(silent), Panel(busy), Panel(otherPort)};
    const std::vector<std::string> names = {"healthy", "silent", "busy", "other-port"};
    for (size_t i = 0; i < ports.size(); ++i) Site(names[i], PanelName(ports[i]), kPending);
    const CliRun run = RunCli({"write", "--changed", "--sites", root.Path().string(), "--parallel",
                               std::to_string(ports.size())});
    EXPECT_EQ(run.exitCode, cli::kExitFailed) << run.output;
    for (size_t i = 0; i < ports.size(); ++i) {
        const bool fails = names[i] == "silent" || names[i] == "other-port";
        const auto writes = Writes(sites_[i]);
        ASSERT_EQ(writes.size(), 2u) << names[i];
        EXPECT_EQ(writes.back().outcome, fails ? WriteOutcome::Failed : WriteOutcome::Done)
            << names[i] << "\n"
            << run.output;
        EXPECT_EQ(writes.back().link, PanelName(ports[i]));
        if (!fails) ExpectPanelHoldsSite(*panels_[i], sites_[i], kPending);
        if (fails) EXPECT_EQ(writes.back().framesAccepted, 0u) << names[i];
        // Each frame once: a resend that a loaded machine made is stored again.
        if (!fails) EXPECT_EQ(writes.back().framesAccepted, kPending) << names[i];
        if (!fails) {
            const auto& c = panels_[i]->GetCounters();
            EXPECT_EQ(c.stored - c.storedAgain, kPending) << names[i];
        }
        // Each site traced its own run, into its own folder, over its own panel's port.
        std::ifstream trace(fs::path(sites_[i]) / "PanelCfgV20-trace.txt");
        const std::string traced(std::istreambuf_iterator<char>(trace), {});
        EXPECT_NE(traced.find("open udp 127.0.0.1:" + std::to_string(ports[i])), std::string::npos)
            << names[i];
        for (size_t j = 0; j < ports.size(); ++j) {
            if (j != i) EXPECT_EQ(traced.find(":" + std::to_string(ports[j])), std::string::npos);
        }
        EXPECT_EQ(Count(run.output, sites_[i] + "  "), 2u) << names[i];  // its line and its row
    }
    EXPECT_EQ(panels_[1]->GetCounters().stored, 0u);
    EXPECT_EQ(Count(run.output, "完成  /"), 2u) << run.output;
    EXPECT_EQ(Count(run.output, "失败  /"), 2u) << run.output;
}

// Sites whose records show their panels holding everything: each site's write sends the
// one frame that checks its panel, so the batch says 完成 only for the panel that answered
// and 失败 for the one that is quiet, never a success without an answer.
TEST_F(CliSitesTest, SitesWithNothingToSendCheckTheirPanelsAndAQuietOneFails) {
    panelsim::SimOptions quiet;
    quiet.silentAfter = 0;
    const std::vector<uint16_t> ports = {Panel(), Panel(quiet)};
    Site("answering", PanelName(ports[0]), 0);
    Site("quiet", PanelName(ports[1]), 0);
    const CliRun run = RunCli({"write", "--changed", "--sites", root.Path().string()});
    EXPECT_EQ(run.exitCode, cli::kExitFailed) << run.output;
    for (size_t i = 0; i < ports.size(); ++i) {
        const auto writes = Writes(sites_[i]);
        ASSERT_EQ(writes.size(), 2u) << sites_[i];
        EXPECT_TRUE(writes.back().check) << sites_[i];
        EXPECT_EQ(writes.back().outcome, i == 0 ? WriteOutcome::Done : WriteOutcome::Failed)
            << run.output;
        EXPECT_GE(panels_[i]->GetCounters().frames, 1u) << "the check reached " << sites_[i];
    }
    EXPECT_EQ(panels_[0]->GetCounters().stored, 1u);
    EXPECT_EQ(panels_[1]->GetCounters().stored, 0u);
    EXPECT_EQ(Count(run.output, "完成  /"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "失败  /"), 1u) << run.output;
}

TEST_F(CliSitesTest, CtrlCStopsEverySiteCleanlyAndStartsNoOther) {
    panelsim::SimOptions slow;
    slow.answerDelay = std::chrono::milliseconds(100);
    const uint16_t first = Panel(slow), second = Panel(slow), third = Panel(slow);
    Site("a", PanelName(first));
    Site("b", PanelName(second));
    const std::string waiting = Site("c", PanelName(third));
    const CliRun run = RunCli(
        {"write", "--changed", "--sites", root.Path().string(), "--parallel", "2"},
        [&](const std::string&) {
            return panels_[0]->GetCounters().stored > 2 && panels_[1]->GetCounters().stored > 2;
        });
    EXPECT_EQ(run.exitCode, cli::kExitInterrupted) << run.output;
    for (size_t i = 0; i < 2; ++i) {
        const auto writes = Writes(sites_[i]);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes.back().outcome, WriteOutcome::Stopped) << run.output;
    }
    EXPECT_EQ(Writes(waiting).size(), 1u);  // never started
    EXPECT_EQ(panels_[2]->GetCounters().frames, 0u);
    EXPECT_EQ(Count(run.output, "已停止  /"), 3u) << run.output;
    EXPECT_NE(run.output.find("未开始"), std::string::npos);
}

// The command line keeps the window's index of which site each panel was last written for:
// the first write of a site never written into another site's panel says whose it is (the
// line is given explicitly, so it writes), and the panel is this site's afterwards.
TEST_F(CliSitesTest, AFirstWriteIntoAnotherSitesPanelSaysWhoseItIsAndWrites) {
    testsupport::TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
    const uint16_t port = Panel();
    const std::string a = Site("a", "");
    const std::string b = Site("b", "");
    const std::vector<std::string> line = {
        "write", "--all", "--udp", "127.0.0.1", "--dport", std::to_string(port), "--sport", "0"};
    auto writeIn = [&](const std::string& site) {
        std::vector<std::string> args = {"--dir", site};
        args.insert(args.end(), line.begin(), line.end());
        return RunCli(args);
    };
    const CliRun first = writeIn(a);
    ASSERT_EQ(first.exitCode, cli::kExitOk) << first.output;
    EXPECT_EQ(first.output.find("此站点尚未写入过主机"), std::string::npos) << first.output;
    const office::PanelIndex index(platform::folders::Join(
        platform::folders::Join(config.Path().string(), "panelcfg"), "panels"));
    EXPECT_EQ(index.SiteOf(panel_link::PanelId::Parse(PanelName(port))), a);

    const CliRun second = writeIn(b);
    EXPECT_EQ(second.exitCode, cli::kExitOk) << second.output;
    EXPECT_NE(second.output.find(office::OtherSiteSentence(office::OtherSiteCase::NeverWritten,
                                                           panel_link::PanelId::Parse(PanelName(port)), a)),
              std::string::npos)
        << second.output;
    ExpectPanelHoldsSite(*panels_.front(), b, AllFrames().size());
    EXPECT_EQ(index.SiteOf(panel_link::PanelId::Parse(PanelName(port))), b);

    // a's record still names the panel, which holds b's now: a's next write says so.
    const CliRun again = writeIn(a);
    EXPECT_EQ(again.exitCode, cli::kExitOk) << again.output;
    EXPECT_NE(again.output.find(
                  office::OtherSiteSentence(office::OtherSiteCase::SamePanel, panel_link::PanelId::Parse(PanelName(port)), b)),
              std::string::npos)
        << again.output;
}

// A folder copied by hand with its record: each of the two names the other.
TEST_F(CliSitesTest, SitesNamesTheOtherSiteOfAPanelTwoRecordsName) {
    const std::string a = Site("a", PanelName(4017), 0);
    const std::string copy = Site("copy", "");
    fs::copy_file(RecordOf(a), RecordOf(copy));
    Site("c", PanelName(4018), 0);
    const CliRun json = RunCli({"sites", root.Path().string(), "--format", "json"});
    EXPECT_EQ(json.exitCode, cli::kExitFailed) << "two sites on one panel want looking at";
    EXPECT_EQ(Count(json.output, "\"same_panel_as\": \"copy\""), 1u) << json.output;
    EXPECT_EQ(Count(json.output, "\"same_panel_as\": \"a\""), 1u) << json.output;
    EXPECT_EQ(Count(json.output, "\"same_panel_as\": \"\""), 1u) << json.output;
    const CliRun text = RunCli({"sites", root.Path().string()});
    EXPECT_NE(text.output.find(office::ColumnTitle(office::Column::SamePanel)), std::string::npos);
}

// The batch's line comes from each record, so it writes both, saying for each that the
// other names the same panel.
TEST_F(CliSitesTest, ABatchSaysWhichSitesNameOnePanelAndWritesThem) {
    testsupport::TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
    const uint16_t port = Panel();
    const std::string a = Site("a", PanelName(port), 2);
    const std::string copy = Site("copy", "");
    fs::copy_file(RecordOf(a), RecordOf(copy));
    const CliRun run =
        RunCli({"write", "--changed", "--sites", root.Path().string(), "--parallel", "1"});
    EXPECT_EQ(run.exitCode, cli::kExitOk) << run.output;
    using office::OtherSiteCase;
    EXPECT_NE(
        run.output.find(a + ": " +
                        office::OtherSiteSentence(OtherSiteCase::SamePanel, panel_link::PanelId::Parse(PanelName(port)), copy)),
        std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find(copy + ": " +
                        office::OtherSiteSentence(OtherSiteCase::SamePanel, panel_link::PanelId::Parse(PanelName(port)), a)),
        std::string::npos)
        << run.output;
    EXPECT_EQ(Writes(a).size(), 2u);
    EXPECT_EQ(Writes(copy).size(), 2u);
}

#ifndef _WIN32
// A folder named in GBK bytes (made on a system writing GBK) and one with a line break in
// its name: JSON and CSV stay UTF-8 and say which site it was, the table one row a site.
TEST_F(CliSitesTest, EveryFormatStaysValidWhateverTheFoldersAreCalled) {
    const std::string gbk = "\xC8\xFD\xBA\xC5\xC2\xA5";  // 三号楼
    Site(gbk, PanelName(4017), 0);
    Site("two\nlines", PanelName(4018), 0);
    Site("plain", PanelName(4019), 0);
    for (const char* format : {"json", "csv", "text"}) {
        SCOPED_TRACE(format);
        const CliRun run = RunCli({"sites", root.Path().string(), "--format", format});
        EXPECT_EQ(run.exitCode, cli::kExitOk) << run.output;
        EXPECT_TRUE(documents::IsValidUtf8(run.output)) << run.output;
        EXPECT_EQ(Count(run.output, "shown with U+FFFD: "), 1u) << run.output;
        // (C2 A5, the last character's GBK, happens to be UTF-8 too.)
        EXPECT_NE(run.output.find("\\xC8\\xFD\\xBA\\xC5"), std::string::npos)
            << "the site named by its bytes";
        EXPECT_EQ(run.output.find(gbk), std::string::npos);
    }
    const CliRun json = RunCli({"sites", root.Path().string(), "--format", "json"});
    EXPECT_EQ(Count(json.output, "\"folder_not_utf8\": true"), 1u) << json.output;
    EXPECT_EQ(Count(json.output, "two\\u000alines"), 1u) << json.output;
    const CliRun text = RunCli({"sites", root.Path().string()});
    // The heading, a row a site and the count below; the warning line too (stderr).
    EXPECT_EQ(Count(text.output, "\n"), 1u + 3u + 1u + 1u) << text.output;
    EXPECT_NE(text.output.find("two\\nlines"), std::string::npos) << text.output;
}
#endif

}  // namespace
