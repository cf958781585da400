#include <cstdlib>
#include <shlobj.h>
#include <string>
#include <windows.h>

#include "platform/system/folders.h"

namespace platform::folders {

namespace {

std::string Utf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

}  // namespace

// %APPDATA% (the roaming profile), read as UTF-16 so that a user name outside the ANSI
// code page survives.
std::string UserConfigDir() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    if (!appData || !*appData) return {};
    return Utf8(appData);
}

// The known folder, not %USERPROFILE%\Documents: a company may have moved it to a share,
// and a Chinese Windows names it by its own path whatever the Explorer shows.
std::string UserDocumentsDir() {
    PWSTR path = nullptr;
    std::string out;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &path))) {
        out = Utf8(path);
    }
    ::CoTaskMemFree(path);
    return out;
}

}  // namespace platform::folders
