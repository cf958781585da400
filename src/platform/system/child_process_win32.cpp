// Windows side of the child process. A console program has no signals: a child is asked
// to stop through an event it inherits, whose handle it finds in kStopEventVariable (the
// child's InterruptRequested watches it), as a GUI parent has no console to send Ctrl-C
// through. Output comes through an anonymous pipe read only as far as it holds bytes.

#include <string>
#include <windows.h>

#include "platform/system/child_process.h"
#include "platform/system/process.h"

namespace platform::process {

// A null handle means there is none to close. The struct does not close its handles itself, so
// Start's failure path and the destructor do it through CloseIf.
struct ChildProcess::System {
    HANDLE process = nullptr;
    HANDLE output = nullptr;
    HANDLE stop = nullptr;
};

namespace {

std::wstring Wide(const std::string& utf8) {
    // A length of 0 is an error for MultiByteToWideChar, so empty text returns early. Otherwise
    // the first call measures and the second fills the buffer.
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// One argument as the C runtime's parser reads it back: quoted, with backslashes before a
// quote doubled, so a folder name with spaces or quotes stays one argument.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    // Backslashes are held back until the next character is known, since they need doubling only
    // before a quote. One backslash followed by a quote becomes three backslashes and the quote,
    // while the one in a\b stays single.
    for (wchar_t ch : arg) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += ch;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

void CloseIf(HANDLE& handle) {
    if (handle) ::CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

ChildProcess::ChildProcess() = default;

// TerminateProcess returns before the process has gone, so the wait is what makes sure the child
// has ended before its handle is closed.
ChildProcess::~ChildProcess() {
    if (!system_) return;
    if (started_ && !exitCode_) {
        ::TerminateProcess(system_->process, 1);
        ::WaitForSingleObject(system_->process, INFINITE);
    }
    CloseIf(system_->process);
    CloseIf(system_->output);
    CloseIf(system_->stop);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    if (started_) return false;
    auto sys = std::make_unique<System>();
    // Both pipe ends are created inheritable, and the read end is then taken back so that only the
    // write end goes to the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&sys->output, &writeEnd, &inherit, 0)) return false;
    ::SetHandleInformation(sys->output, HANDLE_FLAG_INHERIT, 0);
    // A manual-reset event that starts unset: once Interrupt sets it, it stays set, so the child
    // finds it whenever it looks.
    sys->stop = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    std::wstring line = Quoted(Wide(program));
    for (const std::string& arg : args) line += L" " + Quoted(Wide(arg));
    // An inherited handle has the same value in the child, so its number can be passed as text.
    // The variable is set in this process's own environment because CreateProcessW, given no
    // environment block, copies that one. It is removed again right after the call.
    const std::wstring stopText = std::to_wstring(reinterpret_cast<uintptr_t>(sys->stop));
    ::SetEnvironmentVariableW(Wide(kStopEventVariable).c_str(), stopText.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION info{};
    // Handle inheritance must be on for the pipe, NUL and the event to reach the child. The
    // command line is passed as a writable buffer because CreateProcessW may change it.
    const BOOL made = ::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                       CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr,
                                       nullptr, &startup, &info);
    ::SetEnvironmentVariableW(Wide(kStopEventVariable).c_str(), nullptr);
    ::CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
    // This process's write end is closed by now, so the pipe breaks once the child's side is gone,
    // which is how ReadAvailable notices the end. On failure sys still owns the read end and the
    // event, and both are closed here.
    if (!made) {
        CloseIf(sys->output);
        CloseIf(sys->stop);
        return false;
    }
    ::CloseHandle(info.hThread);
    sys->process = info.hProcess;
    // The handles move into the object only after the child exists, so a failed Start leaves it
    // unstarted and Start may be called again.
    system_ = std::move(sys);
    started_ = true;
    return true;
}

std::string ChildProcess::ReadAvailable() {
    std::string text;
    if (!system_ || !system_->output) return text;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(system_->output, nullptr, 0, nullptr, &available, nullptr)) {
            CloseIf(system_->output);  // the child has gone and its output with it
            return text;
        }
        if (available == 0) return text;
        char buffer[4096];
        DWORD read = 0;
        // ReadFile would block on an empty pipe, so no more is requested than the peek reported.
        // With 10000 bytes waiting the loop reads 4096, 4096 and 1808, then peeks again and
        // returns when nothing is left.
        const DWORD wanted = available < sizeof buffer ? available : DWORD{sizeof buffer};
        if (!::ReadFile(system_->output, buffer, wanted, &read, nullptr) || read == 0) return text;
        text.append(buffer, read);
    }
}

std::optional<int> ChildProcess::Poll() {
    if (exitCode_ || !started_) return exitCode_;
    // A timeout of 0 only asks about the state and does not wait.
    if (::WaitForSingleObject(system_->process, 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 1;
    ::GetExitCodeProcess(system_->process, &code);
    exitCode_ = static_cast<int>(code);
    return exitCode_;
}

void ChildProcess::Interrupt() {
    // Setting the event is only a request; the child stops when it watches the event and acts on
    // it.
    if (started_ && !Poll()) ::SetEvent(system_->stop);
}

void ChildProcess::Kill() {
    if (started_ && !Poll()) ::TerminateProcess(system_->process, 1);
}

std::string OwnProgramPath() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    // A result as large as the buffer means the path was cut off, and it is treated as unknown.
    if (n == 0 || n >= std::size(path)) return {};
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), utf8.data(), bytes, nullptr,
                          nullptr);
    return utf8;
}

std::string ProgramBeside(const std::string& name) {
    const std::string own = OwnProgramPath();
    const size_t slash = own.find_last_of("/\\");
    // With C:\Tools\a.exe running, the name b gives C:\Tools\b.exe. An unknown own path has no
    // slash and gives an empty result.
    if (slash == std::string::npos) return {};
    return own.substr(0, slash + 1) + name + ".exe";
}

}  // namespace platform::process
