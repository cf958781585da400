#include <filesystem>
#include <string>

#include <system_error>

#include "platform/system/folders.h"
#include "platform/system/path.h"

namespace platform::folders {

std::string_view TextLineEnd() { return "\r\n"; }

// New folders take the permissions of the folder they are made in, as Windows does.
bool CreateDirectories(const std::string& path) {
    const std::filesystem::path target = SystemPath(path).Native();
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    return std::filesystem::is_directory(target, ec);
}

}  // namespace platform::folders
