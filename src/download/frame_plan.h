#pragma once
// The frames a write job sends, as the run cuts them: every entry of every group of the
// job, from its panel address on, in frames of at most 128 bytes. The job's cursor walks
// this plan, and a write of only what changed, the markers of changed items and a resumed
// write all count in these frames, so "one frame" means the same to them as to the run.

#include <cstdint>
#include <span>
#include <vector>

#include "download/download_group.h"

namespace download {

struct PlannedFrame {
    uint8_t group = 0;
    uint32_t address = 0;
    uint32_t length = 0;
    uint8_t entry = 0;    // of its group (0 for the map text and the voice file)
    uint8_t percent = 0;  // of its entry's bytes sent once this frame is
};

// groups: parameter groups, kBootGroup (the map text at address 0) or kVoiceGroup (the
// voice file and its trailer at kVoiceAddress, voiceLength bytes of file).
std::vector<PlannedFrame> PlanFrames(const GroupSet& groups, uint32_t voiceLength = 0);

// What the frame carries: the image's bytes at its address (erased past the image's end),
// the map text, or the voice file's bytes and the zero trailer.
std::vector<uint8_t> FrameData(const PlannedFrame& frame, std::span<const uint8_t> image,
                               std::span<const uint8_t> voice);
// The same into out, which holds at least frame.length bytes.
void FrameDataInto(const PlannedFrame& frame, std::span<const uint8_t> image,
                   std::span<const uint8_t> voice, std::span<uint8_t> out);

// The parameter groups that "写所有配置" writes.
GroupSet AllParameterGroups();

}  // namespace download
