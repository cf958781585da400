// The consistency rules over an image: each rule finds its fault where it is and names
// it, and the factory image, which every new site starts from, has nothing to find.

#include "documents/consistency.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "documents/image_fixture.h"
#include "model/param_labels.h"

namespace {

using documents::Finding;
using documents::FindingKind;
using documents::FindingPlace;
using imagetest::Bytes;
using imagetest::Put;
using imagetest::ZoneCol;

std::vector<Finding> Check(const Bytes& image) {
    return documents::CheckImage(documents::ImageView(image));
}

TEST(Consistency, TheFactoryImageHasNothingToFind) {
    EXPECT_EQ(documents::FindingsText(Check(imagetest::FactoryImage())), "未发现问题。\n");
}

struct Case {
    const char* name;
    void (*spoil)(Bytes&);
    FindingKind kind;
    FindingPlace place;
    std::string subject;
    std::string textHas;
    int device, zone, link, keypad;
};

// Zone 2 of device 3 drives device 70 (disabled), or point 65 of an existing one.
void LinkToDisabledDevice(Bytes& b) {
    Put(b, "ZDSB-ATTR", 0, 70, {0});
    Put(b, "ZONE-LD", 1, ZoneCol(3, 1), {70, 5});
}
void LinkPastTheDevices(Bytes& b) { Put(b, "ZONE-LD", 0, ZoneCol(3, 1), {200, 5}); }
void LinkToMissingPoint(Bytes& b) { Put(b, "ZONE-LD", 2, ZoneCol(3, 1), {4, 65}); }
void LinkWithoutPoint(Bytes& b) { Put(b, "ZONE-LD", 2, ZoneCol(3, 1), {4, 0}); }
void KeypadsPartlyAssigned(Bytes& b) {
    Put(b, "ZDSB-KEYPAD", 0, 5, {1});
    Put(b, "ZDSB-KEYPAD", 2, 6, {1});
}
void GatewayElsewhere(Bytes& b) {
    Put(b, "IP-ADDR", 0, 0, {192, 168, 1, 10});
    Put(b, "IP-MASK", 0, 0, {255, 255, 255, 0});
    Put(b, "GATE-ADDR", 0, 0, {192, 168, 2, 1});
}
void TypeAfterAGap(Bytes& b) {
    Put(b, "ZONE-SORT", 0, ZoneCol(9, 4), {254});
    Put(b, "ZONE-SORT", 0, ZoneCol(9, 5), {254});
}

const Case kCases[] = {
    {"a linkage to a disabled device", LinkToDisabledDevice, FindingKind::LinkDeviceMissing,
     FindingPlace::Zone, "设备 003 防区 2 联动2", "联动设备 070 不存在（属性“0：禁止”）", 3, 1, 1,
     -1},
    {"a linkage to a device number past the last", LinkPastTheDevices,
     FindingKind::LinkDeviceMissing, FindingPlace::Zone, "设备 003 防区 2 联动1",
     "联动设备号 200 不在 000 至 127 之间", 3, 1, 0, -1},
    {"a linkage to point 65", LinkToMissingPoint, FindingKind::LinkPointMissing, FindingPlace::Zone,
     "设备 003 防区 2 联动3", "联动点数 65 不在 01 至 64 之间", 3, 1, 2, -1},
    {"a linkage without a point", LinkWithoutPoint, FindingKind::LinkPointMissing,
     FindingPlace::Zone, "设备 003 防区 2 联动3", "联动未选点数", 3, 1, 2, -1},
    {"keypads left without a device while others have theirs", KeypadsPartlyAssigned,
     FindingKind::KeypadWithoutDevice, FindingPlace::Keypad, "键盘",
     "从键盘1、从键盘3、从键盘4、从键盘5、从键盘6、从键盘7 不含任何设备", -1, -1, -1, 1},
    {"a gateway outside the panel's subnet", GatewayElsewhere, FindingKind::GatewayOutsideSubnet,
     FindingPlace::System, "系统",
     "网关 192.168.2.1 不在主机IP地址 192.168.1.10（子网掩码 255.255.255.0）的子网内", -1, -1, -1,
     -1},
    {"zone types after a zone marked absent", TypeAfterAGap, FindingKind::TypeOnAbsentZone,
     FindingPlace::Zone, "设备 009", "防区 7、8 不存在（该设备有 4 个防区）", 9, 6, -1, -1},
};

TEST(Consistency, EachRuleFindsItsFaultAndSaysWhere) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes image = imagetest::FactoryImage();
        c.spoil(image);
        const std::vector<Finding> found = Check(image);
        ASSERT_EQ(found.size(), 1u) << documents::FindingsText(found);
        const Finding& f = found.front();
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.place, c.place);
        EXPECT_EQ(f.subject, c.subject);
        EXPECT_NE(f.text.find(c.textHas), std::string::npos) << f.text;
        EXPECT_EQ(f.device, c.device);
        EXPECT_EQ(f.zone, c.zone);
        EXPECT_EQ(f.link, c.link);
        EXPECT_EQ(f.keypad, c.keypad);
    }
}

