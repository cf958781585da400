// Windows side of the command line's process calls. There is no SIGPIPE to ignore and
// Ctrl-C comes as a console control event; arguments and paths in and out are UTF-8, as
// everywhere in the tool, never the ANSI code page.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

#include "platform/system/path.h"
#include "platform/system/process.h"

namespace platform::process {

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI NoteInterrupt(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // The first asks the program to stop its work cleanly; a second one, should
            // that hang, goes to the default handler, which ends the process.
            if (interrupted.exchange(true)) return FALSE;
            return TRUE;
        default:
            return FALSE;  // closing the console or logging off ends the program as usual
    }
}

}  // namespace

// The C runtime's argv has been through the ANSI code page; the command line itself has not.
std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        // The system's UTF-16 to UTF-8, the same whether the argument names a file or not.
        arguments.push_back(SystemPath::FromNative(std::filesystem::path(wide[i])).Utf8());
    }
    ::LocalFree(wide);
    return arguments;
}

bool IgnoreBrokenPipe() { return true; }

void CatchInterrupts() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

bool InterruptRequested() { return interrupted; }

// A console, not merely any character device: the C runtime's isatty also says yes for
// NUL.
bool StdoutIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : SystemPath::FromNative(here).Utf8();
}

bool ChangeDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::current_path(SystemPath(path).Native(), ec);
    return !ec;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(SystemPath(path).Native(), ec);
    return ec ? std::string() : SystemPath::FromNative(absolute).Utf8();
}

}  // namespace platform::process
