#pragma once
// The serial line to the panel: opened by port number for the length of one write run,
// written a byte at a time so that the run's timing follows the line, and read without
// waiting for bytes that have not arrived.

#include <cstdint>
#include <string>

class CSerialPort {
  public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens port n at baud, raw 8N1, taking it exclusively: a second opener, in this
    // process or another, fails while this one holds it. True at once when already open,
    // keeping the port opened first. False (and nothing left open) for a port without a
    // device, one another program holds, or one that cannot be set up.
    bool Open(int port, int baud);
    // Always true; closing a closed port does nothing.
    bool Close();
    // Sends count bytes one at a time, each waited for until it has left the driver, up
    // to kByteTimeoutMs; a byte that does not leave in time is given up. Returns count,
    // or 0 when the port is not open.
    int Write(const uint8_t* data, int count);
    // Takes at most limit of the bytes already received, without waiting for more; the
    // rest stay for the next read. 0 when closed or nothing has arrived. Line errors are
    // never reported.
    int Read(uint8_t* buffer, int limit);

    bool IsOpen() const { return open_; }

    // The device of port n: the path in the environment variable PANEL_COM<n> when it is
    // set and not empty (a USB adapter, a pseudo-terminal), otherwise /dev/ttyS<n-1>.
    // Empty for n <= 0, which names no port.
    static std::string DeviceName(int port);

    static constexpr int kByteTimeoutMs = 1000;

  private:
    int fd_ = -1;
    int baud_ = 0;
    bool open_ = false;
};
