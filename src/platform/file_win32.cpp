// Windows side of the binary file: the handle is opened with no sharing at all, which is
// what keeps a second holder out here (there is no advisory lock to take). The handle
// lives in a C runtime descriptor so the object keeps one int for both systems.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/file.h"

namespace platform {
namespace {

// The cache never grows beyond this: the tool's files are a few hundred kilobytes, and a
// stray seek far past the end must fail rather than allocate gigabytes.
constexpr uint64_t kMaxCached = 64u << 20;
// Smallest step the cache grows by, so that element-sized reads share one system call.
constexpr uint64_t kMinLoad = 64u << 10;
// One ReadFile or WriteFile moves at most this much (their count is 32 bits).
constexpr uint64_t kMaxTransfer = 1u << 30;

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                              n);
    }
    return wide;
}

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BinaryFile::OpenError OpenErrorOf(DWORD error, const std::wstring& path) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return BinaryFile::OpenError::NotFound;
        case ERROR_ACCESS_DENIED:
            // Opening a directory as a file is refused the same way as a missing right;
            // it is no file at all, as on the other systems.
            return IsDirectory(path) ? BinaryFile::OpenError::Other : BinaryFile::OpenError::Denied;
        case ERROR_WRITE_PROTECT:
            return BinaryFile::OpenError::Denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return BinaryFile::OpenError::InUse;
        default:
            return BinaryFile::OpenError::Other;
    }
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Share mode 0: while this handle is open every other open of the file, in this process
// or another, fails with a sharing violation.
HANDLE OpenHandle(const std::wstring& path, BinaryFile::Mode mode, DWORD disposition) {
    const DWORD access =
        GENERIC_READ | (mode == BinaryFile::Mode::Read ? 0 : static_cast<DWORD>(GENERIC_WRITE));
    return ::CreateFileW(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

}  // namespace

BinaryFile::~BinaryFile() { Close(); }

bool BinaryFile::Open(const std::string& path, Mode mode) {
    Close();
    const std::wstring wide = Wide(path);
    // Never CREATE_ALWAYS: only a file this object holds is emptied.
    const HANDLE h = OpenHandle(wide, mode, mode == Mode::Create ? OPEN_ALWAYS : OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        openError_ = OpenErrorOf(::GetLastError(), wide);
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        openError_ = OpenError::Other;
        return false;
    }
    return Adopt(fd, path, mode);
}

bool BinaryFile::Adopt(int fd, const std::string& path, Mode mode) {
    // The handle is already exclusive, so the size read here is the one its previous
    // holder left.
    const HANDLE h = HandleOf(fd);
    openError_ = OpenError::None;
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size)) {
        openError_ = OpenError::Other;
    } else if (mode == Mode::Create && size.QuadPart != 0) {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
            openError_ = OpenErrorOf(::GetLastError(), Wide(path));
        }
        size.QuadPart = 0;
    }
    if (openError_ != OpenError::None) {
        ::_close(fd);
        return false;
    }

    fd_ = fd;
    path_ = path;
    mode_ = mode;
    pos_ = 0;
    length_ = fileLength_ = static_cast<uint64_t>(size.QuadPart);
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
        const std::string name = finalPath + ".new-" + std::to_string(::GetCurrentProcessId()) +
                                 "-" + std::to_string(counter.fetch_add(1));
        const std::wstring wide = Wide(name);
        const HANDLE h = OpenHandle(wide, Mode::Create, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE) {
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
            if (fd >= 0 && Adopt(fd, name, Mode::Create)) return true;
            if (fd < 0) ::CloseHandle(h);
            ::DeleteFileW(wide.c_str());
            openError_ = OpenError::Other;
            return false;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            openError_ = OpenErrorOf(error, wide);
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
    const HANDLE h = HandleOf(fd_);
    uint64_t at = have;
    while (at < readEnd) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min(readEnd - at, kMaxTransfer));
        if (!::ReadFile(h, data_.data() + at, want, &n, &where) || n == 0) {
            data_.resize(have);  // an error, or the file shrank under us
            return false;
        }
        at += n;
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
    const HANDLE h = HandleOf(fd_);
    uint64_t at = dirtyFrom_;
    while (at < dirtyTo_) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min(dirtyTo_ - at, kMaxTransfer));
        if (!::WriteFile(h, data_.data() + at, want, &n, &where) || n == 0) {
            failed_ = true;
            break;
        }
        at += n;
    }
    dirty_ = false;
    fileLength_ = std::max(fileLength_, at);
    return !failed_;
}

bool BinaryFile::Sync() {
    if (fd_ < 0) return false;
    if (!Flush()) return false;
    if (!::FlushFileBuffers(HandleOf(fd_))) failed_ = true;
    return !failed_;
}

bool BinaryFile::Close() {
    if (fd_ < 0) return true;
    bool ok = Flush() && !failed_;
    // Closing also ends the exclusive hold. A failing close can mean written data was lost.
    if (::_close(fd_) != 0) ok = false;
    fd_ = -1;
    path_.clear();
    pos_ = 0;
    length_ = fileLength_ = 0;
    data_ = {};
    dirty_ = false;
    failed_ = false;
    return ok;
}

PublishResult PublishNewFile(const std::string& tempPath, const std::string& finalPath) {
    PublishResult result = PublishResult::Failed;
    // Without MOVEFILE_REPLACE_EXISTING the move never goes over an existing name; write
    // through makes the new name last across a power cut before the call returns.
    if (::MoveFileExW(Wide(tempPath).c_str(), Wide(finalPath).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return PublishResult::Published;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
        (error == ERROR_ACCESS_DENIED && IsDirectory(Wide(finalPath)))) {
        result = PublishResult::AlreadyExists;
    }
    RemoveFile(tempPath);
    return result;
}

bool RemoveFile(const std::string& path) {
    if (::DeleteFileW(Wide(path).c_str())) return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
