// This executable's pwrite in place of the C library's: once armed, a write into a file
// whose name holds the armed text puts half its bytes on the disk and ends the process
// at once, as a power cut or a crash would end it in the middle of the write.

#include "history_crash/crash_writes.h"

#include <climits>
#include <cstdio>

#include <sys/syscall.h>
#include <unistd.h>

namespace crash_writes {

std::string& Armed() {
    static std::string text;
    return text;
}

}  // namespace crash_writes

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    const std::string& armed = crash_writes::Armed();
    if (!armed.empty()) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).find(armed) != std::string::npos) {
            ::syscall(SYS_pwrite64, fd, data, count / 2, offset);
            ::_exit(crash_writes::kCrashed);
        }
    }
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, data, count, offset));
}
