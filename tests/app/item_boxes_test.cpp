// The item boxes of the main window: together they select every parameter group once,
// and the groups of the ticked boxes are what the selected-items job writes.

#include "app/item_boxes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "app/main_window_ids.h"

namespace {

using namespace app;
using namespace app::mainwin;
using namespace download;

TEST(ItemBoxes, SelectEveryParameterGroupExactlyOnce) {
    // One counter per group, parameter groups and others alike. A group number beyond the range
    // makes at() throw and so fails the test.
    std::vector<int> selections(kGroupCount, 0);
    std::set<int> ids;
    std::set<std::string> keys;
    for (const ItemBox& box : kItemBoxes) {
        // insert reports false for a value already in the set, which catches an id or key used by
        // two boxes.
        EXPECT_TRUE(ids.insert(box.controlId).second) << box.controlId;
        EXPECT_TRUE(keys.insert(box.cliKey).second) << box.cliKey;
        for (int g : box.groups) {
            // Negative entries name no group and are passed over.
            if (g >= 0) ++selections.at(static_cast<size_t>(g));
        }
    }
    for (int g = 0; g < kGroupCount; ++g) {
        // Groups from kParamGroupCount on must not be reachable through a box, so their count has
        // to be 0.
        EXPECT_EQ(selections[static_cast<size_t>(g)], g < kParamGroupCount ? 1 : 0)
            << "group " << g;
    }
}

TEST(ItemBoxes, TickedBoxesGiveTheirGroups) {
    struct Case {
        const char* what;
        std::vector<int> ticked;
        std::vector<int> groups;
    };
    // Both sides are compared as group sets, so neither the order of the ticks nor a repeated one
    // may matter, and ids that belong to no box must add nothing.
    const Case cases[] = {
        {"none", {}, {}},
        {"one box, one group", {kPrinterCheck}, {1}},
        {"the box with two groups", {kIpCheck}, {11, 12}},
        {"boxes out of order", {kRemoteCheck, kPasswordsCheck}, {0, 15}},
        {"a box twice", {kPhonesCheck, kPhonesCheck}, {13}},
        {"controls that are no item box", {kStatusEdit, kWriteSelectedButton}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupsOfBoxes(c.ticked), GroupSetOf(c.groups)) << c.what;
    }
}

}  // namespace
