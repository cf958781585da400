#include "panelsim/server.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace panelsim {

namespace {

// A frame at 9600 baud arrives with gaps of about a millisecond between bytes; a pause this
// long in the middle of one means the rest was lost.
constexpr std::chrono::milliseconds kSerialIdleGap{100};
// How long an answer may wait for room on a line nobody reads before it is given up.
constexpr int kPtyWriteTimeoutMs = 1000;
// On an injected clock, how long (real time) an answer written to the pseudo-terminal may
// take to reach the other end's input queue; the kernel hands it over at once unless the
// machine is badly overloaded.
constexpr auto kPtyLandingTimeout = std::chrono::seconds(10);

std::optional<SimClock::time_point> Earliest(std::optional<SimClock::time_point> a,
                                             std::optional<SimClock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// Bytes waiting to be read on a terminal; 0 when it cannot say.
int InputQueued(int fd) {
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0) return 0;
    return queued;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Reads errno, so it has to run before a clean-up call such as close can overwrite the value.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Resetting to -1 makes a second close a no-op and marks the transport as not started, which is
// what the Start methods test.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// True when the stop pipe became readable; waits up to timeoutMs (-1: for ever) for it or
// for fd (when fd >= 0) to report events. revents receives fd's events.
bool PollWithStop(int stopFd, int fd, short events, int timeoutMs, short* revents) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    // Without an fd only the stop pipe is polled, which turns the call into a sleep that Stop can
    // cut short.
    const nfds_t count = fd >= 0 ? 2 : 1;
    int ready;
    // A signal restarts the wait with the full timeout, so the total wait can exceed timeoutMs.
    do {
        ready = ::poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Zero after a timeout or a failed poll. Error and hang-up bits can appear here even though
    // the caller did not ask for them.
    if (revents) *revents = ready > 0 && count == 2 ? fds[1].revents : 0;
    // The byte is left in the pipe on purpose: it stays readable, so a single write stops both
    // threads and any later wait too.
    return ready > 0 && (fds[0].revents & POLLIN);
}

}  // namespace

std::optional<std::array<uint8_t, 4>> ParseIpv4(const std::string& text) {
    std::array<uint8_t, 4> octets{};
    size_t pos = 0;
    for (size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        // Up to four digits are taken so that a fourth can be seen and refused below; value
        // therefore stays at or below 9999 and cannot overflow.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        octets[part] = static_cast<uint8_t>(value);
    }
    if (pos != text.size()) return std::nullopt;
    return octets;
}

bool IsLoopback(const std::array<uint8_t, 4>& address) { return address[0] == 127; }

PanelSimServer::PanelSimServer(SimOptions options) : sim_(options) {}

PanelSimServer::~PanelSimServer() { Stop(); }

// Both transports share one pipe: the first start creates it and later starts reuse it until Stop
// closes it.
bool PanelSimServer::EnsureStopPipe(std::string* error) {
    if (stopRead_ >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        SetError(error, Errno("pipe"));
        return false;
    }
    stopRead_ = fds[0];
    stopWrite_ = fds[1];
    return true;
}

bool PanelSimServer::OpenWake(Wake& wake, std::string* error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetError(error, Errno("pipe"));
        return false;
    }
    wake.read = fds[0];
    wake.write = fds[1];
    std::lock_guard lock(mutex_);
    wake.done = asked_;
    wake.due.reset();
    wake.running = true;
    return true;
}

SimClock::time_point PanelSimServer::Now() const {
    std::lock_guard lock(clockMutex_);
    return now_ ? now_() : SimClock::now();
}

bool PanelSimServer::Injected() const {
    std::lock_guard lock(clockMutex_);
    return static_cast<bool>(now_);
}

void PanelSimServer::UseClock(TimeSource now) {
    std::lock_guard lock(clockMutex_);
    now_ = std::move(now);
}

void PanelSimServer::ClockMoved() {
    uint64_t ask;
    {
        std::lock_guard lock(mutex_);
        ask = ++asked_;
    }
    for (Wake* wake : {&udpWake_, &ptyWake_}) {
        const char byte = 1;
        if (wake->write >= 0) {
            while (::write(wake->write, &byte, 1) < 0 && errno == EINTR) {
            }
        }
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return (!udpWake_.running || udpWake_.done >= ask) &&
               (!ptyWake_.running || ptyWake_.done >= ask);
    });
}

std::optional<SimClock::time_point> PanelSimServer::NextDue() const {
    std::lock_guard lock(mutex_);
    return Earliest(udpWake_.running ? udpWake_.due : std::nullopt,
                    ptyWake_.running ? ptyWake_.due : std::nullopt);
}

