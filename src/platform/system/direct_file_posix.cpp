#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/path.h"

namespace platform {

DirectFile::~DirectFile() { Close(); }

bool DirectFile::Open(const std::string& path, Mode mode) {
    Close();
    inUse_ = false;
    int flags = O_CLOEXEC | (mode == Mode::Read ? O_RDONLY : O_RDWR);
    if (mode == Mode::CreateNew) flags |= O_CREAT;  // emptied only once locked
    const int fd = ::open(SystemPath(path).Native().c_str(), flags, kOwnerOnlyFileMode);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (mode != Mode::Read) {
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            inUse_ = errno == EWOULDBLOCK;
            ::close(fd);
            return false;
        }
        if (mode == Mode::CreateNew && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    path_ = path;
    return true;
}

size_t DirectFile::ReadAt(uint64_t offset, void* out, size_t count) {
    if (fd_ < 0) return 0;
    auto* bytes = static_cast<char*>(out);
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool DirectFile::WriteAt(uint64_t offset, const void* data, size_t count) {
    if (fd_ < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t DirectFile::Length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool DirectFile::SyncData() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

bool DirectFile::Close() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    path_.clear();
    return closed;
}

// A file that replaces another takes its mode, so that a mode someone gave the old one
// (a group that may read the reports, say) outlives the tool's rewrite.
bool RenameFile(const std::string& from, const std::string& to) {
    const std::filesystem::path source = SystemPath(from).Native();
    const std::filesystem::path target = SystemPath(to).Native();
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::chmod(source.c_str(), old.st_mode & 07777) != 0) {
        return false;
    }
    return ::rename(source.c_str(), target.c_str()) == 0;
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
    const std::filesystem::path source = SystemPath(from).Native();
    const std::filesystem::path target = SystemPath(to).Native();
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second link fails where the name is taken.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    return ::unlink(source.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(SystemPath(path).Native().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
