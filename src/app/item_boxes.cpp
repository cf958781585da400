/*
 * Turns ticked item boxes into download groups, and the state of an item or a run into the short
 * texts shown to the installer. The functions keep no state and work from the shared tables of
 * boxes and groups.
 */
#include "app/item_boxes.h"

#include <cstdio>

#include "app/record_controls.h"

namespace app {

download::GroupSet GroupsOfBoxes(std::span<const int> controlIds) {
    download::GroupSet groups;
    for (int id : controlIds) {
        for (const ItemBox& box : kItemBoxes) {
            if (box.controlId != id) continue;
            for (int g : box.groups) {
                if (g >= 0) groups.set(static_cast<size_t>(g));
            }
        }
    }
    return groups;
}

const char* ItemMark(bool siteWritten, bool differs) {
    if (!siteWritten) return kUnwrittenMark;
    return differs ? kChangedMark : "";
}

std::string RunStatusWords(std::string_view status) {
    // The run's status is "%02d.%d-->%d"; anything else (写完毕!, a refusal) has no words.
    int group = -1;
    int entry = -1;
    int percent = -1;
    int used = 0;
    const std::string text(status);
    // %n is not counted in sscanf's result, hence 3; comparing used with the length rejects
    // trailing text. "06.0-->77" gives 6, 0, 77 and used 9.
    if (std::sscanf(text.c_str(), "%2d.%d-->%d%n", &group, &entry, &percent, &used) != 3 ||
        static_cast<size_t>(used) != text.size() || group < 0 || group >= download::kGroupCount ||
        entry < 0 || percent < 0 || percent > 100) {
        return "";
    }
    std::string words = download::kGroupNames[group];
    const int entries = download::kDownloadGroups[group].count;
    // Entries count from 0 in the status and from 1 in the words.
    if (entries > 1 && entry < entries) {
        words += " " + std::to_string(entry + 1) + "/" + std::to_string(entries);
    }
    return words + " " + std::to_string(percent) + "%";
}

}  // namespace app
