/*
 * Joins the names of the chosen groups into one text, after handling the empty and the full
 * parameter set.
 */
#include "download/group_names.h"

#include <string_view>

#include "download/frame_plan.h"

namespace download {

std::string GroupsInWords(const GroupSet& groups) {
    if (groups.none()) return "无";
    if (groups == AllParameterGroups()) return "所有配置";
    std::string words;
    std::string_view last;
    for (int g = 0; g < kGroupCount; ++g) {
        // Comparing with the last name is enough, as equal names are neighbours.
        if (!groups.test(static_cast<size_t>(g)) || kGroupNames[g] == last) continue;
        last = kGroupNames[g];
        if (!words.empty()) words += "、";
        words += last;
    }
    return words;
}

}  // namespace download
