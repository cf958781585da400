#pragma once
// The PC's own IPv4 addresses: the one place the tool asks the system for them. What the
// look-up does above its system calls is in host_address.cpp; each system's file keeps
// only its calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The local IPv4 address, as dotted text, that the system sends from to reach the dotted
// address ipv4 at port: the route's choice, found by connecting a datagram socket (which
// sends nothing) and asking for its name. nullopt when there is no route or the text is
// not an address.
std::optional<std::string> LocalAddressToward(const std::string& ipv4, uint16_t port);

// The IPv4 addresses of this host's name as dotted text, in the resolver's order,
// loopback ones included; empty when the name or its addresses cannot be found.
std::vector<std::string> HostNameIpv4Addresses();

}  // namespace platform
