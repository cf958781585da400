#pragma once
// What the main window remembers between starts: the transport and its fields, the
// ticked items and the recent sites. They live in one small key=value file in the user's
// configuration folder, never in the image: a site folder handed to a colleague carries
// the panel's parameters, not this PC's port names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct WindowSettings {
    bool ip = false;  // "IP发送" chosen rather than "串口发送"
    // The port box: "COMn", a found device by the path it opens, or typed text. Empty:
    // the window's default.
    std::string port;
    // The UDP fields as typed; empty: the window's defaults.
    std::string deviceIp;
    std::string destinationPort;
    std::string sourcePort;
    std::vector<std::string> items;        // item boxes by their command-line names
    std::vector<std::string> recentSites;  // absolute folders, the most recent first
    // 站点总览: the folder it lists (absolute; empty: the parent of the current site) and
    // how many sites it writes at once (0: the default).
    std::string overviewFolder;
    size_t parallelWrites = 0;
    // 站点总览's sort: the column's key (office::ColumnKey; empty: by site) and its order.
    std::string overviewSort;
    bool overviewSortDescending = false;
    // Who the versions of the site's history name as technician; empty: none. Set in the
    // file by hand (technician=张工); the window keeps it as it was read.
    std::string technician;

    bool operator==(const WindowSettings&) const = default;
};

inline constexpr size_t kMaxRecentSites = 8;
// A settings file larger than this is not ours, or is broken: it is ignored.
inline constexpr size_t kMaxSettingsBytes = 64 * 1024;

// <config folder>/panelcfg/settings.conf; empty when the system names no config folder.
std::string SettingsFilePath();

// Reads what it can: a line it does not understand, or a value that cannot be right (a
// port that is not a number, text with control bytes, a relative site path), is
// skipped and leaves that setting at its default.
WindowSettings ParseSettings(std::string_view text);
std::string FormatSettings(const WindowSettings& settings);

// The defaults when the file is missing, unreadable, too large or not a file at all.
WindowSettings LoadSettings(const std::string& path);
// Creates the folder when missing; the file is replaced whole or not at all.
bool SaveSettings(const std::string& path, const WindowSettings& settings);

// folder put first in recent (a normalised absolute path), an earlier mention of it
// dropped, at most kMaxRecentSites kept.
void RememberSite(std::vector<std::string>& recent, const std::string& folder);

}  // namespace app
