#pragma once
// The download groups: what one check box of the main window (or a job) sends, as
// names of the parameter map. Groups 16 and 17 stand for the map text and the voice file.

#include <cstdint>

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

// Main-window check boxes and the groups each selects (1026 selects two).
struct GroupCheckBox {
    int controlId;
    int groups[2];  // -1 = none
};
extern const GroupCheckBox kGroupCheckBoxes[15];

inline constexpr const char* kVoiceFileName = "PanelAlarmAudio.wav";
inline constexpr uint32_t kMaxVoiceLength = 0x28000;  // 163840 bytes
inline constexpr uint32_t kVoiceAddress = 0x10000;
inline constexpr uint32_t kVoiceTrailer = 256;  // zero bytes sent after the voice data
