#pragma once
// A run's transport over the serial port: frames go out as they are, answers are read
// from what the port has received.

#include <functional>
#include <string>
#include <utility>

#include "link/panel_name.h"
#include "link/transport.h"
#include "platform/system/serial_device.h"

namespace platform {
class EventLoop;
}

namespace panel_link {

class SerialPort;

// SerialTransport::kOpenFailedMessage on its first line, then what the failure says of the device:
// that it is missing, that this user may not open it (and the fix), or which program holds it. Only
// the first line when nothing more is known. A device that is no serial port has
// kNotSerialMessage on its first line instead, and says so below it.
std::string OpenFailureMessage(const platform::SerialOpenFailure& failure);

class SerialTransport : public Transport {
  public:
    static constexpr int kBaud = 9600;
    // The most of an answer read at once; a read that fills it drains what follows.
    static constexpr int kAnswerLimit = 15;
    static constexpr int kDrainLimit = 200;
    static constexpr const char* kOpenFailedMessage =
        "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序";
    // A device that opened but is no serial port (a file, /dev/null) or refused its
    // settings: neither held nor missing, so the port message would send the installer
    // looking for the wrong fault.
    static constexpr const char* kNotSerialMessage = "串口无法使用！";

    // The line's settings, given when the transport is made.
    struct Line {
        // The device a run opens ("/dev/ttyS0", "COM3", a by-id name).
        std::string device;
        // Each whole answer on the line calls onAnswer at once, on answerLoop, so the run
        // moves at the line's speed rather than the timer's. Without them the port is
        // read only on the run's ticks.
        platform::EventLoop* answerLoop = nullptr;
        std::function<void()> onAnswer;
        // Where the adapters' stable names are looked up (udev's by-id folder); tests
        // point it at a folder of their own.
        std::string stableNames = platform::kSerialByIdFolder;
    };

    SerialTransport(SerialPort& port, Line line) : port_(port), line_(std::move(line)) {}

    // Opens the line's device (watching for answers when the line gives a loop); when it
    // cannot be opened, the port message followed by what is known of why
    // (OpenFailureMessage).
    std::string Open() override;
    void BeginRun() override {}
    void Send(std::span<const uint8_t> frame) override;
    // Up to kAnswerLimit bytes of what arrived; when that many came, whatever follows is
    // read away behind them, so the tail of a long answer cannot pass for the next one.
    // The answer is its own bytes, as its length byte gives them; bytes that are not a
    // whole answer (SerialAnswerIsWhole: noise, a cut-off answer) are read away and give
    // no answer.
    std::vector<uint8_t> TakeAnswer() override;
    // Closes the port.
    void Close() override;

    // The two echoed bytes, length, code, checksum.
    size_t MinAnswerLength() const override;
    bool TickMayTakeAnswer() const override { return true; }
    bool AnswerDrivenSendSetsTimeout() const override { return true; }
    unsigned LineMs(size_t count) const override {
        return static_cast<unsigned>((count * 10 * 1000 + kBaud - 1) / kBaud);
    }
    // A byte stream carries each answer once.
    unsigned CopyWindowMs() const override { return 0; }
    // The line's device, by the adapter's stable name when it has one.
    PanelId PanelName() const override {
        return PanelId::Serial(line_.device, line_.stableNames);
    }
    const Line& Settings() const { return line_; }

  private:
    SerialPort& port_;
    Line line_;
};

}  // namespace panel_link
