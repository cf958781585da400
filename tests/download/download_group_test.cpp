// Every parameter name a download group writes must be one the map knows: a run looks each
// entry up when it starts and sends nothing for a name the map lacks, so a misspelt name
// would leave that parameter out of every write without a word.

#include "download/download_group.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "model/param_map.h"

using namespace model;
using namespace download;

namespace {

TEST(DownloadGroupTest, EveryEntryOfTheParameterGroupsIsInTheMapOnce) {
    std::set<std::string> seen;
    int entries = 0;
    for (int g = 0; g < kParamGroupCount; ++g) {
        const DownloadGroup& group = kDownloadGroups[g];
        ASSERT_GE(group.count, 1) << "group " << g;
        ASSERT_LE(group.count, kMaxGroupEntries) << "group " << g;
        for (int e = 0; e < group.count; ++e) {
            ParamItem item;
            EXPECT_TRUE(LookupParam(group.names[e], item))
                << "group " << g << ": " << group.names[e];
            EXPECT_TRUE(seen.insert(group.names[e]).second) << group.names[e] << " twice";
            ++entries;
        }
    }
    // Every parameter of the map goes out with some group, but the panel's own event
    // records, which the tool never writes, and UDP-PORT, another name for the bytes of
    // UDP-S-PORT; ZONE-NAME is group 6's only entry.
    std::set<std::string> unsent;
    for (std::string_view name : ParamNames()) {
        if (!seen.count(std::string(name))) unsent.insert(std::string(name));
    }
    EXPECT_EQ(unsent, (std::set<std::string>{"ALARM-RECORD", "OPT-RECORD", "UDP-PORT"}));
    EXPECT_EQ(static_cast<size_t>(entries), ParamNames().size() - unsent.size());
    ASSERT_EQ(1, kDownloadGroups[6].count);
    EXPECT_STREQ("ZONE-NAME", kDownloadGroups[6].names[0]);
}

}  // namespace
