#pragma once
// The download groups: what one item (or a job) sends, as names of the parameter map.
// Groups 16 and 17 stand for the map text and the voice file.

#include <bitset>
#include <cstdint>
#include <span>
#include "model/site.h"

namespace download {

inline constexpr int kGroupCount = 18;
inline constexpr int kParamGroupCount = 16;
inline constexpr int kBootGroup = 16;
inline constexpr int kVoiceGroup = 17;
inline constexpr int kMaxGroupEntries = 5;

struct DownloadGroup {
    uint8_t count;
    const char* names[kMaxGroupEntries];
};

extern const DownloadGroup kDownloadGroups[kGroupCount];

// A choice of groups, bit g for group g.
using GroupSet = std::bitset<kGroupCount>;

// The set of the given group numbers; numbers outside 0 to kGroupCount - 1 are left out.
inline GroupSet GroupSetOf(std::span<const int> groups) {
    GroupSet set;
    for (int g : groups) {
        if (g >= 0 && g < kGroupCount) set.set(static_cast<size_t>(g));
    }
    return set;
}

inline constexpr const char* kVoiceFileName = model::kSiteVoiceFileName;
inline constexpr uint32_t kMaxVoiceLength = 0x28000;  // 163840 bytes
inline constexpr uint32_t kVoiceAddress = 0x10000;
inline constexpr uint32_t kVoiceTrailer = 256;  // zero bytes sent after the voice data

}  // namespace download