bool PanelSimServer::WaitFor(int fd, short events, int timeoutMs, short* revents, Wake& wake,
                             bool* woken, uint64_t* asked) {
    pollfd fds[3] = {{stopRead_, POLLIN, 0}, {wake.read, POLLIN, 0}, {fd, events, 0}};
    int ready;
    do {
        ready = ::poll(fds, 3, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    *revents = ready > 0 ? fds[2].revents : 0;
    *woken = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) return true;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drained[64];
        while (::read(wake.read, drained, sizeof drained) > 0) {
        }
        // Read after the pipe is drained: a request made later rings it again.
        std::lock_guard lock(mutex_);
        *woken = true;
        *asked = asked_;
    }
    return false;
}

uint16_t PanelSimServer::StartUdp(const std::string& address, uint16_t port, std::string* error) {
    if (udpFd_ >= 0) {
        SetError(error, "UDP is already started");
        return 0;
    }
    auto octets = ParseIpv4(address);
    if (!octets || !IsLoopback(*octets)) {
        SetError(error, "not a loopback IPv4 address: " + address);
        return 0;
    }
    if (!EnsureStopPipe(error)) return 0;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, Errno("socket"));
        return 0;
    }
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    std::memcpy(&bound.sin_addr, octets->data(), 4);
    socklen_t length = sizeof bound;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        SetError(error, Errno("bind"));
        ::close(fd);
        return 0;
    }
    if (sim_.Options().answerFromOtherPort) {
        sockaddr_in other = bound;
        other.sin_port = 0;
        answerFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (answerFd_ < 0 ||
            ::bind(answerFd_, reinterpret_cast<sockaddr*>(&other), sizeof other) != 0) {
            SetError(error, Errno("bind of the answer socket"));
            CloseFd(answerFd_);
            ::close(fd);
            return 0;
        }
    }
    if (sim_.Options().strangerEvery.count() > 0) {
        sockaddr_in other = bound;
        other.sin_port = 0;
        strangerFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (strangerFd_ < 0 ||
            ::bind(strangerFd_, reinterpret_cast<sockaddr*>(&other), sizeof other) != 0) {
            SetError(error, Errno("bind of the stranger's socket"));
            CloseFd(strangerFd_);
            CloseFd(answerFd_);
            ::close(fd);
            return 0;
        }
    }
    if (!OpenWake(udpWake_, error)) {
        CloseFd(strangerFd_);
        CloseFd(answerFd_);
        ::close(fd);
        return 0;
    }
    udpFd_ = fd;
    udpAddress_ = *octets;
    lastPeer_.reset();
    strangerDue_.reset();
    threads_.emplace_back([this] { RunUdp(); });
    return ntohs(bound.sin_port);
}

std::string PanelSimServer::StartPty(std::string* error) {
    if (ptyMaster_ >= 0) {
        SetError(error, "the pseudo-terminal is already started");
        return "";
    }
    if (!EnsureStopPipe(error)) return "";
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        SetError(error, Errno("posix_openpt"));
        return "";
    }
    char path[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, path, sizeof path) != 0) {
        SetError(error, Errno("pseudo-terminal set-up"));
        ::close(master);
        return "";
    }
    int slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave < 0 || ::tcgetattr(slave, &settings) != 0) {
        SetError(error, Errno("pseudo-terminal slave"));
        if (slave >= 0) ::close(slave);
        ::close(master);
        return "";
    }
    // Raw: no echo (our answers would come straight back as input), no line editing, no
    // translation of the 0xFF bytes that every frame starts with.
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B9600);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!OpenWake(ptyWake_, error)) {
        ::close(slave);
        ::close(master);
        return "";
    }
    ptyMaster_ = master;
    ptySlave_ = slave;
    threads_.emplace_back([this] { RunPty(); });
    return path;
}

