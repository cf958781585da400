// The image in the installer's terms: each small edit of a factory image shows as exactly
// the diff line an installer reads, item texts as the editors show them, passwords masked.

#include "documents/param_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "documents/diff.h"
#include "documents/image_fixture.h"
#include "documents/report.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "platform/system/gbk.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace imagetest;
using namespace documents;

// One edit of the factory image and the complete list of lines it must give. An empty list means
// that the bytes change but the installer sees no difference. The edit is a plain function
// pointer, so its lambda cannot capture anything.
struct DiffCase {
    const char* what;
    void (*edit)(Bytes&);
    std::vector<std::string> lines;
};
// GoogleTest finds this by its name and argument type and prints a failing case by its description
// instead of its raw bytes.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.what; }

class ImageDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ImageDiffTest, OneEditGivesItsLines) {
    // FactoryImage returns a copy, so an edit stays within its own case and the image compared
    // against is unchanged.
    Bytes after = FactoryImage();
    GetParam().edit(after);
    // Compares the whole list, so an extra line or another order fails as well as a missing line.
    EXPECT_EQ(DiffLines(FactoryImage(), after), GetParam().lines);
}

// Some rows pin rules that reach beyond one value. The type byte 5 reads as 禁止 in zone 1 but as
// 警情发布 in zone 6. Type 254 marks a zone as absent, so the device's count falls from 8 to 7 and the
// type's new text is empty. Attribute 3 allows a single zone, so the count falls from 8 to 1. A
// protocol byte of 0 shows the same item as the factory value and gives no line.
INSTANTIATE_TEST_SUITE_P(
    Edits, ImageDiffTest,
    ::testing::Values(
        DiffCase{"zone name",
                 [](Bytes& b) {
                     // ZoneCol(3, 1) is 3 * 8 + 1 = 25. Devices are shown counted from 0 and zones
                     // from 1, hence device 003 and zone 2. The factory name itself begins with a
                     // space, which is why two spaces follow the colon in the expected line.
                     Put(b, "ZONE-NAME", 0, ZoneCol(3, 1), Gbk(platform::Utf8ToGbk("后门")));
                 },
                 {"设备 003 防区 2 名称:  003设备防区2 → 后门"}},
        DiffCase{"keypad alarm time",
                 [](Bytes& b) {
                     // Two bytes with the high one first: 0 * 256 + 120 = 120 seconds or whatever
                     // unit the editor uses; the line shows the bare number.
                     Put(b, "ALARM-TIME", 0, 0, {0, 120});
                 },
                 {"键盘 主键盘 报警时间: 180 → 120"}},
        DiffCase{"a slave keypad's programming password only shows that it changed",
                 [](Bytes& b) { Put(b, "P-PWP", 2, 0, Gbk("111111")); },
                 {"键盘 从键盘2 编程密码: ****** → ******"}},
        DiffCase{"second operation password",
                 [](Bytes& b) { Put(b, "P-PWU", 7, 1, Gbk("123")); },
                 {"键盘 从键盘7 操作密码2: ****** → ******"}},
        DiffCase{"follow flag by its check box caption",
                 [](Bytes& b) { Put(b, "FOLLOW-OPT", 0, 0, {1}); },
                 {"键盘 主键盘 键盘跟随操作允许: 否 → 是"}},
        DiffCase{"keypad devices as runs",
                 [](Bytes& b) {
                     // Row 1 is the first slave keypad, and each column is a device. Neighbours 0,
                     // 1 and 2 join into 000-002, while 127 stands alone after the comma.
                     for (uint32_t d : {0u, 1u, 2u, 127u}) Put(b, "ZDSB-KEYPAD", 1, d, {1});
                 },
                 {"键盘 从键盘1 含有的设备: 无 → 000-002,127"}},
        DiffCase{"panel IP address dotted plain",
                 [](Bytes& b) {
                     // One byte for each part of the address, in the order in which it is read.
                     Put(b, "IP-ADDR", 0, 0, {192, 168, 1, 10});
                 },
                 {"网络 主机IP地址: 0.0.0.0 → 192.168.1.10"}},
        DiffCase{"second centre protocol by its item",
                 [](Bytes& b) { Put(b, "IP-CEN-SPEC", 0, 1, {3}); },
                 {"网络 中心2 通讯协议: 2:公开协议 → 3:NVC310"}},
        DiffCase{"a protocol byte of 0 shows the first item",
                 [](Bytes& b) { Put(b, "RS232-SPEC", 0, 0, {0}); },
                 {}},
        DiffCase{"destination port",
                 [](Bytes& b) {
                     // The high byte comes first: 255 * 256 + 254 = 65534. The two bytes differ so
                     // that a swapped order, which would give 65279, fails.
                     Put(b, "UDP-D-PORT", 0, 0, {0xFF, 0xFE});
                 },
                 {"网络 UDP目的端口: 4015 → 65534"}},
        DiffCase{"administrator password",
                 [](Bytes& b) { Put(b, "P-PWS", 0, 0, Gbk("000000")); },
                 {"系统 管理员密码: ****** → ******"}},
        DiffCase{"user phone number, blank shows empty",
                 [](Bytes& b) { Put(b, "TEL-NUM", 0, 3, Gbk("13800138000")); },
                 {"电话号码 用户号码1:  → 13800138000"}},
        DiffCase{"alarm report target",
                 [](Bytes& b) { Put(b, "TEL-ALARM-ATTR", 0, 0, {1}); },
                 {"中心报警 报警上报到中心: 4:上报到中心1，中心2备用 → 1:仅上报到中心1"}},
        DiffCase{"printer flag",
                 [](Bytes& b) { Put(b, "PRN-ENABLE", 0, 0, {1}); },
                 {"打印机 打印机允许: 否 → 是"}},
        DiffCase{"type 5 of zone 1 is 禁止",
                 [](Bytes& b) { Put(b, "ZONE-SORT", 0, ZoneCol(9, 0), {5}); },
                 {"设备 009 防区 1 类型: 立即 → 禁止"}},
        DiffCase{"type 5 of zone 6 is 警情发布",
                 [](Bytes& b) { Put(b, "ZONE-SORT", 0, ZoneCol(9, 5), {5}); },
                 {"设备 009 防区 6 类型: 立即 → 警情发布"}},
        DiffCase{"an absent last zone lowers the count",
                 [](Bytes& b) { Put(b, "ZONE-SORT", 0, ZoneCol(0, 7), {254}); },
                 {"设备 000 防区个数: 8 → 7", "设备 000 防区 8 类型: 立即 → "}},
        DiffCase{"attribute forcing one zone",
                 [](Bytes& b) { Put(b, "ZDSB-ATTR", 0, 10, {3}); },
                 {"设备 010 属性: 1：模块 → 3：总线红外", "设备 010 防区个数: 8 → 1"}},
        DiffCase{"unlisted attribute",
                 [](Bytes& b) { Put(b, "ZDSB-ATTR", 0, 127, {9}); },
                 {"设备 127 属性: 1：模块 → 未知(9)"}},
        DiffCase{"linkage device and point",
                 [](Bytes& b) {
                     // Row 1 is the second linkage, and the column is the last zone of device 127:
                     // 127 * 8 + 7 = 1023. The element holds the device and then the point, so one
                     // edit gives two lines, each with its number filled up to two digits.
                     Put(b, "ZONE-LD", 1, ZoneCol(127, 7), {7, 9});
                 },
                 {"设备 127 防区 8 联动2 设备: 63 → 07", "设备 127 防区 8 联动2 点数: 64 → 09"}},
        DiffCase{"linkage property",
                 [](Bytes& b) { Put(b, "LD-ATTR", 2, ZoneCol(4, 2), {0}); },
                 {"设备 004 防区 3 联动3 属性: 3:报警合撤防断开 → 0:禁止联动"}}));

