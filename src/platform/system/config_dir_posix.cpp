#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system/folders.h"

namespace platform::folders {

namespace {

constexpr size_t kMaxUserDirsFile = 64 * 1024;

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, a shell fragment the desktop writes
// as `XDG_DOCUMENTS_DIR="$HOME/Dokumente"`: only an absolute path or one from $HOME is
// meant, as xdg-user-dirs reads it.
std::string FromUserDirsFile(const std::string& configDir, const std::string& home) {
    if (configDir.empty()) return {};
    const std::optional<std::string> text =
        ReadSmallFile(configDir + "/user-dirs.dirs", kMaxUserDirsFile);
    if (!text) return {};
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    for (size_t at = 0; at < text->size();) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + at, end - at);
        at = end + 1;
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        const size_t quote = line.find('"');
        if (quote == std::string_view::npos) return {};
        line = line.substr(0, quote);
        if (line.starts_with("$HOME")) {
            if (home.empty()) return {};
            return home + std::string(line.substr(5));
        }
        if (line.starts_with("/")) return std::string(line);
        return {};
    }
    return {};
}

}  // namespace

// A relative $XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
std::string UserConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return {};
}

// A documents folder set to the home folder itself means the user turned it off: then
// ~/Documents, so that the home folder never fills with a program's folders.
std::string UserDocumentsDir() {
    const std::string home = Home();
    std::string dir;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        dir = FromUserDirsFile(UserConfigDir(), home);
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir != home) return dir;
    return home.empty() ? std::string() : home + "/Documents";
}

}  // namespace platform::folders
