// Winsock calls behind the PC's own addresses.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/system/host_address_calls.h"
#include "platform/system/sockets_win32.h"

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
    // The left side runs first, so the text is converted only after StartWinsock has reported
    // success. Its failure and malformed text look alike to the caller: both are nullopt.
    if (!StartWinsock() || ::inet_pton(AF_INET, dotted.c_str(), &address) != 1) return std::nullopt;
    return BytesOf(address);
}

std::optional<std::string> ToText(const Ipv4Bytes& bytes) {
    in_addr address{};
    std::memcpy(&address, bytes.data(), bytes.size());
    char dotted[INET_ADDRSTRLEN] = {};
    if (!StartWinsock() || !::inet_ntop(AF_INET, &address, dotted, sizeof dotted)) {
        return std::nullopt;
    }
    return std::string(dotted);
}

std::optional<Ipv4Bytes> RouteSource(const Ipv4Bytes& to, uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr, to.data(), to.size());
    const SOCKET s = NewDatagramSocket();
    // SOCKET is an unsigned type, so the POSIX test for a value below zero would never hold here;
    // failure has to be compared with INVALID_SOCKET.
    if (s == INVALID_SOCKET) return std::nullopt;
    std::optional<Ipv4Bytes> from;
    sockaddr_in local{};
    // Winsock takes this length as an int, not a socklen_t. It must hold the buffer's size before
    // getsockname, which overwrites it with the size of the address.
    int len = sizeof local;
    if (::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        from = BytesOf(local.sin_addr);
    }
    ::closesocket(s);
    return from;
}

std::string HostName() {
    if (!StartWinsock()) return {};
    char name[256] = {};
    if (::gethostname(name, sizeof name) != 0) return {};
    name[sizeof name - 1] = '\0';
    return name;
}

std::vector<Ipv4Bytes> Resolve(const std::string& name) {
    if (!StartWinsock()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<Ipv4Bytes> addresses;
    // Each address is copied out of the resolver's list while the list still exists; nothing in
    // the returned vector points into it after freeaddrinfo.
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        addresses.push_back(BytesOf(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr));
    }
    ::freeaddrinfo(found);
    return addresses;
}

}  // namespace platform::host_calls
