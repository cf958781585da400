// A copy between images keeps the editors' rules: each value is stored as the save of the
// field that shows it would store it, or refused with that field's message, the site's
// bytes kept; and the items name exactly the parameters their groups write.

#include "app/site_copy.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/item_boxes.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/params.h"
#include "support/temp_dir.h"

using namespace app;
using Bytes = std::vector<uint8_t>;

namespace {

// Copies single elements from one configuration image into another and checks which bytes arrive.
// Each Case puts its source bytes into a factory image in memory, CopyElements carries that
// element to an image file in a temporary folder, and the file is read again to compare. An empty
// stored means the copy must be refused with the given message. A separate test checks how item
// lists are parsed and that the elements of all items add up to the labelled parameters of the
// download groups.
struct Case {
    const char* what;
    const char* name;
    uint32_t row, col;
    Bytes source;         // the other image's element
    Bytes stored;         // what the site then holds; empty: refused, the site's bytes kept
    const char* message;  // the refusal's field message
};

// The values sit on either side of a rule where they can. ALARM-TIME is two bytes, high byte
// first: 0x03E7 is 999 and passes, 0x03E8 is 1000 and is refused. Some values are accepted but
// changed: a flag of 7 is stored as 0, and RS232-SPEC 0 as 1.
const Case kCases[] = {
    {"a time at the top of its field", "ALARM-TIME", 2, 0, {0x03, 0xE7}, {0x03, 0xE7}, nullptr},
    {"a time past its field", "ALARM-TIME", 2, 0, {0x03, 0xE8}, {}, "报警时间超限！"},
    {"a port", "UDP-D-PORT", 0, 0, {0xFF, 0xFF}, {0xFF, 0xFF}, nullptr},
    {"a flag of another byte shows clear", "FOLLOW-OPT", 3, 0, {7}, {0}, nullptr},
    {"a choice no item stands for", "TEL-RING-NUM", 0, 0, {10}, {}, "振铃次数错误!"},
    {"a stored 0 shows the first item", "RS232-SPEC", 0, 0, {0}, {1}, nullptr},
    {"a protocol past the list", "IP-CEN-SPEC", 0, 1, {6}, {}, "中心2 通讯协议错误!"},
    {"an absent zone", "ZONE-SORT", 0, 17, {254}, {254}, nullptr},
    {"a zone type no item stands for", "ZONE-SORT", 0, 17, {200}, {}, "防区类型错误!"},
    {"a linkage's point 0", "ZONE-LD", 1, 9, {3, 0}, {}, "联动点数错误!"},
    {"a name's bytes as they are", "ZONE-NAME", 0, 5, Bytes(16, 'A'), Bytes(16, 'A'), nullptr},
};

// The fixture is built anew for each case, so a case starts from its own folder and image and
// cannot see what an earlier one stored.
class SiteCopyTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(image)); }
    // Opens and closes the file on each call, so it reports what is on disk at that moment. It
    // uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    Bytes Element(const char* name, uint32_t row, uint32_t col) {
        model::ConfigImage file;
        EXPECT_TRUE(file.OpenRead(image));
        model::ParamItem item;
        EXPECT_TRUE(model::LookupParam(name, item));
        Bytes bytes = file.ReadElement(item, row, col);
        file.Close();
        return bytes;
    }
    // Must stay declared before image, whose initializer uses it; members are initialized in the
    // order they are declared.
    testsupport::TempDir dir{"site_copy"};
    std::string image = (dir.Path() / model::kImageFileName).string();
};

TEST_P(SiteCopyTest, EachValueGoesThroughItsFieldsRule) {
    const Case& c = GetParam();
    Bytes source = model::FactoryImageBytes();
    model::ParamItem item;
    ASSERT_TRUE(model::LookupParam(c.name, item));
    // Overwrites just this element in the full image. The case's bytes must have the element's
    // size, as a longer source would run into what follows it.
    std::copy(c.source.begin(), c.source.end(),
              source.begin() + model::ElementOffset(item, c.row, c.col));
    // Read before the copy, since both outcomes are judged against it.
    const Bytes before = Element(c.name, c.row, c.col);
    const documents::ElementRef e{c.name, c.row, c.col};
    const CopyResult r = CopyElements(image, source, {&e, 1}, false);
    EXPECT_EQ(r.failure, "");
    if (c.stored.empty()) {
        ASSERT_EQ(r.refused.size(), 1u);
        // Only the end is compared: the text before the colon is free to change, the field's
        // message is not.
        EXPECT_TRUE(r.refused[0].ends_with(std::string(": ") + c.message)) << r.refused[0];
        EXPECT_TRUE(r.changed.empty());
        EXPECT_EQ(Element(c.name, c.row, c.col), before);
    } else {
        // The streamed front() is evaluated only when the check fails, that is when refused has an
        // entry.
        EXPECT_TRUE(r.refused.empty()) << r.refused.front();
        EXPECT_EQ(Element(c.name, c.row, c.col), c.stored);
        // A copy that leaves the element as it was must not be listed as a change.
        EXPECT_EQ(r.changed.empty(), c.stored == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SiteCopyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so "a
                             // port" becomes a_port. They must also be unique: two descriptions
                             // that differ only in punctuation would clash.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(SiteCopyItems, TheItemsNameTheLabelledParametersOfTheirGroups) {
    std::string unknown;
    const auto all = ParseItemList("all", &unknown);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), std::size(kItemBoxes));
    // An unknown name fails the whole list and is reported back. An empty list fails too, while a
    // repeated name is taken once, in first-seen order.
    EXPECT_FALSE(ParseItemList("ip,nothing", &unknown));
    EXPECT_EQ(unknown, "nothing");
    EXPECT_FALSE(ParseItemList("", &unknown));
    EXPECT_EQ(ParseItemList("ip,ip,comm", &unknown), (std::vector<std::string>{"ip", "comm"}));

    // Every element of every labelled parameter an item's groups write, and no other: the
    // names that cover other parameters' bytes are left out.
    const std::vector<documents::ElementRef> elements = GroupElements(GroupsOfItems(*all));
    size_t expected = 0;
    for (int g = 0; g < download::kParamGroupCount; ++g) {
        for (int i = 0; i < download::kDownloadGroups[g].count; ++i) {
            const char* name = download::kDownloadGroups[g].names[i];
            model::ParamItem item;
            ASSERT_TRUE(model::LookupParam(name, item)) << name;
            // names and params run in parallel: index i means the same parameter in both.
            const model::Param param = download::kDownloadGroups[g].params[i];
            // One label, at index 0 or 1, is enough to count; only a parameter with neither is
            // left out of the sum.
            if (model::LabelOf(param, 0).empty() && model::LabelOf(param, 1).empty()) continue;
            expected += static_cast<size_t>(item.rows) * item.cols;
            EXPECT_EQ(ItemKeyOf(name) != nullptr, true) << name;
        }
    }
    EXPECT_EQ(elements.size(), expected);
    EXPECT_EQ(std::string(ItemKeyOf("CENTER1-IP-ADDR")), "ip");
    EXPECT_EQ(ItemKeyOf("ALARM-RECORD"), nullptr);
}

}  // namespace
