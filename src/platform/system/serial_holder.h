#pragma once
// Who holds a serial device: the process named by its UUCP lock file
// (<lock>/LCK..ttyUSB0, as serial programs have long left them), or one found with the
// device among its open descriptors under /proc. Both roots are parameters so tests can
// point them at a temporary tree.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct SerialHolder {
    int pid = 0;
    std::string command;  // the process's short name; empty when it could not be read
};

struct SerialLookupRoots {
    std::string proc = "/proc";
    std::string lock = "/var/lock";
};

// The pid a lock file holds: ten-column ASCII decimal (what current programs write) or
// the four raw bytes of an int (what old ones did). Nothing for anything else.
std::optional<int> ParseLockFilePid(std::string_view contents);

// The name of device's lock file, taken from the node a link such as
// /dev/serial/by-id/… points to: the lock is the node's, whichever name opened it.
std::string LockFileName(const std::string& device);

// The live process that device's lock file names. A lock naming a dead process is left
// over from a crash and holds nothing; so is one naming this process.
std::optional<SerialHolder> LockFileHolder(const std::string& device,
                                           const SerialLookupRoots& roots = {});

// A process other than this one that has device open, found by scanning
// <proc>/*/fd; nothing when none can be seen (another user's processes cannot).
std::optional<SerialHolder> DescriptorHolder(const std::string& device,
                                             const SerialLookupRoots& roots = {});

// The short command name of pid (<proc>/<pid>/comm), empty when unreadable.
std::string ProcessCommand(int pid, const std::string& procRoot = "/proc");

}  // namespace platform
