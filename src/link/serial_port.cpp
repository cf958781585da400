#include "link/serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>

#include "link/download_frame.h"
#include "platform/system/event_loop.h"

namespace panel_link {

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::DeviceName(int port) {
    if (port <= 0) return {};
    const std::string variable = "PANEL_COM" + std::to_string(port);
    if (const char* path = std::getenv(variable.c_str()); path && *path) return path;
    return platform::SystemPortDevice(port);
}

bool SerialPort::Open(int port, int baud) { return OpenDevice(DeviceName(port), baud); }

bool SerialPort::OpenDevice(const std::string& device, int baud) {
    if (open_) return true;
    if (device.empty()) {
        failure_ = {platform::SerialOpenError::Missing, device, std::nullopt};
        return false;
    }
    if (!device_.Open(device, baud, roots_)) {
        failure_ = device_.LastFailure();
        return false;
    }
    failure_ = {};
    open_ = true;
    StartWatch();
    return true;
}

bool SerialPort::Close() {
    if (!open_) return true;
    StopWatch();
    device_.Close();
    open_ = false;
    received_.clear();
    announced_ = 0;
    return true;
}

int SerialPort::Write(const uint8_t* data, int count) {
    if (!open_ || !data || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        // Each byte has its own allowance, so one stuck byte cannot starve the rest.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kByteTimeoutMs);
        device_.WriteByteAndDrain(data[i], deadline);
    }
    return count;
}

int SerialPort::Read(uint8_t* buffer, int limit) {
    if (!open_ || !buffer || limit <= 0) return 0;
    // Bytes the watch took in came first on the line, so they go out first.
    const size_t fromBuffer = std::min(received_.size(), static_cast<size_t>(limit));
    std::copy_n(received_.begin(), fromBuffer, buffer);
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(fromBuffer));
    announced_ -= std::min(announced_, fromBuffer);
    int taken = static_cast<int>(fromBuffer);
    if (taken == limit) return taken;
    const int waiting = device_.BytesWaiting();
    if (waiting <= 0) return taken;
    return taken + device_.ReadWaiting(buffer + taken, std::min(waiting, limit - taken));
}

void SerialPort::WatchAnswers(platform::EventLoop* loop, std::function<void()> onAnswer) {
    StopWatch();
    loop_ = loop;
    onAnswer_ = std::move(onAnswer);
    if (open_) StartWatch();
}

void SerialPort::StartWatch() {
    if (!loop_ || !device_.IsOpen()) return;
    watching_ = loop_;
    watching_->WatchReadable(device_.Descriptor(), [this] { OnReadable(); });
}

void SerialPort::StopWatch() {
    if (!watching_) return;
    watching_->Unwatch(device_.Descriptor());
    watching_ = nullptr;
}

void SerialPort::OnReadable() {
    if (!open_) return;
    uint8_t chunk[512];
    for (;;) {
        const size_t room = kReceiveQueueSize - std::min(received_.size(), kReceiveQueueSize);
        // A full buffer still drains the device, or the loop would report it readable
        // forever; what does not fit is lost.
        const int n = device_.ReadAvailable(chunk, sizeof chunk);
        if (n < 0) {
            // A line that is gone stays readable with nothing to read: watching it on
            // would spin the loop. Reads go on returning what was taken in, then 0.
            StopWatch();
            break;
        }
        if (n == 0) break;
        received_.insert(received_.end(), chunk, chunk + std::min(static_cast<size_t>(n), room));
    }
    // Each complete answer is announced once, however the bytes came in. The callee may
    // read (moving announced_ back with what it takes) or close the port.
    while (open_) {
        const size_t length =
            SerialAnswerLength(std::span<const uint8_t>(received_).subspan(announced_));
        if (length == 0) break;
        announced_ += length;
        if (!onAnswer_) continue;
        auto onAnswer = onAnswer_;  // the callee may watch anew, replacing it
        onAnswer();
    }
}

}  // namespace panel_link
