#include "platform/system/folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/system/file.h"

namespace platform::folders {

namespace fs = std::filesystem;

namespace {

// UTF-8 both ways: on Windows a std::string path would be read in the ANSI code page.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Writes bytes into a new file beside path, puts them on the disk and gives them the
// name; the new file is gone again when any step fails.
bool Publish(const std::string& path, const std::string& bytes) {
    BinaryFile out;
    if (!out.OpenTemporaryBeside(path)) return false;
    const std::string temp = out.Path();
    bool ok = out.Write(bytes.data(), bytes.size());
    ok = out.Sync() && ok;
    ok = out.Close() && ok;
    std::error_code ec;
    if (ok) fs::rename(PathOf(temp), PathOf(path), ec);
    if (!ok || ec) {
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
    return fs::exists(fs::symlink_status(PathOf(path), ec));
}

bool IsEmptyDirectory(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(PathOf(path), ec)) return false;
    fs::directory_iterator it(PathOf(path), ec);
    return !ec && it == fs::directory_iterator();
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(PathOf(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(Utf8Of(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string BaseName(const std::string& path) {
    fs::path p = PathOf(path);
    if (!p.has_filename()) p = p.parent_path();
    return Utf8Of(p.filename());
}

std::string Join(const std::string& dir, const std::string& name) {
    return Utf8Of(PathOf(dir) / PathOf(name));
}

std::string Normalized(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(PathOf(path), ec);
    if (ec) return {};
    absolute = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return Utf8Of(absolute);
}

bool CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(PathOf(path), ec);
    return fs::is_directory(PathOf(path), ec);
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
    if (in.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    return Publish(path, bytes);
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
    BinaryFile in;
    if (!in.Open(from, BinaryFile::Mode::Read)) return false;
    std::string bytes(static_cast<size_t>(in.Length()), '\0');
    if (in.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    in.Close();
    return Publish(to, bytes);
}

}  // namespace platform::folders
