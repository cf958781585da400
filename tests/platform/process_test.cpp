// The process interface of the command line: interrupts become a flag, a vanished peer
// becomes a write error, and the working directory moves only when it can.

#include "platform/system/process.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <unistd.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace process = platform::process;

TEST(Process, AnInterruptOnlySetsTheFlag) {
    process::CatchInterrupts();
    EXPECT_FALSE(process::InterruptRequested());
    ASSERT_EQ(0, std::raise(SIGINT));  // would end the test program without the catch
    EXPECT_TRUE(process::InterruptRequested());
}

TEST(Process, ASecondInterruptEndsTheProcess) {
    // In a child of its own: the second signal is meant to end the process it reaches.
    const int status = testsupport::ExitStatusInChild([] {
        process::CatchInterrupts();
        std::raise(SIGINT);
        if (!process::InterruptRequested()) return 1;
        std::raise(SIGINT);
        return 0;  // still running: the second interrupt was caught as well
    });
    EXPECT_EQ(-1, status) << "the child should have been ended by the signal";
}

TEST(Process, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
    ASSERT_TRUE(process::IgnoreBrokenPipe());
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    ::close(ends[0]);
    EXPECT_EQ(-1, ::write(ends[1], "x", 1));
    EXPECT_EQ(EPIPE, errno);
    ::close(ends[1]);
}

TEST(Process, TheWorkingDirectoryMovesOnlyIntoADirectoryThatExists) {
    testsupport::TempDir dir{"process"};
    dir.Enter();
    const std::string start = process::CurrentDirectory();
    EXPECT_EQ(fs::canonical(dir.Path()).string(), fs::canonical(start).string());
    fs::create_directory("site");

    EXPECT_FALSE(process::ChangeDirectory("no-such-dir"));
    EXPECT_EQ(start, process::CurrentDirectory());
    EXPECT_EQ(start + "/panel.bin", process::AbsolutePath("panel.bin"));
    EXPECT_EQ("/tmp/x", process::AbsolutePath("/tmp/x"));

    ASSERT_TRUE(process::ChangeDirectory("site"));
    EXPECT_EQ(start + "/site", process::CurrentDirectory());
    EXPECT_EQ(start + "/site/panel.bin", process::AbsolutePath("panel.bin"));
}

}  // namespace
