#pragma once
// A disk that is really full, for a test that runs as any user where the system lets it:
// a forked child gets a mount namespace of its own (and a user namespace when it is not
// root), mounts a small tmpfs on a folder and fills it, then runs the body there. Where
// namespaces or mounts are not allowed, kNoSmallDisk tells the test to skip; the same
// logic is then still covered by a file-size limit (child_process.h).

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "support/child_process.h"

namespace testsupport {

inline constexpr int kNoSmallDisk = 77;

namespace small_disk {

inline bool WriteText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Becomes root of a user namespace of its own, so that mounting is allowed.
inline bool EnterNamespaces() {
    if (::geteuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    return WriteText("/proc/self/setgroups", "deny") &&
           WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Fills the disk under dir with one file until nothing more fits.
inline bool Fill(const std::string& dir) {
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

}  // namespace small_disk

// Exit status of body(dir) run in a child where dir is a full disk; kNoSmallDisk when no
// such disk could be made.
template <typename Body>
int ExitStatusOnFullDisk(const std::string& dir, Body body) {
    return ExitStatusInChild([&] {
        if (!small_disk::EnterNamespaces() ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0 ||
            !small_disk::Fill(dir)) {
            return kNoSmallDisk;
        }
        return static_cast<int>(body(dir));
    });
}

}  // namespace testsupport
