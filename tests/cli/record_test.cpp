// panelcfg-cli and the panel record, as a process: killed in the middle of a write it
// leaves a record that is true of the panel, "write --resume" then finishes the job, diff
// compares an image with the record, and --trace writes every frame and answer.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/record_actions.h"
#include "documents/site_versions.h"
#include "download/e2e_fixture.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "download/record_keeper.h"
#include "office/site_table.h"
#include "office/write_events.h"
#include "support/job_counts.h"
#include "support/temp_dir.h"
#include "support/cli_process.h"

using namespace model;
using namespace panel_link;
using namespace download;

extern char** environ;

namespace {

using download::PanelRecord;
using e2e::Bytes;
namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The command line started in the current directory, its output in files there; Wait
// fails the test when it does not end in time.
class CliProcess {
  public:
    explicit CliProcess(const std::vector<std::string>& args,
                        const std::vector<std::string>& wrapper = {})
        : process_(args, ".", wrapper) {}
    bool Started() const { return process_.Started(); }
    void Kill() { ::kill(process_.Pid(), SIGKILL); }
    Outcome Wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        Outcome o;
        o.exitCode = process_.Wait(testsupport::CliProcess::Clock::now() + timeout);
        if (process_.TimedOut()) ADD_FAILURE() << "panelcfg-cli did not end in time";
        o.out = process_.Out();
        o.err = process_.Err();
        return o;
    }

  private:
    testsupport::CliProcess process_;
};

Outcome RunCli(const std::vector<std::string>& args) {
    CliProcess p(args);
    EXPECT_TRUE(p.Started());
    return p.Wait();
}

std::vector<e2e::Range> AllRanges() {
    std::vector<e2e::Range> all;
    for (const auto& group : e2e::kGroupRanges) all.insert(all.end(), group.begin(), group.end());
    return all;
}

class CliRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_.Enter(); }
    void TearDown() override {
        if (sim) sim->Stop();
    }
    uint16_t StartPanel(panelsim::SimOptions options = {}) {
        sim = std::make_unique<panelsim::PanelSimServer>(options);
        std::string error;
        port_ = sim->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port_, 0) << error;
        return port_;
    }
    std::vector<std::string> Write(std::vector<std::string> args) const {
        args.insert(args.begin(), "write");
        for (std::string a : {"--udp", "127.0.0.1", "--dport"}) args.push_back(a);
        args.push_back(std::to_string(port_));
        args.push_back("--sport");
        args.push_back("0");
        return args;
    }
    std::unique_ptr<PanelRecord> Record() const {
        auto r = std::make_unique<PanelRecord>();
        EXPECT_TRUE(r->Load("PanelCfgV20.panel"));
        return r;
    }

    std::unique_ptr<panelsim::PanelSimServer> sim;
    uint16_t port_ = 0;

  private:
    testsupport::TempDir dir_{"panelcfg_cli_record"};
    ScopedEnv accessCode_{"PANEL_ACCESS_CODE", std::nullopt};
};

