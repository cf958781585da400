#pragma once
// How a write run reaches the panel, whichever line it goes over: the run opens it, sends
// frames, takes the answers that arrived and closes it, and never asks which line it is.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/panel_name.h"

namespace panel_link {

class Transport {
  public:
    virtual ~Transport() = default;

    // Opens the line for a run, with the settings the transport was made with. Empty on
    // success, otherwise the message to show.
    virtual std::string Open() = 0;
    // The line is open and a run is starting.
    virtual void BeginRun() = 0;
    // Sends one frame (data or reply) to the panel, in whatever envelope the line needs.
    virtual void Send(std::span<const uint8_t> frame) = 0;
    // The bytes of the answer that arrived, envelope stripped: empty when none did. Taking
    // them uses them up, so the same answer is never looked at twice. Fewer than
    // MinAnswerLength() bytes are no answer.
    virtual std::vector<uint8_t> TakeAnswer() = 0;
    // The run is over.
    virtual void Close() = 0;

    // The fewest answer bytes the run looks at.
    virtual size_t MinAnswerLength() const = 0;
    // Whether an answer can wait on the line for the run's tick to take it. Where it
    // cannot, answers only come as they arrive, and a tick is never more than a look
    // that found none.
    virtual bool TickMayTakeAnswer() const = 0;
    // Whether a frame sent when an answer arrived brings its own timeout. Where it does
    // not, the timer set before keeps running and a tick that comes too soon waits out
    // the rest of the wait.
    virtual bool AnswerDrivenSendSetsTimeout() const = 0;
    // Milliseconds that count bytes take on the line, rounded up; 0 where that time is
    // too small to matter.
    virtual unsigned LineMs(size_t count) const = 0;
    // A line that may deliver one answer more than once delivers every copy less than
    // this many milliseconds after the first; 0 for a line that never does.
    virtual unsigned CopyWindowMs() const = 0;

    // The panel the line reaches, as the panel record and the trace name it ("udp
    // 10.0.0.190:4017", "serial /dev/ttyUSB0"); known once Open has succeeded.
    virtual PanelId PanelName() const { return {}; }
};

}  // namespace panel_link
