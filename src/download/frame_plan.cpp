/*
 * Turns a set of groups into an ordered list of frames, then fills any one frame with its bytes.
 * PlanFrames walks the parameter groups entry by entry, then adds the map text and the voice file.
 * The plan holds only addresses and lengths, so the caller must give FrameData the sources the
 * plan was sized for.
 */
#include "download/frame_plan.h"

#include <algorithm>

#include "link/download_frame.h"
#include "model/config_image.h"
#include "model/param_map.h"

namespace download {

namespace {

void Cut(std::vector<PlannedFrame>& out, uint8_t group, uint8_t entry, uint32_t address,
         uint32_t total) {
    for (uint32_t done = 0; done < total;) {
        // A total of 300 gives frames of 128, 128 and 44 bytes at 42, 85 and 100 percent. A total
        // of zero skips the loop, so nothing divides by it.
        const uint32_t count = std::min<uint32_t>(panel_link::kMaxFrameData, total - done);
        done += count;
        const auto percent = static_cast<uint8_t>(static_cast<uint64_t>(done) * 100 / total);
        out.push_back({group, address + done - count, count, entry, percent});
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
            // An entry the lookup does not find gets no frame, and later entries keep their own
            // index.
            if (model::LookupParam(group.names[e], item)) {
                Cut(frames, static_cast<uint8_t>(g), static_cast<uint8_t>(e), item.address,
                    model::TotalBytes(item));
            }
        }
    }
    if (groups.test(kBootGroup)) {
        Cut(frames, kBootGroup, 0, 0, static_cast<uint32_t>(model::kParamMapLength + 1));
    }
    if (groups.test(kVoiceGroup)) {
        // The trailer has no source bytes: FrameDataInto sends 0 for offsets past the voice file's
        // end.
        Cut(frames, kVoiceGroup, 0, kVoiceAddress, voiceLength + kVoiceTrailer);
    }
    return frames;
}

std::vector<uint8_t> FrameData(const PlannedFrame& frame, std::span<const uint8_t> image,
                               std::span<const uint8_t> voice) {
    std::vector<uint8_t> data(frame.length);
    FrameDataInto(frame, image, voice, data);
    return data;
}

void FrameDataInto(const PlannedFrame& frame, std::span<const uint8_t> image,
                   std::span<const uint8_t> voice, std::span<uint8_t> data) {
    for (uint32_t k = 0; k < frame.length; ++k) {
        const uint32_t a = frame.address + k;
        if (frame.group == kBootGroup) {
            data[k] = static_cast<uint8_t>(model::ParamMap[a]);
        } else if (frame.group == kVoiceGroup) {
            const uint32_t at = a - kVoiceAddress;
            data[k] = at < voice.size() ? voice[at] : 0;
        } else {
            data[k] = a < image.size() ? image[a] : model::kErased;
        }
    }
}

GroupSet AllParameterGroups() {
    GroupSet all;
    for (int g = 0; g < kParamGroupCount; ++g) all.set(static_cast<size_t>(g));
    return all;
}

}  // namespace download
