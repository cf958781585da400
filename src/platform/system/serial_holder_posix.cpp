// Lock files and /proc: how to name the program that has the port.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/system/serial_holder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Serves both lock file text and /proc entry names: "      1234\n" gives 1234, while a name such
// as "self" gives nothing at its first non-digit.
std::optional<int> ParseDecimalPid(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text.remove_prefix(first);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    // Nine digits at most keep the sum below within a 32-bit int: 999999999 fits, while ten digits
    // could overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int pid = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) return std::nullopt;
    return pid;
}

// Looks under procRoot rather than signalling the process, so a temporary tree can stand in; a
// lookup error counts as not alive.
bool IsAlive(int pid, const std::string& procRoot) {
    std::error_code ec;
    return fs::is_directory(procRoot + "/" + std::to_string(pid), ec);
}

// Character devices match by the device number they stand for, so two separate nodes for one
// device are equal; anything else must be the same inode on the same file system.
bool SameNode(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Digits in base (16 for a device's numbers in <proc>/locks, 10 for the rest).
std::optional<uint64_t> ParseNumber(std::string_view text, int base) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return value;
}

// Linux's numbers for the slaves of pseudo-terminals (eight majors of 256) and for
// /dev/ptmx, whose every open is the master of a new one.
constexpr unsigned kPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

// The number of the pseudo-terminal whose slave node is st, or -1 for any other node.
long PtyIndex(const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return -1;
    const unsigned maj = major(st.st_rdev);
    if (maj < kPtySlaveMajor || maj >= kPtySlaveMajor + kPtySlaveMajors) return -1;
    return static_cast<long>((maj - kPtySlaveMajor) * 256 + minor(st.st_rdev));
}

bool IsPtmx(const struct stat& st) {
    return S_ISCHR(st.st_mode) && major(st.st_rdev) == kPtmxMajor &&
           minor(st.st_rdev) == kPtmxMinor;
}

// Whether a master descriptor is pseudo-terminal index's: its fdinfo says so. A kernel
// too old to say leaves it unknown, and a master of unknown index is taken for this one,
// so the far end is never named as a holder.
bool IsMasterOf(const fs::path& fdinfo, long index) {
    std::ifstream in(fdinfo);
    std::string line;
    constexpr std::string_view kKey = "tty-index:";
    while (std::getline(in, line)) {
        if (!line.starts_with(kKey)) continue;
        std::string_view value = std::string_view(line).substr(kKey.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        const auto number = ParseNumber(value, 10);
        return !number || *number == static_cast<uint64_t>(index);
    }
    return true;
}

// Whether pid has the node target names open, the far end of a pseudo-terminal aside.
bool HasOpen(const fs::path& pidDir, const struct stat& target) {
    const long ptyIndex = PtyIndex(target);
    bool holds = false;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(pidDir / "fd", ec)) {
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) != 0) continue;
        if (SameNode(st, target)) holds = true;
        if (ptyIndex >= 0 && IsPtmx(st) &&
            IsMasterOf(pidDir / "fdinfo" / fd.path().filename(), ptyIndex)) {
            return false;
        }
    }
    return holds;
}

std::optional<SerialHolder> LiveOther(int pid, const SerialLookupRoots& roots) {
    if (pid == ::getpid() || !IsAlive(pid, roots.proc)) return std::nullopt;
    return SerialHolder{pid, ProcessCommand(pid, roots.proc)};
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace

std::optional<int> ParseLockFilePid(std::string_view contents) {
    if (auto pid = ParseDecimalPid(contents)) return pid;
    // A pid never reaches 2^24 (the kernel's limit is 2^22), so the raw form's high byte
    // is zero, which no line of text has.
    if (contents.size() == sizeof(int) && contents.back() == '\0') {
        int pid = 0;
        // Read in the host's byte order: on a little-endian machine the bytes D2 04 00 00 give
        // 1234.
        std::memcpy(&pid, contents.data(), sizeof pid);
        if (pid > 0) return pid;
    }
    return std::nullopt;
}

std::string LockFileName(const std::string& device) {
    std::error_code ec;
    // Resolving needs an existing node; without one the given name's last part serves, so
    // /dev/ttyUSB0 still yields LCK..ttyUSB0.
    fs::path node = fs::canonical(device, ec);
    if (ec) node = device;
    return "LCK.." + node.filename().string();
}

std::optional<SerialHolder> LockFileHolder(const std::string& device,
                                           const SerialLookupRoots& roots) {
    const std::string name = LockFileName(device);
    for (const std::string& folder : roots.locks) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in) continue;
        const std::string contents((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (const auto pid = ParseLockFilePid(contents)) {
            if (auto holder = LiveOther(*pid, roots)) return holder;
        }
    }
    return std::nullopt;
}

// A line reads "1: FLOCK  ADVISORY  WRITE 2298 00:1e:4 0 EOF"; a waiter's has "->" after
// the number.
std::vector<int> ParseFlockHolders(std::string_view locks, const LockedFile& file) {
    std::vector<int> pids;
    while (!locks.empty()) {
        const size_t end = std::min(locks.find('\n'), locks.size());
        const std::vector<std::string_view> w = Words(locks.substr(0, end));
        locks.remove_prefix(std::min(end + 1, locks.size()));
        if (w.size() < 6 || w[1] != "FLOCK") continue;
        const auto pid = ParseDecimalPid(w[4]);
        const std::string_view id = w[5];
        const size_t colon1 = id.find(':');
        const size_t colon2 = id.find(':', colon1 == std::string_view::npos ? 0 : colon1 + 1);
        if (!pid || colon1 == std::string_view::npos || colon2 == std::string_view::npos) continue;
        const auto maj = ParseNumber(id.substr(0, colon1), 16);
        const auto min = ParseNumber(id.substr(colon1 + 1, colon2 - colon1 - 1), 16);
        const auto inode = ParseNumber(id.substr(colon2 + 1), 10);
        if (maj == file.major && min == file.minor && inode == file.inode) pids.push_back(*pid);
    }
    return pids;
}

std::optional<SerialHolder> FlockHolder(const std::string& device, const SerialLookupRoots& roots) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return std::nullopt;
    std::ifstream in(roots.proc + "/locks", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const LockedFile file{major(st.st_dev), minor(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    for (int pid : ParseFlockHolders(text, file)) {
        if (auto holder = LiveOther(pid, roots)) return holder;
    }
    return std::nullopt;
}

std::optional<SerialHolder> DescriptorHolder(const std::string& device,
                                             const SerialLookupRoots& roots) {
    struct stat target {};
    // Following links here lets a by-id name match descriptors opened through the node itself.
    if (::stat(device.c_str(), &target) != 0) return std::nullopt;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(roots.proc, ec)) {
        const std::string name = entry.path().filename().string();
        const auto pid = ParseDecimalPid(name);
        if (!pid || name == self) continue;
        if (HasOpen(entry.path(), target)) {
            // The first match in directory order wins; further holders are not looked for.
            return SerialHolder{*pid, ProcessCommand(*pid, roots.proc)};
        }
    }
    return std::nullopt;
}

std::string ProcessCommand(int pid, const std::string& procRoot) {
    std::ifstream in(procRoot + "/" + std::to_string(pid) + "/comm");
    std::string command;
    // getline drops the newline that ends comm, and leaves command empty if the file did not open.
    std::getline(in, command);
    return command;
}

}  // namespace platform
