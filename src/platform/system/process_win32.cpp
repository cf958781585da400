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
#include <tlhelp32.h>

#include "platform/system/path.h"
#include "platform/system/process.h"

namespace platform::process {

namespace {

std::atomic<bool> interrupted{false};
// The event a parent program sets to stop this one (see ChildProcess), when it gave one.
HANDLE stopEvent = nullptr;

HANDLE InheritedStopEvent() {
    char text[32];
    const DWORD n = ::GetEnvironmentVariableA(kStopEventVariable, text, sizeof text);
    if (n == 0 || n >= sizeof text) return nullptr;
    unsigned long long value = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return nullptr;
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
    }
    // Only an event may stop the program: any other handle the number might name is left
    // alone.
    HANDLE event = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    return ::WaitForSingleObject(event, 0) == WAIT_FAILED ? nullptr : event;
}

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

void CatchInterrupts() {
    ::SetConsoleCtrlHandler(NoteInterrupt, TRUE);
    stopEvent = InheritedStopEvent();
}

bool InterruptRequested() {
    if (!interrupted && stopEvent && ::WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
        interrupted = true;
    }
    return interrupted;
}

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

namespace {
std::string Utf8OfWide(const wchar_t* wide) {
    return SystemPath::FromNative(std::filesystem::path(wide)).Utf8();
}
}  // namespace

std::string UserName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    return ::GetUserNameW(name, &size) ? Utf8OfWide(name) : std::string();
}

std::string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? Utf8OfWide(name) : std::string();
}

unsigned long ProcessId() { return ::GetCurrentProcessId(); }

unsigned long ParentProcessId() {
    // Windows keeps no parent link but the number in the snapshot's entry.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    unsigned long parent = 0;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return parent;
}

bool ProcessRuns(unsigned long pid) {
    if (pid == 0) return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return runs;
}

}  // namespace platform::process
