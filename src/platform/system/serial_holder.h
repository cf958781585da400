#pragma once
// Who holds a serial device: the process named by its UUCP lock file
// (<lock>/LCK..ttyUSB0, as serial programs have long left them), the one holding the
// exclusive flock our own opens take (<proc>/locks), or one found with the device among
// its open descriptors under /proc. The roots are parameters so tests can point them at a
// temporary tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SerialHolder {
    int pid = 0;
    std::string command;  // the process's short name; empty when it could not be read
};

struct SerialLookupRoots {
    std::string proc = "/proc";
    // Where lock files are kept: the old place and the new one (on most systems today the
    // one is a link to the other; a program may still write to either).
    std::vector<std::string> locks = {"/var/lock", "/run/lock"};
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

// The file a lock is on, as <proc>/locks spells it: the file system's device and the
// inode number.
struct LockedFile {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint64_t inode = 0;
};

// The pids that hold a flock on file, in the order the text of <proc>/locks lists them
// (waiters, marked "->", hold nothing yet and are left out).
std::vector<int> ParseFlockHolders(std::string_view locks, const LockedFile& file);

// A live process other than this one holding a flock on device: another copy of the
// tool that has the port, named exactly even when other processes have it open too.
std::optional<SerialHolder> FlockHolder(const std::string& device,
                                        const SerialLookupRoots& roots = {});

// A process other than this one that has device open, found by scanning <proc>/*/fd;
// nothing when none can be seen (another user's processes cannot). On a pseudo-terminal,
// a process holding its master is the far end of the line (the panel, or whatever plays
// it) and holds nothing, though it may keep the slave open as well.
std::optional<SerialHolder> DescriptorHolder(const std::string& device,
                                             const SerialLookupRoots& roots = {});

// The short command name of pid (<proc>/<pid>/comm), empty when unreadable.
std::string ProcessCommand(int pid, const std::string& procRoot = "/proc");

}  // namespace platform
