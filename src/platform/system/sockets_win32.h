#pragma once
// What the Winsock files share: the one start of Winsock and the one way a datagram
// socket is made.

#include <winsock2.h>

namespace platform {

// Winsock must be started before the first call and is left running until the process
// ends: sockets live as long as the program does.
bool StartWinsock();
// A datagram socket, or INVALID_SOCKET. Not inherited by programs this one starts.
SOCKET NewDatagramSocket();

}  // namespace platform
