#pragma once
// Folders and whole files: what the site folders and the settings file need of the file
// system. Paths in and out are UTF-8 on every system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::folders {

bool IsDirectory(const std::string& path);
// Anything at all has the name: a file, a folder, a device.
bool Exists(const std::string& path);
// A folder with nothing in it; false for a missing or unreadable one.
bool IsEmptyDirectory(const std::string& path);
// A folder whose entries can be listed: one the tool can work in as a site.
bool CanListDirectory(const std::string& path);
// The names of the regular files directly in dir, sorted; empty when it cannot be read.
std::vector<std::string> FileNames(const std::string& dir);
// The names of the folders directly in dir, sorted; a link to a folder is not one (a walk
// through them never leaves the tree it was given). Empty when dir cannot be read.
std::vector<std::string> SubFolders(const std::string& dir);
// The last part of path ("/a/b/site" gives "site"; a trailing separator is ignored).
std::string BaseName(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);
// The folder path is in, made absolute ("/a/b/site" and "/a/b/site/" give "/a/b"); a
// root gives itself, and a name that cannot be made absolute gives "". Either separator
// divides the parts on Windows.
std::string ParentFolder(const std::string& path);
// path as named from the folder root, in the system's spelling: "." for root itself,
// "a/b" for a folder two levels below it; nullopt when path lies outside root or either
// cannot be made absolute. Both are normalized first, so "/srv/sites/" and "\srv\sites"
// are one root on Windows.
std::optional<std::string> RelativeBelow(const std::string& path, const std::string& root);
// path made absolute and free of "." and ".." parts; empty when that fails.
std::string Normalized(const std::string& path);
bool CreateDirectories(const std::string& path);
// Size of a regular file, or nullopt.
std::optional<unsigned long long> FileSize(const std::string& path);

// The bytes of a regular file of at most maxBytes; nullopt for a missing, unreadable or
// larger file, or anything that is not a regular file.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes);
// Replaces (or creates) path with bytes so that no reader ever sees a part of them: they
// go into a new file beside it, onto the disk, and then take the name.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Copies the file from to the name to in the same way, replacing what was there. The
// source is opened as the tool opens its files, so one that another program holds is
// not copied half-written.
bool CopyFileAtomically(const std::string& from, const std::string& to);

// How the system's text files end their lines: "\r\n" on Windows, "\n" elsewhere.
std::string_view TextLineEnd();

// The folder where the user's programs keep their settings: $XDG_CONFIG_HOME, else
// ~/.config (%APPDATA% on Windows). Empty when the environment names none.
std::string UserConfigDir();

// The user's documents folder: the XDG documents directory (the variable, else
// user-dirs.dirs in the configuration folder, else ~/Documents); FOLDERID_Documents on
// Windows. Empty when the system names none.
std::string UserDocumentsDir();

// A file can be made in dir now (tried, not guessed from modes: an ACL, a read-only
// medium or a system folder says no however the bits read).
bool IsWritableFolder(const std::string& dir);

}  // namespace platform::folders
