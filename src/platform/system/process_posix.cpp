#include <csignal>
#include <filesystem>

#include <unistd.h>

#include "platform/system/process.h"

namespace platform::process {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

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
    return std::filesystem::current_path(ec).string();
}

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    return std::filesystem::absolute(path, ec).string();
}

}  // namespace platform::process
