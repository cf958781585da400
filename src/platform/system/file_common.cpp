// The binary file's own rules, the same on every system: the cache of the file's prefix,
// the one dirty range written back on Close, the modes, and temporary names. The system's
// calls they rest on are in file.cpp (POSIX) and file_win32.cpp.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/system/file.h"

namespace platform {
namespace {

// The cache never grows beyond this: the tool's files are a few hundred kilobytes, and a
// stray seek far past the end must fail rather than allocate gigabytes.
constexpr uint64_t kMaxCached = 64u << 20;
// Smallest step the cache grows by, so that element-sized reads share one system call.
constexpr uint64_t kMinLoad = 64u << 10;

thread_local FileProblem lastProblem = FileProblem::None;

}  // namespace

std::string FileProblemReason(FileProblem problem) {
    switch (problem) {
        case FileProblem::InUse:
            return "文件正被其他程序使用";
        case FileProblem::Denied:
            return "没有访问权限";
        case FileProblem::Link:
            return "该名称是指向别处的链接，本工具不经它读写，以免写进别的文件";
        case FileProblem::Foreign:
            return "该文件属于其他用户，本工具不写入不是它创建的文件";
        case FileProblem::NotRegular:
            return "该名称不是普通文件（是管道、设备或文件夹）";
        case FileProblem::DiskFull:
            return "磁盘空间不足";
        // The caller's own sentence already says a file or a folder is missing.
        case FileProblem::None:
        case FileProblem::NotFound:
        case FileProblem::Other:
            break;
    }
    return "";
}

FileProblem LastFileProblem() { return lastProblem; }
void SetLastFileProblem(FileProblem problem) { lastProblem = problem; }

std::string WithFileReason(const std::string& message) {
    return WithFileReason(message, lastProblem);
}

std::string WithFileReason(const std::string& message, FileProblem problem) {
    const std::string reason = FileProblemReason(problem);
    return reason.empty() ? message : message + "（" + reason + "）";
}

std::string TemporaryNameBeside(const std::string& finalPath) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".new-%016llx",
                  static_cast<unsigned long long>(RandomBits()));
    return finalPath + suffix;
}

bool IsTemporaryName(const std::string& path) {
    constexpr size_t kDigits = 16;
    const size_t at = path.rfind(".new-");
    return at != std::string::npos && path.size() == at + 5 + kDigits &&
           path.find_first_not_of("0123456789abcdef", at + 5) == std::string::npos;
}

BinaryFile::~BinaryFile() { Close(); }

bool BinaryFile::Open(const std::string& path, Mode mode) {
    Close();
    openError_ = OpenError::None;
    const int fd = OpenDescriptor(path, mode);
    const bool opened = fd >= 0 && Adopt(fd, path, mode);
    SetLastFileProblem(opened ? FileProblem::None : openError_);
    return opened;
}

bool BinaryFile::Adopt(int fd, const std::string& path, Mode mode) {
    // The hold comes first: a size taken before it could be one that the previous holder
    // was still changing, and every read and write here is planned from that size.
    openError_ = OpenError::None;
    uint64_t length = 0;
    if (!HoldAndMeasure(fd, path, mode, length)) {
        if (openError_ == OpenError::None) openError_ = OpenError::Other;
        CloseDescriptor(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    mode_ = mode;
    pos_ = 0;
    length_ = fileLength_ = length;
    data_.clear();
    dirty_ = false;
    failed_ = false;
    temporary_ = false;
    return true;
}

bool BinaryFile::OpenTemporaryBeside(const std::string& finalPath) {
    Close();
    openError_ = OpenError::None;
    // A name someone could guess could be taken first by a link to another file; the
    // random suffix and the exclusive create leave nothing to take. A name that is taken
    // anyway is stepped over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameBeside(finalPath);
        bool nameTaken = false;
        const int fd = CreateNewDescriptor(name, nameTaken);
        if (fd >= 0) {
            if (Adopt(fd, name, Mode::Create)) {
                temporary_ = true;
                SetLastFileProblem(FileProblem::None);
                return true;
            }
            RemoveFile(name);
            SetLastFileProblem(openError_);
            return false;
        }
        if (!nameTaken) {
            SetLastFileProblem(openError_);
            return false;
        }
    }
    openError_ = OpenError::Other;
    SetLastFileProblem(openError_);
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
        const int64_t n = ReadAt(at, data_.data() + at, readEnd - at);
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
        const int64_t n = WriteAt(at, data_.data() + at, dirtyTo_ - at);
        if (n <= 0) {
            NoteWriteFailure();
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
    if (!SyncDescriptor()) {
        NoteWriteFailure();
        failed_ = true;
    }
    return !failed_;
}

bool BinaryFile::Close() {
    if (fd_ < 0) return true;
    bool ok = Flush() && !failed_;
    // A failing close can mean written data was lost.
    if (!CloseDescriptor(fd_)) {
        NoteWriteFailure();
        ok = false;
    }
    fd_ = -1;
    // What could not be written whole is of no use to anyone, and on a full disk it
    // keeps the disk full.
    if (!ok && temporary_) RemoveFile(path_);
    if (!ok) SetLastFileProblem(openError_);
    temporary_ = false;
    path_.clear();
    pos_ = 0;
    length_ = fileLength_ = 0;
    data_ = {};
    dirty_ = false;
    failed_ = false;
    return ok;
}

}  // namespace platform
