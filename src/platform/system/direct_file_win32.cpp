// Windows side of the direct file: positional reads and writes through OVERLAPPED offsets
// on a handle kept in a C runtime descriptor; a writer opens with no sharing, which keeps a
// second writer out as the lock does elsewhere.

#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/direct_file.h"
#include "platform/system/path.h"

namespace platform {
namespace {

// The wide name the system takes; UTF-8 inside the tool.
std::wstring Wide(const std::string& utf8) { return SystemPath(utf8).Native().wstring(); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

}  // namespace

DirectFile::~DirectFile() { Close(); }

bool DirectFile::Open(const std::string& path, Mode mode) {
    Close();
    inUse_ = false;
    const bool read = mode == Mode::Read;
    const DWORD access = read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD share = read ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const DWORD disposition = mode == Mode::CreateNew ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE h = ::CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        inUse_ = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), read ? _O_RDONLY : _O_RDWR);
    if (fd < 0) {
        ::CloseHandle(h);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

size_t DirectFile::ReadAt(uint64_t offset, void* out, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < count) {
        OVERLAPPED o = At(offset + done);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(count - done);
        if (!::ReadFile(HandleOf(fd_), static_cast<char*>(out) + done, want, &got, &o) || got == 0)
            break;
        done += got;
    }
    return done;
}

bool DirectFile::WriteAt(uint64_t offset, const void* data, size_t count) {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < count) {
        OVERLAPPED o = At(offset + done);
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(count - done);
        if (!::WriteFile(HandleOf(fd_), static_cast<const char*>(data) + done, want, &put, &o) ||
            put == 0)
            return false;
        done += put;
    }
    return true;
}

uint64_t DirectFile::Length() const {
    LARGE_INTEGER size{};
    if (fd_ < 0 || !::GetFileSizeEx(HandleOf(fd_), &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

bool DirectFile::SyncData() { return fd_ >= 0 && ::FlushFileBuffers(HandleOf(fd_)); }

bool DirectFile::Close() {
    if (fd_ < 0) return true;
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    path_.clear();
    return closed;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
