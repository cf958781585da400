#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"

namespace platform::folders {

std::string_view TextLineEnd() { return "\n"; }

// Each folder made on the way is its owner's alone from the moment it exists (a site's
// folder holds the panel's codes); folders that were there keep their modes.
bool CreateDirectories(const std::string& path) {
    const std::filesystem::path target = SystemPath(path).Native();
    std::filesystem::path made;
    for (const std::filesystem::path& part : target) {
        made /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        if (::mkdir(made.c_str(), kOwnerOnlyFolderMode) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform::folders
