#include "app/settings.h"

#include <algorithm>

#include "platform/system/folders.h"

namespace app {

namespace folders = platform::folders;

namespace {

constexpr const char* kHeader = "# panelcfg window settings: key=value, one a line\n";
// Longer than any address, port or path the window has; a longer value is damage.
constexpr size_t kMaxValueBytes = 4096;

// Plain char may be signed: without the cast, the UTF-8 bytes of a Chinese folder name would be
// negative, fall below 0x20 and be refused as control characters.
bool IsCleanText(std::string_view value) {
    if (value.size() > kMaxValueBytes) return false;
    return std::none_of(value.begin(), value.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsPortNumber(std::string_view value) {
    return !value.empty() && value.size() <= 5 &&
           std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// "C:" and "C:site" are refused, since they depend on the drive's current folder. The length test
// comes before the indexing.
bool IsAbsoluteFolder(std::string_view value) {
    if (value.empty()) return false;
    if (value.front() == '/' || value.front() == '\\') return true;
    // A drive letter: C:\ or C:/
    return value.size() >= 3 && value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

void Apply(WindowSettings& s, std::string_view key, std::string_view value) {
    if (!IsCleanText(value)) return;
    if (key == "transport") {
        if (value == "ip") s.ip = true;
        if (value == "serial") s.ip = false;
    } else if (key == "port") {
        s.port = std::string(value);
    } else if (key == "device_ip") {
        s.deviceIp = std::string(value);
    } else if (key == "udp_destination_port") {
        if (IsPortNumber(value)) s.destinationPort = std::string(value);
    } else if (key == "udp_source_port") {
        if (IsPortNumber(value)) s.sourcePort = std::string(value);
    } else if (key == "items") {
        s.items.clear();
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = std::min(value.find(',', start), value.size());
            if (comma > start) s.items.emplace_back(value.substr(start, comma - start));
            start = comma + 1;
        }
    } else if (key == "overview_folder") {
        if (IsAbsoluteFolder(value)) s.overviewFolder = std::string(value);
    } else if (key == "parallel_writes") {
        // At most five digits, as a port: the overview keeps it within its own limit.
        if (IsPortNumber(value)) s.parallelWrites = std::stoul(std::string(value));
    } else if (key == "overview_sort") {
        s.overviewSort = std::string(value);
    } else if (key == "overview_sort_descending") {
        s.overviewSortDescending = value == "1";
    } else if (key == "technician") {
        s.technician = std::string(value);
    } else if (key == "recent_site") {
        if (IsAbsoluteFolder(value) && s.recentSites.size() < kMaxRecentSites &&
            std::find(s.recentSites.begin(), s.recentSites.end(), value) == s.recentSites.end()) {
            s.recentSites.emplace_back(value);
        }
    }
}

}  // namespace

std::string SettingsFilePath() {
    const std::string config = folders::UserConfigDir();
    if (config.empty()) return {};
    return folders::Join(folders::Join(config, "panelcfg"), "settings.conf");
}

WindowSettings ParseSettings(std::string_view text) {
    WindowSettings s;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The carriage return of a CRLF file must go before Apply, whose text check would
        // otherwise refuse the value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' splits the line, so a path may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        Apply(s, line.substr(0, eq), line.substr(eq + 1));
    }
    return s;
}

std::string FormatSettings(const WindowSettings& s) {
    std::string out = kHeader;
    auto line = [&out](const char* key, const std::string& value) {
        // A value the file cannot hold back (a line break in a typed path) is left out
        // rather than written as two lines.
        if (!IsCleanText(value)) return;
        out += key;
        out += '=';
        out += value;
        out += '\n';
    };
    line("transport", s.ip ? "ip" : "serial");
    line("port", s.port);
    line("device_ip", s.deviceIp);
    line("udp_destination_port", s.destinationPort);
    line("udp_source_port", s.sourcePort);
    std::string items;
    for (const std::string& item : s.items) {
        if (item.find(',') != std::string::npos) continue;
        if (!items.empty()) items += ',';
        items += item;
    }
    line("items", items);
    for (const std::string& site : s.recentSites) line("recent_site", site);
    line("overview_folder", s.overviewFolder);
    if (s.parallelWrites != 0) line("parallel_writes", std::to_string(s.parallelWrites));
    line("overview_sort", s.overviewSort);
    if (s.overviewSortDescending) line("overview_sort_descending", "1");
    if (!s.technician.empty()) line("technician", s.technician);
    return out;
}

WindowSettings LoadSettings(const std::string& path) {
    if (path.empty()) return {};
    const auto text = folders::ReadSmallFile(path, kMaxSettingsBytes);
    if (!text) return {};
    return ParseSettings(*text);
}

bool SaveSettings(const std::string& path, const WindowSettings& settings) {
    if (path.empty()) return false;
    // Without a separator, find_last_of gives npos and dir equals the whole path; for a file
    // directly under "/" dir is empty. Neither case has a folder to create.
    const std::string dir = path.substr(0, path.find_last_of("/\\"));
    if (!dir.empty() && dir != path && !folders::CreateDirectories(dir)) return false;
    return folders::WriteFileAtomically(path, FormatSettings(settings));
}

void RememberSite(std::vector<std::string>& recent, const std::string& folder) {
    // The normalized copy is made before the erase, so folder may even refer to an element of
    // recent. Erasing first moves a known site to the front instead of listing it twice, and the
    // resize drops the oldest.
    std::string normal = folders::Normalized(folder);
    if (normal.empty()) return;
    recent.erase(std::remove(recent.begin(), recent.end(), normal), recent.end());
    recent.insert(recent.begin(), std::move(normal));
    if (recent.size() > kMaxRecentSites) recent.resize(kMaxRecentSites);
}

}  // namespace app
