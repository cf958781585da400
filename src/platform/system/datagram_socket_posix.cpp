/*
 * Carries UDP datagrams over one non-blocking IPv4 socket. Create binds it and registers the
 * descriptor with the event loop, whose callback runs OnReceive; an override can then take the
 * datagram with ReceiveFrom. The loop must outlive the open socket, because Close calls back into
 * it.
 */
#include "platform/system/datagram_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/system/event_loop.h"

namespace platform {

DatagramSocket::~DatagramSocket() { Close(); }

bool DatagramSocket::Create(uint16_t port, EventLoop& loop) {
    // An earlier socket is given up first, even if the new bind then fails.
    Close();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    loop_ = &loop;
    // The callback holds a bare this, so the destructor's Close must withdraw it.
    loop.WatchReadable(fd_, [this] { OnReceive(); });
    return true;
}

int DatagramSocket::SendTo(const void* data, size_t count, uint16_t port,
                           const std::string& dottedAddress) {
    if (fd_ < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Only numeric addresses parse: "localhost" gives -1, with no name lookup.
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &to.sin_addr) != 1) return -1;
    ssize_t n = ::sendto(fd_, data, count, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n < 0 ? -1 : static_cast<int>(n);
}

int DatagramSocket::ReceiveFrom(void* buffer, size_t capacity, std::string& senderAddress,
                                uint16_t& senderPort) {
    if (fd_ < 0) return -1;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Zero is a valid empty datagram; an empty queue gives -1 without waiting.
    if (n < 0) return -1;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    senderAddress = text;
    senderPort = ntohs(from.sin_port);
    return static_cast<int>(n);
}

void DatagramSocket::Close() {
    if (fd_ < 0) return;
    // Unwatched before closing, while the descriptor number still belongs to this socket.
    if (loop_) loop_->Unwatch(fd_);
    ::close(fd_);
    fd_ = -1;
    loop_ = nullptr;
}

uint16_t DatagramSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

}  // namespace platform
