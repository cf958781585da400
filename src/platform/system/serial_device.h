#pragma once
// A serial device of the operating system, kept apart so the port's own rules (naming,
// buffering, answers) read without termios in the way.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/serial_holder.h"

namespace platform {

// Why a device did not open, as far as the system tells.
enum class SerialOpenError {
    None,
    Missing,       // no such node, or no hardware behind it
    NoPermission,  // the node's mode keeps this user out
    Busy,          // another program has it: its lock, or its lock file
    Unusable,      // opened, but it is no terminal or refused the settings or speed
};

// What the last failed open found out; holder is known only for Busy, and not always.
struct SerialOpenFailure {
    SerialOpenError error = SerialOpenError::None;
    std::string device;
    std::optional<SerialHolder> holder;
};

// The kind of failure errno from open(2) or flock(2) means.
SerialOpenError ClassifyOpenErrno(int err);

// The system's own device for serial port n (COM<n> to the installer): /dev/ttyS<n-1> on
// POSIX systems, COM<n> on Windows. Empty for n <= 0, which names no port.
std::string SystemPortDevice(int port);

class SerialDevice {
  public:
    SerialDevice() = default;
    ~SerialDevice() { Close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens path without becoming its controlling terminal, locks it exclusively (flock,
    // so two of our own opens exclude each other even where exclusive mode does not count,
    // as for root or on a pseudo-terminal; and the terminal's exclusive mode) and sets it
    // raw 8N1 at baud. False with nothing left open or locked, and LastFailure() saying
    // why. An open device is closed first. A live UUCP lock file for the device (under
    // roots.locks) keeps it shut as another program's, and so does another process that
    // has it open, even when the open itself succeeded (DescriptorHolder: the far end of
    // a pseudo-terminal is no holder); roots.proc is where holders are looked for.
    bool Open(const std::string& path, int baud, const SerialLookupRoots& roots = {});
    const SerialOpenFailure& LastFailure() const { return failure_; }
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
    SerialOpenFailure failure_;

    bool Fail(SerialOpenError error, const std::string& path, const SerialLookupRoots& roots);
};

}  // namespace platform
