#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The cache never grows beyond this: the tool's files are a few hundred kilobytes, and a
// stray seek far past the end must fail rather than allocate gigabytes.
constexpr uint64_t kMaxCached = 64u << 20;
// Smallest step the cache grows by, so that element-sized reads share one system call.
constexpr uint64_t kMinLoad = 64u << 10;

BinaryFile::OpenError OpenErrorOf(int error) {
    switch (error) {
        case ENOENT:
            return BinaryFile::OpenError::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return BinaryFile::OpenError::Denied;
        case EWOULDBLOCK:
            return BinaryFile::OpenError::InUse;
        default:
            return BinaryFile::OpenError::Other;
    }
}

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

BinaryFile::~BinaryFile() { Close(); }

bool BinaryFile::Open(const std::string& path, Mode mode) {
    Close();
    // Write modes also read: the cache fills the bytes between two writes, so that all the
    // writes of one job go out as one range. O_NONBLOCK only keeps a FIFO from hanging the
    // open before the regular-file check rejects it.
    int flags = O_CLOEXEC | O_NONBLOCK | (mode == Mode::Read ? O_RDONLY : O_RDWR);
    if (mode == Mode::Create) flags |= O_CREAT;  // never O_TRUNC: only a locked file is emptied
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        openError_ = OpenErrorOf(errno);
        return false;
    }
    return Adopt(fd, path, mode);
}

bool BinaryFile::Adopt(int fd, const std::string& path, Mode mode) {
    // The lock comes first: a size taken before it could be one that the previous holder
    // was still changing, and every read and write here is planned from that size.
    struct stat st {};
    openError_ = OpenError::None;
    if (LockExclusive(fd) != 0 || ::fstat(fd, &st) != 0) {
        openError_ = OpenErrorOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        openError_ = OpenError::Other;
    } else if (mode == Mode::Create && st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0) openError_ = OpenErrorOf(errno);
        st.st_size = 0;
    }
    if (openError_ != OpenError::None) {
        ::close(fd);
        return false;
    }

    fd_ = fd;
    path_ = path;
    mode_ = mode;
    pos_ = 0;
    length_ = fileLength_ = static_cast<uint64_t>(st.st_size);
    data_.clear();
    dirty_ = false;
    failed_ = false;
    return true;
}

bool BinaryFile::OpenTemporaryBeside(const std::string& finalPath) {
    Close();
    // The process id keeps two programs apart and the counter two objects of one program;
    // a name left behind by an earlier program with the same id is stepped over.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = finalPath + ".new-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1));
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (Adopt(fd, name, Mode::Create)) return true;
            ::unlink(name.c_str());
            return false;
        }
        if (errno != EEXIST) {
            openError_ = OpenErrorOf(errno);
            return false;
        }
    }
    openError_ = OpenError::Other;
    return false;
}

bool BinaryFile::Seek(uint64_t offset) {
    if (fd_ < 0) return false;
    pos_ = offset;
    return true;
}

bool BinaryFile::Cache(uint64_t end) {
    const uint64_t have = data_.size();
    if (end <= have) return true;
    if (end > kMaxCached) return false;
    const uint64_t target = std::min({length_, kMaxCached, std::max({end, 2 * have, kMinLoad})});
    // Bytes between the end on disk and a write past it read as zeros, as the hole such a
    // write leaves in the file does.
    data_.resize(target);
    const uint64_t readEnd = std::min(target, fileLength_);
    uint64_t at = have;
    while (at < readEnd) {
        const ssize_t n = ::pread(fd_, data_.data() + at, readEnd - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // an error, or the file shrank under us
            data_.resize(have);
            return false;
        }
        at += static_cast<uint64_t>(n);
    }
    return true;
}

size_t BinaryFile::Read(void* out, size_t count) {
    if (fd_ < 0 || mode_ != Mode::Read || pos_ >= length_) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, length_ - pos_));
    if (!Cache(pos_ + n)) return 0;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

bool BinaryFile::Write(const void* data, size_t count) {
    if (fd_ < 0) return false;
    if (mode_ == Mode::Read || pos_ > kMaxCached || count > kMaxCached - pos_) {
        failed_ = true;
        return false;
    }
    if (count == 0) return true;
    const uint64_t end = pos_ + count;
    if (end > length_) {
        // Load all that exists first, so the cache stays one prefix of the file.
        if (!Cache(length_)) {
            failed_ = true;
            return false;
        }
        data_.resize(end);
        length_ = end;
    } else if (!Cache(end)) {
        failed_ = true;
        return false;
    }
    std::memcpy(data_.data() + pos_, data, count);
    if (!dirty_) {
        dirtyFrom_ = pos_;
        dirtyTo_ = end;
        dirty_ = true;
    } else {
        dirtyFrom_ = std::min(dirtyFrom_, pos_);
        dirtyTo_ = std::max(dirtyTo_, end);
    }
    pos_ = end;
    return true;
}

uint64_t BinaryFile::Length() const { return fd_ >= 0 ? length_ : 0; }

bool BinaryFile::Flush() {
    if (!dirty_) return true;
    uint64_t at = dirtyFrom_;
    while (at < dirtyTo_) {
        const ssize_t n = ::pwrite(fd_, data_.data() + at, dirtyTo_ - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        at += static_cast<uint64_t>(n);
    }
    dirty_ = false;
    fileLength_ = std::max(fileLength_, at);
    return !failed_;
}

bool BinaryFile::Sync() {
    if (fd_ < 0) return false;
    if (!Flush()) return false;
    if (RetryOnSignal(::fsync, fd_) != 0) failed_ = true;
    return !failed_;
}

bool BinaryFile::Close() {
    if (fd_ < 0) return true;
    bool ok = Flush() && !failed_;
    // Closing also drops the lock. A failing close can mean written data was lost.
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    path_.clear();
    pos_ = 0;
    length_ = fileLength_ = 0;
    data_ = {};
    dirty_ = false;
    failed_ = false;
    return ok;
}

namespace {

// Makes a new name in the directory survive a power cut. Nothing depends on it succeeding:
// without it the file may be missing after the cut, and a missing image is made again.
void SyncDirectoryOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RetryOnSignal(::fsync, fd);
    ::close(fd);
}

}  // namespace

PublishResult PublishNewFile(const std::string& tempPath, const std::string& finalPath) {
    PublishResult result = PublishResult::Failed;
    bool renamed = false;
    if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) ==
        0) {
        result = PublishResult::Published;
        renamed = true;
    } else if (errno == EEXIST) {
        result = PublishResult::AlreadyExists;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // A file system without the no-replace rename: a second name made by link() is
        // never put over an existing one either.
        if (::link(tempPath.c_str(), finalPath.c_str()) == 0) {
            result = PublishResult::Published;
        } else if (errno == EEXIST) {
            result = PublishResult::AlreadyExists;
        }
    }
    if (!renamed) RemoveFile(tempPath);
    if (result == PublishResult::Published) SyncDirectoryOf(finalPath);
    return result;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace platform