// Killed at two points of a write of all parameters (answers 15 ms late, so the write
// takes seconds, and the first kill comes more than a second after the first frame): the record on
// the disk is true of the panel's memory byte for byte, and "write --resume" sends exactly the
// frames it does not show on the panel.
TEST_F(CliRecordTest, KilledMidWriteLeavesATrueRecordAndResumeFinishesTheJob) {
    for (const uint64_t killAfter : {100u, 200u}) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter) + " frames");
        fs::remove("PanelCfgV20.panel");
        e2e::WritePatternImage();
        panelsim::SimOptions slow;
        slow.answerDelay = std::chrono::milliseconds(15);
        StartPanel(slow);

        CliProcess write(Write({"--all"}));
        ASSERT_TRUE(write.Started());
        ASSERT_TRUE(
            sim->WaitForCounters([&](const panelsim::Counters& c) { return c.stored >= killAfter; },
                                 std::chrono::seconds(60)));
        write.Kill();
        EXPECT_EQ(write.Wait().exitCode, -1);  // killed, no exit status

        const auto record = Record();
        const Bytes memory = sim->Memory();
        uint32_t known = 0;
        for (uint32_t a = 0; a < download::kPanelMemorySize; ++a) {
            if (!record->Known(a)) continue;
            ++known;
            ASSERT_EQ(record->At(a), memory[a]) << "address " << a;
        }
        // Accepted data is marked known at least once a second: the record is not empty.
        EXPECT_GT(known, 0u);
        ASSERT_EQ(record->Writes().size(), 1u);
        EXPECT_EQ(record->Writes()[0].outcome, download::WriteOutcome::Running);

        const Bytes image = e2e::ReadFileBytes(kImageFileName);
        const size_t left = download::FramesToSend(
            download::PlanFrames(download::AllParameterGroups()), image, {}, *record);
        EXPECT_LT(left, testsupport::AllParameterFrames());
        // A frame the killed program sent just before it died may still wait in the
        // panel's socket: the count is taken once the panel has heard the last of it.
        uint64_t before = sim->GetCounters().frames;
        for (int quiet = 0; quiet < 3;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const uint64_t now = sim->GetCounters().frames;
            quiet = now == before ? quiet + 1 : 0;
            before = now;
        }
        const Outcome resumed = RunCli(Write({"--resume"}));
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        // What the record left to send, give or take the one frame that was on the line
        // when the program was killed (seen once in about thirty runs under load: one
        // fewer); the panel's memory below says that nothing was left out.
        const uint64_t sent = sim->GetCounters().frames - before;
        EXPECT_LE(sent, left);
        EXPECT_GE(sent + 1, left);
        EXPECT_TRUE(e2e::MemoryHolds(sim->Memory(), e2e::ImageOver(AllRanges())));
        EXPECT_EQ(Record()->Writes().back().outcome, download::WriteOutcome::Done);
        sim->Stop();
    }
}

// A write is noted on the site's version it wrote: which panel, how it ended.
TEST_F(CliRecordTest, AWriteIsNotedOnTheVersionItWrote) {
    StartPanel();
    std::vector<std::string> args = Write({"--all"});
    args.insert(args.begin(), {"--technician", "张工"});
    ASSERT_EQ(RunCli(args).exitCode, 0);
    const documents::HistoryRead read = documents::ReadHistory(model::Site(fs::current_path().string()));
    ASSERT_EQ(1u, read.history.Versions().size());
    const model::HistoryVersion& v = read.history.Versions()[0];
    EXPECT_EQ("张工", v.author.technician);
    ASSERT_EQ(1u, v.writes.size());
    EXPECT_EQ("udp 127.0.0.1:" + std::to_string(port_), v.writes[0].panel);
    EXPECT_EQ("完成", v.writes[0].outcome);
}

TEST_F(CliRecordTest, ResumeAfterAFinishedWriteHasNothingToDo) {
    StartPanel();
    const Outcome none = RunCli(Write({"--resume"}));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("没有主机记录"), std::string::npos) << none.err;
    ASSERT_EQ(RunCli(Write({"--items", "passwords"})).exitCode, 0);
    const uint64_t frames = sim->GetCounters().frames;
    const Outcome again = RunCli(Write({"--resume"}));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.err.find("上次写入已经完成"), std::string::npos) << again.err;
    EXPECT_EQ(sim->GetCounters().frames, frames);
}

