// Several sites written at once: how a site's panel becomes the command line's
// arguments, which sites are refused, and how the batch starts, limits, follows and stops
// the writes. The writes here are a small script standing in for the command line (the
// real one into simulated panels is in the command line's tests).

#include "office/batch_write.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "link/trace_transport.h"
#include "platform/system/folders.h"
#include "support/job_counts.h"
#include "support/temp_dir.h"

using namespace office;
namespace fs = std::filesystem;

namespace {

// Runs the batch writer in two stages: first the pure steps from a site's panel text to a line, an
// argument list and a plan, then real child processes under BatchWrite. For the second stage the
// fixture writes a shell script as the program, and each site's folder holds a "how" file that
// tells the script what to play. The script takes its site from its second argument, so it relies
// on the argument list starting with --dir and the folder. Time enters BatchWrite through Poll and
// Stop, so a test must keep polling for anything to start or end.
struct LineCase {
    const char* panel;
    bool valid;
    bool udp;
    const char* address;
    const char* port;
    const char* device;
};

class LineOfPanelTest : public ::testing::TestWithParam<LineCase> {};

// The early return for refused panels matters: their table rows leave address, port and device
// null, and comparing a std::string with a null pointer is undefined behaviour.
TEST_P(LineOfPanelTest, TakesOnlyWellFormedPanels) {
    const LineCase& c = GetParam();
    const auto line = LineOfPanel(c.panel);
    ASSERT_EQ(line.has_value(), c.valid) << c.panel;
    if (!line) return;
    EXPECT_EQ(line->udp, c.udp);
    EXPECT_EQ(line->address, c.address);
    EXPECT_EQ(line->port, c.port);
    EXPECT_EQ(line->device, c.device);
}

// Refused rows give just the text and false. Ports 0 and 65535 are both refused, "+80" fails on
// its sign although it would convert to a number, and "--all" or "--udp" in place of an address or
// device would read as an option once on the command line.
INSTANTIATE_TEST_SUITE_P(
    Panels, LineOfPanelTest,
    ::testing::Values(LineCase{"udp 10.0.0.190:4017", true, true, "10.0.0.190", "4017", ""},
                      LineCase{"serial /dev/ttyUSB0", true, false, "", "", "/dev/ttyUSB0"},
                      LineCase{"serial COM3", true, false, "", "", "COM3"}, LineCase{"", false},
                      LineCase{"udp 10.0.0.190", false}, LineCase{"udp 10.0.0.1999:4017", false},
                      LineCase{"udp 10.0.0.1:0", false}, LineCase{"udp 10.0.0.1:65535", false},
                      LineCase{"udp 10.0.0.1:+80", false}, LineCase{"udp --all:4017", false},
                      LineCase{"serial --udp", false}, LineCase{"serial ", false},
                      LineCase{"tcp 10.0.0.1:80", false}));

TEST(BatchPlanTest, WriteArgumentsKeepEachSiteInItsOwnFolder) {
    const auto udp = WriteArguments("/s/a b", *LineOfPanel("udp 10.0.0.9:4017"), "trace.txt");
    EXPECT_EQ(udp,
              (std::vector<std::string>{
                  "--dir", "/s/a b", "--trace", platform::folders::Join("/s/a b", "trace.txt"),
                  "write", "--changed", "--progress", "json", "--udp", "10.0.0.9", "--dport",
                  "4017", "--sport", "0"}));
    const auto serial = WriteArguments("/s/c", *LineOfPanel("serial /dev/ttyUSB1"), "t");
    EXPECT_EQ(std::vector<std::string>(serial.end() - 2, serial.end()),
              (std::vector<std::string>{"--port", "/dev/ttyUSB1"}));
}

TEST(BatchPlanTest, SitesWithoutAKnownPanelAreRefusedByName) {
    std::vector<SiteStatus> sites(3);
    sites[0].folder = "/s/ok", sites[0].panel = "udp 10.0.0.1:4017";
    sites[1].folder = "/s/never";
    sites[2].folder = "/s/odd", sites[2].panel = "udp nowhere:1";
    const BatchPlan plan = PlanBatch(sites);
    ASSERT_EQ(plan.runs.size(), 1u);
    EXPECT_EQ(plan.runs[0].folder, "/s/ok");
    EXPECT_EQ(plan.refused, (std::vector<std::string>{"/s/never", "/s/odd"}));
}

// A site's status is made from its run's reports: the share of bytes, then the closing
// words on one line of the table (or the reason, for a run that said no closing words).
TEST(BatchStatusTest, MadeFromTheReportedFiguresAndEnd) {
    WriteProgressEvent progress;
    const uint64_t all = testsupport::JobBytes(download::AllParameterGroups());
    progress.bytesTotal = all;
    EXPECT_EQ(ProgressStatus(progress), "0%");
    progress.bytes = all / 2;
    EXPECT_EQ(ProgressStatus(progress), "50%");
    progress.bytes = all;
    EXPECT_EQ(ProgressStatus(progress), "100%");
    progress.bytesTotal = 0;  // a job with nothing to send
    EXPECT_EQ(ProgressStatus(progress), "0%");

    WriteEndEvent end;
    end.message = "写完成!\n已发送 1 帧";
    EXPECT_EQ(EndStatus(end), "写完成! 已发送 1 帧");
    end.message.clear();
    end.reason = "没有主机记录";
    EXPECT_EQ(EndStatus(end), "没有主机记录");
}

#ifndef _WIN32
// A stand-in for the command line: it finds in its site's folder how to behave: "ok"
// reports progress and ends well, "fail" ends with status 1, "hang" runs until Ctrl-C
// and then stops as the command line does (status 130). Its reports are the JSON lines
// of --progress json; the human lines around them (stderr shares the pipe) are no
// status, and a report may come in pieces.
constexpr const char* kFakeCli = R"(#!/bin/sh
site="$2"
how=$(cat "$site/how")
echo "Writing all parameters over UDP" >&2
printf '{"event":"progress","bytes":64,"bytes_total":128,'
sleep 0.05
echo '"frames":1,"frames_total":2,"elapsed_ms":300,"left_ms":null}'
echo "写完成!"
end() {
  echo '{"event":"end","outcome":"'"$1"'","frames_sent":1,"frames_held":0,"check":false,"bytes":64,"bytes_total":128,"elapsed_ms":400,"message":"'"$2"'","reason":'"$3"'}'
}
case "$how" in
  ok) sleep 0.2; end done "写完成!" null; exit 0 ;;
  fail) end failed "通讯失败!" '"通讯失败!"'; echo "panelcfg-cli: 写完成!" >&2; exit 1 ;;
  hang) trap 'end stopped "" null; exit 130' INT; while :; do sleep 0.05; done ;;