void PanelSimServer::Stop() {
    if (stopWrite_ >= 0) {
        const char byte = 1;
        while (::write(stopWrite_, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    for (Wake* wake : {&udpWake_, &ptyWake_}) {
        CloseFd(wake->read);
        CloseFd(wake->write);
        std::lock_guard lock(mutex_);
        wake->running = false;
        wake->due.reset();
    }
    CloseFd(udpFd_);
    CloseFd(answerFd_);
    CloseFd(strangerFd_);
    CloseFd(ptyMaster_);
    CloseFd(ptySlave_);
    CloseFd(stopRead_);
    CloseFd(stopWrite_);
}

// Returns a copy taken under the lock, so the caller's snapshot does not change while the threads
// go on.
std::vector<uint8_t> PanelSimServer::Memory() const {
    std::lock_guard lock(mutex_);
    return sim_.Memory();
}

Counters PanelSimServer::GetCounters() const {
    std::lock_guard lock(mutex_);
    return sim_.GetCounters();
}

bool PanelSimServer::WaitForCounters(const std::function<bool(const Counters&)>& condition,
                                     std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, after each wake-up and once more on timeout.
    // It runs with mutex_ held, so it must not call a method of this server that locks.
    return changed_.wait_for(lock, timeout, [&] { return condition(sim_.GetCounters()); });
}

void PanelSimServer::SetLogSink(PanelSim::LogSink sink) {
    std::lock_guard lock(mutex_);
    sim_.SetLogSink(std::move(sink));
}

// A delay of zero or less returns false without looking at the stop pipe.
bool PanelSimServer::DelayOrStop(std::chrono::milliseconds delay) const {
    if (delay.count() <= 0) return false;
    return PollWithStop(stopRead_, -1, 0, static_cast<int>(delay.count()), nullptr);
}

void PanelSimServer::RunUdp() {
    // Larger than any frame, so that an oversized datagram is seen whole and refused.
    std::vector<uint8_t> buffer(2048);
    // A network takes no line time worth modelling: only the delay holds answers back.
    AnswerQueue queue;
    const std::chrono::milliseconds strangerEvery = sim_.Options().strangerEvery;
    // On the steady clock the stranger keeps time from the start; on an injected one its
    // time begins with the first datagram (ReceiveDatagram), the clock being the test's.
    if (strangerFd_ >= 0 && !Injected()) strangerDue_ = Now() + strangerEvery;
    for (;;) {
        const bool injected = Injected();
        int timeout = -1;  // an injected clock moves only in ClockMoved, which rings
        if (!injected) {
            timeout = queue.PollTimeoutMs(Now());
            if (strangerDue_) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*strangerDue_ - Now());
                const int strangerIn = static_cast<int>(std::max<int64_t>(0, left.count()));
                timeout = timeout < 0 ? strangerIn : std::min(timeout, strangerIn);
            }
        }
        short events = 0;
        bool woken = false;
        uint64_t asked = 0;
        if (WaitFor(udpFd_, POLLIN, timeout, &events, udpWake_, &woken, &asked)) return;
        if (events & POLLIN) ReceiveDatagram(buffer, queue);
        // Looked at again: the clock may have been injected while the thread waited.
        if (!Injected() || woken) {
            const auto now = Now();
            for (const auto& answer : queue.PopDue(now)) SendDatagram(answer);
            if (strangerDue_ && now >= *strangerDue_) {
                SendStrangerAnswer();
                strangerDue_ = now + strangerEvery;
            }
        }
        {
            std::lock_guard lock(mutex_);
            udpWake_.due = UdpDue(queue);
            if (woken) udpWake_.done = asked;
        }
        changed_.notify_all();
    }
}

std::optional<SimClock::time_point> PanelSimServer::UdpDue(const AnswerQueue& queue) const {
    return Earliest(queue.NextDue(), strangerDue_);
}

void PanelSimServer::SendStrangerAnswer() {
    if (!lastPeer_) return;
    const std::vector<uint8_t> datagram = WrapAnswer(BuildAnswer(kAnswerAccept), udpAddress_);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(lastPeer_->port);
    std::memcpy(&to.sin_addr, lastPeer_->address.data(), 4);
    // Counted before it leaves: whoever has received it finds it in the counters.
    {
        std::lock_guard lock(mutex_);
        sim_.CountStrangerAnswer();
    }
    changed_.notify_all();
    ::sendto(strangerFd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
}

void PanelSimServer::ReceiveDatagram(std::vector<uint8_t>& buffer, AnswerQueue& queue) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t received = ::recvfrom(udpFd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received < 0) return;
    const auto arrived = Now();
    Peer to;
    std::memcpy(to.address.data(), &sender.sin_addr, 4);
    to.port = ntohs(sender.sin_port);
    lastPeer_ = to;
    {
        // The decision, its answer's place in the queue and when the thread next acts
        // change together, so whoever sees the frame counted sees when its answer is due.
        std::lock_guard lock(mutex_);
        std::optional<Answer> answer = sim_.HandleDatagram(
            std::span(buffer.data(), static_cast<size_t>(received)), udpAddress_);
        if (answer) queue.Push(arrived, std::move(*answer), to);
        if (strangerFd_ >= 0 && !strangerDue_) strangerDue_ = arrived + sim_.Options().strangerEvery;
        udpWake_.due = UdpDue(queue);
    }
    changed_.notify_all();
}

void PanelSimServer::SendDatagram(const AnswerQueue::Outgoing& answer) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(answer.to.port);
    std::memcpy(&to.sin_addr, answer.to.address.data(), 4);
    ::sendto(answerFd_ >= 0 ? answerFd_ : udpFd_, answer.bytes.data(), answer.bytes.size(), 0,
             reinterpret_cast<sockaddr*>(&to), sizeof to);
    {
        std::lock_guard lock(mutex_);
        sim_.CountReleased();
    }
    changed_.notify_all();
}

