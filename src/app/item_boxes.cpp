#include "app/item_boxes.h"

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

}  // namespace app
