/*
 * Runs a child through posix_spawn, with its output and errors merged into one non-blocking pipe.
 * Until Start has succeeded the other methods have nothing to act on and return at once. Poll
 * collects the exit status and keeps it in exitCode_, which Interrupt, Kill and the destructor
 * consult so that a collected pid is not signalled again. ReadAvailable does not depend on that
 * state, so output still in the pipe can be read after the child has ended.
 */
#include <cerrno>
#include <csignal>
#include <spawn.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/child_process.h"

extern char** environ;

namespace platform::process {

struct ChildProcess::System {
    pid_t pid = -1;
    int output = -1;
};

namespace {

// An exit with 3 gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137. A status that is neither
// gives 1.
int StatusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

ChildProcess::ChildProcess() = default;

// Waiting after the kill removes the child's process entry, which would otherwise stay as a
// zombie. The wait is repeated when a signal interrupts it, and skipped when Poll has already
// collected the child.
ChildProcess::~ChildProcess() {
    if (!system_) return;
    if (started_ && !exitCode_) {
        ::kill(system_->pid, SIGKILL);
        int status = 0;
        while (::waitpid(system_->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (system_->output >= 0) ::close(system_->output);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    if (started_) return false;
    int pipeEnds[2];
    // Close-on-exec keeps the pipe's own descriptors out of started programs. The copies made by
    // dup2 do not carry the flag, so the child keeps just its standard output and error.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawnattr_init(&attributes);
    // A group of its own: the terminal's Ctrl-C goes to this program only, which passes
    // one interrupt on; a second one from the terminal would end the child uncleanly.
    posix_spawnattr_setpgroup(&attributes, 0);
    // An ignored signal stays ignored across exec. Resetting these to their defaults lets SIGINT
    // from Interrupt take effect even if this program ignores it.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    // The pointers refer to the strings in program and args, which outlive the spawn call, and the
    // list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not report through errno.
    const int error =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    system_ = std::make_unique<System>(System{pid, pipeEnds[0]});
    started_ = true;
    return true;
}

std::string ChildProcess::ReadAvailable() {
    std::string text;
    if (!system_ || system_->output < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(system_->output, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of file can arrive because Start closed this process's copy of the write end.
        // Setting -1 makes later calls return empty text and keeps the destructor from closing the
        // descriptor twice.
        if (n == 0) {  // every writer has gone: nothing more will come
            ::close(system_->output);
            system_->output = -1;
        }
        return text;
    }
}

std::optional<int> ChildProcess::Poll() {
    if (exitCode_ || !started_) return exitCode_;
    int status = 0;
    const pid_t done = ::waitpid(system_->pid, &status, WNOHANG);
    // With WNOHANG the result is 0 while the child runs, which leaves exitCode_ empty.
    if (done == system_->pid) exitCode_ = StatusCode(status);
    return exitCode_;
}

void ChildProcess::Interrupt() {
    // The test is whether Poll holds a status, not what it is, so an exit with 0 also counts as
    // ended.
    if (started_ && !Poll()) ::kill(system_->pid, SIGINT);
}

void ChildProcess::Kill() {
    if (started_ && !Poll()) ::kill(system_->pid, SIGKILL);
}

std::string OwnProgramPath() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::string(path, static_cast<size_t>(n));
}

std::string ProgramBeside(const std::string& name) {
    const std::string own = OwnProgramPath();
    const size_t slash = own.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    return own.substr(0, slash + 1) + name;
}

}  // namespace platform::process
