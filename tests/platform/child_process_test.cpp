// A child program watched without blocking: its output as it comes, its exit status, an
// argument that stays one argument whatever it holds, and Ctrl-C passed on once.

#include "platform/system/child_process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using platform::process::ChildProcess;

// Polls until the child ends; its status and everything it printed.
std::pair<int, std::string> Finish(ChildProcess& child) {
    std::string output;
    // The deadline turns a child that hangs into a failed test instead of a run that never ends.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<int> code;
    // The loop tests whether Poll gave a status, not the status itself, so an exit code of 0 ends
    // it too.
    while (!(code = child.Poll()) && std::chrono::steady_clock::now() < giveUp) {
        output += child.ReadAvailable();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child may print between the last read and its end, and one that ended before the first
    // Poll was never read in the loop, so what is left is collected here.
    output += child.ReadAvailable();
    // -1 stands for a child still running at the deadline; no status expected by these tests
    // equals it.
    return {code.value_or(-1), output};
}

#ifndef _WIN32
TEST(ChildProcessTest, OutputAndErrorsComeTogetherAndTheStatusAtTheEnd) {
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}));
    const auto [code, output] = Finish(child);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(output, "out\nerr\n");
}

TEST(ChildProcessTest, AnArgumentStaysOneArgumentAndNoShellReadsIt) {
    const std::string tricky = "a b; echo injected $(echo x) \"q\" '";
    ChildProcess child;
    // The "sh" after the script becomes $0, so "$@" begins with the tricky text. printf repeats
    // its format for each argument, so a split argument would show up as extra bars.
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", tricky, "-x"}));
    EXPECT_EQ(Finish(child).second, tricky + "|-x|");
}

TEST(ChildProcessTest, InterruptIsCtrlCAndKillEndsAtOnce) {
    ChildProcess polite;
    // The script sets its trap before it prints "ready". An interrupt sent earlier could end the
    // shell by the signal's default action, without "stopping" or status 130.
    ASSERT_TRUE(polite.Start("/bin/sh", {"-c",
                                         "trap 'echo stopping; exit 130' INT; echo ready; "
                                         "while :; do sleep 0.02; done"}));
    std::string seen;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
        seen += polite.ReadAvailable();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The wait has already consumed "ready", so Finish returns only what follows the interrupt.
    ASSERT_EQ(seen, "ready\n");
    polite.Interrupt();
    const auto [code, output] = Finish(polite);
    EXPECT_EQ(code, 130);
    EXPECT_EQ(output, "stopping\n");

    ChildProcess stubborn;
    ASSERT_TRUE(stubborn.Start("/bin/sh", {"-c", "trap '' INT; while :; do sleep 0.02; done"}));
    // No wait for the trap is needed here, because SIGKILL can be neither caught nor ignored.
    stubborn.Kill();
    // A child ended by a signal reports 128 plus its number, as shells do: 137 for SIGKILL.
    EXPECT_EQ(Finish(stubborn).first, 128 + 9);
}
#endif

TEST(ChildProcessTest, AMissingProgramDoesNotStart) {
    ChildProcess child;
    EXPECT_FALSE(child.Start("/nonexistent/program", {}));
    EXPECT_FALSE(child.Started());
    EXPECT_FALSE(child.Poll());
    EXPECT_EQ(child.ReadAvailable(), "");
}

TEST(ChildProcessTest, TheProgramBesideThisOneIsInItsFolder) {
    const std::string own = platform::process::OwnProgramPath();
    ASSERT_FALSE(own.empty());
    const std::string beside = platform::process::ProgramBeside("other");
    // Adding 1 keeps the separator in the compared folder; with no separator at all, npos + 1
    // wraps to 0 and both sides are empty.
    EXPECT_EQ(beside.substr(0, own.find_last_of("/\\") + 1),
              own.substr(0, own.find_last_of("/\\") + 1));
    EXPECT_NE(beside.find("other"), std::string::npos);
}

}  // namespace
