#include "link/serial_port.h"

#include <chrono>
#include <cstdlib>

#include "link/serial_port_os.h"

CSerialPort::~CSerialPort() { Close(); }

std::string CSerialPort::DeviceName(int port) {
    if (port <= 0) return {};
    const std::string variable = "PANEL_COM" + std::to_string(port);
    if (const char* path = std::getenv(variable.c_str()); path && *path) return path;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool CSerialPort::Open(int port, int baud) {
    if (open_) return true;
    const std::string device = DeviceName(port);
    if (device.empty()) return false;
    const int fd = serial_os::OpenExclusive(device, baud);
    if (fd < 0) return false;
    fd_ = fd;
    baud_ = baud;
    open_ = true;
    return true;
}

bool CSerialPort::Close() {
    if (!open_) return true;
    serial_os::CloseExclusive(fd_);
    fd_ = -1;
    open_ = false;
    return true;
}

int CSerialPort::Write(const uint8_t* data, int count) {
    if (!open_ || !data || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        // Each byte has its own allowance, so one stuck byte cannot starve the rest.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kByteTimeoutMs);
        serial_os::WriteByteAndDrain(fd_, data[i], baud_, deadline);
    }
    return count;
}

int CSerialPort::Read(uint8_t* buffer, int limit) {
    if (!open_ || !buffer || limit <= 0) return 0;
    const int waiting = serial_os::BytesWaiting(fd_);
    if (waiting <= 0) return 0;
    return serial_os::ReadWaiting(fd_, buffer, waiting < limit ? waiting : limit);
}
