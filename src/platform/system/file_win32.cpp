// Windows side of the binary file: the handle is opened with no sharing at all, which is
// what keeps a second holder out here (there is no advisory lock to take). The handle
// lives in a C runtime descriptor so the object keeps one int for both systems. The
// buffering above these calls is in file_common.cpp.

#include <algorithm>
#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/file.h"
#include "platform/system/open_checked_win32.h"
#include "platform/system/path.h"

namespace platform {
namespace {

// One ReadFile or WriteFile moves at most this much (their count is 32 bits).
constexpr uint64_t kMaxTransfer = 1u << 30;

// The wide name the system takes; UTF-8 inside the tool.
std::wstring Wide(const std::string& utf8) { return SystemPath(utf8).Native().wstring(); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Share mode 0: while this handle is open every other open of the file, in this process
// or another, fails with a sharing violation.
HANDLE OpenHandle(const std::wstring& path, BinaryFile::Mode mode, DWORD disposition,
                  FileProblem& problem) {
    const DWORD access =
        GENERIC_READ | (mode == BinaryFile::Mode::Read ? 0 : static_cast<DWORD>(GENERIC_WRITE));
    return win32::OpenChecked(path, access, 0, disposition, problem);
}

// The handle in a C runtime descriptor, or -1 (and the handle closed) when none is left.
int DescriptorOf(HANDLE h) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

// The offset a ReadFile or WriteFile works at, independent of the handle's own position.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

int BinaryFile::OpenDescriptor(const std::string& path, Mode mode) {
    const std::wstring wide = Wide(path);
    // Never CREATE_ALWAYS: only a file this object holds is emptied.
    const HANDLE h =
        OpenHandle(wide, mode, mode == Mode::Create ? OPEN_ALWAYS : OPEN_EXISTING, openError_);
    if (h == INVALID_HANDLE_VALUE) return -1;
    const int fd = DescriptorOf(h);
    if (fd < 0) openError_ = OpenError::Other;
    return fd;
}

int BinaryFile::CreateNewDescriptor(const std::string& path, bool& nameTaken) {
    const std::wstring wide = Wide(path);
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        openError_ = win32::ProblemOf(error, wide);
        return -1;
    }
    nameTaken = false;
    const int fd = DescriptorOf(h);
    if (fd < 0) {
        ::DeleteFileW(wide.c_str());
        openError_ = OpenError::Other;
    }
    return fd;
}

// The handle is already exclusive, so the size read here is the one its previous holder
// left.
bool BinaryFile::HoldAndMeasure(int fd, const std::string& path, Mode mode, uint64_t& length) {
    const HANDLE h = HandleOf(fd);
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size)) {
        openError_ = FileProblem::NotRegular;
        return false;
    }
    if (mode == Mode::Create && size.QuadPart != 0) {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
            openError_ = win32::ProblemOf(::GetLastError(), Wide(path));
            return false;
        }
        size.QuadPart = 0;
    }
    length = static_cast<uint64_t>(size.QuadPart);
    return true;
}

int64_t BinaryFile::ReadAt(uint64_t offset, uint8_t* out, uint64_t count) {
    OVERLAPPED where = At(offset);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    if (!::ReadFile(HandleOf(fd_), out, want, &n, &where)) {
        // Reading at or past the end is no failure, only nothing to read.
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return n;
}

int64_t BinaryFile::WriteAt(uint64_t offset, const uint8_t* data, uint64_t count) {
    OVERLAPPED where = At(offset);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    if (!::WriteFile(HandleOf(fd_), data, want, &n, &where)) return -1;
    return n;
}

bool BinaryFile::SyncDescriptor() { return ::FlushFileBuffers(HandleOf(fd_)) != 0; }

// Closing also ends the exclusive hold.
bool BinaryFile::CloseDescriptor(int fd) { return ::_close(fd) == 0; }

void BinaryFile::NoteWriteFailure() {
    const FileProblem problem = win32::ProblemOf(::GetLastError(), Wide(path_));
    openError_ = problem == FileProblem::DiskFull ? problem : FileProblem::Other;
    SetLastFileProblem(openError_);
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
        win32::ProblemOf(error, Wide(finalPath)) == FileProblem::NotRegular) {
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
