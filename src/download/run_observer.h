#pragma once
// What a write run tells whoever keeps track of the panel (the panel record): when it
// starts and over which line, each frame before it goes out and once the panel has
// accepted it, and how it ended. An observer that selects frames also decides which of
// the job's frames go out at all.

#include <cstdint>
#include <span>
#include <string>

#include "download/download_group.h"
#include "link/panel_name.h"

namespace download {

enum class RunOutcome;

// One frame's worth of the job as the run took it: where its bytes go in the panel's
// memory, the bytes, and the group and entry of the job they belong to. The observer
// hears of frames in these terms, never as the encoded frame on the line.
struct FrameSlice {
    uint32_t address = 0;
    std::span<const uint8_t> data;  // valid during the call
    uint8_t group = 0;
    uint8_t entry = 0;
};

struct RunStart {
    GroupSet groups;           // the job: parameter groups, or the map text or voice group
    uint32_t voiceLength = 0;  // bytes of the voice file, for a voice job
    panel_link::PanelId panel;  // the panel as its line names it (panel_link::Transport::PanelName)
    // The bytes the run sends, as it read them before the line opened, valid while
    // RunStarted runs: the image from address 0 to the end of the job's last parameter,
    // and the voice file for a voice job. The run holds its files exclusively (on Windows
    // nobody else may even read them), so these are what an observer reads instead.
    std::span<const uint8_t> image;
    std::span<const uint8_t> voice;
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;

    // The line is open and the first frame is about to be made.
    virtual void RunStarted(const RunStart& start) = 0;
    // Whether the run asks WantFrame about each frame.
    virtual bool SelectsFrames() const = 0;
    // Whether the frame of the slice goes out; asked only when SelectsFrames().
    virtual bool WantFrame(const FrameSlice& slice) = 0;
    // The slice's frame goes out for the first time.
    virtual void FrameSending(const FrameSlice& slice) = 0;
    // The panel accepted the slice's frame.
    virtual void FrameAccepted(const FrameSlice& slice) = 0;
    // The run ended (NotStarted when it never opened the line).
    virtual void RunEnded(RunOutcome outcome) = 0;
};

}  // namespace download
