#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
        openError_ = errno == ENOENT ? OpenError::NotFound
                     : (errno == EACCES || errno == EPERM || errno == EROFS) ? OpenError::Denied
                                                                            : OpenError::Other;
        return false;
    }

    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    openError_ = ok ? OpenError::None : OpenError::Other;
    if (ok) {
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        ok = r == 0;
        if (!ok) openError_ = errno == EWOULDBLOCK ? OpenError::InUse : OpenError::Other;
    }
    if (ok && mode == Mode::Create && st.st_size != 0) {
        ok = ::ftruncate(fd, 0) == 0;
        st.st_size = 0;
    }
    if (!ok) {
        if (openError_ == OpenError::None) openError_ = OpenError::Other;
        ::close(fd);
        return false;
    }

    openError_ = OpenError::None;
    fd_ = fd;
    mode_ = mode;
    pos_ = 0;
    length_ = fileLength_ = static_cast<uint64_t>(st.st_size);
    data_.clear();
    dirty_ = false;
    failed_ = false;
    return true;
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

bool BinaryFile::Close() {
    if (fd_ < 0) return true;
    bool ok = Flush() && !failed_;
    // Closing also drops the lock. A failing close can mean written data was lost.
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    pos_ = 0;
    length_ = fileLength_ = 0;
    data_ = {};
    dirty_ = false;
    failed_ = false;
    return ok;
}

}  // namespace platform
