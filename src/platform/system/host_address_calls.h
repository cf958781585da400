#pragma once
// The system calls behind host_address.h, one file a system. Addresses travel as their four
// bytes in network order, so that nothing above these calls needs a system's socket types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::host_calls {

using Ipv4Bytes = std::array<uint8_t, 4>;

// Dotted text to bytes and back, as the system's own conversions read and write them.
std::optional<Ipv4Bytes> FromText(const std::string& dotted);
std::optional<std::string> ToText(const Ipv4Bytes& bytes);
// The source address the system's route gives a datagram toward to:port (0.0.0.0 when it
// names none), or nullopt when the socket, the connect or its name fails.
std::optional<Ipv4Bytes> RouteSource(const Ipv4Bytes& to, uint16_t port);
// This host's name, empty when it cannot be had.
std::string HostName();
// The IPv4 addresses the resolver gives name, in its order.
std::vector<Ipv4Bytes> Resolve(const std::string& name);

}  // namespace platform::host_calls
