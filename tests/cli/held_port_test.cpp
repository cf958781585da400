// Two command lines on one serial port, as two installers' scripts might start them: the
// second refuses before it sends anything and names the first, which writes on undisturbed.
// The panel is the simulated one behind a real pseudo-terminal, hosted in this process.

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "download/e2e_fixture.h"
#include "link/serial_transport.h"
#include "panelsim/server.h"
#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace {

using testsupport::CliProcess;
using Clock = CliProcess::Clock;

TEST(TwoCommandLinesOnOnePort, TheSecondRefusesNamingTheFirstAndSendsNothing) {
    // At the line's own speed the names take seconds, long enough to try a second write.
    panelsim::SimOptions slow;
    slow.baudRate = 9600;
    panelsim::PanelSimServer panel(slow);
    std::string error;
    const std::string pty = panel.StartPty(&error);
    if (pty.empty()) GTEST_SKIP() << "No pseudo-terminal can be made here: " << error;
    testsupport::TempDir first("held-first"), second("held-second");

    CliProcess writing({"--dir", first.Path().string(), "write", "--names", "--port", pty},
                       first.Path().string());
    ASSERT_GT(writing.Pid(), 0);
    // The first holds the port once the panel has had a frame from it.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (panel.GetCounters().frames == 0) {
        ASSERT_LT(Clock::now(), deadline) << "the first write never reached the panel";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string trace = second / "trace.txt";
    CliProcess refused(
        {"--dir", second.Path().string(), "--trace", trace, "write", "--names", "--port", pty},
        second.Path().string());
    EXPECT_EQ(refused.Wait(deadline), 1);
    EXPECT_EQ(refused.Err(), std::string(panel_link::SerialTransport::kOpenFailedMessage) + "\n" +
                                 pty + " 正被 panelcfg-cli（进程 " + std::to_string(writing.Pid()) +
                                 "）占用\n");
    EXPECT_EQ(refused.Out().find("-->"), std::string::npos) << "no progress: " << refused.Out();
    const e2e::Bytes traced = e2e::ReadFileBytes(trace);
    const std::string lines(traced.begin(), traced.end());
    EXPECT_NE(lines.find(" # open failed: "), std::string::npos) << lines;
    EXPECT_EQ(lines.find(" send "), std::string::npos) << "a frame went out:\n" << lines;

    // The first is stopped as Ctrl-C stops it; it was never disturbed, only cut short.
    ::kill(writing.Pid(), SIGINT);
    EXPECT_EQ(writing.Wait(deadline), 130) << writing.Err();
    EXPECT_EQ(panel.GetCounters().rejected, 0u) << "interleaved frames would have been refused";
    panel.Stop();
}

}  // namespace
