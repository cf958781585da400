#pragma once
// The serial line to the panel: opened by port number for the length of one write run,
// written a byte at a time so that the run's timing follows the line, and read without
// waiting for bytes that have not arrived. When an event loop is given, the port also
// says as soon as a whole answer has arrived, so the run need not wait for its tick.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/serial_device.h"

namespace platform {
class EventLoop;
}

namespace panel_link {

class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens port n at baud, raw 8N1, taking it exclusively: a second opener, in this
    // process or another, fails while this one holds it. True at once when already open,
    // keeping the port opened first. False (and nothing left open) for a port without a
    // device, one another program holds, or one that cannot be set up.
    bool Open(int port, int baud);
    // The same for a device named by its path (a port found on the machine, or one typed
    // in). LastFailure() says why either open failed.
    bool OpenDevice(const std::string& device, int baud);
    const platform::SerialOpenFailure& LastFailure() const { return failure_; }
    // Where lock files and processes are looked up; tests point these at a temporary tree.
    void SetLookupRoots(platform::SerialLookupRoots roots) { roots_ = std::move(roots); }
    // Always true; closing a closed port does nothing. Bytes received and not yet read
    // are dropped with the port.
    bool Close();
    // Sends count bytes one at a time, each waited for until it has left the driver, up
    // to kByteTimeoutMs; a byte that does not leave in time is given up. Returns count,
    // or 0 when the port is not open.
    int Write(const uint8_t* data, int count);
    // Takes at most limit of the bytes already received, without waiting for more; the
    // rest stay for the next read. 0 when closed or nothing has arrived. Line errors are
    // never reported.
    int Read(uint8_t* buffer, int limit);

    // While the port is open and loop is set, the port's device is watched on loop:
    // whatever arrives is taken into the port's own buffer (Read hands it out first), and
    // onAnswer is called once for each complete answer (SerialAnswerLength), on the
    // loop's thread; it may Read, Close, or watch anew. Open starts the watch and Close
    // ends it; a null loop ends it now. The loop must outlive the watch. Without a loop
    // the port reads only when asked, as it always has.
    void WatchAnswers(platform::EventLoop* loop, std::function<void()> onAnswer);

    bool IsOpen() const { return open_; }

    // The device of port n: the path in the environment variable PANEL_COM<n> when it is
    // set and not empty (a USB adapter, a pseudo-terminal), otherwise the system's own
    // device of COM<n> (platform::SystemPortDevice: /dev/ttyS<n-1>, or COM<n> on Windows).
    // Empty for n <= 0, which names no port.
    static std::string DeviceName(int port);

    static constexpr int kByteTimeoutMs = 1000;
    // The most the port keeps unread, as much as the driver's input queue of the line
    // the tool was made for; what arrives beyond it is lost, as on an overrun.
    static constexpr size_t kReceiveQueueSize = 10000;

  private:
    void StartWatch();
    void StopWatch();
    void OnReadable();

    platform::SerialDevice device_;
    bool open_ = false;
    platform::SerialOpenFailure failure_;
    platform::SerialLookupRoots roots_;

    platform::EventLoop* loop_ = nullptr;
    std::function<void()> onAnswer_;
    platform::EventLoop* watching_ = nullptr;  // the loop the device is watched on, if any
    std::vector<uint8_t> received_;            // taken from the device, not yet read
    size_t announced_ = 0;  // leading bytes of received_ that onAnswer has been called for
};

}  // namespace panel_link
