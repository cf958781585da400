#pragma once
// How every file of the system part is opened on Windows, so that a site folder others
// can write cannot turn an open against the user: no reparse point (a symbolic link or a
// junction) is followed or written, and anything but a file on a disk is refused.
// Private to the Windows files.

#include <string>
#include <windows.h>

#include "platform/system/file.h"

namespace platform::win32 {

// The problem a system error names, for the file at path.
FileProblem ProblemOf(DWORD error, const std::wstring& path);

// CreateFileW on the reparse point itself rather than what it names, then refused unless
// it is a plain file on a disk. disposition is never CREATE_ALWAYS or TRUNCATE_EXISTING:
// a file is emptied only once it is known to be one. INVALID_HANDLE_VALUE with problem set
// on failure.
HANDLE OpenChecked(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   FileProblem& problem);

// Whether the name target may be taken by a new file: None when nothing stands there or a
// plain file does.
FileProblem CheckReplaceable(const std::wstring& target);

}  // namespace platform::win32
