#include <cstdlib>
#include <string>

#include "platform/system/folders.h"

namespace platform::folders {

// A relative $XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
std::string UserConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
    return {};
}

}  // namespace platform::folders
