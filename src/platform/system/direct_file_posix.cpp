#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/open_checked_posix.h"
#include "platform/system/path.h"

namespace platform {

DirectFile::~DirectFile() { Close(); }

bool DirectFile::Open(const std::string& path, Mode mode) {
    Close();
    inUse_ = false;
    problem_ = FileProblem::None;
    int flags = mode == Mode::Read ? O_RDONLY : O_RDWR;
    if (mode == Mode::CreateNew || mode == Mode::Append) flags |= O_CREAT;  // emptied once locked
    // The record may be a link the user made; the trace, appended to by the batch on
    // every run, is never followed anywhere.
    const int fd = posix::OpenChecked(path, flags, mode != Mode::Append, problem_);
    if (fd < 0) {
        SetLastFileProblem(problem_);
        return false;
    }
    if (mode != Mode::Read) {
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            inUse_ = errno == EWOULDBLOCK;
            problem_ = posix::ProblemOf(errno);
            SetLastFileProblem(problem_);
            ::close(fd);
            return false;
        }
        if (mode == Mode::CreateNew) {
            if (::ftruncate(fd, 0) != 0) {
                problem_ = posix::ProblemOf(errno);
                SetLastFileProblem(problem_);
                ::close(fd);
                return false;
            }
            posix::NarrowToOwner(fd);
        }
    }
    fd_ = fd;
    path_ = path;
    temporary_ = false;
    writeFailed_ = false;
    SetLastFileProblem(FileProblem::None);
    return true;
}

bool DirectFile::OpenTemporaryBeside(const std::string& finalPath) {
    Close();
    inUse_ = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameBeside(finalPath);
        const int fd =
            ::open(SystemPath(name).Native().c_str(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFileMode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            problem_ = posix::ProblemOf(errno);
            SetLastFileProblem(problem_);
            if (fd >= 0) {
                ::close(fd);
                RemoveFile(name);
            }
            return false;
        }
        fd_ = fd;
        path_ = name;
        temporary_ = true;
        writeFailed_ = false;
        problem_ = FileProblem::None;
        SetLastFileProblem(problem_);
        return true;
    }
    problem_ = FileProblem::Other;
    SetLastFileProblem(problem_);
    return false;
}

bool DirectFile::Failed() {
    problem_ = posix::ProblemOf(errno);
    if (problem_ != FileProblem::DiskFull) problem_ = FileProblem::Other;
    SetLastFileProblem(problem_);
    writeFailed_ = true;
    return false;
}

size_t DirectFile::ReadAt(uint64_t offset, void* out, size_t count) {
    if (fd_ < 0) return 0;
    auto* bytes = static_cast<char*>(out);
    size_t done = 0;
    while (done < count) {
        // A short read continues where it stopped: 20 of 50 bytes at offset 100 leave 30 to read
        // at 120.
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
        if (n <= 0) return Failed();
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t DirectFile::Length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool DirectFile::Truncate(uint64_t length) {
    if (fd_ < 0) return false;
    int r;
    do {
        r = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    return r == 0 || Failed();
}

bool DirectFile::SyncData() { return fd_ >= 0 && (::fdatasync(fd_) == 0 || Failed()); }

bool DirectFile::Close() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0 || Failed();
    fd_ = -1;
    // A temporary file that could not be written whole is of no use, and on a full disk it
    // keeps the disk full.
    if (temporary_ && writeFailed_) RemoveFile(path_);
    temporary_ = false;
    path_.clear();
    return closed;
}

namespace {

// A rename is on the disk only once its folder is: without this a power cut after "done"
// can bring back the old name's file (the old image after a factory reset). A folder that
// cannot be opened or synced changes nothing of the rename itself.
void SyncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool RenameFile(const std::string& from, const std::string& to, RenameFailure onFailure) {
    const std::filesystem::path source = SystemPath(from).Native();
    const std::filesystem::path target = SystemPath(to).Native();
    mode_t mode = kOwnerOnlyFileMode;
    bool replaces = false;
    // A link is moved only where the tool would follow it, so a stranger's link at the
    // record's name is refused rather than set aside as if it were a record.
    FileProblem problem = posix::IsStrangeLink(from) ? FileProblem::Link
                                                     : posix::CheckReplaceable(to, mode, replaces);
    if (problem == FileProblem::None) {
        // A mode the owner gave the old file outlives the rewrite only as far as it keeps
        // the panel's codes his; a file moved to a free name keeps its own.
        if ((!replaces || ::chmod(source.c_str(), mode) == 0) &&
            ::rename(source.c_str(), target.c_str()) == 0) {
            SyncFolderOf(target);
            SetLastFileProblem(FileProblem::None);
            return true;
        }
        problem = posix::ProblemOf(errno);
    }
    SetLastFileProblem(problem);
    if (onFailure == RenameFailure::RemoveTemporary && IsTemporaryName(from)) RemoveFile(from);
    return false;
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
