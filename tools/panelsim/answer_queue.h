#pragma once
// When each answer leaves the panel, as a slow link would deliver it: due a fixed delay plus
// its line time after the frame it answers arrived, independently of the other answers, but
// never overtaking an earlier answer still on the line. Pure: the server passes in the
// times it reads from its clock.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "panelsim/panel_sim.h"

namespace panelsim {

using SimClock = std::chrono::steady_clock;

// Where a UDP answer goes back to; unused on the serial line.
struct Peer {
    std::array<uint8_t, 4> address{};
    uint16_t port = 0;
};

// How long `bytes` take on a line at `baud`, 10 bits a byte, rounded up to a microsecond so
// that an answer is never early; zero when baud is 0.
std::chrono::microseconds LineTime(size_t bytes, uint32_t baud);

class AnswerQueue {
  public:
    struct Outgoing {
        std::vector<uint8_t> bytes;
        Peer to;
    };

    // baud 0 leaves line time out: answers are due their delay after their frames.
    explicit AnswerQueue(uint32_t baud = 0) : baud_(baud) {}

    // Queues an answer to a frame whose last byte arrived at `arrived`, and its copy when it
    // has one; returns when the answer is due.
    SimClock::time_point Push(SimClock::time_point arrived, Answer answer, Peer to = {});
    bool Empty() const { return queue_.empty(); }
    // When the next answer is due; nullopt when nothing waits.
    std::optional<SimClock::time_point> NextDue() const {
        if (queue_.empty()) return std::nullopt;
        return queue_.begin()->first;
    }
    // Milliseconds until the next answer is due, rounded up so a wake-up is never early; 0
    // when one is overdue, -1 when nothing waits.
    int PollTimeoutMs(SimClock::time_point now) const;
    // Takes out the answers due by `now`, earliest first (ties in the order they came).
    std::vector<Outgoing> PopDue(SimClock::time_point now);

  private:
    uint32_t baud_;
    // When the last queued answer has finished crossing the line.
    SimClock::time_point lineFreeAt_{};
    std::multimap<SimClock::time_point, Outgoing> queue_;
};

}  // namespace panelsim
