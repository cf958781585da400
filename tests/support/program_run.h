#pragma once
// Other programs run from a test: a command run to its end with its output caught, or a
// program left running (a display server, a window manager, the tool's window) that is
// stopped when the test lets go of it.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

struct ProgramOptions {
    std::filesystem::path dir;      // working directory; empty: the test's own
    std::vector<std::string> env;   // NAME=VALUE added to (or replacing in) the test's
    std::filesystem::path outputs;  // where stdout and stderr land; empty: discarded
    int keepFd = -1;                // a descriptor the program inherits as it is
};

// The full path of a program found on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

class RunningProgram {
  public:
    RunningProgram() = default;
    RunningProgram(const std::vector<std::string>& argv, const ProgramOptions& o = {}) {
        Start(argv, o);
    }
    ~RunningProgram() { Stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void Start(const std::vector<std::string>& argv, const ProgramOptions& o = {}) {
        outputs_ = o.outputs;
        const pid_t pid = ::fork();
        if (pid < 0) return;
        if (pid == 0) {
            if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) ::_exit(126);
            for (const std::string& e : o.env) {
                const size_t eq = e.find('=');
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            const std::string out = o.outputs.empty() ? "/dev/null" : (o.outputs / "out").string();
            const std::string err = o.outputs.empty() ? "/dev/null" : (o.outputs / "err").string();
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nullFd = ::open("/dev/null", O_RDONLY);
            if (outFd < 0 || errFd < 0 || nullFd < 0) ::_exit(126);
            ::dup2(nullFd, 0);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            for (int fd = 3; fd < 256; ++fd) {
                if (fd != o.keepFd) ::close(fd);
            }
            // A stop from the test reaches the program's own children (a server's helpers).
            ::setpgid(0, 0);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        pid_ = pid;
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // True while the program runs; once it has ended, ExitCode() tells how.
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0) return true;
        Reap(r == pid_ ? status : -1);
        return false;
    }

    // Waits at most timeout for the end; false when the program still runs.
    bool Wait(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Running()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Asks the program (and its process group) to end, and kills it if it will not.
    void Stop() {
        if (!Running()) return;
        ::kill(-pid_, SIGTERM);
        ::kill(pid_, SIGTERM);
        if (!Wait(std::chrono::seconds(5))) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(5));
        }
    }

    // The exit status of a program that ended on its own; -1 for one killed by a signal,
    // one never started, or one still running.
    int ExitCode() const { return exitCode_; }
    // How the program ended: "exit N" or "signal N" (empty while it runs).
    const std::string& Ending() const { return ending_; }

    std::string Out() const { return Read("out"); }
    std::string Err() const { return Read("err"); }

  private:
    void Reap(int status) {
        pid_ = -1;
        if (status >= 0 && WIFEXITED(status)) {
            exitCode_ = WEXITSTATUS(status);
            ending_ = "exit " + std::to_string(exitCode_);
        } else if (status >= 0 && WIFSIGNALED(status)) {
            ending_ = "signal " + std::to_string(WTERMSIG(status));
        } else {
            ending_ = "lost";
        }
    }
    std::string Read(const char* name) const {
        if (outputs_.empty()) return "";
        std::ifstream in(outputs_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string ending_;
    std::filesystem::path outputs_;
};

// Runs a command to its end (killed after timeout) with its output caught under outputs.
struct Finished {
    int exitCode = -1;  // -1: killed, timed out, or never started
    std::string out;
    std::string err;
};
inline Finished RunToEnd(const std::vector<std::string>& argv, ProgramOptions o,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    RunningProgram p(argv, o);
    Finished f;
    if (!p.Started()) return f;
    if (!p.Wait(timeout)) p.Stop();
    f.exitCode = p.ExitCode();
    f.out = p.Out();
    f.err = p.Err();
    return f;
}

}  // namespace testsupport
