// Lock files and /proc: how to name the program that has the port.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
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

// Whether one of pid's descriptors is the node target names.
bool HasOpen(const fs::path& pidDir, const struct stat& target) {
    std::error_code ec;
    // When the fd folder cannot be opened, ec makes this an end iterator and the process counts as
    // not having the device.
    for (const auto& fd : fs::directory_iterator(pidDir / "fd", ec)) {
        struct stat st {};
        // stat follows the descriptor's link to what is open; one that has closed meanwhile fails
        // here and is skipped.
        if (::stat(fd.path().c_str(), &st) == 0 && SameNode(st, target)) return true;
    }
    return false;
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
    std::ifstream in(roots.lock + "/" + LockFileName(device), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string contents((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    const auto pid = ParseLockFilePid(contents);
    if (!pid || *pid == ::getpid() || !IsAlive(*pid, roots.proc)) return std::nullopt;
    return SerialHolder{*pid, ProcessCommand(*pid, roots.proc)};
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
