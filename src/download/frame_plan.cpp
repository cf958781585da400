/*
 * Works out a write job's frames without sending anything. PlanFrames lists group, address and
 * length in ascending group order, with the parameter map supplying each entry's place and size;
 * FrameData then fills one such frame from buffers the caller holds. Nothing is kept between
 * calls, so the voice length planned with and the voice bytes passed later must agree.
 */
#include "download/frame_plan.h"

#include <algorithm>

#include "link/download_frame.h"
#include "model/config_image.h"
#include "model/param_map.h"

namespace download {

namespace {

// A total of 300 gives lengths 128, 128 and 44; a total of 0 gives no frame.
void Cut(std::vector<PlannedFrame>& out, uint8_t group, uint32_t address, uint32_t total) {
    for (uint32_t done = 0; done < total;) {
        const uint32_t count = std::min<uint32_t>(panel_link::kMaxFrameData, total - done);
        out.push_back({group, address + done, count});
        done += count;
    }
}

}  // namespace

std::vector<PlannedFrame> PlanFrames(const GroupSet& groups, uint32_t voiceLength) {
    std::vector<PlannedFrame> frames;
    for (int g = 0; g < kParamGroupCount; ++g) {
        if (!groups.test(static_cast<size_t>(g))) continue;
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            model::ParamItem item;
            // A name the lookup does not find adds no frames.
            if (model::LookupParam(group.names[e], item)) {
                Cut(frames, static_cast<uint8_t>(g), item.address, model::TotalBytes(item));
            }
        }
    }
    if (groups.test(kBootGroup)) {
        Cut(frames, kBootGroup, 0, static_cast<uint32_t>(model::kParamMapLength + 1));
    }
    if (groups.test(kVoiceGroup)) {
        Cut(frames, kVoiceGroup, kVoiceAddress, voiceLength + kVoiceTrailer);
    }
    return frames;
}

std::vector<uint8_t> FrameData(const PlannedFrame& frame, std::span<const uint8_t> image,
                               std::span<const uint8_t> voice) {
    std::vector<uint8_t> data(frame.length);
    for (uint32_t k = 0; k < frame.length; ++k) {
        const uint32_t a = frame.address + k;
        if (frame.group == kBootGroup) {
            data[k] = static_cast<uint8_t>(model::ParamMap[a]);
        } else if (frame.group == kVoiceGroup) {
            const uint32_t at = a - kVoiceAddress;
            // With 1000 voice bytes, the frame at offset 896 takes 104 of them and 24 zeros.
            data[k] = at < voice.size() ? voice[at] : 0;
        } else {
            data[k] = a < image.size() ? image[a] : model::kErased;
        }
    }
    return data;
}

GroupSet AllParameterGroups() {
    GroupSet all;
    for (int g = 0; g < kParamGroupCount; ++g) all.set(static_cast<size_t>(g));
    return all;
}

}  // namespace download
