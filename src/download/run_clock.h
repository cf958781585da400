#pragma once
// What the run's parts need of time: the time now, and a wake-up for the run's next step.
// Whoever runs the run gives it one (the write service: its timer on the event loop; the
// tests: the headless loop's clock); the parts never see a window.

#include <cstdint>

namespace download {

// What calls a step: a tick (the wake-up the run asked for), or an answer of the panel
// that has arrived.
enum class Trigger { Tick, AnswerArrived };

class RunClock {
  public:
    virtual ~RunClock() = default;
    // A steady clock, in ms.
    virtual int64_t NowMs() const = 0;
    // The run's next step comes as a tick in ms, in place of any wake-up set before.
    virtual void WakeIn(unsigned ms) = 0;
    // No tick comes until the next WakeIn.
    virtual void Cancel() = 0;
};

}  // namespace download
