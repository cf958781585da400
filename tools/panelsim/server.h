#pragma once
// Hosts a PanelSim behind real transports: a UDP socket on a loopback address and a raw
// pseudo-terminal. Each transport runs in its own thread until Stop(), so a test can hold
// the panel in-process while the code under test talks to it through the operating system.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panelsim/answer_queue.h"
#include "panelsim/panel_sim.h"

namespace panelsim {

// Dotted IPv4 text, four decimal parts of at most 255, into its octets in text order.
std::optional<std::array<uint8_t, 4>> ParseIpv4(const std::string& text);
bool IsLoopback(const std::array<uint8_t, 4>& address);

// Answers are held back as the options say (delay, and line speed on the pseudo-terminal)
// while the transport goes on reading: each one leaves when it falls due.
// Start and Stop belong to one controlling thread; the observers may be called from any.
//
// The panel's time is the steady clock, or a clock the test injects (UseClock): then
// nothing leaves the panel by itself. The test moves its clock, calls ClockMoved, and
// the answers due by then leave before that call returns, so a run on a virtual clock
// sees every delay the options set without waiting for any of it.
class PanelSimServer {
  public:
    using TimeSource = std::function<SimClock::time_point()>;

    explicit PanelSimServer(SimOptions options = {});
    ~PanelSimServer();
    PanelSimServer(const PanelSimServer&) = delete;
    PanelSimServer& operator=(const PanelSimServer&) = delete;

    // Listens on a loopback IPv4 address (127.x.x.x only); port 0 picks a free port.
    // Returns the bound port, or 0 with the reason in *error.
    uint16_t StartUdp(const std::string& address, uint16_t port, std::string* error = nullptr);
    // Creates a raw pseudo-terminal and returns the device path that plays the serial port,
    // or "" with the reason in *error.
    std::string StartPty(std::string* error = nullptr);
    // The panel reads its time from now from here on, and lets answers go only in
    // ClockMoved. Call before the first frame comes.
    void UseClock(TimeSource now);
    // The injected clock has moved (or a test wants what is due now): every answer, copy
    // and stranger's answer due by the clock's time leaves, and the call returns once
    // each has gone (on the pseudo-terminal: once its bytes wait at the other end).
    void ClockMoved();
    // The earliest time at which the panel will do something of its own accord (an
    // answer or a copy falls due, the stranger speaks, unfinished serial input is given
    // up); nullopt when nothing waits. Current once the counters show a frame decided.
    std::optional<SimClock::time_point> NextDue() const;

    // Stops every transport and waits for its thread. Memory and counters survive, and the
    // transports can be started again.
    void Stop();

    // A transport is started and not stopped (the controlling thread's question).
    bool Listening() const { return !threads_.empty(); }

    std::vector<uint8_t> Memory() const;
    Counters GetCounters() const;
    // Waits until the counters satisfy condition; false when timeout passed first.
    bool WaitForCounters(const std::function<bool(const Counters&)>& condition,
                         std::chrono::milliseconds timeout) const;
    // The sink runs on the transport threads with the server locked: it must not call back
    // into the server.
    void SetLogSink(PanelSim::LogSink sink);

  private:
    // One transport thread's part in ClockMoved: its wake-up pipe, the last request it
    // has answered, and when it next acts by itself.
    struct Wake {
        int read = -1;
        int write = -1;
        uint64_t done = 0;
        std::optional<SimClock::time_point> due;
        bool running = false;
    };
    SimClock::time_point Now() const;
    bool Injected() const;
    bool EnsureStopPipe(std::string* error);
    bool OpenWake(Wake& wake, std::string* error);
    // Waits for the stop pipe, fd (when >= 0) and the wake pipe; true when stopped.
    // *woken says the wake pipe rang (drained), and *asked the request then current.
    bool WaitFor(int fd, short events, int timeoutMs, short* revents, Wake& wake, bool* woken,
                 uint64_t* asked);
    // Publishes when the thread next acts, and that it has answered request asked.
    void Settled(Wake& wake, std::optional<SimClock::time_point> due, bool woken, uint64_t asked);
    void RunUdp();
    void ReceiveDatagram(std::vector<uint8_t>& buffer, AnswerQueue& queue);
    // When the UDP thread next acts by itself.
    std::optional<SimClock::time_point> UdpDue(const AnswerQueue& queue) const;
    void SendDatagram(const AnswerQueue::Outgoing& answer);
    // The stranger's accepting answer to the last sender, when there is one.
    void SendStrangerAnswer();
    void RunPty();
    // Reads what the line holds and queues the answers; false when Stop() came first.
    bool ReadPty(AnswerQueue& queue, SimClock::time_point& lastRead);
    // Milliseconds until unfinished serial input counts as abandoned; -1 when there is none.
    int IdleTimeoutMs(SimClock::time_point lastRead);
    std::optional<SimClock::time_point> PtyDue(const AnswerQueue& queue,
                                               SimClock::time_point lastRead) const;
    void DropAbandonedInput(SimClock::time_point lastRead);
    // Sleeps; true when Stop() came first.
    bool DelayOrStop(std::chrono::milliseconds delay) const;
    void WriteToPty(const std::vector<uint8_t>& bytes);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    PanelSim sim_;
    // Set before the first frame, read by the transport threads: under clockMutex_.
    mutable std::mutex clockMutex_;
    TimeSource now_;
    // Under mutex_: ClockMoved's requests, and each thread's part.
    uint64_t asked_ = 0;
    Wake udpWake_;
    Wake ptyWake_;
    std::optional<SimClock::time_point> strangerDue_;  // the UDP thread's own

    int stopRead_ = -1;
    int stopWrite_ = -1;
    int udpFd_ = -1;
    int answerFd_ = -1;  // where answers leave from with answerFromOtherPort
    int strangerFd_ = -1;  // the other program on the panel's address (strangerEvery)
    std::optional<Peer> lastPeer_;  // who sent the last datagram; the UDP thread's own
    std::array<uint8_t, 4> udpAddress_{};
    int ptyMaster_ = -1;
    // Held open so the master never sees a hang-up between the tool's opens, and so that
    // the raw line settings persist for every opener.
    int ptySlave_ = -1;
    std::vector<std::thread> threads_;
};

}  // namespace panelsim
