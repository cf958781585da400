// Windows side of the command line's process calls. There is no SIGPIPE to ignore and
// Ctrl-C comes as a console control event; paths in and out are UTF-8, as everywhere in
// the tool, not the ANSI code page std::filesystem would use for std::string.

#include <atomic>
#include <filesystem>
#include <string>
#include <windows.h>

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

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The program's messages are UTF-8; a console left at its OEM code page would show them
// as mojibake. The console belongs to whoever started the program too, so its code page
// is put back when the program ends.
class Utf8Console {
  public:
    Utf8Console() : previous_(::GetConsoleOutputCP()) {
        if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    UINT previous_;
};

const Utf8Console utf8Console;

}  // namespace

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
    return ec ? std::string() : Utf8Of(here);
}

bool ChangeDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::current_path(PathOf(path), ec);
    return !ec;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(PathOf(path), ec);
    return ec ? std::string() : Utf8Of(absolute);
}

}  // namespace platform::process
