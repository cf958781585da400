#include "platform/system/host_address.h"

#include "platform/system/host_address_calls.h"

namespace platform {

using host_calls::Ipv4Bytes;

std::optional<std::string> LocalAddressToward(const std::string& ipv4, uint16_t port) {
    const std::optional<Ipv4Bytes> to = host_calls::FromText(ipv4);
    if (!to) return std::nullopt;
    // Connecting a datagram socket only fixes its peer: the system picks the route and with
    // it the source address, and no packet leaves. An unbound source is no answer.
    const std::optional<Ipv4Bytes> from = host_calls::RouteSource(*to, port);
    if (!from || *from == Ipv4Bytes{}) return std::nullopt;
    return host_calls::ToText(*from);
}

std::vector<std::string> HostNameIpv4Addresses() {
    const std::string name = host_calls::HostName();
    if (name.empty()) return {};
    std::vector<std::string> texts;
    for (const Ipv4Bytes& bytes : host_calls::Resolve(name)) {
        if (std::optional<std::string> text = host_calls::ToText(bytes)) texts.push_back(*text);
    }
    return texts;
}

}  // namespace platform
