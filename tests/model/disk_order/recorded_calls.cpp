/*
 * Gives the linker this executable's own versions of four file calls, each making the raw system
 * call and noting it in one shared list. Only calls that succeed are noted, and the result is
 * passed back unchanged.
 */
#include "disk_order/recorded_calls.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace disk_order {

// Built at first use, so a call made during static initialisation finds it ready.
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

namespace {

std::string PathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // readlink adds no terminator, so the returned length ends the text.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Makes a relative rename target comparable with the full paths from PathOf.
std::string Absolute(const char* path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : p.lexically_normal().string();
}

}  // namespace

}  // namespace disk_order

extern "C" {

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    // Calling pwrite here would enter this function again.
    const long n = ::syscall(SYS_pwrite64, fd, data, count, offset);
    if (n >= 0) disk_order::Calls().push_back({"write", disk_order::PathOf(fd)});
    return static_cast<ssize_t>(n);
}

int fsync(int fd) {
    const long r = ::syscall(SYS_fsync, fd);
    if (r == 0) disk_order::Calls().push_back({"sync", disk_order::PathOf(fd)});
    return static_cast<int>(r);
}

int rename(const char* from, const char* to) {
    const long r = ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
    if (r == 0) disk_order::Calls().push_back({"rename", disk_order::Absolute(to)});
    return static_cast<int>(r);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    const long r = ::syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
    if (r == 0) disk_order::Calls().push_back({"rename", disk_order::Absolute(to)});
    return static_cast<int>(r);
}

}  // extern "C"
