// What differs from the factory values, the one list of it (diff, 比较 and the handover
// document take it), and the elements each described parameter is stored in, which a copy
// of a difference takes.

#include "documents/diff.h"

#include <gtest/gtest.h>

#include "documents/image_fixture.h"

using namespace documents;
using namespace imagetest;

namespace {

TEST(FactoryDifferences, TheFactoryValuesAreTheImageANewSiteGets) {
    EXPECT_EQ(FactoryImageBytes(), FactoryImage());
    const SideRead side = ReadDiffSide(kFactoryWord);
    ASSERT_TRUE(side.side);
    EXPECT_EQ(side.side->bytes, FactoryImage());
    EXPECT_TRUE(FactoryDifferences(ImageSide(FactoryImage())).empty());
}

TEST(FactoryDifferences, EachChangedParameterWithTheFactoryValueFirst) {
    Bytes image = FactoryImage();
    Put(image, "EXIT-TIME", 2, 0, {0, 45});
    Put(image, "ZONE-NAME", 0, ZoneCol(3, 1), Gbk("\xba\xf3\xc3\xc5"));  // 后门
    Put(image, "P-PWS", 0, 0, Gbk("123456"));
    const std::vector<Difference> d = FactoryDifferences(ImageSide(image));
    ASSERT_EQ(3u, d.size());
    // In the order of the description: zones before keypads before the system.
    EXPECT_EQ(" 003设备防区2", d[0].before.value);
    EXPECT_EQ("后门", d[0].after.value);
    EXPECT_TRUE(d[0].line.starts_with("设备 003 防区 2 ")) << d[0].line;
    EXPECT_TRUE(d[1].line.ends_with(": 10 → 45")) << d[1].line;
    EXPECT_EQ(d[2].line.find("123456"), std::string::npos) << "passwords stay masked";
    EXPECT_EQ(DiffSides(FactorySide(), ImageSide(image)),
              (std::vector<std::string>{d[0].line, d[1].line, d[2].line}));
    // Each names the element it is stored in.
    EXPECT_EQ(d[0].after.elements, (std::vector<ElementRef>{{"ZONE-NAME", 0, ZoneCol(3, 1)}}));
    EXPECT_EQ(d[1].after.elements, (std::vector<ElementRef>{{"EXIT-TIME", 2, 0}}));
}

// Every entry names elements the map has; a changed element shows in an entry that names it.
TEST(DescribedElements, EveryEntryNamesTheElementsItIsReadFrom) {
    const std::vector<ParamEntry> entries = DescribeImage(ImageView(FactoryImage()));
    for (const ParamEntry& e : entries) {
        ASSERT_FALSE(e.elements.empty()) << e.subject << " " << e.label;
        for (const ElementRef& ref : e.elements) {
            ParamItem item;
            ASSERT_TRUE(LookupParam(ref.name, item)) << ref.name;
            EXPECT_LT(ref.row, item.rows) << ref.name;
            EXPECT_LT(ref.col, item.cols) << ref.name;
        }
    }
    Bytes image = FactoryImage();
    Put(image, "ZDSB-KEYPAD", 1, 77, {1});
    const std::vector<Difference> d = FactoryDifferences(ImageSide(image));
    ASSERT_EQ(1u, d.size());
    const auto& refs = d[0].after.elements;
    EXPECT_NE(std::find(refs.begin(), refs.end(), ElementRef{"ZDSB-KEYPAD", 1, 77}), refs.end());
}

}  // namespace
