// Windows names are UTF-16. The conversions are the system's own, which put U+FFFD for
// a malformed sequence where std::filesystem's would throw.

#include <string>
#include <windows.h>

#include "platform/system/path.h"

namespace platform {

SystemPath SystemPath::FromNative(const std::filesystem::path& native) {
    const std::wstring& wide = native.native();
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return SystemPath(std::move(utf8));
}

std::filesystem::path SystemPath::Native() const {
    if (utf8_.empty()) return {};
    const int size = static_cast<int>(utf8_.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8_.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8_.data(), size, wide.data(), n);
    return std::filesystem::path(std::move(wide));
}

}  // namespace platform
