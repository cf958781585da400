/*
 * Answers questions about files and folders, takes path names apart and compares them, and reads,
 * replaces or copies whole files. Paths come in as UTF-8, become native through PathOf and go back
 * through Utf8Of or Shown. The std::filesystem queries take an error_code, so a failure turns into
 * false, nullopt, an empty string or a shorter list. Contents pass through BinaryFile, which holds
 * the file exclusively and caches at most 64 MiB; both replacing functions end in Publish.
 */
#include "platform/system/folders.h"

#include <algorithm>
#include <filesystem>

#include <system_error>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/path.h"

namespace platform::folders {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) { return SystemPath(utf8).Native(); }

std::string Utf8Of(const fs::path& path) { return SystemPath::FromNative(path).Utf8(); }

// Writes bytes into a new file beside path, puts them on the disk and gives them the
// name (and the mode of a file that had it); the new file is gone again when any step
// fails.
bool Publish(const std::string& path, const std::string& bytes) {
    BinaryFile out;
    if (!out.OpenTemporaryBeside(path)) return false;
    // Close clears the object's path, so the name is copied while the file is still open.
    const std::string temp = out.Path();
    bool ok = out.Write(bytes.data(), bytes.size());
    // The call stands left of && so that it runs even after a failed write. The bytes must be on
    // the disk before the rename, or a power cut could leave the name on incomplete contents; on
    // Windows the unshared handle must also be closed first.
    ok = out.Sync() && ok;
    ok = out.Close() && ok;
    if (!ok || !RenameFile(temp, path)) {
        // After a failed write or sync, Close has already deleted the file, and RemoveFile accepts
        // a missing name; after a failed rename this is what removes it.
        RemoveFile(temp);
        return false;
    }
    return true;
}

}  // namespace

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathOf(path), ec);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the name itself, so a link whose target is gone still exists here.
    return fs::exists(fs::symlink_status(PathOf(path), ec));
}

bool IsEmptyDirectory(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(PathOf(path), ec)) return false;
    fs::directory_iterator it(PathOf(path), ec);
    // An iterator that failed to open also equals the end iterator; without the ec test an
    // unreadable folder would pass as empty.
    return !ec && it == fs::directory_iterator();
}

bool CanListDirectory(const std::string& path) {
    std::error_code ec;
    fs::directory_iterator it(PathOf(path), ec);
    return !ec;
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(PathOf(dir), ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped and does not end
        // the loop.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(Utf8Of(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SubFolders(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(PathOf(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, hence the second test.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            names.push_back(Utf8Of(it->path().filename()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string BaseName(const std::string& path) {
    fs::path p = PathOf(path);
    // "/a/b/site/" has an empty filename; its parent_path is "/a/b/site", which gives "site". A
    // root still gives "".
    if (!p.has_filename()) p = p.parent_path();
    return Utf8Of(p.filename());
}

// In the system's own spelling, since joined names end up in messages.
std::string Join(const std::string& dir, const std::string& name) {
    return (SystemPath(dir) / name).Shown();
}

std::string Normalized(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(PathOf(path), ec);
    if (ec) return {};
    // Works on the text alone: the path need not exist, and ".." after a link drops the link's
    // name without following it.
    absolute = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return Utf8Of(absolute);
}

std::string ParentFolder(const std::string& path) {
    const std::string normal = Normalized(path);
    if (normal.empty()) return {};
    // Normalized leaves no trailing separator except on a root, whose parent_path is the
    // root again.
    return Utf8Of(PathOf(normal).parent_path());
}

std::optional<std::string> RelativeBelow(const std::string& path, const std::string& root) {
    const std::string normalPath = Normalized(path);
    const std::string normalRoot = Normalized(root);
    if (normalPath.empty() || normalRoot.empty()) return std::nullopt;
    // With root "/srv/sites", "/srv/sites/a/b" gives "a/b" and "/srv/other" gives "../other",
    // which is refused. The test compares a whole part, so a folder named "..a" is still inside.
    const fs::path relative = PathOf(normalPath).lexically_relative(PathOf(normalRoot));
    // Empty when the two have different roots (another drive); a first part of ".." when
    // path is beside or above root.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return SystemPath::FromNative(relative).Shown();
}

std::optional<unsigned long long> FileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(PathOf(path), ec)) return std::nullopt;
    const auto size = fs::file_size(PathOf(path), ec);
    if (ec) return std::nullopt;
    return static_cast<unsigned long long>(size);
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(PathOf(path), ec)) return std::nullopt;
    BinaryFile in;
    if (!in.Open(path, BinaryFile::Mode::Read)) return std::nullopt;
    if (in.Length() > maxBytes) return std::nullopt;
    std::string bytes(static_cast<size_t>(in.Length()), '\0');
    // An empty file gives an empty string, not nullopt. Beyond the cache limit Read returns 0, so
    // such a file is refused even when maxBytes would allow it.
    if (in.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    return Publish(path, bytes);
}

bool IsWritableFolder(const std::string& dir) {
    if (!IsDirectory(dir)) return false;
    BinaryFile probe;
    if (!probe.OpenTemporaryBeside(Join(dir, ".panelcfg-probe"))) return false;
    const std::string made = probe.Path();
    // Closing a sound temporary file leaves it on the disk, so it is removed by name, after the
    // hold has ended.
    probe.Close();
    RemoveFile(made);
    return true;
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
    BinaryFile in;
    if (!in.Open(from, BinaryFile::Mode::Read)) return false;
    std::string bytes(static_cast<size_t>(in.Length()), '\0');
    if (in.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    // Ends the hold on the source before the rename, which on Windows would otherwise fail when
    // both names are one file.
    in.Close();
    return Publish(to, bytes);
}

}  // namespace platform::folders
