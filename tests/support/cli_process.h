#pragma once
// panelcfg-cli run as a process of its own, in the background, its output in two files.
// POSIX only (posix_spawn), as the tests that include it; PANELCFG_CLI is the program,
// as the test target defines it.

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// panelcfg-cli started in the background, its output in files of folder.
class CliProcess {
  public:
    using Clock = std::chrono::steady_clock;

    // wrapper: a program the command line runs under (found on the PATH, strace say), with
    // its arguments before the command line's.
    CliProcess(const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& wrapper = {})
        : out_(folder + "/out.txt"), err_(folder + "/err.txt") {
        std::vector<std::string> store = wrapper;
        store.push_back(PANELCFG_CLI);
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // Whether the last Wait gave up at its deadline (rather than the program ending).
    bool TimedOut() const { return timedOut_; }
    // The exit status, or -1 when it did not end by deadline (it is killed then).
    int Wait(Clock::time_point deadline) {
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                timedOut_ = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return Text(out_); }
    std::string Err() const { return Text(err_); }

  private:
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string out_, err_;
    pid_t pid_ = -1;
    bool timedOut_ = false;
};

}  // namespace testsupport
