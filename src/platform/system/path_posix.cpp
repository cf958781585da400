#include "platform/system/path.h"

namespace platform {

// POSIX names are bytes, and the tool's bytes are UTF-8 already.
SystemPath SystemPath::FromNative(const std::filesystem::path& native) {
    return SystemPath(native.native());
}

std::filesystem::path SystemPath::Native() const { return std::filesystem::path(utf8_); }

}  // namespace platform
