// Windows side of the serial device: a COM handle, opened with no sharing (Windows lets
// only one program hold a COM port anyway), kept in a C runtime descriptor so the object
// keeps one int for both systems.

#include <algorithm>
#include <io.h>
#include <thread>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/serial_device.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// "COM10" and above only open under the device namespace, so every bare name gets it.
std::wstring DeviceName(const std::string& path) {
    std::string name = path;
    if (name.rfind("\\\\.\\", 0) != 0 && name.find_first_of("\\/") == std::string::npos) {
        name = "\\\\.\\" + name;
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                              n);
    }
    return wide;
}

// Raw 8N1 with every kind of flow control off: with XON/XOFF the driver would swallow
// data bytes 0x11 and 0x13, and the panel's line has no handshake signals.
bool MakeRaw8N1(HANDLE h, int baud) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;  // a line error must not stop every later read and write
    if (!::SetCommState(h, &dcb)) return false;
    // Reads return at once with what has arrived; writes are bounded by the caller.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 1000;
    return ::SetCommTimeouts(h, &timeouts) != 0;
}

}  // namespace

// Open prefixes the device namespace, so the bare name is what the installer sees too.
std::string SystemPortDevice(int port) {
    return port > 0 ? "COM" + std::to_string(port) : std::string();
}

// Windows keeps no lock files and names no holder: a port another program has open is
// refused with access denied, which is all that can be said of it.
bool SerialDevice::Open(const std::string& path, int baud, const SerialLookupRoots&) {
    Close();
    failure_ = {};
    auto fail = [&](SerialOpenError error) {
        failure_.error = error;
        failure_.device = path;
        return false;
    };
    if (baud <= 0) return fail(SerialOpenError::Unusable);
    const HANDLE h = ::CreateFileW(DeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
            return fail(SerialOpenError::Missing);
        }
        return fail(err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION
                        ? SerialOpenError::Busy
                        : SerialOpenError::Unusable);
    }
    if (::GetFileType(h) != FILE_TYPE_CHAR || !MakeRaw8N1(h, baud)) {
        ::CloseHandle(h);
        return fail(SerialOpenError::Unusable);
    }
    ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return fail(SerialOpenError::Unusable);
    }
    fd_ = fd;
    baud_ = baud;
    return true;
}

void SerialDevice::Close() {
    if (fd_ < 0) return;
    ::_close(fd_);
    fd_ = -1;
}

bool SerialDevice::WriteByteAndDrain(uint8_t byte, Clock::time_point deadline) {
    if (fd_ < 0) return false;
    const HANDLE h = HandleOf(fd_);
    DWORD written = 0;
    if (!::WriteFile(h, &byte, 1, &written, nullptr) || written != 1) return false;
    // Poll the output queue at about one character time (start + 8 data + stop bits), so
    // a frame takes about as long as the line needs and not a sleep granule per byte.
    const auto characterTime =
        std::chrono::microseconds(std::max(100, 10'000'000 / std::max(baud_, 1)));
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(h, &errors, &status) || status.cbOutQue == 0) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(characterTime, deadline - now));
    }
}

int SerialDevice::BytesWaiting() const {
    if (fd_ < 0) return 0;
    // Clearing the error state here also lets reads go on after a framing or parity error,
    // which Windows otherwise latches until it is cleared.
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(HandleOf(fd_), &errors, &status)) return 0;
    return static_cast<int>(status.cbInQue);
}

int SerialDevice::ReadWaiting(uint8_t* buffer, int count) {
    if (fd_ < 0 || count <= 0) return 0;
    DWORD n = 0;
    if (!::ReadFile(HandleOf(fd_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int>(n);
}

int SerialDevice::ReadAvailable(uint8_t* buffer, int count) {
    if (fd_ < 0) return -1;
    if (count <= 0) return 0;
    const HANDLE h = HandleOf(fd_);
    DWORD errors = 0;
    COMSTAT status{};
    // A port that was removed (a USB adapter pulled out) fails here: the line is gone.
    if (!::ClearCommError(h, &errors, &status)) return -1;
    DWORD n = 0;
    if (!::ReadFile(h, buffer, static_cast<DWORD>(count), &n, nullptr)) return -1;
    return static_cast<int>(n);
}

}  // namespace platform
