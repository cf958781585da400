#pragma once
// A serial device of the operating system, kept apart so the port's own rules (naming,
// buffering, answers) read without termios in the way.

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

class SerialDevice {
  public:
    SerialDevice() = default;
    ~SerialDevice() { Close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens path without becoming its controlling terminal, locks it exclusively and sets
    // it raw 8N1 at baud. False with nothing left open or locked. An open device is
    // closed first.
    bool Open(const std::string& path, int baud);
    // Gives up the exclusive hold and closes; closing a closed device does nothing.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // What an event loop watches for readability; -1 when closed.
    int Descriptor() const { return fd_; }

    // Writes one byte and waits until the driver's output queue is empty, until deadline.
    // False when the byte could not be handed over or did not leave in time.
    bool WriteByteAndDrain(uint8_t byte, std::chrono::steady_clock::time_point deadline);
    // Bytes waiting in the input queue (0 on any failure).
    int BytesWaiting() const;
    // Reads up to count bytes that are already waiting; 0 on failure.
    int ReadWaiting(uint8_t* buffer, int count);
    // Reads up to count bytes without waiting: their number, 0 when none are there, -1 when
    // the line is gone (the device was removed or hung up) and will never give any.
    int ReadAvailable(uint8_t* buffer, int count);

  private:
    int fd_ = -1;
    int baud_ = 0;
};

}  // namespace platform
