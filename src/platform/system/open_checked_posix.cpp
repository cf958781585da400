/*
 * Opens files by name without trusting what stands at that name, and judges whether a name may be
 * taken by a new file. An open first refuses links; a refused link may be resolved and its target
 * opened in a second attempt, if the ownership checks on link and folder pass. Type and owner are
 * then read from the descriptor, not the name, so they describe the file really opened. Failures
 * are turned from errno into a FileProblem, which means errno has to be read before another system
 * call can change it.
 */
#include "platform/system/open_checked_posix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/path.h"

namespace platform {
namespace posix {
namespace {

constexpr mode_t kModeBits = 07777;

// True when the mode grants anything beyond the owner-only bits. With 0600 as that limit, 0644
// leaves 0044 and is wider, while 0400 leaves nothing and is not.
bool Wider(mode_t mode) { return (mode & kModeBits & ~static_cast<mode_t>(kOwnerOnlyFileMode)) != 0; }

// The file a link the user made points at, when it lies in a folder of his own: the
// whole name with every link resolved, or "" when the link is not to be followed.
std::string OwnLinkTarget(const std::string& native) {
    struct stat link {};
    if (::lstat(native.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        link.st_uid != ::geteuid()) {
        return {};
    }
    char resolved[PATH_MAX];
    // realpath needs the whole chain to exist, so a dangling link also comes back as "".
    if (::realpath(native.c_str(), resolved) == nullptr) return {};
    const std::string target = resolved;
    const std::string folder = std::filesystem::path(target).parent_path().native();
    struct stat dir {};
    // The folder's owner is checked because whoever owns it can swap the file under the resolved
    // name.
    if (::stat(folder.empty() ? "/" : folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) ||
        dir.st_uid != ::geteuid()) {
        return {};
    }
    return target;
}

int OpenNoFollow(const std::string& native, int flags) {
    int fd;
    do {
        // The mode takes effect only when flags holds O_CREAT and the file is new. An open
        // interrupted by a signal is simply repeated.
        fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    static_cast<mode_t>(kOwnerOnlyFileMode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsLink(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why an open was refused, looked at more closely than its errno: a file the user may
// not write is usually another user's.
FileProblem ProblemOfFailedOpen(int error, const std::string& native, bool writing) {
    if (error == ELOOP || (error == EMLINK && IsLink(native))) return FileProblem::Link;
    // With O_NONBLOCK, opening a FIFO for writing while nobody reads it fails with ENXIO instead
    // of waiting; EISDIR is a directory opened for writing.
    if (error == ENXIO || error == EISDIR) return FileProblem::NotRegular;
    if (writing && (error == EACCES || error == EPERM)) {
        struct stat st {};
        if (::lstat(native.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            return FileProblem::Foreign;
        }
    }
    return ProblemOf(error);
}

}  // namespace

FileProblem ProblemOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileProblem::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return FileProblem::Denied;
        case EWOULDBLOCK:
            return FileProblem::InUse;
        case ELOOP:
            return FileProblem::Link;
        case EISDIR:
        case ENXIO:
            return FileProblem::NotRegular;
        // A file-size limit refuses the same growth a full disk does.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileProblem::DiskFull;
        default:
            return FileProblem::Other;
    }
}

int OpenChecked(const std::string& path, int flags, bool followOwnLink, FileProblem& problem) {
    // The access mode is a field to mask out, not a set of flags: O_RDONLY is zero on the usual
    // systems and cannot be tested as a bit. O_RDWR counts as writing.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    std::string native = SystemPath(path).Native().native();
    int fd = OpenNoFollow(native, flags);
    if (fd < 0 && followOwnLink && (errno == ELOOP || errno == EMLINK)) {
        const std::string target = OwnLinkTarget(native);
        if (target.empty()) {
            problem = FileProblem::Link;
            return -1;
        }
        native = target;
        // The resolved name is opened with O_NOFOLLOW again, so a link put there in the meantime
        // is refused. Dropping O_CREAT means a target that has vanished is reported, not created
        // anew.
        fd = OpenNoFollow(native, flags & ~O_CREAT);
    }
    if (fd < 0) {
        problem = ProblemOfFailedOpen(errno, native, writing);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = ProblemOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = FileProblem::NotRegular;
    } else if (writing && st.st_uid != ::geteuid()) {
        problem = FileProblem::Foreign;
    } else {
        // Only O_NONBLOCK is cleared; writing back the flags just read keeps others, such as
        // O_APPEND.
        const int status = ::fcntl(fd, F_GETFL);
        if (status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) {
            problem = FileProblem::None;
            return fd;
        }
        problem = ProblemOf(errno);
    }
    ::close(fd);
    return -1;
}

FileProblem CheckReplaceable(const std::string& target, mode_t& mode, bool& replaces) {
    mode = static_cast<mode_t>(kOwnerOnlyFileMode);
    replaces = false;
    struct stat st {};
    if (::lstat(SystemPath(target).Native().c_str(), &st) != 0) {
        // Only ENOENT means the name is free. ENOTDIR, where a parent is not a folder, is still a
        // problem.
        return errno == ENOENT ? FileProblem::None : ProblemOf(errno);
    }
    if (S_ISLNK(st.st_mode)) return FileProblem::Link;
    if (!S_ISREG(st.st_mode)) return FileProblem::NotRegular;
    if (st.st_uid != ::geteuid()) return FileProblem::Foreign;
    replaces = true;
    // An old file at 0400 passes its mode on; one at 0640 leaves the 0600 set above.
    if (!Wider(st.st_mode)) mode = st.st_mode & kModeBits;
    return FileProblem::None;
}

bool IsStrangeLink(const std::string& path) {
    const std::string native = SystemPath(path).Native().native();
    return IsLink(native) && OwnLinkTarget(native).empty();
}

void NarrowToOwner(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && Wider(st.st_mode)) {
        ::fchmod(fd, static_cast<mode_t>(kOwnerOnlyFileMode));
    }
}

}  // namespace posix

uint64_t RandomBits() {
    uint64_t bits = 0;
    // A failed or short read is discarded whole, and two draws from random_device fill the upper
    // and lower halves instead.
    if (::getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits)) return bits;
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace platform