esac
)";

// Keeps the script and the site folders in one temporary folder per test, so no test sees
// another's "how" files.
class BatchWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = dir_ / "fake-cli";
        // The unnamed stream closes at the end of this statement. It has to, since Linux refuses
        // to execute a file that is still open for writing.
        std::ofstream(program_) << kFakeCli;
        fs::permissions(program_, fs::perms::owner_all);
    }
    // The panel must be well formed, as the result of LineOfPanel is dereferenced unchecked.
    // Calling it again with a name already used is fine: the folder may exist and "how" is
    // overwritten. Sites left on the default panel may run side by side, which the limit test
    // needs.
    SiteRun Site(const std::string& name, const std::string& how,
                 const std::string& panel = "udp 127.0.0.1:4017") {
        const std::string folder = dir_ / name;
        fs::create_directories(folder);
        std::ofstream(folder + "/how") << how;
        SiteRun run;
        run.folder = folder;
        run.panel = panel;
        run.line = *LineOfPanel(panel);
        return run;
    }
    // Takes the steady clock, so a change of the system's time cannot upset the start and end
    // times a test compares.
    static int64_t Now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    // Polls until every site has ended; the most sites seen running at once.
    static size_t RunToEnd(BatchWrite& batch, const std::function<void()>& eachPoll = {}) {
        size_t most = 0;
        // A batch that never finishes ends the loop after 30 seconds, and the test then fails on
        // its expectations instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!batch.Finished() && std::chrono::steady_clock::now() < deadline) {
            batch.Poll(Now());
            // Counted right after Poll, so sites started by that call are included. The 10 ms
            // pause is short against the 200 ms an "ok" site sleeps, so overlapping runs get seen.
            most = std::max(most, batch.RunningCount());
            if (eachPoll) eachPoll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return most;
    }

    testsupport::TempDir dir_;
    std::string program_;
};

TEST_F(BatchWriteTest, AFailingSiteEndsAloneAndTheRestComplete) {
    BatchWrite batch(program_, {Site("a", "ok"), Site("b", "fail"), Site("c", "ok")}, 4, "t");
    std::vector<size_t> ended;
    batch.onEnded = [&](size_t i) { ended.push_back(i); };
    RunToEnd(batch);
    ASSERT_TRUE(batch.Finished());
    const auto& runs = batch.Runs();
    EXPECT_EQ(runs[0].state, SiteRunState::Done);
    EXPECT_EQ(runs[1].state, SiteRunState::Failed);
    EXPECT_EQ(runs[2].state, SiteRunState::Done);
    EXPECT_EQ(runs[0].status, "写完成!");
    EXPECT_EQ(runs[1].status, "通讯失败!") << "a line printed after the end is no status";
    ASSERT_TRUE(runs[1].end);
    EXPECT_EQ(runs[1].end->outcome, download::RunOutcome::Failed);
    EXPECT_EQ(runs[1].end->reason, "通讯失败!");
    ASSERT_TRUE(runs[0].progress);
    EXPECT_EQ(runs[0].progress->bytes, 64u);
    EXPECT_EQ(runs[1].exitCode, 1);
    EXPECT_EQ(ended.size(), runs.size());
    EXPECT_EQ(ended.front(), 1u);  // the failure ends first and is reported at once
}