// The command line says what a write of only what changed relied on, says (without asking)
// that it writes another panel than the site's, and forgets a panel's record on request,
// leaving the other panel's record as it was.
TEST_F(CliRecordTest, ChangedWritesSayWhatTheyReliedOnAndForgetPanelSendsEverythingAgain) {
    e2e::WritePatternImage();
    const uint16_t first = StartPanel();
    ASSERT_EQ(RunCli(Write({"--all"})).exitCode, 0);
    const std::string firstPanel = "udp 127.0.0.1:" + std::to_string(first);

    const uint64_t frames = sim->GetCounters().frames;
    const Outcome nothing = RunCli(Write({"--changed"}));
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
    const std::string said = nothing.out + nothing.err;
    EXPECT_NE(said.find("主机已是最新（主机已接受重发的 1 帧；依据 "), std::string::npos) << said;
    EXPECT_EQ(said.find("写完成!"), std::string::npos) << said;
    EXPECT_EQ(sim->GetCounters().frames, frames + 1) << "the one frame that checks";

    // Another panel: the sentence, no question, and the write.
    auto other = std::make_unique<panelsim::PanelSimServer>();
    std::string error;
    const uint16_t otherPort = other->StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(otherPort, 0) << error;
    const std::string otherPanel = "udp 127.0.0.1:" + std::to_string(otherPort);
    port_ = otherPort;
    const Outcome elsewhere = RunCli(Write({"--boot"}));
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
    EXPECT_NE(
        (elsewhere.out + elsewhere.err)
            .find("此站点上次写入的是主机 " + firstPanel + "，本次将写入主机 " + otherPanel + "。"),
        std::string::npos)
        << elsewhere.out << elsewhere.err;
    EXPECT_EQ(other->GetCounters().stored - other->GetCounters().storedAgain,
              testsupport::BootFrames());
    other->Stop();
    const Bytes otherRecord = e2e::ReadFileBytes("PanelCfgV20.panel");  // the current one now

    // forget-panel names the first panel by its transport: its archived record forgets.
    EXPECT_EQ(RunCli({"forget-panel"}).exitCode, 2) << "--yes is required";
    const Outcome forgot =
        RunCli({"forget-panel", "--yes", "--udp", "127.0.0.1", "--dport", std::to_string(first)});
    EXPECT_EQ(forgot.exitCode, 0) << forgot.err;
    EXPECT_NE(forgot.out.find("已忘记主机 " + firstPanel), std::string::npos) << forgot.out;
    EXPECT_EQ(e2e::ReadFileBytes("PanelCfgV20.panel"), otherRecord) << "other panels untouched";

    port_ = first;
    const uint64_t before = sim->GetCounters().frames - sim->GetCounters().framesAgain;
    const Outcome all = RunCli(Write({"--changed"}));
    EXPECT_EQ(all.exitCode, 0) << all.err;
    // Each frame once: a resend that a loaded machine made is received again.
    EXPECT_EQ(sim->GetCounters().frames - sim->GetCounters().framesAgain - before,
              download::PlanFrames(download::AllParameterGroups()).size());

    // Without a transport: the site's own panel (now the first again).
    EXPECT_EQ(RunCli({"forget-panel", "--yes"}).exitCode, 0);
    EXPECT_EQ(Record()->KnownCount(0, download::kPanelMemorySize), 0u);
}

// GBK: 前门 and 后门.
const Bytes kFrontDoor = {0xC7, 0xB0, 0xC3, 0xC5, 0};
const Bytes kBackDoor = {0xBA, 0xF3, 0xC3, 0xC5, 0};

void PutZoneName(Bytes& image, int zone, const Bytes& name) {
    std::copy(name.begin(), name.end(), image.begin() + 15000 + 16 * zone);
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(CliRecordTest, DiffWithTheRecordListsChangesAndWhatThePanelRecordDoesNotKnow) {
    ASSERT_EQ(RunCli({"defaults", "--yes"}).exitCode, 0);
    Bytes image = e2e::ReadFileBytes(kImageFileName);
    PutZoneName(image, 9, kFrontDoor);  // device 001, zone 2
    e2e::WriteFileBytes(kImageFileName, image);
    StartPanel();
    ASSERT_EQ(RunCli(Write({"--items", "zone-names"})).exitCode, 0);

    // Only the zone names are known, and they are as the image has them.
    const Outcome partial = RunCli({"diff", "PanelCfgV20.pel", "PanelCfgV20.panel"});
    EXPECT_EQ(partial.exitCode, 1);
    const auto lines = LinesOf(partial.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.ends_with("→ 未知")) << line;
        EXPECT_EQ(line.find("防区 2 名称"), std::string::npos) << line;
    }

    ASSERT_EQ(RunCli(Write({"--all"})).exitCode, 0);
    const Outcome same = RunCli({"diff", "PanelCfgV20.pel", "PanelCfgV20.panel"});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, "");

    PutZoneName(image, 9, kBackDoor);
    e2e::WriteFileBytes(kImageFileName, image);
    const Outcome changed = RunCli({"diff", "PanelCfgV20.pel", "PanelCfgV20.panel"});
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_EQ(changed.out, "设备 001 防区 2 名称: 后门 → 前门\n");
    // The folder's record on either side.
    const Outcome reversed = RunCli({"diff", "PanelCfgV20.panel", "."});
    EXPECT_EQ(reversed.out, "设备 001 防区 2 名称: 前门 → 后门\n");
}

