// Windows side of the console output: WriteConsoleW for a console, whose code page then
// plays no part (the console's own is left as its owner set it); the C runtime's stream
// for anything else, so a pipe or a file gets the UTF-8 bytes.

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <string>
#include <windows.h>

#include "platform/system/console.h"

namespace platform::console {

namespace {

std::FILE* FileOf(Stream stream) { return stream == Stream::Out ? stdout : stderr; }

// The handle under the C runtime's stream, which a program may have pointed elsewhere
// (freopen) than the handle the process started with.
HANDLE HandleOf(Stream stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(FileOf(stream))));
}

bool IsConsoleHandle(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

std::wstring Wide(std::string_view utf8) {
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

// A console takes a limited amount per call; the text goes in pieces until all is shown.
bool WriteToConsole(HANDLE h, const std::wstring& text) {
    constexpr size_t kPiece = 8192;
    for (size_t at = 0; at < text.size();) {
        DWORD written = 0;
        const DWORD count = static_cast<DWORD>(std::min(kPiece, text.size() - at));
        if (!::WriteConsoleW(h, text.data() + at, count, &written, nullptr) || written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

// The command line's progress bar clears the rest of its line with an escape sequence,
// which a console shows as it is until it is asked to read such sequences (Windows 10 and
// later can; an older console says no and shows them).
void ReadEscapes(HANDLE h) {
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

}  // namespace

bool IsConsole(Stream stream) { return IsConsoleHandle(HandleOf(stream)); }

bool Write(Stream stream, std::string_view utf8) {
    std::FILE* file = FileOf(stream);
    const HANDLE h = HandleOf(stream);
    if (IsConsoleHandle(h)) {
        // Bytes the runtime still buffers were written first, so they are shown first.
        std::fflush(file);
        ReadEscapes(h);
        return WriteToConsole(h, Wide(utf8));
    }
    return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size() && std::fflush(file) == 0;
}

// The UI language, not the format locale: a user with Chinese menus and English number
// formats reads Chinese.
std::string UserLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (::GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, name, LOCALE_NAME_MAX_LENGTH) <= 0) {
        return {};
    }
    std::string out;
    for (const wchar_t* c = name; *c; ++c) out += static_cast<char>(*c & 0x7f);
    return out;
}

System ThisSystem() { return System::Windows; }

}  // namespace platform::console
