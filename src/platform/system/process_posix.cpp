#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include "platform/system/path.h"
#include "platform/system/process.h"

namespace platform::process {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool IgnoreBrokenPipe() { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }

void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    // The first signal asks the program to stop its work cleanly; a second one, should
    // that hang, ends the process as the signal normally does.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interrupted != 0; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::string CurrentDirectory() {
    std::error_code ec;
    return SystemPath::FromNative(std::filesystem::current_path(ec)).Utf8();
}

bool ChangeDirectory(const std::string& path) {
    return ::chdir(SystemPath(path).Native().c_str()) == 0;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(SystemPath(path).Native(), ec);
    return ec ? std::string() : SystemPath::FromNative(absolute).Utf8();
}

std::string UserName() {
    // The account's own name: $USER can say anything, and su leaves it as it was.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) {
        return entry->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string ComputerName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

unsigned long ParentProcessId() { return static_cast<unsigned long>(::getppid()); }

bool ProcessRuns(unsigned long pid) {
    if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
    // Signal 0 asks only whether the process is there; another user's answers EPERM.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform::process
