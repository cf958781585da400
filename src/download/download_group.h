#pragma once
// The download groups: what one item (or a job) sends, as parameters of the map. Each
// parameter's row (model/params.h) names its group and its entry's place there; the
// table below is made from those rows. Groups 16 and 17 stand for the map text and the
// voice file.

#include <bitset>
#include <cstdint>
#include <span>

#include "model/params.h"
#include "model/site.h"

namespace download {

inline constexpr int kGroupCount = 18;
inline constexpr int kParamGroupCount = 16;
inline constexpr int kBootGroup = 16;
inline constexpr int kVoiceGroup = 17;
inline constexpr int kMaxGroupEntries = 5;

// The groups of the system settings that go with the item "主机与中心通讯地址" (--items
// comm), and the names job's: device names and zone names.
inline constexpr int kCommSettingsGroup = model::ParamRowOf(model::Param::CommAddr).group.group;
inline constexpr int kDeviceNamesGroup = model::ParamRowOf(model::Param::ZdsbName).group.group;
inline constexpr int kZoneNamesGroup = model::ParamRowOf(model::Param::ZoneName).group.group;

struct DownloadGroup {
    uint8_t count;
    const char* names[kMaxGroupEntries];
    model::Param params[kMaxGroupEntries];
};

namespace group_table {

// Whether every row's group place is a group of parameters with its entries numbered
// from 0 without a gap or a repeat, within kMaxGroupEntries.
constexpr bool PlacesAreWhole() {
    int counts[kParamGroupCount] = {};
    int seen[kParamGroupCount][kMaxGroupEntries] = {};
    for (const model::ParamRow& p : model::Params()) {
        if (p.group.group < 0) continue;
        if (p.group.group >= kParamGroupCount || p.group.entry < 0 ||
            p.group.entry >= kMaxGroupEntries) {
            return false;
        }
        ++counts[p.group.group];
        if (seen[p.group.group][p.group.entry]++ != 0) return false;
    }
    for (int g = 0; g < kParamGroupCount; ++g) {
        for (int e = 0; e < counts[g]; ++e) {
            if (seen[g][e] != 1) return false;
        }
    }
    return true;
}
static_assert(PlacesAreWhole(), "a parameter's group place is outside the groups or clashes");

struct Table {
    DownloadGroup groups[kGroupCount] = {};
};

constexpr Table MakeGroups() {
    Table table;
    DownloadGroup* groups = table.groups;
    for (const model::ParamRow& p : model::Params()) {
        if (p.group.group < 0) continue;
        DownloadGroup& g = groups[p.group.group];
        g.names[p.group.entry] = p.name.data();
        g.params[p.group.entry] = p.id;
        ++g.count;
    }
    // The map text and the voice file: one entry each, no parameter.
    groups[kBootGroup].count = 1;
    groups[kVoiceGroup].count = 1;
    return table;
}

inline constexpr Table kTable = MakeGroups();

}  // namespace group_table

inline constexpr auto& kDownloadGroups = group_table::kTable.groups;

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
