// termios side of the serial device.

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/serial_device.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

bool SpeedFor(int baud, speed_t& speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& r : kRates) {
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

// Raw 8N1. Software flow control is switched off as well: with it on, the driver would
// swallow data bytes 0x11 and 0x13, and frame data may hold any byte. Hardware flow
// control and the rest stay as the driver has them. CLOCAL: the panel's line has no
// carrier signal, and without it the driver would treat the line as hung up.
void MakeRaw8N1(termios& tio) {
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

int MsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// The kernel numbers the built-in UARTs from 0 where the installer counts COM ports from 1.
std::string SystemPortDevice(int port) {
    return port > 0 ? "/dev/ttyS" + std::to_string(port - 1) : std::string();
}

SerialOpenError ClassifyOpenErrno(int err) {
    switch (err) {
        // A ttyS node without a UART behind it answers EIO; a pulled adapter's node may
        // linger and answer ENODEV or ENXIO until udev removes it.
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EIO:
        case ENOTDIR:
            return SerialOpenError::Missing;
        case EACCES:
        case EPERM:
        case EROFS:
            return SerialOpenError::NoPermission;
        case EBUSY:
        case EWOULDBLOCK:
            return SerialOpenError::Busy;
        default:
            return SerialOpenError::Unusable;
    }
}

bool SerialDevice::Fail(SerialOpenError error, const std::string& path,
                        const SerialLookupRoots& roots) {
    failure_ = {error, path, std::nullopt};
    if (error == SerialOpenError::Busy) {
        failure_.holder = LockFileHolder(path, roots);
        if (!failure_.holder) failure_.holder = FlockHolder(path, roots);
        if (!failure_.holder) failure_.holder = DescriptorHolder(path, roots);
    }
    return false;
}

bool SerialDevice::Open(const std::string& path, int baud, const SerialLookupRoots& roots) {
    Close();
    failure_ = {SerialOpenError::None, path, std::nullopt};
    speed_t speed;
    if (!SpeedFor(baud, speed)) return Fail(SerialOpenError::Unusable, path, roots);
    // Serial programs that keep lock files would not see our flock; theirs is honoured
    // before the line is touched, so their session does not get our bytes.
    if (LockFileHolder(path, roots)) return Fail(SerialOpenError::Busy, path, roots);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(ClassifyOpenErrno(errno), path, roots);
    // The lock is what keeps a second opener out even when it runs as root, for whom
    // the terminal's exclusive mode does not count. Closing the descriptor drops it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(ClassifyOpenErrno(err), path, roots);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return Fail(SerialOpenError::Unusable, path, roots);
    }
    MakeRaw8N1(tio);
    fd_ = fd;
    baud_ = baud;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        Close();
        return Fail(SerialOpenError::Unusable, path, roots);
    }
    // Neither the lock nor exclusive mode keeps out a program that opened the line before
    // us without taking them (a terminal program, a logger, a stray cat), and root gets
    // past exclusive mode: such a program would read our frames and answer in the panel's
    // place, or take its answers. Whoever else has the line open now holds it.
    if (auto holder = DescriptorHolder(path, roots)) {
        Close();
        failure_ = {SerialOpenError::Busy, path, std::move(holder)};
        return false;
    }
    return true;
}

void SerialDevice::Close() {
    if (fd_ < 0) return;
    // Exclusive mode belongs to the terminal, not to this descriptor: left set, it would
    // keep out the next opener as long as anyone else has the terminal open.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialDevice::WriteByteAndDrain(uint8_t byte, Clock::time_point deadline) {
    if (fd_ < 0) return false;
    for (;;) {
        const ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ms = MsUntil(deadline);
            if (ms == 0) return false;
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            continue;
        }
        return false;
    }
    // Poll the output queue at about one character time (start + 8 data + stop bits), so
    // a frame takes about as long as the line needs and not a sleep granule per byte.
    const auto characterTime =
        std::chrono::microseconds(std::max(100, 10'000'000 / std::max(baud_, 1)));
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(characterTime, deadline - now));
    }
}

int SerialDevice::BytesWaiting() const {
    if (fd_ < 0) return 0;
    // A line error (framing, parity, overrun) is not latched here as it is on some
    // systems: the byte arrives as received and the next read goes on, so there is no
    // error state to clear and nothing is reported.
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

int SerialDevice::ReadWaiting(uint8_t* buffer, int count) {
    if (fd_ < 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<int>(n) : 0;
    }
}

int SerialDevice::ReadAvailable(uint8_t* buffer, int count) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(count));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // The line is raw with no minimum count, so an empty queue reads as 0 just as a
        // hung-up line does: only the hang-up tells them apart. CLOCAL keeps a live line
        // from ever reporting one.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
        return 0;
    }
}

}  // namespace platform
