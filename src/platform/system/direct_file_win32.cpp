// Windows side of the direct file: positional reads and writes through OVERLAPPED offsets
// on a handle kept in a C runtime descriptor; a writer opens with no sharing, which keeps a
// second writer out as the lock does elsewhere.

#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/direct_file.h"
#include "platform/system/open_checked_win32.h"
#include "platform/system/path.h"

namespace platform {
namespace {

// The wide name the system takes; UTF-8 inside the tool.
std::wstring Wide(const std::string& utf8) { return SystemPath(utf8).Native().wstring(); }

// The descriptor keeps ownership of this handle: it is only borrowed for a call and goes away with
// _close, never with CloseHandle.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Splits a 64-bit position into the two halves the system takes: 0x100000010 gives OffsetHigh 1
// and Offset 0x10. ReadAt and WriteAt build a fresh one for each pass, so neither depends on where
// the file pointer stands.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

}  // namespace

DirectFile::~DirectFile() { Close(); }

// Whatever was open is closed first, so after a failure the object holds no file at all. The new
// handle stays local until a descriptor owns it, and the members are set only then.
bool DirectFile::Open(const std::string& path, Mode mode) {
    Close();
    inUse_ = false;
    problem_ = FileProblem::None;
    const bool read = mode == Mode::Read;
    const DWORD access = read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // No mode shares deletion, so the file cannot be renamed or deleted while it is held.
    const DWORD share = read ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    // Never CREATE_ALWAYS: only a file known to be a plain one is emptied.
    const DWORD disposition =
        mode == Mode::CreateNew || mode == Mode::Append ? OPEN_ALWAYS : OPEN_EXISTING;
    const std::wstring wide = Wide(path);
    HANDLE h = win32::OpenChecked(wide, access, share, disposition, problem_);
    if (h == INVALID_HANDLE_VALUE) {
        inUse_ = problem_ == FileProblem::InUse;
        SetLastFileProblem(problem_);
        return false;
    }
    // Emptying waits until the handle is held, so a refused open leaves the old content alone.
    // Append skips this step but sets no position either: its caller passes Length() as the offset
    // to add at the end.
    if (mode == Mode::CreateNew) {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
            problem_ = win32::ProblemOf(::GetLastError(), wide);
            SetLastFileProblem(problem_);
            ::CloseHandle(h);
            return false;
        }
    }
    // On success the descriptor owns the handle; on failure it is still ours to close.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), read ? _O_RDONLY : _O_RDWR);
    if (fd < 0) {
        ::CloseHandle(h);
        problem_ = FileProblem::Other;
        SetLastFileProblem(problem_);
        return false;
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
        const std::wstring wide = Wide(name);
        const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // Only a taken name is worth another try; an error such as a refused folder would meet
            // the next name too.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            problem_ = win32::ProblemOf(error, wide);
            SetLastFileProblem(problem_);
            return false;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR);
        // The file already exists by now, and its unshared handle must be closed before the name
        // can be deleted.
        if (fd < 0) {
            ::CloseHandle(h);
            ::DeleteFileW(wide.c_str());
            problem_ = FileProblem::Other;
            SetLastFileProblem(problem_);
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

// Must run right after the failing call, before another one changes the last error. It returns
// false so that callers can end with "|| Failed()". The mark it sets outlasts later successful
// writes, and Close decides by it whether a temporary file stays.
bool DirectFile::Failed() {
    problem_ = win32::ProblemOf(::GetLastError(), Wide(path_));
    if (problem_ != FileProblem::DiskFull) problem_ = FileProblem::Other;
    SetLastFileProblem(problem_);
    writeFailed_ = true;
    return false;
}

// A short count does not tell the end of the file from a failure, and no problem is noted. With 10
// bytes in the file, asking for 8 at offset 6 gets 4, then the pass at offset 10 stops the loop
// and 4 is returned.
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

// Repeats until the system has taken everything; what went out before a failure stays in the file.
// A count of 0 succeeds without a system call.
bool DirectFile::WriteAt(uint64_t offset, const void* data, size_t count) {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < count) {
        OVERLAPPED o = At(offset + done);
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(count - done);
        if (!::WriteFile(HandleOf(fd_), static_cast<const char*>(data) + done, want, &put, &o) ||
            put == 0)
            return Failed();
        done += put;
    }
    return true;
}

// 0 also stands for a closed file or a failed query, not just for an empty file.
uint64_t DirectFile::Length() const {
    LARGE_INTEGER size{};
    if (fd_ < 0 || !::GetFileSizeEx(HandleOf(fd_), &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

// Moving the file pointer here disturbs no read or write, since those carry their own offsets. A
// length beyond the end makes the file longer.
bool DirectFile::Truncate(uint64_t length) {
    if (fd_ < 0) return false;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    const HANDLE h = HandleOf(fd_);
    return (::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h)) || Failed();
}

bool DirectFile::SyncData() {
    return fd_ >= 0 && (::FlushFileBuffers(HandleOf(fd_)) || Failed());
}

// The order matters: the name can be deleted only after the descriptor has let go of it, and path_
// must last until then. Closing an object with nothing open succeeds, so every open and the
// destructor can call this freely.
bool DirectFile::Close() {
    if (fd_ < 0) return true;
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    // A temporary file that could not be written whole is of no use, and on a full disk it
    // keeps the disk full.
    if (temporary_ && writeFailed_) ::DeleteFileW(Wide(path_).c_str());
    temporary_ = false;
    path_.clear();
    return closed;
}

// Windows gives the new file the folder's permissions; what it refuses at the name is a
// reparse point (MoveFileExW would replace the link, but a link there is no file of the
// tool's) and a folder.
bool RenameFile(const std::string& from, const std::string& to, RenameFailure onFailure) {
    FileProblem problem = win32::CheckReplaceable(Wide(to));
    if (problem == FileProblem::None) {
        // The write-through flag makes the call return only once the move is on the disk. A
        // DirectFile still open on either name blocks the move, so it has to be closed first.
        if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            SetLastFileProblem(FileProblem::None);
            return true;
        }
        problem = win32::ProblemOf(::GetLastError(), Wide(to));
    }
    SetLastFileProblem(problem);
    // The name test protects a file that is not a temporary one: it survives a failed rename even
    // under RemoveTemporary.
    if (onFailure == RenameFailure::RemoveTemporary && IsTemporaryName(from)) {
        ::DeleteFileW(Wide(from).c_str());
    }
    return false;
}

// Without the replace flag the system itself refuses a taken name, so no separate check can be
// overtaken by another program. A failure leaves LastFileProblem as it was.
bool RenameFileNoReplace(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// A name whose attributes cannot be read, for whatever reason, counts as missing.
bool FileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
