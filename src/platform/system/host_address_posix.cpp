// POSIX calls behind the PC's own addresses.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/system/host_address_calls.h"

namespace platform::host_calls {

namespace {

Ipv4Bytes BytesOf(const in_addr& address) {
    Ipv4Bytes bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

}  // namespace

std::optional<Ipv4Bytes> FromText(const std::string& dotted) {
    in_addr address{};
    // Only 1 means success: malformed text gives 0 and leaves no usable address, so a host name or
    // a short form such as 10.1 ends as nullopt.
    if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1) return std::nullopt;
    return BytesOf(address);
}

std::optional<std::string> ToText(const Ipv4Bytes& bytes) {
    in_addr address{};
    std::memcpy(&address, bytes.data(), bytes.size());
    char dotted[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address, dotted, sizeof dotted)) return std::nullopt;
    return std::string(dotted);
}

std::optional<Ipv4Bytes> RouteSource(const Ipv4Bytes& to, uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr, to.data(), to.size());
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<Ipv4Bytes> from;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // The order matters: the socket has no source address to report until connect has chosen the
    // route. If either call fails, from stays empty, and the descriptor is closed on both paths.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        from = BytesOf(local.sin_addr);
    }
    ::close(fd);
    return from;
}

std::string HostName() {
    char name[128] = {};
    if (::gethostname(name, sizeof name) != 0) return {};
    name[sizeof name - 1] = '\0';  // a truncated name need not be terminated
    return name;
}

std::vector<Ipv4Bytes> Resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once for each type
    // it supports.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<Ipv4Bytes> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        addresses.push_back(BytesOf(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr));
    }
    ::freeaddrinfo(found);
    return addresses;
}

}  // namespace platform::host_calls
