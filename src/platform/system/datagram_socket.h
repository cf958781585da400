#pragma once
// Asynchronous datagram socket: a POSIX UDP socket whose readability the event loop
// reports on the user-interface thread, where OnReceive runs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class EventLoop;

class DatagramSocket {
  public:
    DatagramSocket() = default;
    virtual ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Binds a UDP socket to port on every local IPv4 address and starts receive
    // notifications on loop. False when the port is taken or the socket cannot be made.
    bool Create(uint16_t port, EventLoop& loop);
    bool IsOpen() const { return fd_ >= 0; }

    // Sends to a dotted IPv4 address. Returns bytes sent, or -1.
    int SendTo(const void* data, size_t count, uint16_t port, const std::string& dottedAddress);
    // Takes one datagram of at most capacity bytes (the rest of a longer one is lost).
    // Returns its length, or -1 when nothing could be received.
    int ReceiveFrom(void* buffer, size_t capacity, std::string& senderAddress,
                    uint16_t& senderPort);
    void Close();

    // The port actually bound (useful after Create(0)).
    uint16_t LocalPort() const;

  protected:
    // A datagram can be read.
    virtual void OnReceive() {}

  private:
    int fd_ = -1;
    EventLoop* loop_ = nullptr;
};

// The local IPv4 address, as dotted text, that the system sends from to reach the dotted
// address ipv4 at port: the route's choice, found by connecting a datagram socket (which
// sends nothing) and asking for its name. nullopt when there is no route or the text is
// not an address.
std::optional<std::string> LocalAddressToward(const std::string& ipv4, uint16_t port);

// The IPv4 addresses of this host's name as dotted text, in the resolver's order,
// loopback ones included; empty when the name or its addresses cannot be found.
std::vector<std::string> HostNameIpv4Addresses();

}  // namespace platform
