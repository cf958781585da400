// The resolver side of the UDP link: this host's own IPv4 address.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/udp_channel.h"

std::optional<std::string> LookUpLocalIpv4Text() {
    char name[128] = {};
    if (::gethostname(name, sizeof name) != 0) return std::nullopt;
    name[sizeof name - 1] = '\0';  // a truncated name need not be terminated

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return std::nullopt;
    std::optional<std::string> text;
    for (const addrinfo* a = found; a && !text; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        char dotted[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted)) text = dotted;
    }
    ::freeaddrinfo(found);
    return text;
}
