#include <cstdlib>
#include <string>
#include <windows.h>

#include "platform/system/folders.h"

namespace platform::folders {

// %APPDATA% (the roaming profile), read as UTF-16 so that a user name outside the ANSI
// code page survives.
std::string UserConfigDir() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    if (!appData || !*appData) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, appData, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, appData, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

}  // namespace platform::folders
