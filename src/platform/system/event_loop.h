#pragma once
// The one event loop of the user-interface thread: window timers and readable-socket
// notifications. Everything runs on that thread, so no step of a run overlaps another.

#include <cstdint>
#include <functional>

namespace platform {

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Monotonic milliseconds. The headless backend's clock is injected, so a test can
    // advance it and assert the tick sequence instead of sleeping through it.
    virtual int64_t NowMs() const = 0;

    // Timers are keyed by owner and number, as window timers are. Setting a timer that
    // exists replaces its period and restarts it; it repeats until killed.
    virtual void SetTimer(const void* owner, int id, unsigned periodMs,
                          std::function<void()> onTick) = 0;
    virtual void KillTimer(const void* owner, int id) = 0;
    virtual void KillTimers(const void* owner) = 0;
    virtual bool HasTimer(const void* owner, int id) const = 0;

    // Calls onReadable on the loop's thread whenever fd has data waiting.
    virtual void WatchReadable(int fd, std::function<void()> onReadable) = 0;
    virtual void Unwatch(int fd) = 0;
};

}  // namespace platform
