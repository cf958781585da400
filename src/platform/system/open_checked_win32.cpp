// rand_s is declared only with this set, before the C runtime's headers.
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/system/open_checked_win32.h"

namespace platform {
namespace win32 {
namespace {

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
    // test a missing path would pass for a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

FileProblem ProblemOf(DWORD error, const std::wstring& path) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return FileProblem::NotFound;
        case ERROR_ACCESS_DENIED:
            // Opening a directory as a file is refused the same way as a missing right.
            return IsDirectory(path) ? FileProblem::NotRegular : FileProblem::Denied;
        case ERROR_WRITE_PROTECT:
            return FileProblem::Denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileProblem::InUse;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileProblem::DiskFull;
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return FileProblem::Link;
        default:
            return FileProblem::Other;
    }
}

HANDLE OpenChecked(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   FileProblem& problem) {
    // Opening the reparse point itself lets the attributes read below show the link. Without
    // FILE_FLAG_BACKUP_SEMANTICS a directory is refused here with ERROR_ACCESS_DENIED, which
    // ProblemOf tells apart by looking at the path.
    const HANDLE h = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        problem = ProblemOf(::GetLastError(), path);
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The type is asked of the open handle, so a device or pipe name is turned away before any
    // file information is needed. A failed query is reported as NotRegular too.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = FileProblem::NotRegular;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        problem = FileProblem::Link;
    } else {
        problem = FileProblem::None;
        return h;
    }
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}

FileProblem CheckReplaceable(const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A missing folder counts as a free name here, whereas OpenChecked reports the same error
        // as NotFound.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FileProblem::None
                   : ProblemOf(error, target);
    }
    // These attributes belong to the link, not its target. A junction carries both bits, so
    // testing this one first reports it as Link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileProblem::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileProblem::NotRegular;
    return FileProblem::None;
}

}  // namespace win32

uint64_t RandomBits() {
    unsigned int high = 0;
    unsigned int low = 0;
    ::rand_s(&high);
    ::rand_s(&low);
    // high is widened before the shift, since shifting a 32-bit value by 32 is undefined. For
    // example, high 1 and low 2 give 0x100000002.
    return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace platform