TEST(ImageDiffTest, EqualImagesGiveNoLine) {
    EXPECT_TRUE(DiffLines(FactoryImage(), FactoryImage()).empty());
}

TEST(ImageDiffTest, AShortImageReadsErasedBeyondItsEnd) {
    Bytes erased(kImageFillLength, kErased);
    Bytes cut = erased;
    // Cuts away everything from byte 1000 on. The parameters stored there must read as erased
    // bytes, just as in the full image, and not as zeros or as an error.
    cut.resize(1000);
    EXPECT_TRUE(DiffLines(erased, cut).empty());
}

TEST(ImageDescriptionTest, PasswordsAreMaskedUnlessAsked) {
    const auto entries = DescribeImage(ImageView(FactoryImage()));
    auto admin = std::find_if(entries.begin(), entries.end(),
                              [](const ParamEntry& e) { return e.label == "管理员密码"; });
    ASSERT_NE(admin, entries.end());
    // The mask is six stars whatever the password's length: the three-character 操作密码2 in the table
    // above shows the same six.
    EXPECT_EQ(ShownValue(*admin, false), "******");
    EXPECT_EQ(ShownValue(*admin, true), "735982");
}

// The arguments are the device and the zone, both from 0, so this is zone 1 of device 64. links[0]
// is the linkage shown as 联动1.
TEST(ImageDescriptionTest, FactoryZoneIsShownAsTheEditorShowsIt) {
    const ZoneText zone = DescribeZone(ImageView(FactoryImage()), 64, 0);
    // The leading space belongs to the stored name and is shown as it is, not trimmed.
    EXPECT_EQ(zone.name, " 064设备防区1");
    EXPECT_EQ(zone.type, "立即");
    EXPECT_EQ(zone.links[0].device, "61");
    EXPECT_EQ(zone.links[0].point, "01");
    EXPECT_EQ(zone.links[0].property, "5:异常合正常断开");
    EXPECT_EQ(zone.links[2].device, "64");
}

