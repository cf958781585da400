#pragma once
// How every file of the system part is opened and replaced on POSIX, so that a site
// folder others can write cannot turn an open against the user: the binary file, the
// direct file and the whole-file writes all go through these. Private to the POSIX files.

#include <string>

#include <sys/types.h>

#include "platform/system/file.h"

namespace platform::posix {

// The problem an errno names.
FileProblem ProblemOf(int error);

// open(2) with O_NOFOLLOW, O_NONBLOCK (a FIFO never blocks the open), O_NOCTTY (a terminal
// at the name never becomes this one's) and O_CLOEXEC added,
// new files 0600. A link at the name is followed only when followOwnLink allows it, the
// user made the link and it points at a file in a folder of his own; anything but a
// regular file is refused, and so, for writing, is a file of another owner. The
// descriptor is blocking again when it is returned; -1 with problem set otherwise.
int OpenChecked(const std::string& path, int flags, bool followOwnLink, FileProblem& problem);

// Whether the name target may be taken by a new file: None when nothing stands there or
// a regular file of the user's own does (replaces then says which). mode is the mode the
// new file is to have: the old file's when it is no wider than owner read and write,
// 0600 otherwise.
FileProblem CheckReplaceable(const std::string& target, mode_t& mode, bool& replaces);

// Whether a link stands at path that the tool may not follow: one another user made, or
// one into a folder that is not the user's own.
bool IsStrangeLink(const std::string& path);

// An existing file of the user's own that the tool empties and rewrites in place keeps
// its mode only when it is no wider than 0600.
void NarrowToOwner(int fd);

}  // namespace platform::posix
