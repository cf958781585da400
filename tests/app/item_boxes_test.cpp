// The item boxes of the main window: together they select every parameter group once,
// and the groups of the ticked boxes are what the selected-items job writes.

#include "app/item_boxes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "app/main_window_ids.h"
#include "download/frame_plan.h"

namespace {

using namespace app;
using namespace app::mainwin;
using namespace download;

// Checks the table that ties the window's tick boxes to parameter groups, and the functions that
// turn boxes, group sets and status texts into groups or words. The first test counts how often
// each group is selected: 1 is required below kParamGroupCount and 0 from there on, while the sets
// catch a control number or key used twice. The other tests rely on the same table and on
// kGroupNames. Expected words are built from those tables where possible, so a renamed group needs
// no change here.
TEST(ItemBoxes, SelectEveryParameterGroupExactlyOnce) {
    std::vector<int> selections(kGroupCount, 0);
    std::set<int> ids;
    std::set<std::string> keys;
    for (const ItemBox& box : kItemBoxes) {
        EXPECT_TRUE(ids.insert(box.controlId).second) << box.controlId;
        EXPECT_TRUE(keys.insert(box.cliKey).second) << box.cliKey;
        for (int g : box.groups) {
            if (g >= 0) ++selections.at(static_cast<size_t>(g));
        }
    }
    for (int g = 0; g < kGroupCount; ++g) {
        EXPECT_EQ(selections[static_cast<size_t>(g)], g < kParamGroupCount ? 1 : 0)
            << "group " << g;
    }
}

// The results are compared as sets, so neither the order of the ticks nor a repeated tick matters:
// the remote box before the passwords box still gives groups 0 and 15. Control numbers that belong
// to no box add nothing.
TEST(ItemBoxes, TickedBoxesGiveTheirGroups) {
    struct Case {
        const char* what;
        std::vector<int> ticked;
        std::vector<int> groups;
    };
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

// Every group a box selects is called by that box's name, so the status, 站点总览 and
// the documents name a write as the window's boxes do.
TEST(ItemBoxes, EachBoxIsCalledAsTheGroupsItSelects) {
    for (const ItemBox& box : kItemBoxes) {
        for (int g : box.groups) {
            // The test for a negative entry must come first, since g is the index into
            // kGroupNames.
            if (g >= 0) EXPECT_STREQ(kGroupNames[g], box.label) << "group " << g;
        }
    }
}

// A status reads as group, entry and percent. In "12.4-->0" the entry counts from 0, so 4 is shown
// as 5, followed by the group's entry count and 0%. For groups 6, 16 and 17 the words carry no
// entry. A group of 18, a percent over 100, trailing letters or a missing percent must give an
// empty text, not a partial one.
TEST(ItemBoxes, TheRunsStatusInWords) {
    struct Case {
        const char* status;
        std::string words;
    };
    const std::string entriesOfIp = std::to_string(kDownloadGroups[12].count);
    const Case cases[] = {
        {"06.0-->77", std::string(kGroupNames[6]) + " 77%"},
        {"00.0-->100",
         std::string(kGroupNames[0]) + " 1/" + std::to_string(kDownloadGroups[0].count) + " 100%"},
        {"12.4-->0", std::string(kGroupNames[12]) + " 5/" + entriesOfIp + " 0%"},
        {"16.0-->3", std::string(kGroupNames[kBootGroup]) + " 3%"},
        {"17.0-->50", std::string(kGroupNames[kVoiceGroup]) + " 50%"},
        // Anything else the status shows has no words.
        {"写完毕!", ""},
        {"", ""},
        {"IP已启动 本机 127.0.0.1:4017", ""},
        {"18.0-->5", ""},
        {"06.0-->101", ""},
        {"06.0-->7x", ""},
        {"06.0-->", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunStatusWords(c.status), c.words) << c.status;
}

TEST(ItemBoxes, AWritesGroupsInWords) {
    struct Case {
        const char* what;
        std::vector<int> groups;
        std::string words;
    };
    const Case cases[] = {
        {"none", {}, "无"},
        {"one", {6}, kGroupNames[6]},
        {"two, in the groups' order", {6, 4}, std::string(kGroupNames[4]) + "、" + kGroupNames[6]},
        {"the item of two groups, once", {11, 12}, kGroupNames[11]},
        {"the boot file", {kBootGroup}, kGroupNames[kBootGroup]},
    };
    // The set forgets the order of the list, so {6, 4} is named as 4, then 6. Groups 11 and 12
    // belong to one box and share its name, which is said once.
    for (const Case& c : cases) EXPECT_EQ(GroupsInWords(GroupSetOf(c.groups)), c.words) << c.what;
    EXPECT_EQ(GroupsInWords(AllParameterGroups()), "所有配置");
}

}  // namespace
