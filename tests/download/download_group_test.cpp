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
    // Forty-one parameters in sixteen groups; ZONE-NAME is group 6's only entry.
    EXPECT_EQ(41, entries);
    ASSERT_EQ(1, kDownloadGroups[6].count);
    EXPECT_STREQ("ZONE-NAME", kDownloadGroups[6].names[0]);
}

}  // namespace