// A panel that answers busy twice to every frame and loses every fifth frame on the way:
// the trace shows the busy answers, the reply frames and the resends, each line with its
// millisecond, its bytes and what they say.
TEST_F(CliRecordTest, TraceShowsBusyAnswersReplyFramesAndResends) {
    panelsim::SimOptions faulty;
    faulty.busyAnswers = 2;
    faulty.loseFramesEvery = 5;
    StartPanel(faulty);
    const Outcome o = RunCli(Write({"--items", "passwords", "--trace", "trace.txt"}));
    ASSERT_EQ(o.exitCode, 0) << o.err;

    const Bytes bytes = e2e::ReadFileBytes("trace.txt");
    const auto lines = LinesOf(std::string(bytes.begin(), bytes.end()));
    const std::regex sent(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:(\d\d)\.(\d{3}) send ((?:[0-9A-F]{2} )*[0-9A-F]{2}) \| (.*)$)");
    const std::regex received(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} recv (?:[0-9A-F]{2} )*[0-9A-F]{2} \| answer [0-9A-F]{2} [0-9A-F]{2}, code 0x([0-9A-F]{2}): (.*)$)");
    const std::regex data(
        R"(data frame, address 0x([0-9A-F]{6}) \((\d+)\), (\d+) bytes, (first send|resend \d+))");
    size_t firstSends = 0, resends = 0, replies = 0, busy = 0, accepted = 0;
    std::vector<uint32_t> addresses;
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.find(" # ") == 23) continue;  // open and close
        if (std::regex_match(line, m, received)) {
            if (m[1] == "F1") {
                EXPECT_EQ(m[2], "busy, not yet accepted");
                ++busy;
            } else if (m[1] == "EA") {
                EXPECT_EQ(m[2], "accepted");
                ++accepted;
            }
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, m, sent)) << line;
        const std::string hex = m[3];
        const std::string decoded = m[4];
        std::smatch d;
        if (std::regex_match(decoded, d, data)) {
            const uint32_t address = static_cast<uint32_t>(std::stoul(d[1], nullptr, 16));
            EXPECT_EQ(address, std::stoul(d[2]));
            // The address is bytes 10 to 13 of the frame, and the length byte counts 15
            // bytes more than the data.
            char expectedAddress[16];
            std::snprintf(expectedAddress, sizeof expectedAddress, "%02X %02X %02X %02X",
                          address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                          address & 0xFF);
            EXPECT_EQ(hex.substr(30, 11), expectedAddress) << line;
            EXPECT_EQ(std::stoul(hex.substr(6, 2), nullptr, 16), std::stoul(d[3]) + 15) << line;
            if (d[4] == "first send") {
                ++firstSends;
                addresses.push_back(address);
            } else {
                ++resends;
            }
        } else {
            EXPECT_TRUE(decoded.starts_with("reply frame to ")) << line;
            ++replies;
        }
    }
    EXPECT_EQ(addresses, (std::vector<uint32_t>{4000, 4010, 4100, 4228, 4356, 4600, 6552}));
    EXPECT_EQ(firstSends, 7u);
    EXPECT_GT(resends, 0u);
    EXPECT_GT(replies, 0u);
    EXPECT_GE(busy, 2u * 7);
    EXPECT_GE(accepted, 7u);
}