// Five sites are more than any of the limits, so comparing for equality proves that the limit is
// both kept and fully used.
TEST_F(BatchWriteTest, NoMoreThanTheParallelLimitRunAtOnce) {
    for (size_t limit : {size_t{1}, size_t{2}, size_t{4}}) {
        std::vector<SiteRun> runs;
        for (int i = 0; i < 5; ++i) runs.push_back(Site("s" + std::to_string(i), "ok"));
        BatchWrite batch(program_, runs, limit, "t");
        EXPECT_EQ(RunToEnd(batch), limit);
        for (const SiteRun& run : batch.Runs()) EXPECT_EQ(run.state, SiteRunState::Done);
    }
}

// The limit of 4 does not bind here; the shared device does. Sites a and b take turns while c
// overlaps a, hence a peak of 2. The start of b may equal the end of a, as both can fall in the
// same millisecond.
TEST_F(BatchWriteTest, SerialSitesOnOneDeviceGoOneAfterAnother) {
    BatchWrite batch(
        program_,
        {Site("a", "ok", "serial /dev/ttyUSB0"), Site("b", "ok", "serial /dev/ttyUSB0"),
         Site("c", "ok", "serial /dev/ttyUSB1")},
        4, "t");
    EXPECT_EQ(RunToEnd(batch), 2u);  // one a device
    const auto& runs = batch.Runs();
    EXPECT_GE(runs[1].startMs, runs[0].endMs);
    EXPECT_LT(runs[2].startMs, runs[0].endMs);
}

TEST_F(BatchWriteTest, StopEndsRunningSitesCleanlyAndStartsNoOther) {
    BatchWrite batch(program_, {Site("a", "hang"), Site("b", "hang"), Site("c", "ok")}, 2, "t");
    bool stopped = false;
    RunToEnd(batch, [&] {
        // Once both running sites have printed, 停止.
        if (!stopped && batch.Runs()[0].status == "50%" && batch.Runs()[1].status == "50%") {
            batch.Stop(Now());
            stopped = true;
        }
    });
    ASSERT_TRUE(batch.Finished());
    for (const SiteRun& run : batch.Runs()) EXPECT_EQ(run.state, SiteRunState::Stopped);
    EXPECT_EQ(batch.Runs()[0].exitCode, 130);
    EXPECT_EQ(batch.Runs()[0].status, "") << "a stopped run says no closing words";
    ASSERT_TRUE(batch.Runs()[0].end);
    EXPECT_EQ(batch.Runs()[0].end->outcome, download::RunOutcome::Stopped);
    EXPECT_EQ(batch.Runs()[2].status, "未开始");
    EXPECT_FALSE(batch.Runs()[2].exitCode);
}

TEST_F(BatchWriteTest, AProgramThatCannotStartFailsItsSite) {
    BatchWrite batch(dir_ / "missing", {Site("a", "ok")}, 1, "t");
    RunToEnd(batch);
    EXPECT_EQ(batch.Runs()[0].state, SiteRunState::Failed);
    EXPECT_FALSE(batch.Runs()[0].exitCode);
}

// The site's trace held elsewhere (the window, tracing the site it shows): the site fails
// before its run starts, saying why in Chinese; the other sites go on.
TEST_F(BatchWriteTest, ASiteWhoseTraceAnotherProcessHoldsSaysSoAndTheOthersGoOn) {
    const SiteRun held = Site("held", "ok");
    panel_link::TraceFile window;
    ASSERT_TRUE(window.Open(platform::folders::Join(held.folder, "t")));
    BatchWrite batch(program_, {held, Site("free", "ok")}, 2, "t");
    RunToEnd(batch);
    ASSERT_TRUE(batch.Finished());
    EXPECT_EQ(batch.Runs()[0].state, SiteRunState::Failed);
    EXPECT_EQ(batch.Runs()[0].status, kTraceHeldMessage);
    EXPECT_FALSE(batch.Runs()[0].exitCode) << "no child was started for it";
    EXPECT_EQ(batch.Runs()[1].state, SiteRunState::Done);

    window.Close();
    BatchWrite again(program_, {held}, 1, "t");
    RunToEnd(again);
    EXPECT_EQ(again.Runs()[0].state, SiteRunState::Done) << "a trace nobody holds is no reason";
}
#endif

}  // namespace
