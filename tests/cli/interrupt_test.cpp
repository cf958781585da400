// Ctrl-C in the middle of a command-line write: the run stops as "停止写入" stops it in the
// window, the same status and message are printed, and the program leaves with 130.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "download/e2e_fixture.h"
#include "support/job_counts.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

// The program is started with this process's environment, so whatever the fixture sets there
// reaches it too.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
    const e2e::Bytes bytes = e2e::ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

class CliInterruptTest : public ::testing::Test {
  protected:
    void SetUp() override { dir.Enter(); }
    void TearDown() override {
        // A test that stopped early may leave the program running, so it is killed and reaped
        // here. The check on pid matters: kill with -1 would signal every process this user may
        // signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (sim) sim->Stop();
    }
    void Spawn(const std::vector<std::string>& args) {
        // All strings are in place before their addresses are taken, because a later insertion
        // could move them and leave argv pointing at freed memory.
        std::vector<std::string> store = {PANELCFG_CLI};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to files and not to pipes, so the program can't block on a full pipe while
        // the test is busy polling.
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns the error number itself and doesn't report through errno, so the
        // result is compared with 0.
        ASSERT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status, or -1 when the program did not end by itself within timeout.
    int WaitForExit(std::chrono::seconds timeout) {
        const auto giveUp = Clock::now() + timeout;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            // pid stays set on this path, which lets TearDown kill the program that is still
            // running.
            if (Clock::now() > giveUp) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The process has been reaped and its number may be used again, so TearDown must not
        // signal it.
        pid = -1;
        // A program killed by a signal gives -1. The 130 expected below, 128 plus the 2 of SIGINT,
        // therefore needs the program to catch the signal and exit by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testsupport::TempDir dir{"cli_interrupt"};
    ScopedEnv accessCode{"PANEL_ACCESS_CODE", std::nullopt};
    std::unique_ptr<panelsim::PanelSimServer> sim;
    pid_t pid = -1;
};

TEST_F(CliInterruptTest, CtrlCStopsTheWriteCleanlyAndSaysSo) {
    panelsim::SimOptions slow;
    slow.answerDelay = std::chrono::milliseconds(30);  // about ten seconds for everything
    sim = std::make_unique<panelsim::PanelSimServer>(slow);
    std::string error;
    // Port 0 lets the system pick a free one, and the port in use is returned; a 0 coming back
    // means the start failed.
    const uint16_t port = sim->StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(0, port) << error;

    Spawn({"write", "--all", "--udp", "127.0.0.1", "--dport", std::to_string(port), "--sport",
           "0"});
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    // Waiting for 20 stored frames puts the interrupt inside the run: something has been written,
    // and much is still to come.
    while (sim->GetCounters().stored < 20 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(sim->GetCounters().stored, 20u) << ReadText(dir / "err");
    ASSERT_EQ(0, ::kill(pid, SIGINT));
    const int code = WaitForExit(std::chrono::seconds(10));
    EXPECT_EQ(130, code);

    const std::string out = ReadText(dir / "out");
    const std::string err = ReadText(dir / "err");
    // The line breaks on both sides require the status to stand on a line of its own.
    EXPECT_NE(std::string::npos, out.find("\n已停止\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("写完毕!")) << out;
    EXPECT_NE(std::string::npos, err.find("写入已停止，主机中只有部分配置被写入。\n")) << err;
    EXPECT_NE(std::string::npos, err.find("panelcfg-cli: interrupted")) << err;

    // Nothing more goes out: the line closed with the run.
    const uint64_t frames = sim->GetCounters().frames;
    // This is ten times the answer delay, long enough for a run that was still going to send
    // another frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(frames, sim->GetCounters().frames);
    // Fewer stored frames than a full write needs shows that the run was really cut short.
    EXPECT_LT(sim->GetCounters().stored, testsupport::AllParameterFrames());
}

}  // namespace