// After a whole write the panel went quiet: "write --changed" has nothing to send, so it
// sends one frame the panel holds to check, gets no answer and fails with exit 1, never
// "主机已是最新"; the record and the overview's reading say the write failed.
TEST_F(CliRecordTest, AChangedWriteIntoAPanelThatNoLongerAnswersFails) {
    e2e::WritePatternImage();
    panelsim::SimOptions quietAfterOneWrite;
    quietAfterOneWrite.silentAfter = testsupport::AllParameterFrames();
    StartPanel(quietAfterOneWrite);
    ASSERT_EQ(RunCli(Write({"--all"})).exitCode, 0);
    const uint64_t frames = sim->GetCounters().frames;

    const Outcome quiet = RunCli(Write({"--changed"}));
    EXPECT_EQ(quiet.exitCode, 1) << quiet.err;
    EXPECT_NE(quiet.err.find(e2e::kFailedBox), std::string::npos) << quiet.err;
    EXPECT_EQ((quiet.out + quiet.err).find(app::kUpToDate), std::string::npos) << quiet.err;
    EXPECT_GT(sim->GetCounters().frames, frames) << "the check went out";
    EXPECT_EQ(Record()->Writes().back().outcome, download::WriteOutcome::Failed);
    EXPECT_TRUE(Record()->Writes().back().check);
    const office::SiteStatus site = office::ReadSite(fs::current_path().string());
    ASSERT_TRUE(site.lastWrite);
    EXPECT_EQ(site.lastWrite->outcome, download::WriteOutcome::Failed);

    // A resume of it checks again, and fails again while the panel is quiet.
    const Outcome resumed = RunCli(Write({"--resume"}));
    EXPECT_EQ(resumed.exitCode, 1) << resumed.err;
    EXPECT_EQ((resumed.out + resumed.err).find(app::kUpToDate), std::string::npos);
}

// `udp 127.0.0.1:P -> serial PTY` with nothing answering on the pseudo-terminal: the write
// fails, says that the serial panel took nothing and the site keeps its UDP panel, and the
// record stays byte for byte with the frames its panel lacks.
TEST_F(CliRecordTest, AWriteThatReachedNothingKeepsTheSitesPanel) {
    e2e::WritePatternImage();
    StartPanel();
    ASSERT_EQ(RunCli(Write({"--items", "zone-names"})).exitCode, 0);
    const std::string sitePanel = "udp 127.0.0.1:" + std::to_string(port_);
    const Bytes record = e2e::ReadFileBytes("PanelCfgV20.panel");
    const auto lacking = office::ReadSite(fs::current_path().string()).pendingFrames;

    panelsim::SimOptions nothing;
    nothing.silentAfter = 0;
    panelsim::PanelSimServer deaf(nothing);
    std::string error;
    const std::string device = deaf.StartPty(&error);
    if (device.empty()) GTEST_SKIP() << "No pseudo-terminal can be made here: " << error;
    const Outcome o = RunCli({"write", "--items", "zone-names", "--port", device});
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find(std::string(e2e::kFailedBox) + "\n主机 serial " + device +
                         " 没有接受任何数据：此站点的主机仍是 " + sitePanel),
              std::string::npos)
        << o.err;
    EXPECT_GT(deaf.GetCounters().frames, 0u);
    EXPECT_EQ(e2e::ReadFileBytes("PanelCfgV20.panel"), record);
    const office::SiteStatus site = office::ReadSite(fs::current_path().string());
    EXPECT_EQ(site.panel, sitePanel);
    EXPECT_EQ(site.pendingFrames, lacking);
    deaf.Stop();
}

// A record cut short: the command line says it is set aside and under which name, the
// write starts a new record, and a changed-only write then relies on it, with a date.
TEST_F(CliRecordTest, ADamagedRecordIsSetAsideAndChangedWritesWorkAgain) {
    e2e::WritePatternImage();
    StartPanel();
    ASSERT_EQ(RunCli(Write({"--items", "zone-names"})).exitCode, 0);
    fs::resize_file("PanelCfgV20.panel", download::record_layout::kWritesOffset - 1);
    const Bytes damaged = e2e::ReadFileBytes("PanelCfgV20.panel");

    const uint64_t frames = sim->GetCounters().frames - sim->GetCounters().framesAgain;
    const Outcome first = RunCli(Write({"--changed"}));
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const std::string said = "主机记录已损坏，已另存为 ";
    const size_t at = first.err.find(said);
    ASSERT_NE(at, std::string::npos) << first.err;
    const size_t from = at + said.size();
    const std::string kept = first.err.substr(from, first.err.find("；", from) - from);
    EXPECT_NE(first.err.find(download::DamagedRecordSentence(kept)), std::string::npos);
    EXPECT_EQ(e2e::ReadFileBytes(kept), damaged);
    EXPECT_EQ(sim->GetCounters().frames - sim->GetCounters().framesAgain - frames,
              testsupport::AllParameterFrames())
        << "nothing of the damaged record is relied on";

    const Outcome again = RunCli(Write({"--changed"}));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find(app::kUpToDate), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("1970"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("已损坏"), std::string::npos) << "said once, when it was set aside";
}

