#pragma once
// How many frames, bytes and parameters a write job comes to, from the tool's own frame
// plan and group table, so that a test that counts what a job sent never holds a figure a
// new parameter would change. Tests that check the plan itself keep figures of their own
// beside the tables they come from.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "download/download_group.h"
#include "download/frame_plan.h"
#include "model/param_map.h"

namespace testsupport {

// Frames the job of these groups sends (voiceLength: bytes of the voice file, when the
// voice group is among them).
inline size_t JobFrames(const download::GroupSet& groups, uint32_t voiceLength = 0) {
    return download::PlanFrames(groups, voiceLength).size();
}

// Data bytes the job's frames carry.
inline uint64_t JobBytes(const download::GroupSet& groups, uint32_t voiceLength = 0) {
    uint64_t bytes = 0;
    for (const download::PlannedFrame& f : download::PlanFrames(groups, voiceLength)) {
        bytes += f.length;
    }
    return bytes;
}

inline download::GroupSet OnlyGroup(int group) {
    return download::GroupSet().set(static_cast<size_t>(group));
}

// "写所有配置": every parameter group.
inline size_t AllParameterFrames() { return JobFrames(download::AllParameterGroups()); }
// The boot job: the map text and its NUL.
inline size_t BootFrames() { return JobFrames(OnlyGroup(download::kBootGroup)); }
inline uint32_t BootFileBytes() { return static_cast<uint32_t>(model::kParamMapLength + 1); }
// The voice job for a file of voiceLength bytes, its trailer included.
inline size_t VoiceFrames(uint32_t voiceLength) {
    return JobFrames(OnlyGroup(download::kVoiceGroup), voiceLength);
}

// The distinct parameters "写所有配置" writes that the map has.
inline int WrittenParameterCount() {
    std::set<std::string_view> names;
    for (int g = 0; g < download::kParamGroupCount; ++g) {
        const download::DownloadGroup& group = download::kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            model::ParamItem item;
            if (model::LookupParam(group.names[e], item)) names.insert(group.names[e]);
        }
    }
    return static_cast<int>(names.size());
}

}  // namespace testsupport
