// POSIX side of the binary file: descriptors, with an advisory flock as the exclusive
// hold. The buffering above these calls is in file_common.cpp.

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/file.h"
#include "platform/system/open_checked_posix.h"
#include "platform/system/path.h"

namespace platform {
namespace {

using posix::ProblemOf;

// The system's name of a path; on POSIX the same bytes.
std::filesystem::path Native(const std::string& path) { return SystemPath(path).Native(); }

int RetryOnSignal(int (*call)(int), int fd) {
    int r;
    do {
        r = call(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

int LockExclusive(int fd) {
    return RetryOnSignal([](int f) { return ::flock(f, LOCK_EX | LOCK_NB); }, fd);
}

}  // namespace

int BinaryFile::OpenDescriptor(const std::string& path, Mode mode) {
    // Write modes also read: the cache fills the bytes between two writes, so that all the
    // writes of one job go out as one range. The image may be a link the user made into a
    // folder of his own.
    int flags = mode == Mode::Read ? O_RDONLY : O_RDWR;
    if (mode == Mode::Create) flags |= O_CREAT;  // never O_TRUNC: only a locked file is emptied
    return posix::OpenChecked(path, flags, true, openError_);
}

int BinaryFile::CreateNewDescriptor(const std::string& path, bool& nameTaken) {
    const int fd = ::open(Native(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kOwnerOnlyFileMode);
    nameTaken = fd < 0 && errno == EEXIST;
    if (fd < 0) openError_ = ProblemOf(errno);
    return fd;
}

bool BinaryFile::HoldAndMeasure(int fd, const std::string& path, Mode mode, uint64_t& length) {
    struct stat st {};
    if (LockExclusive(fd) != 0 || ::fstat(fd, &st) != 0) {
        openError_ = ProblemOf(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        openError_ = FileProblem::NotRegular;
        return false;
    }
    // A holder may replace the file by a rename while it holds it (the factory reset does):
    // a file opened before that and held only after it is no longer under its name, and
    // whatever were written into it would be lost. It counts as held by that other holder.
    struct stat named {};
    if (::stat(Native(path).c_str(), &named) == 0 &&
        (named.st_ino != st.st_ino || named.st_dev != st.st_dev)) {
        openError_ = OpenError::InUse;
        return false;
    }
    if (mode == Mode::Create && st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0) {
            openError_ = ProblemOf(errno);
            return false;
        }
        st.st_size = 0;
    }
    if (mode == Mode::Create) posix::NarrowToOwner(fd);
    length = static_cast<uint64_t>(st.st_size);
    return true;
}

int64_t BinaryFile::ReadAt(uint64_t offset, uint8_t* out, uint64_t count) {
    for (;;) {
        const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

int64_t BinaryFile::WriteAt(uint64_t offset, const uint8_t* data, uint64_t count) {
    for (;;) {
        const ssize_t n = ::pwrite(fd_, data, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool BinaryFile::SyncDescriptor() { return RetryOnSignal(::fsync, fd_) == 0; }

// Closing also drops the lock.
bool BinaryFile::CloseDescriptor(int fd) { return ::close(fd) == 0; }

void BinaryFile::NoteWriteFailure() {
    const FileProblem problem = ProblemOf(errno);
    openError_ = problem == FileProblem::DiskFull ? problem : FileProblem::Other;
    SetLastFileProblem(openError_);
}

namespace {

// Makes a new name in the directory survive a power cut. Nothing depends on it succeeding:
// without it the file may be missing after the cut, and a missing image is made again.
void SyncDirectoryOf(const std::string& path) {
    const std::filesystem::path dir = Native(path).parent_path();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RetryOnSignal(::fsync, fd);
    ::close(fd);
}

}  // namespace

PublishResult PublishNewFile(const std::string& tempPath, const std::string& finalPath) {
    PublishResult result = PublishResult::Failed;
    bool renamed = false;
    if (::renameat2(AT_FDCWD, Native(tempPath).c_str(), AT_FDCWD, Native(finalPath).c_str(),
                    RENAME_NOREPLACE) == 0) {
        result = PublishResult::Published;
        renamed = true;
    } else if (errno == EEXIST) {
        result = PublishResult::AlreadyExists;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // A file system without the no-replace rename: a second name made by link() is
        // never put over an existing one either.
        if (::link(Native(tempPath).c_str(), Native(finalPath).c_str()) == 0) {
            result = PublishResult::Published;
        } else if (errno == EEXIST) {
            result = PublishResult::AlreadyExists;
        }
    }
    if (!renamed) RemoveFile(tempPath);
    if (result == PublishResult::Published) SyncDirectoryOf(finalPath);
    return result;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(Native(path).c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