void PanelSimServer::RunPty() {
    uint32_t baud;
    {
        std::lock_guard lock(mutex_);
        baud = sim_.Options().baudRate;
    }
    AnswerQueue queue(baud);
    SimClock::time_point lastRead{};
    for (;;) {
        const bool injected = Injected();
        int timeout = -1;  // an injected clock moves only in ClockMoved, which rings
        if (!injected) {
            const int dueIn = queue.PollTimeoutMs(Now());
            const int idleIn = IdleTimeoutMs(lastRead);
            timeout = dueIn < 0 ? idleIn : idleIn < 0 ? dueIn : std::min(dueIn, idleIn);
        }
        short events = 0;
        bool woken = false;
        uint64_t asked = 0;
        if (WaitFor(ptyMaster_, POLLIN, timeout, &events, ptyWake_, &woken, &asked)) return;
        if (events != 0) {
            if (!ReadPty(queue, lastRead)) return;
        } else if (!injected) {
            DropAbandonedInput(lastRead);
        }
        // Looked at again: the clock may have been injected while the thread waited, and
        // then only ClockMoved lets an answer go, so that nobody reads the line meanwhile.
        if (!Injected() || woken) {
            if (Injected()) DropAbandonedInput(lastRead);
            for (const auto& answer : queue.PopDue(Now())) WriteToPty(answer.bytes);
        }
        {
            std::lock_guard lock(mutex_);
            ptyWake_.due = PtyDue(queue, lastRead);
            if (woken) ptyWake_.done = asked;
        }
        changed_.notify_all();
    }
}

std::optional<SimClock::time_point> PanelSimServer::PtyDue(const AnswerQueue& queue,
                                                           SimClock::time_point lastRead) const {
    std::optional<SimClock::time_point> idle;
    if (sim_.HasPartialSerialInput()) idle = lastRead + kSerialIdleGap;
    return Earliest(queue.NextDue(), idle);
}

bool PanelSimServer::ReadPty(AnswerQueue& queue, SimClock::time_point& lastRead) {
    uint8_t buffer[512];
    const ssize_t received = ::read(ptyMaster_, buffer, sizeof buffer);
    if (received <= 0) {
        // With our own slave descriptor open there is no hang-up to wait out; an error
        // here is transient, and a short pause keeps it from spinning.
        return !(received < 0 && errno != EAGAIN && errno != EINTR && DelayOrStop(kSerialIdleGap));
    }
    lastRead = Now();
    {
        // As for a datagram: decisions, queue and next action change together.
        std::lock_guard lock(mutex_);
        std::vector<Answer> answers =
            sim_.HandleSerialBytes(std::span(buffer, static_cast<size_t>(received)));
        // Every frame completed by this read had its last byte in it.
        for (auto& answer : answers) queue.Push(lastRead, std::move(answer));
        ptyWake_.due = PtyDue(queue, lastRead);
    }
    changed_.notify_all();
    return true;
}

int PanelSimServer::IdleTimeoutMs(SimClock::time_point lastRead) {
    {
        std::lock_guard lock(mutex_);
        if (!sim_.HasPartialSerialInput()) return -1;
    }
    const auto left = lastRead + kSerialIdleGap - Now();
    return static_cast<int>(
        std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void PanelSimServer::DropAbandonedInput(SimClock::time_point lastRead) {
    // The poll may have woken for an answer falling due rather than for the line going quiet.
    if (Now() - lastRead < kSerialIdleGap) return;
    {
        std::lock_guard lock(mutex_);
        sim_.DropPartialSerialInput();
    }
    changed_.notify_all();
}

void PanelSimServer::WriteToPty(const std::vector<uint8_t>& bytes) {
    const bool injected = Injected();
    // Nobody reads the line while the test waits in ClockMoved, so what waits at the
    // other end now plus this answer is what must wait there before the call returns.
    const int queuedBefore = injected ? InputQueued(ptySlave_) : 0;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(ptyMaster_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN) break;
        // The line is full because nobody reads it: wait a while for room, then give up
        // rather than hold the panel hostage.
        short events = 0;
        if (PollWithStop(stopRead_, ptyMaster_, POLLOUT, kPtyWriteTimeoutMs, &events) ||
            !(events & POLLOUT)) {
            break;
        }
    }
    if (injected) {
        const int want = queuedBefore + static_cast<int>(done);
        const auto giveUp = std::chrono::steady_clock::now() + kPtyLandingTimeout;
        while (InputQueued(ptySlave_) < want && std::chrono::steady_clock::now() < giveUp) {
            if (DelayOrStop(std::chrono::milliseconds(1))) break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        sim_.CountReleased();
    }
    changed_.notify_all();
}

}  // namespace panelsim