// The disk refuses the record's writes once the write has begun (every positional write
// after the entry and its count fails, by strace's fault injection), and the panel stores
// frames whose answers are all lost: the frames went out although their forgetting never
// reached the record, so nothing the record held may be claimed any more. The run fails,
// says the record could not be written, and no record under the site's name calls the
// old zone name known while the panel holds the new one.
TEST_F(CliRecordTest, ARecordWhoseForgettingFailedClaimsNothingAfterAFailedRun) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs strace for its fault injection";
    }
    e2e::WritePatternImage();
    StartPanel();
    ASSERT_EQ(RunCli(Write({"--items", "zone-names"})).exitCode, 0);
    Bytes image = e2e::ReadFileBytes(kImageFileName);
    image[15000] ^= 0x5A;  // zone 1's name
    e2e::WriteFileBytes(kImageFileName, image);
    const uint16_t port = port_;
    sim->Stop();
    panelsim::SimOptions answersLost;
    answersLost.dropEvery = 1;
    sim = std::make_unique<panelsim::PanelSimServer>(answersLost);
    std::string error;
    ASSERT_EQ(sim->StartUdp("127.0.0.1", port, &error), port) << error;

    CliProcess faulty(
        Write({"--items", "zone-names"}),
        // LeakSanitizer cannot work under a tracer: a sanitized build
        // checks the rest without it.
        {"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "strace", "-o", "/dev/null", "-e",
         "trace=pwrite64", "-e", "inject=pwrite64:error=EIO:when=3+"});
    ASSERT_TRUE(faulty.Started());
    const Outcome o = faulty.Wait();
    if (o.err.find("PTRACE") != std::string::npos || o.err.find("ptrace") != std::string::npos) {
        GTEST_SKIP() << "strace cannot trace here: " << o.err;
    }
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("主机记录文件写入失败"), std::string::npos) << o.err;
    ASSERT_EQ(sim->Memory()[15000], image[15000]) << "the panel took the new name";
    PanelRecord record;
    if (record.Load("PanelCfgV20.panel")) {
        EXPECT_FALSE(record.Known(15000)) << "the record claims the old name";
    } else {
        EXPECT_NE(o.err.find("主机记录已损坏，已另存为 "), std::string::npos) << o.err;
    }
}