TEST(ImageDescriptionTest, ItemsResolveByTextOrLeadingNumber) {
    const auto& props = LinkPropertyItems();
    EXPECT_EQ(ResolveItem(props, "5"), 5);
    // The full text of an item resolves too, and spaces around it do not matter.
    EXPECT_EQ(ResolveItem(props, " 2:报警合布防断开 "), 2);
    // The result need not be the number in the text: point 1 gives 0, whereas device 127 gives
    // 127.
    EXPECT_EQ(ResolveItem(LinkPointItems(), "1"), 0);
    EXPECT_EQ(ResolveItem(LinkDeviceItems(), "127"), 127);
    EXPECT_EQ(ResolveItem(props, "8"), std::nullopt);
    // A word that is only a part of several items' texts chooses none of them. Neither does a
    // number outside the list, such as 8, nor an empty text.
    EXPECT_EQ(ResolveItem(props, "报警"), std::nullopt);
    EXPECT_EQ(ResolveItem(props, ""), std::nullopt);
}

// Every parameter of the map that has a label shows in diff and in the export under that
// label: a labelled parameter the description leaves out fails here.
TEST(ImageDescriptionTest, EveryLabelledParameterShowsInDiffAndExport) {
    const Bytes factory = FactoryImage();
    // The export of the untouched image. A changed image has to give some other text to count as
    // shown.
    const std::string exported = ExportJson(ImageView(factory), true);
    for (const model::ParamRow& prow : model::Params()) {
        const std::string_view name = prow.name;
        const ParamItem item = ItemOf(prow.id);
        // The first column stands for a parameter labelled alike in every column.
        const uint32_t cols = prow.columns.empty() ? 1 : static_cast<uint32_t>(prow.columns.size());
        for (uint32_t col = 0; col < cols; ++col) {
            const std::string label(LabelOf(prow.id, col));
            // A column without a label has nothing to look for and is passed over, so the test
            // asks nothing of it.
            if (label.empty()) continue;
            bool shown = false;
            // Some byte values read alike (a flag is on only at 1): one of these differs.
            for (uint8_t fill : {0x00, 0x01, 0x02, 0x31}) {
                // Starts from the factory image for each fill value, so the fills do not add up
                // and only one element differs.
                Bytes changed = factory;
                Put(changed, std::string(name).c_str(), 0, col, Bytes(item.elemSize, fill));
                // A fill equal to the factory bytes proves nothing. For an element that is already
                // all zeros, 0x00 is skipped and 0x01 is the first real try.
                if (changed == factory) continue;
                const std::vector<std::string> lines = DiffLines(factory, changed);
                const bool inDiff = std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
                    return l.find(label) != std::string::npos;
                });
                // The diff and the export must both react to the same fill. One fill that does so
                // is enough, so the loop then stops.
                shown = inDiff && ExportJson(ImageView(changed), true) != exported;
                if (shown) break;
            }
            EXPECT_TRUE(shown) << name << " column " << col << " (" << label << ")";
        }
    }
}

}  // namespace
