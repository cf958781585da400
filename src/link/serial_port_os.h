#pragma once
// The operating-system side of CSerialPort, kept apart so the channel's own rules (flags,
// naming, counts) read without termios in the way.

#include <chrono>
#include <cstdint>
#include <string>

namespace serial_os {

// Opens path without becoming its controlling terminal, locks it exclusively and sets
// it raw 8N1 at baud. Returns the descriptor, or -1 with nothing left open or locked.
int OpenExclusive(const std::string& path, int baud);
// Gives up the exclusive hold and closes.
void CloseExclusive(int fd);
// Writes one byte and waits until the driver's output queue is empty, until deadline.
// False when the byte could not be handed over or did not leave in time.
bool WriteByteAndDrain(int fd, uint8_t byte, int baud,
                       std::chrono::steady_clock::time_point deadline);
// Bytes waiting in the input queue (0 on any failure).
int BytesWaiting(int fd);
// Reads up to count bytes that are already waiting; 0 on failure.
int ReadWaiting(int fd, uint8_t* buffer, int count);
// Reads up to count bytes without waiting: their number, 0 when none are there, -1 when
// the line is gone (the device was removed or hung up) and will never give any.
int ReadAvailable(int fd, uint8_t* buffer, int count);

}  // namespace serial_os
