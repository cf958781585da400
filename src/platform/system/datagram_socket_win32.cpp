// Winsock side of the datagram socket. A SOCKET is a kernel handle, and Windows keeps
// those below 2^32, so it travels through the int the loop and the object keep.

#include <mswsock.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/system/datagram_socket.h"
#include "platform/system/event_loop.h"
#include "platform/system/sockets_win32.h"

namespace platform {

bool StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET NewDatagramSocket() {
    if (!StartWinsock()) return INVALID_SOCKET;
    return ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

namespace {

SOCKET SocketOf(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

}  // namespace

DatagramSocket::~DatagramSocket() { Close(); }

bool DatagramSocket::Create(uint16_t port, EventLoop& loop) {
    Close();
    const SOCKET s = NewDatagramSocket();
    if (s == INVALID_SOCKET) return false;
    // A port another program holds must stay taken, even when that program asked for
    // address reuse, as it does on the other systems.
    BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    // Otherwise an ICMP "port unreachable" for an earlier datagram makes the next receive
    // fail with a reset: a datagram socket that was never connected knows no peer.
    BOOL off = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
    u_long nonBlocking = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::closesocket(s);
        return false;
    }
    fd_ = static_cast<int>(s);
    loop_ = &loop;
    loop.WatchReadable(fd_, [this] { OnReceive(); });
    return true;
}

int DatagramSocket::SendTo(const void* data, size_t count, uint16_t port,
                           const std::string& dottedAddress) {
    if (fd_ < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &to.sin_addr) != 1) return -1;
    const int n = ::sendto(SocketOf(fd_), static_cast<const char*>(data), static_cast<int>(count),
                           0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n == SOCKET_ERROR ? -1 : n;
}

int DatagramSocket::ReceiveFrom(void* buffer, size_t capacity, std::string& senderAddress,
                                uint16_t& senderPort) {
    if (fd_ < 0) return -1;
    sockaddr_in from{};
    int len = sizeof from;
    int n = ::recvfrom(SocketOf(fd_), static_cast<char*>(buffer), static_cast<int>(capacity), 0,
                       reinterpret_cast<sockaddr*>(&from), &len);
    if (n == SOCKET_ERROR) {
        // A longer datagram fills the buffer and reports it as an error; the rest is lost
        // as on the other systems, and what arrived counts.
        if (::WSAGetLastError() != WSAEMSGSIZE) return -1;
        n = static_cast<int>(capacity);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    senderAddress = text;
    senderPort = ntohs(from.sin_port);
    return n;
}

void DatagramSocket::Close() {
    if (fd_ < 0) return;
    if (loop_) loop_->Unwatch(fd_);
    ::closesocket(SocketOf(fd_));
    fd_ = -1;
    loop_ = nullptr;
}

uint16_t DatagramSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in addr{};
    int len = sizeof addr;
    if (::getsockname(SocketOf(fd_), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

}  // namespace platform
