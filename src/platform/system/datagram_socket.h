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

}  // namespace platform