// What the rules leave alone, each for its reason.
TEST(Consistency, WhatDrivesNothingOrIsNotThereIsNoFinding) {
    Bytes image = imagetest::FactoryImage();
    // A linkage that drives nothing ("0:禁止联动") may name anything.
    Put(image, "ZONE-LD", 0, ZoneCol(5, 0), {200, 0});
    Put(image, "LD-ATTR", 0, ZoneCol(5, 0), {0});
    // The linkages of a zone the device does not have are not used.
    Put(image, "ZONE-SORT", 0, ZoneCol(6, 7), {254});
    Put(image, "ZONE-LD", 0, ZoneCol(6, 7), {200, 0});
    // A device that is disabled is not looked into.
    Put(image, "ZDSB-ATTR", 0, 7, {0});
    Put(image, "ZONE-LD", 0, ZoneCol(7, 0), {200, 0});
    // An address not yet set (0.0.0.0) is no subnet.
    Put(image, "IP-ADDR", 0, 0, {192, 168, 1, 10});
    // A bus infrared device with its one zone and types behind it would be a finding; an
    // output board with types on its zones (as the factory leaves the boards) is none.
    Put(image, "ZDSB-ATTR", 0, 8, {5});
    EXPECT_EQ(documents::FindingsText(Check(image)), "未发现问题。\n");
    Put(image, "ZDSB-ATTR", 0, 8, {3});
    const std::vector<Finding> found = Check(image);
    ASSERT_EQ(found.size(), 1u) << documents::FindingsText(found);
    EXPECT_EQ(found[0].kind, FindingKind::TypeOnAbsentZone);
    EXPECT_NE(found[0].text.find("防区 2、3、4、5、6、7、8 不存在（该设备有 1 个防区）"),
              std::string::npos)
        << found[0].text;
}

TEST(Consistency, AnotherSiteNamingThePanelIsFoundAndTheSiteItselfIsNot) {
    const std::vector<documents::SitePanelClaim> others = {
        {"/sites/a", "udp 10.0.0.190:4017"},
        {"/sites/b", "udp 10.0.0.190:4017"},
        {"/sites/c", "serial COM3"},
        {"/sites/d", ""},
    };
    const std::vector<Finding> found =
        documents::CheckSharedPanel("/sites/a", "udp 10.0.0.190:4017", others);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, FindingKind::PanelOfAnotherSite);
    EXPECT_EQ(found[0].place, FindingPlace::Sites);
    EXPECT_EQ(found[0].site, "/sites/b");
    EXPECT_NE(found[0].text.find("udp 10.0.0.190:4017"), std::string::npos);
    // A site never written names no panel, and shares none.
    EXPECT_TRUE(documents::CheckSharedPanel("/sites/d", "", others).empty());
}

TEST(Consistency, TextAndJsonListEveryFinding) {
    Bytes image = imagetest::FactoryImage();
    LinkToMissingPoint(image);
    GatewayElsewhere(image);
    const std::vector<Finding> found = Check(image);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(documents::FindingsText(found), documents::FindingLine(found[0]) + "\n" +
                                                  documents::FindingLine(found[1]) +
                                                  "\n共 2 处问题。\n");
    const std::string json = documents::FindingsJson(found);
    EXPECT_NE(json.find("\"kind\": \"link-point\", \"subject\": \"设备 003 防区 2 联动3\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"device\": 3, \"zone\": 2, \"link\": 3}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"kind\": \"gateway-outside-subnet\""), std::string::npos) << json;
    EXPECT_NE(json.find("], \"count\": 2}"), std::string::npos) << json;
    EXPECT_EQ(documents::FindingsJson({}), "{\"findings\": [], \"count\": 0}\n");
}

}  // namespace