// --progress json: stdout is JSON lines only, the figures as they grow and last the end,
// whose frames are the panel's own count; a person's lines go to stderr. A second write
// of what the panel holds sends the one frame that checks it, the rest held; a quiet
// panel ends failed with the run's sentence as its reason; a refusal before any run ends
// not-started. Without the option, no JSON.
TEST_F(CliRecordTest, ProgressJsonReportsTheRunAsItGoesAndHowItEnded) {
    using office::ParseWriteEvent;
    using office::WriteEndEvent;
    using office::WriteProgressEvent;
    struct Report {
        std::vector<WriteProgressEvent> progress;
        std::optional<WriteEndEvent> end;
    };
    const auto read = [](const Outcome& o) {
        Report r;
        std::istringstream lines(o.out);
        std::string line;
        while (std::getline(lines, line)) {
            const auto event = ParseWriteEvent(line);
            EXPECT_TRUE(event) << "not an event: " << line;
            if (!event) continue;
            EXPECT_FALSE(r.end) << "a line after the end: " << line;
            if (const auto* p = std::get_if<WriteProgressEvent>(&*event)) {
                r.progress.push_back(*p);
            } else {
                r.end = std::get<WriteEndEvent>(*event);
            }
        }
        return r;
    };
    const size_t frames = testsupport::AllParameterFrames();
    e2e::WritePatternImage();
    panelsim::SimOptions slow;
    slow.answerDelay = std::chrono::milliseconds(2);
    StartPanel(slow);

    const Outcome all = RunCli(Write({"--all", "--progress", "json"}));
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.err.find("Writing all parameters"), std::string::npos) << all.err;
    const Report first = read(all);
    ASSERT_GE(first.progress.size(), 2u) << all.out;
    uint64_t bytes = 0, accepted = 0;
    for (const WriteProgressEvent& p : first.progress) {
        EXPECT_GE(p.bytes, bytes);
        EXPECT_GE(p.frames, accepted);
        bytes = p.bytes;
        accepted = p.frames;
        EXPECT_EQ(p.framesTotal, frames);
        EXPECT_EQ(p.bytesTotal, first.progress.front().bytesTotal);
        EXPECT_LE(p.bytes, p.bytesTotal);
        EXPECT_LE(p.frames, p.framesTotal);
        if (p.leftMs) {
            EXPECT_GE(*p.leftMs, 0);
        }
    }
    ASSERT_TRUE(first.end) << all.out;
    EXPECT_EQ(first.end->outcome, RunOutcome::Done);
    EXPECT_EQ(first.end->framesSent, sim->GetCounters().stored - sim->GetCounters().storedAgain);
    EXPECT_EQ(first.end->framesSent, frames);
    EXPECT_EQ(first.end->framesHeld, 0u);
    EXPECT_EQ(first.end->bytes, first.end->bytesTotal);
    EXPECT_EQ(first.end->bytesTotal, first.progress.front().bytesTotal);
    EXPECT_FALSE(first.end->reason);
    EXPECT_EQ(first.end->message, "写完成!");

    const uint64_t before = sim->GetCounters().stored;
    const Outcome again = RunCli(Write({"--changed", "--all", "--progress", "json"}));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const Report second = read(again);
    ASSERT_TRUE(second.end) << again.out;
    EXPECT_EQ(second.end->outcome, RunOutcome::Done);
    EXPECT_TRUE(second.end->check);
    EXPECT_EQ(second.end->framesSent, sim->GetCounters().stored - before);
    EXPECT_EQ(second.end->framesSent, 1u);
    EXPECT_EQ(second.end->framesHeld, frames - 1);

    const Outcome plain = RunCli(Write({"--names"}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("{\"event\""), std::string::npos) << "the default output is text";
    EXPECT_NE(plain.out.find("写完毕!"), std::string::npos) << plain.out;

    const uint16_t port = port_;
    sim->Stop();
    panelsim::SimOptions silent;
    silent.silentAfter = 0;
    sim = std::make_unique<panelsim::PanelSimServer>(silent);
    std::string error;
    ASSERT_EQ(sim->StartUdp("127.0.0.1", port, &error), port) << error;
    const Outcome quiet = RunCli(Write({"--names", "--progress", "json"}));
    EXPECT_EQ(quiet.exitCode, 1) << quiet.err;
    const Report failed = read(quiet);
    ASSERT_TRUE(failed.end) << quiet.out;
    EXPECT_EQ(failed.end->outcome, RunOutcome::Failed);
    EXPECT_EQ(failed.end->framesHeld, 0u);
    ASSERT_TRUE(failed.end->reason);
    EXPECT_NE(failed.end->reason->find("通讯失败"), std::string::npos) << *failed.end->reason;
    EXPECT_NE(quiet.err.find(*failed.end->reason), std::string::npos)
        << "the sentence a person reads on stderr";

    fs::remove("PanelCfgV20.panel");
    const Outcome refused = RunCli(Write({"--resume", "--progress", "json"}));
    EXPECT_EQ(refused.exitCode, 1);
    const Report none = read(refused);
    ASSERT_TRUE(none.end) << refused.out;
    EXPECT_TRUE(none.progress.empty());
    EXPECT_EQ(none.end->outcome, RunOutcome::NotStarted);
    ASSERT_TRUE(none.end->reason);
    EXPECT_NE(none.end->reason->find("没有主机记录"), std::string::npos) << *none.end->reason;
}

}  // namespace
