/*
 * Drives the terminal device editor through simulated user input and checks the bytes it leaves in
 * the configuration image. A test normally writes a device's elements into the image, opens the
 * dialog so that it loads them, acts on controls, presses save, and then reads the image back
 * along with the messages shown. The image must be prepared before the load that is meant to read
 * it, and answers to the unsaved-changes question are queued before the action that raises it. Two
 * groups of plain tests look at the dialog template instead: its items, captions and layout. The
 * parameterised suites share one fixture, which owns the dialog.
 */
#include "editors/device_zone_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fields_testing.h"
#include "model/config_image.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "platform/system/file.h"
#include "platform/system/gbk.h"

using namespace model;

namespace {

using editors::DeviceZoneEditor;
using editors_testing::Bytes;
using editors_testing::FirstWords;
namespace ids = editors::device_zone_ids;
using Types = std::array<uint8_t, 8>;

constexpr int kZones = ids::kZones;
constexpr int kLinks = ids::kLinks;
// Stored type byte that marks a zone as not present. The load counts zones up to the first 254,
// and a save writes it into the zones beyond the chosen count. 255 is not treated this way: it
// counts as a present zone whose type names no item.
constexpr uint8_t kAbsent = 254;

// Gives the first of three consecutive control ids for one linkage. The tests rely on the order:
// +0 is the linked device, +1 the point and +2 the linkage attribute. Both arguments count from 0,
// so LinkControl(4, 1) is what the messages call zone 5, link 2.
int LinkControl(int zone, int link) { return ids::kZoneLinkControls[zone][link]; }

// Column of a zone in the per-zone elements, which run through all devices with eight zones each.
// Device 3, zone index 6 gives 3 * 8 + 6 = 30, and the last zone of device 127 gives 1023.
uint32_t Zone(int device, int zone) { return static_cast<uint32_t>(device * 8 + zone); }

// Builds the 16-byte field the editor is expected to store for a name: the GBK bytes followed by
// zeros. "大门" becomes 4 bytes of text and 12 zeros. Comparing whole fields therefore also checks
// that nothing of an older, longer name is left behind the new one. Text beyond 16 bytes would be
// cut here by the resize, so callers pass names that fit.
Bytes NameField(const std::string& utf8) {
    std::string gbk = platform::Utf8ToGbk(utf8);
    Bytes field(gbk.begin(), gbk.end());
    field.resize(16, 0);
    return field;
}

// Fixture for the editor tests. It owns the dialog, prepares device records in the image and turns
// the enabled state of the controls into a number of zones. The tests work on the dialog through
// the reference that Open returns.
class DeviceZoneEditorTest : public editors_testing::EditorImageTest {
  protected:
    // The dialog goes first, so it is destroyed while what the base fixture set up is still there.
    void TearDown() override {
        dlg_.reset();
        EditorImageTest::TearDown();
    }

    // Opens the editor (device 0 loads) and then, unless device is 0, chooses device.
    DeviceZoneEditor& Open(int device = 0) {
        // A second call in the same test replaces the dialog, so a reference returned by an
        // earlier call must not be used any more. Tests that need particular bytes store them
        // before calling this, because Create and the selection are what read the image.
        dlg_ = std::make_unique<DeviceZoneEditor>();
        dlg_->Create();
        if (device != 0) {
            EXPECT_TRUE(dlg_->UserSelect(ids::kDeviceList, device));
        }
        // The reference stays valid until the next Open or TearDown, since the fixture keeps the
        // ownership.
        return *dlg_;
    }

    // Chooses another device and comes back, so the controls show what the image holds.
    void Reload(int device) {
        // The detour needs a device other than the wanted one: device 0 goes through 1, the others
        // go through 0. The callers have just saved when they use this, because leaving a device
        // with unsaved edits would raise the save question.
        dlg_->UserSelect(ids::kDeviceList, device == 0 ? 1 : 0);
        dlg_->UserSelect(ids::kDeviceList, device);
    }

    // Overwrites bytes at an absolute offset by reading the image, patching the copy and writing
    // it back whole. It bypasses the element names on purpose, so a test can state where a value
    // lies in the file. The range check comes before the copy, which would otherwise run past the
    // buffer; when it fails, only this helper returns and the calling test goes on.
    static void PokeAt(uint32_t offset, const Bytes& bytes) {
        Bytes image = ReadImage();
        ASSERT_LE(offset + bytes.size(), image.size());
        std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
        WriteImage(image);
    }

    // For the one-byte elements, and for the first byte of longer ones. An element that reads back
    // empty yields 0 instead of an access to a byte that is not there.
    static uint8_t ElementByte(const char* name, uint32_t row, uint32_t col) {
        const Bytes b = Element(name, row, col);
        return b.empty() ? 0 : b[0];
    }

    // Sets only the attribute and the eight type bytes, which together decide how many zones the
    // editor shows. Names and linkages keep what the image already holds, so a test that depends
    // on them has to store them itself.
    static void StoreDevice(int device, uint8_t attr, const Types& types) {
        SetElement("ZDSB-ATTR", 0, device, {attr});
        for (int z = 0; z < kZones; ++z) SetElement("ZONE-SORT", 0, Zone(device, z), {types[z]});
    }

    // Every byte offset that belongs to the elements of one device.
    static std::set<uint32_t> DeviceOffsets(int device) {
        // Attribute and name have one column per device, while zone elements have one column per
        // zone and the linkage elements also one row per link. That makes 2 + 8 * (2 + 3 * 2) = 66
        // elements for a device. Tests pass the resulting offsets to StrayChanges as the bytes a
        // save is allowed to alter.
        std::vector<Elem> elems = {{"ZDSB-ATTR", 0, uint32_t(device)},
                                   {"ZDSB-NAME", 0, uint32_t(device)}};
        for (int z = 0; z < kZones; ++z) {
            elems.push_back({"ZONE-NAME", 0, Zone(device, z)});
            elems.push_back({"ZONE-SORT", 0, Zone(device, z)});
            for (uint32_t k = 0; k < kLinks; ++k) {
                elems.push_back({"ZONE-LD", k, Zone(device, z)});
                elems.push_back({"LD-ATTR", k, Zone(device, z)});
            }
        }
        return Offsets(elems);
    }

    // How many leading zones have every control enabled; the rest must have none.
    int EnabledZones() const {
        // Doubles as the count so far and as the index the next enabled zone must have. If zones 1
        // and 3 were enabled and zone 2 not, it would be 1 when z is 2, and the expectation below
        // would fail.
        int enabled = 0;
        for (int z = 0; z < kZones; ++z) {
            // Eleven controls make up a zone: name, type and three for each of its three linkages.
            // They have to be switched together, so the sum below may only be 0 or 11.
            std::vector<int> controls = {ids::kZoneNameFirst + z, ids::kZoneTypeFirst + z};
            for (int k = 0; k < kLinks; ++k) {
                for (int i = 0; i < 3; ++i) controls.push_back(LinkControl(z, k) + i);
            }
            int on = 0;
            for (int id : controls) on += dlg_->IsWindowEnabled(id) ? 1 : 0;
            EXPECT_TRUE(on == 0 || on == static_cast<int>(controls.size()))
                << "zone " << z + 1 << " is partly enabled";
            if (on != 0) {
                EXPECT_EQ(enabled, z) << "zone " << z + 1 << " enabled after a disabled zone";
                ++enabled;
            }
        }
        return enabled;
    }

    // Null until Open is called, so Reload and EnabledZones can only be used after it.
    std::unique_ptr<DeviceZoneEditor> dlg_;
};

// --- the dialog resource -----------------------------------------------------------------------

TEST(DeviceZoneTemplate, HoldsEveryControlTheEditorAddressesWithItsItems) {
    // Checks the lists item by item because the editor stores positions: the index of an item is
    // the byte saved, or the byte less one for linkage points. An item inserted, dropped or moved
    // would silently change the meaning of the images already stored.
    const platform::DialogTemplate& t = editors::DeviceZoneEditorTemplate();
    EXPECT_EQ(t.id, 130);
    EXPECT_EQ(t.caption, "终端设备编程");
    // At 1.5 pixels a dialog unit the window fits 1366 x 690 pixels, the room a 1366 x 768
    // screen leaves beside a title bar and a panel.
    EXPECT_LE(t.width * 3 / 2, 1366);
    // The division is in whole numbers and rounds down. A height of 460 units gives exactly 690
    // pixels and passes, while 461 gives 691 and fails.
    EXPECT_LE(t.height * 3 / 2, 690);

    std::set<int> declared;
    for (const auto& c : t.controls) {
        // Static texts share one id and are not addressed by it, so they are left out of the check
        // for duplicates.
        if (c.id == platform::kStaticId) continue;
        EXPECT_TRUE(declared.insert(c.id).second) << "control " << c.id << " declared twice";
        // Typing into the lists is part of how the editor is used, and the tests for typed text
        // depend on it, so a combo without an edit field would break them.
        if (c.kind == platform::ControlKind::ComboBox) {
            EXPECT_TRUE(c.style & platform::kDropDown) << "combo " << c.id << " has no edit field";
        }
    }

    DeviceZoneEditor dlg;  // the control state shows the lists as the editor sees them
    // The number in an item is padded to two digits, which is why 9 reads 09 while 100 stays as it
    // is. The last item has no number at all: it stands for the zones built into the panel. ASSERT
    // is used for the count because the lines below read items up to index 127.
    ASSERT_EQ(dlg.GetCount(ids::kDeviceList), 128);
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 0), "设备00");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 9), "设备09");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 99), "设备99");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 100), "设备100");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 126), "设备126");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 127), "主机自带防区");

    const std::vector<std::string> attrs = {"0：禁止",     "1：模块",     "2：主机",
                                            "3：总线红外", "4：电子围栏", "5：输出设备",
                                            "6：音频设备", "7：温湿度"};
    // The list has the sorted style, so its order comes from comparing texts. The digit at the
    // start of each item is what keeps position and stored value equal, for example "4：电子围栏" at
    // index 4.
    EXPECT_EQ(dlg.State(ids::kAttrList).items, attrs) << "sorting must keep the stored-value order";
    EXPECT_TRUE(dlg.State(ids::kAttrList).tmpl->style & platform::kSorted);
    // "0" comes last instead of first, so an index is not the count. Index 0 means one zone, index
    // 7 eight zones and index 8 none, and the tests below select and expect these indices.
    EXPECT_EQ(dlg.State(ids::kCountList).items,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "0"}));

    EXPECT_EQ(dlg.State(ids::kDeviceName).tmpl->kind, platform::ControlKind::Edit);
    EXPECT_EQ(dlg.State(ids::kSaveButton).tmpl->kind, platform::ControlKind::PushButton);
    EXPECT_EQ(dlg.State(ids::kSaveButton).text, "保存当前配置");

    const std::vector<std::string> linkAttrs = {
        "0:禁止联动",       "1:报警合",         "2:报警合布防断开", "3:报警合撤防断开",
        "4:布防合撤防断开", "5:异常合正常断开", "6:异常断开",       "7:异常取反"};
    for (int z = 0; z < kZones; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        EXPECT_EQ(dlg.State(ids::kZoneNameFirst + z).tmpl->kind, platform::ControlKind::Edit);
        const int type = ids::kZoneTypeFirst + z;
        // Zones 2 and 3 have a tenth, empty item, so a stored type 9 can be selected there and
        // nowhere else.
        EXPECT_EQ(dlg.GetCount(type), (z == 1 || z == 2) ? 10 : 9);
        EXPECT_EQ(dlg.GetItemText(type, 0), "屏蔽");
        EXPECT_EQ(dlg.GetItemText(type, 2), "24小时");
        // The same stored value 5 has two readings, depending on the zone: the first three zones
        // show it as disabled, the others as an alarm announcement.
        EXPECT_EQ(dlg.GetItemText(type, 5), z < 3 ? "禁止" : "警情发布");
        EXPECT_EQ(dlg.GetItemText(type, 8), "撤防");
        if (z == 1 || z == 2) {
            EXPECT_EQ(dlg.GetItemText(type, 9), "");
        }
        for (int k = 0; k < kLinks; ++k) {
            const int n = LinkControl(z, k);
            ASSERT_EQ(dlg.GetCount(n), 128) << n;
            EXPECT_EQ(dlg.GetItemText(n, 0), "00");
            EXPECT_EQ(dlg.GetItemText(n, 127), "127");
            // The point list starts at 01, so its index is one less than the stored byte: index 63
            // shows 64. The device list beside it starts at 00 and needs no such shift.
            ASSERT_EQ(dlg.GetCount(n + 1), 64) << n + 1;
            EXPECT_EQ(dlg.GetItemText(n + 1, 0), "01");
            EXPECT_EQ(dlg.GetItemText(n + 1, 63), "64");
            EXPECT_EQ(dlg.State(n + 2).items, linkAttrs) << n + 2;
        }
    }
}

TEST(DeviceZoneTemplate, GroupsCarryTheirCaptions) {
    // A multiset keeps repeated captions, so the counts below fail for a frame that is declared
    // twice as well as for one that is missing.
    std::multiset<std::string> groups;
    for (const auto& c : editors::DeviceZoneEditorTemplate().controls) {
        if (c.kind == platform::ControlKind::GroupBox) groups.insert(c.text);
    }
    for (const char* caption :
         {"选择终端设备", "终端设备属性", "防区个数", "终端设备名称（最多7个汉字）",
          "防区名称（最多7个汉字） 防区类型", "防区联动编程（每个防区最多3个联动输出）"}) {
        EXPECT_EQ(groups.count(caption), 1u) << caption;
    }
    for (const char* link : {"1号联动", "2号联动", "3号联动"}) EXPECT_EQ(groups.count(link), 1u);
}

// The eight zones are rows of one table: each zone's name, type and three linkages sit on
// one line, in the order Tab takes them, and every linkage lies inside its number's frame.
TEST(DeviceZoneTemplate, EachZoneIsOneRowOfNameTypeAndLinkagesInTabOrder) {
    const platform::DialogTemplate& t = editors::DeviceZoneEditorTemplate();
    // Finds a control by id and returns its place in the template. The place matters as much as
    // the control: the differences between these iterators give the Tab order further down.
    auto find = [&](int id) {
        return std::find_if(t.controls.begin(), t.controls.end(),
                            [id](const platform::ControlTemplate& c) { return c.id == id; });
    };
    std::vector<const platform::ControlTemplate*> linkFrames;
    for (const auto& c : t.controls) {
        // The outer linkage frame also speaks of linkages, but its caption does not contain "号联动",
        // so only the three numbered frames are collected. They are used in template order, the
        // first one for link index 0.
        if (c.kind == platform::ControlKind::GroupBox && c.text.find("号联动") != std::string::npos)
            linkFrames.push_back(&c);
    }
    // The loop below indexes this list with 0 to 2, so the test must stop here if the number of
    // frames is different.
    ASSERT_EQ(linkFrames.size(), 3u);
    // Starts below any valid position, so the first row also passes when it sits at y = 0.
    int previousY = -1;
    for (int z = 0; z < kZones; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        std::vector<int> row = {ids::kZoneNameFirst + z, ids::kZoneTypeFirst + z};
        for (int k = 0; k < kLinks; ++k) {
            for (int i = 0; i < 3; ++i) row.push_back(LinkControl(z, k) + i);
        }
        const int y = find(row[0])->rect.y;
        EXPECT_GT(y, previousY) << "rows go down zone by zone";
        previousY = y;
        for (size_t i = 0; i < row.size(); ++i) {
            const auto it = find(row[i]);
            ASSERT_NE(it, t.controls.end()) << row[i];
            EXPECT_EQ(it->rect.y, y) << row[i];
            if (i > 0) {
                // Tab follows the order of declaration, so a control must stand later in the
                // template than its left neighbour, not just further right on the screen.
                EXPECT_GT(it - t.controls.begin(), find(row[i - 1]) - t.controls.begin())
                    << row[i] << " comes after " << row[i - 1];
                EXPECT_GT(it->rect.x, find(row[i - 1])->rect.x) << row[i];
            }
        }
        // Only the horizontal extent is compared: left edge and right edge of each linkage control
        // must fall within the frame of its link number, so that a column cannot drift under the
        // wrong caption.
        for (int k = 0; k < kLinks; ++k) {
            const platform::Rect frame = linkFrames[static_cast<size_t>(k)]->rect;
            for (int i = 0; i < 3; ++i) {
                const platform::Rect r = find(LinkControl(z, k) + i)->rect;
                EXPECT_GE(r.x, frame.x);
                EXPECT_LE(r.x + r.w, frame.x + frame.w) << LinkControl(z, k) + i;
            }
        }
    }
}

// --- loading ----------------------------------------------------------------------------------

TEST_F(DeviceZoneEditorTest, OpeningLoadsDeviceZero) {
    // Three present types followed by 254 give three zones, which the count list shows at index 2.
    StoreDevice(0, 2, {1, 2, 3, 254, 254, 254, 254, 254});
    SetElement("ZDSB-NAME", 0, 0, NameField("大门"));
    DeviceZoneEditor& dlg = Open();
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 0);
    EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), 2);
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), 2);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "大门");
    EXPECT_EQ(EnabledZones(), 3);
    EXPECT_TRUE(Messages().empty());
}

// One stored device and what the editor must make of it. Selections are list indices: countSel 7
// means eight zones, 8 means the item "0", and -1 means that no item is selected.
struct CountCase {
    const char* name;
    uint8_t attr;
    Types types;
    int attrSel;   // what the attribute list shows
    int countSel;  // what the zone count list shows (-1: nothing)
    int enabled;   // zones with enabled controls
};

// GoogleTest picks this up to describe the parameter, so a failure shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class DeviceZoneCountTest : public DeviceZoneEditorTest,
                            public ::testing::WithParamInterface<CountCase> {};

// Loads the case as device 5 and compares three things that must agree: attribute, count and
// enabled zones. No message may appear, since an odd stored combination is adjusted on loading
// without a complaint.
TEST_P(DeviceZoneCountTest, CountFollowsStoredTypesAndAttribute) {
    const CountCase& c = GetParam();
    StoreDevice(5, c.attr, c.types);
    DeviceZoneEditor& dlg = Open(5);
    EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), c.attrSel);
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), c.countSel);
    EXPECT_EQ(EnabledZones(), c.enabled);
    EXPECT_TRUE(Messages().empty());
}

// Eight present zones, each with a type equal to its index, so a byte stored in or read from the
// wrong zone shows up as a wrong value.
constexpr Types kEight = {0, 1, 2, 3, 4, 5, 6, 7};
// Only the first zone is absent. The ones behind it stay present to show that the scan ends at the
// first 254 and does not count further.
constexpr Types kNone = {254, 1, 1, 1, 1, 1, 1, 1};

// The count comes from the types first: {1, 2, 254, 3, ...} gives two zones. The attribute can
// then override it: 0, 5 and 6 force zero zones, and 3 forces exactly one, whatever is stored.
// With the other attributes a scan that finds no zone leaves the count list without a selection,
// so "0" is shown only where the attribute says so. An attribute above 7 selects no item and
// leaves the scanned count alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceZoneCountTest,
    ::testing::Values(
        CountCase{"EightZones", 1, kEight, 1, 7, 8},
        CountCase{"FirstZoneAbsentShowsNoCountNotZero", 1, kNone, 1, -1, 0},
        CountCase{"DisabledDeviceShowsZero", 0, kNone, 0, 8, 0},
        CountCase{"OutputDeviceForcesZero", 5, kEight, 5, 8, 0},
        CountCase{"AudioDeviceForcesZero", 6, kEight, 6, 8, 0},
        CountCase{"BusInfraredWithNoZoneShowsOne", 3, kNone, 3, 0, 1},
        CountCase{"BusInfraredOnEightZonesShowsOne", 3, kEight, 3, 0, 1},
        CountCase{"ScanStopsAtFirstAbsentZone", 2, {1, 2, 254, 3, 3, 3, 3, 3}, 2, 1, 2},
        CountCase{"Byte255CountsAsPresent", 4, {255, 255, 255, 254, 254, 254, 254, 254}, 4, 2, 3},
        CountCase{
            "AttributeAbove7LeavesCountAsScanned", 9, {1, 1, 1, 1, 254, 254, 254, 254}, -1, 3, 4},
        CountCase{"LastAttributeKeepsEight", 7, kEight, 7, 7, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceZoneEditorTest, DeviceHundredTwentySevenIsTheLastEightZones) {
    // The panel's own zones are the last eight of the 128 x 8 zone indices. Literal offsets
    // here check the element arithmetic independently of the map helpers.
    constexpr int kAllZones = 128 * 8;
    // Index 1016, so the panel's zones are 1016 to 1023, the end of each run of 1024.
    constexpr int kFirstZone = 127 * 8;
    StoreDevice(127, 1, {1, 2, 3, 4, 6, 7, 8, 0});
    // The device before it gets types that differ in every zone but the last, so a load that is
    // off by one device cannot pass unnoticed.
    StoreDevice(126, 1, {0, 0, 0, 0, 0, 0, 0, 0});
    PokeAt(32768 + 127 * 16, NameField("主机自带"));
    for (int z = 0; z < kZones; ++z) {
        // Names take 16 bytes per zone, so the first of these lies at 15000 + 1016 * 16 = 31256.
        PokeAt(15000 + (kFirstZone + z) * 16, NameField("防区" + std::to_string(z)));
        for (int k = 0; k < kLinks; ++k) {
            // The link number is the row, so a whole run of 1024 zones for link 1 comes before the
            // first zone of link 2. The pair is device byte, then point byte. For k = 2 and z = 7
            // that is offset 37000 + (2048 + 1023) * 2 = 43142 with the values 27 and 48, and the
            // point list must then show index 47.
            PokeAt(37000 + (k * kAllZones + kFirstZone + z) * 2,
                   {static_cast<uint8_t>(10 * k + z), static_cast<uint8_t>(1 + 20 * k + z)});
            PokeAt(44000 + k * kAllZones + kFirstZone + z, {static_cast<uint8_t>((k + z) % 8)});
        }
    }
    DeviceZoneEditor& dlg = Open(127);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "主机自带");
    const Types types = {1, 2, 3, 4, 6, 7, 8, 0};
    for (int z = 0; z < kZones; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + z), "防区" + std::to_string(z));
        EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + z), types[z]);
        for (int k = 0; k < kLinks; ++k) {
            const int n = LinkControl(z, k);
            EXPECT_EQ(dlg.GetCurSel(n), 10 * k + z);
            EXPECT_EQ(dlg.GetCurSel(n + 1), 20 * k + z);
            EXPECT_EQ(dlg.GetCurSel(n + 2), (k + z) % 8);
        }
    }

    // Saving writes the same elements back unchanged.
    const Bytes before = ReadImage();
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ReadImage(), before);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DeviceZoneEditorTest, TypeByteNineSelectsTheEmptyItemOnlyInZonesTwoAndThree) {
    StoreDevice(4, 1, {9, 9, 9, 9, 9, 9, 9, 9});
    DeviceZoneEditor& dlg = Open(4);
    for (int z = 0; z < kZones; ++z) {
        const int expected = (z == 1 || z == 2) ? 9 : -1;
        EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + z), expected) << "zone " << z + 1;
    }
    // Zones 2 and 3 save their 9; the others name no type and keep their byte, with one
    // message for all of them.
    dlg.UserClick(ids::kSaveButton);
    // All eight bytes are still 9, but for two reasons: zones 2 and 3 wrote the index of their
    // empty item, and the other six were refused and left as they were.
    for (int z = 0; z < kZones; ++z) EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(4, z)), 9) << z + 1;
    // Six zones are refused, yet there is a single entry, because fields refused for the same
    // reason are gathered under one heading.
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"防区类型错误!"});
}

TEST_F(DeviceZoneEditorTest, TypeFiveReadsDisabledInFirstThreeZonesAndBroadcastAfter) {
    StoreDevice(9, 1, {5, 5, 5, 5, 5, 5, 5, 5});
    DeviceZoneEditor& dlg = Open(9);
    for (int z = 0; z < kZones; ++z) {
        EXPECT_EQ(dlg.GetWindowText(ids::kZoneTypeFirst + z), z < 3 ? "禁止" : "警情发布");
    }
    // Zone 7 chooses item 5 explicitly, so the stored 5 is checked as the result of a selection as
    // well as of a plain load and save.
    dlg.UserSelect(ids::kZoneTypeFirst + 6, 5);
    dlg.UserClick(ids::kSaveButton);
    for (int z = 0; z < kZones; ++z) EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(9, z)), 5);
}

// Carries a linkage through load and save. The device index equals its byte for 0 to 127, the
// point index is the byte less one for 1 to 64, and the attribute index equals its byte for 0 to
// 7. Outside these ranges the index is -1 and the saved byte must equal the stored one. The stored
// triple 127, 64, 7 is thus shown as 127, 63, 7.
struct LinkCase {
    const char* name;
    uint8_t device, point, attr;       // stored
    int deviceSel, pointSel, attrSel;  // shown
    uint8_t savedDevice, savedPoint, savedAttr;
    std::vector<std::string> messages;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class DeviceZoneLinkTest : public DeviceZoneEditorTest,
                           public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DeviceZoneLinkTest, LinkBytesLoadAndSaveBack) {
    const LinkCase& c = GetParam();
    // The last link of zone index 6 on device 3: row 2, column 3 * 8 + 6 = 30. None of these
    // indices is zero, so a mix-up of row and column would be noticed.
    constexpr int kDevice = 3, kZone = 6, kLink = 2;
    StoreDevice(kDevice, 1, kEight);
    SetElement("ZONE-LD", kLink, Zone(kDevice, kZone), {c.device, c.point});
    SetElement("LD-ATTR", kLink, Zone(kDevice, kZone), {c.attr});
    DeviceZoneEditor& dlg = Open(kDevice);
    const int n = LinkControl(kZone, kLink);
    EXPECT_EQ(dlg.GetCurSel(n), c.deviceSel);
    EXPECT_EQ(dlg.GetCurSel(n + 1), c.pointSel);
    EXPECT_EQ(dlg.GetCurSel(n + 2), c.attrSel);
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZONE-LD", kLink, Zone(kDevice, kZone)),
              (Bytes{c.savedDevice, c.savedPoint}));
    EXPECT_EQ(ElementByte("LD-ATTR", kLink, Zone(kDevice, kZone)), c.savedAttr);
    // The list of messages is compared whole. The other linkages of the device must therefore save
    // without a refusal, and the accepted cases must show nothing at all.
    EXPECT_EQ(FirstWords(Messages()), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceZoneLinkTest,
    // A byte outside its list shows no item; the save keeps it and names the field.
    ::testing::Values(
        LinkCase{"Lowest", 0, 1, 0, 0, 0, 0, 0, 1, 0, {}},
        LinkCase{"Highest", 127, 64, 7, 127, 63, 7, 127, 64, 7, {}},
        LinkCase{"PointZeroIsNone", 5, 0, 1, 5, -1, 1, 5, 0, 1, {"联动点数错误!"}},
        LinkCase{"PointAbove64IsNone", 5, 65, 1, 5, -1, 1, 5, 65, 1, {"联动点数错误!"}},
        LinkCase{"DeviceAbove127IsNone", 128, 2, 2, -1, 1, 2, 128, 2, 2, {"联动设备错误!"}},
        LinkCase{"ErasedBytes",
                 255,
                 255,
                 255,
                 -1,
                 -1,
                 -1,
                 255,
                 255,
                 255,
                 {"联动设备错误!", "联动点数错误!", "联动属性错误!"}},
        LinkCase{"AttributeAbove7IsNone", 1, 1, 8, 1, 0, -1, 1, 1, 8, {"联动属性错误!"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A combo's typed text selects the item it names or is refused; it never stores 255.
struct TypedCase {
    const char* name;
    int control;
    const char* typed;
    const char* item;  // element the combo edits for device 3 (zone 2, link 1 in zone items)
    uint32_t row;
    // True when the element belongs to a zone and its column is Zone(3, 2) = 26; false when it
    // belongs to the device and the column is 3.
    bool zoneItem;
    size_t byte;          // which byte of the element
    uint8_t saved;        // the byte after the save; the image held it before when refused
    const char* message;  // nullptr: accepted
    const char* shown;    // the combo's text after the save
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class DeviceZoneTypedTest : public DeviceZoneEditorTest,
                            public ::testing::WithParamInterface<TypedCase> {};

// Types a text, saves, and checks three results together: the byte, the message and the text left
// in the combo. An accepted text is replaced by the full item, while a refused one stays visible
// so it can be corrected.
TEST_P(DeviceZoneTypedTest, TypedTextSelectsItsItemOrKeepsTheStoredByte) {
    const TypedCase& c = GetParam();
    constexpr int kDevice = 3;
    StoreDevice(kDevice, 1, {1, 1, 1, 1, 1, 1, 1, 1});
    // These are the bytes a refusal has to preserve: 62 and 4 for the linkage pair, 4 for its
    // attribute, and 1 for the types and the device attribute. The refused cases in the table
    // repeat them as their expected values.
    SetElement("ZONE-LD", 1, Zone(kDevice, 2), {62, 4});
    SetElement("LD-ATTR", 1, Zone(kDevice, 2), {4});
    const uint32_t col = c.zoneItem ? Zone(kDevice, 2) : kDevice;
    DeviceZoneEditor& dlg = Open(kDevice);
    ASSERT_TRUE(dlg.UserType(c.control, c.typed));
    dlg.UserClick(ids::kSaveButton);
    const Bytes element = Element(c.item, c.row, col);
    // Stops the test before the element is indexed if it came back shorter than the case assumes.
    ASSERT_GT(element.size(), c.byte);
    EXPECT_EQ(element[c.byte], c.saved);
    EXPECT_EQ(FirstWords(Messages()),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(dlg.GetWindowText(c.control), c.shown);
    // A selected item and a message exclude each other: an accepted text leaves an index of 0 or
    // more, a refused one leaves -1.
    EXPECT_EQ(dlg.GetCurSel(c.control) >= 0, c.message == nullptr);
}

// Zone index 2, link index 1. The test reads the same place in the image, row 1 and column 26, so
// the two must be changed together.
const int kLinkN = ids::kZoneLinkControls[2][1];

// The table fixes how typed text is matched. The full item counts, with blanks around it ignored,
// and so does the number an item begins with, with or without a leading zero: "04" finds "4：电子围栏"
// and "24" finds "24小时". A part of the wording such as "电子" does not. A type item is not found by
// its stored value either, so "1" is refused as a type.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceZoneTypedTest,
    ::testing::Values(
        TypedCase{"AttrDigit", ids::kAttrList, "4", "ZDSB-ATTR", 0, false, 0, 4, nullptr,
                  "4：电子围栏"},
        TypedCase{"AttrPadded", ids::kAttrList, "04", "ZDSB-ATTR", 0, false, 0, 4, nullptr,
                  "4：电子围栏"},
        TypedCase{"AttrText", ids::kAttrList, "7：温湿度", "ZDSB-ATTR", 0, false, 0, 7, nullptr,
                  "7：温湿度"},
        TypedCase{"AttrUnlisted", ids::kAttrList, "8", "ZDSB-ATTR", 0, false, 0, 1, "设备属性错误!",
                  "8"},
        TypedCase{"AttrPartText", ids::kAttrList, "电子", "ZDSB-ATTR", 0, false, 0, 1,
                  "设备属性错误!", "电子"},
        TypedCase{"TypeText", ids::kZoneTypeFirst + 2, "火警", "ZONE-SORT", 0, true, 0, 3, nullptr,
                  "火警"},
        TypedCase{"TypeTrimmed", ids::kZoneTypeFirst + 2, " 撤防 ", "ZONE-SORT", 0, true, 0, 8,
                  nullptr, "撤防"},
        TypedCase{"TypeLeadingNumber", ids::kZoneTypeFirst + 2, "24", "ZONE-SORT", 0, true, 0, 2,
                  nullptr, "24小时"},
        TypedCase{"TypeUnlisted", ids::kZoneTypeFirst + 2, "1", "ZONE-SORT", 0, true, 0, 1,
                  "防区类型错误!", "1"},
        TypedCase{"LinkDeviceShort", kLinkN, "5", "ZONE-LD", 1, true, 0, 5, nullptr, "05"},
        TypedCase{"LinkDeviceLast", kLinkN, "127", "ZONE-LD", 1, true, 0, 127, nullptr, "127"},
        TypedCase{"LinkDeviceUnlisted", kLinkN, "128", "ZONE-LD", 1, true, 0, 62, "联动设备错误!",
                  "128"},
        TypedCase{"LinkPoint", kLinkN + 1, "7", "ZONE-LD", 1, true, 1, 7, nullptr, "07"},
        TypedCase{"LinkPointZero", kLinkN + 1, "0", "ZONE-LD", 1, true, 1, 4, "联动点数错误!", "0"},
        TypedCase{"LinkPointAbove64", kLinkN + 1, "65", "ZONE-LD", 1, true, 1, 4, "联动点数错误!",
                  "65"},
        TypedCase{"LinkAttr", kLinkN + 2, "6", "LD-ATTR", 1, true, 0, 6, nullptr, "6:异常断开"},
        TypedCase{"LinkAttrUnlisted", kLinkN + 2, "8", "LD-ATTR", 1, true, 0, 4, "联动属性错误!",
                  "8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Device and point share one two-byte element, and each half is accepted or refused on its own.
// The first save keeps device 10 and turns index 31 into point 32. The second writes device 11 and
// keeps 32, the value the first save stored and not the original 20.
TEST_F(DeviceZoneEditorTest, ARefusedLinkByteLeavesTheOtherByteOfItsElementWritten) {
    StoreDevice(3, 1, kEight);
    SetElement("ZONE-LD", 0, Zone(3, 0), {10, 20});
    DeviceZoneEditor& dlg = Open(3);
    ASSERT_TRUE(dlg.UserType(LinkControl(0, 0), "abc"));
    ASSERT_TRUE(dlg.UserSelect(LinkControl(0, 0) + 1, 31));
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZONE-LD", 0, Zone(3, 0)), (Bytes{10, 32}));
    ASSERT_TRUE(dlg.UserSelect(LinkControl(0, 0), 11));
    ASSERT_TRUE(dlg.UserType(LinkControl(0, 0) + 1, ""));
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZONE-LD", 0, Zone(3, 0)), (Bytes{11, 32}));
    EXPECT_EQ(FirstWords(Messages()), (std::vector<std::string>{"联动设备错误!", "联动点数错误!"}));
}

TEST_F(DeviceZoneEditorTest, TypedCountActsAsChoosingItAndUnlistedCountKeepsTheTypes) {
    StoreDevice(12, 1, kEight);
    DeviceZoneEditor& dlg = Open(12);
    // The cases run in order on one dialog. "9" and the empty text name no count, so they must
    // leave the eight zones enabled by the "8" before them.
    struct Case {
        const char* typed;
        int enabled;  // zones enabled afterwards
    } cases[] = {{"3", 3}, {"03", 3}, {"0", 0}, {"8", 8}, {"9", 8}, {"", 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dlg.UserType(ids::kCountList, c.typed));
        EXPECT_EQ(EnabledZones(), c.enabled) << c.typed;
    }
    EXPECT_TRUE(Messages().empty());
    // "" names no count: the save keeps all eight type bytes instead of storing no zones.
    dlg.UserClick(ids::kSaveButton);
    for (int z = 0; z < kZones; ++z) EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(12, z)), kEight[z]);
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"防区数量错误!"});

    ASSERT_TRUE(dlg.UserType(ids::kCountList, "2"));
    dlg.UserClick(ids::kSaveButton);
    // Two zones keep their stored types 0 and 1, and the six beyond the count become 254.
    const Types expected = {0, 1, 254, 254, 254, 254, 254, 254};
    for (int z = 0; z < kZones; ++z)
        EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(12, z)), expected[z]);
    // Still the one message of the refused save: the accepted count added none.
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(DeviceZoneEditorTest, TypedDeviceNameLoadsThatDeviceAndSavesThere) {
    SetElement("ZDSB-NAME", 0, 5, NameField("五号"));
    SetElement("ZDSB-NAME", 0, 127, NameField("自带"));
    DeviceZoneEditor& dlg = Open();
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "设备05"));
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 5);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "五号");
    // Read after the device was loaded and before the name is typed, so the only differences found
    // later come from the save.
    const Bytes before = ReadImage();
    dlg.UserType(ids::kDeviceName, "改五号");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 5), NameField("改五号"));
    EXPECT_EQ(StrayChanges(before, ReadImage(), DeviceOffsets(5)), std::vector<uint32_t>{});

    // The name was saved just before, so leaving device 5 raises no question. The blanks around
    // the typed text are ignored.
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, " 主机自带防区 "));
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 127);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "自带");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DeviceZoneEditorTest, ATypedDeviceNumberSwitchesTheDeviceAsChoosingItDoes) {
    SetElement("ZDSB-NAME", 0, 5, NameField("五号"));
    SetElement("ZDSB-NAME", 0, 127, NameField("自带"));
    DeviceZoneEditor& dlg = Open();
    struct Case {
        const char* typed;
        int device;
        const char* name;
    } cases[] = {{"5", 5, "五号"}, {"127", 127, "自带"}, {" 05 ", 5, "五号"}, {"0", 0, ""}};
    // Done after the dialog has opened on device 0. The empty name expected for the typed "0" can
    // therefore only come from reading the image again, not from what was loaded at the start.
    SetElement("ZDSB-NAME", 0, 0, NameField(""));
    for (const Case& c : cases) {
        ASSERT_TRUE(dlg.UserType(ids::kDeviceList, c.typed));
        EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), c.device) << c.typed;
        EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), c.name) << c.typed;
    }
    // The typed device is the one a save goes to; a number past the list names none.
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "5"));
    dlg.UserType(ids::kDeviceName, "改五号");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 5), NameField("改五号"));
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "128"));
    // An unknown number clears the selection instead of keeping the previous device, so the save
    // that follows has no target and must ask for one.
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), -1);
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Messages(), std::vector<std::string>{"请选择终端设备!"});
}

// With 128 devices the installer finds his by name: the device list and the linkages'
// device lists show each given name beside its number (a factory name says nothing more).
TEST_F(DeviceZoneEditorTest, TheDeviceListsShowEachDevicesNameBesideItsNumber) {
    SetElement("ZDSB-NAME", 0, 5, NameField("前门"));
    SetElement("ZDSB-NAME", 0, 127, NameField("自带"));
    DeviceZoneEditor& dlg = Open();
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 5), "设备05 前门");
    // Device 6 still has its factory name, which is why the item stays a bare number.
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 6), "设备06");
    EXPECT_EQ(dlg.GetItemText(ids::kDeviceList, 127), "主机自带防区 自带");
    for (int z = 0; z < kZones; ++z) {
        for (int k = 0; k < kLinks; ++k) {
            EXPECT_EQ(dlg.GetItemText(LinkControl(z, k), 5), "05 前门");
            EXPECT_EQ(dlg.GetItemText(LinkControl(z, k), 127), "127 自带");
        }
    }
    // A name saved shows at once; the number alone and the number with the name both name it.
    ASSERT_TRUE(dlg.UserSelect(ids::kDeviceList, 9));
    dlg.UserType(ids::kDeviceName, "后门");
    dlg.UserClick(ids::kSaveButton);
    // The dialog is not reopened here: the save itself has to refresh the selected text and the
    // items of the linkage lists.
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceList), "设备09 后门");
    EXPECT_EQ(dlg.GetItemText(LinkControl(0, 0), 9), "09 后门");
    // The item now reads "09 后门", and the plain number must still find it.
    ASSERT_TRUE(dlg.UserType(LinkControl(0, 0), "9"));
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZONE-LD", 0, Zone(9, 0))[0], 9);
    EXPECT_EQ(dlg.GetWindowText(LinkControl(0, 0)), "09 后门");
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "设备05"));
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 5);
    EXPECT_TRUE(Messages().empty());
}

// A field may be filled to its last byte with no zero to end it. The load has to stop after 16
// bytes by itself; the fields that follow are filled with XYZ so that reading on would show in the
// edit. Eight Chinese characters take the same 16 bytes in GBK. Such a name can be shown although
// a typed one is limited to 15 bytes.
TEST_F(DeviceZoneEditorTest, SixteenByteNameWithoutTerminatorShowsAllSixteen) {
    const std::string ascii = "ABCDEFGHIJKLMNOP";
    SetElement("ZDSB-NAME", 0, 8, Bytes(ascii.begin(), ascii.end()));
    SetElement("ZDSB-NAME", 0, 9, NameField("XYZ"));  // the next field must not be read on
    const std::string gbk = platform::Utf8ToGbk("一二三四五六七八");
    ASSERT_EQ(gbk.size(), 16u);
    SetElement("ZONE-NAME", 0, Zone(8, 7), Bytes(gbk.begin(), gbk.end()));
    SetElement("ZONE-NAME", 0, Zone(9, 0), NameField("XYZ"));
    DeviceZoneEditor& dlg = Open(8);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), ascii);
    EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + 7), "一二三四五六七八");
}

// The factory pads device names with spaces to the field's last byte; the edit shows
// the name without them, so what is typed at its end is kept.
TEST_F(DeviceZoneEditorTest, PaddedFactoryNamesTakeTypingAtTheirVisibleEnd) {
    // Kept from before the save for the last check, which proves that the factory field really was
    // padded; otherwise this test would show nothing about the padding.
    const Bytes factoryName = Element("ZDSB-NAME", 0, 1);
    DeviceZoneEditor& dlg = Open(1);
    ASSERT_EQ(dlg.GetWindowText(ids::kDeviceName), "01号设备");
    ASSERT_TRUE(dlg.UserType(ids::kDeviceName, "01号设备XY"));
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "01号设备XY");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_TRUE(Messages().empty());
    // A changed name is written with zeros behind it, so the spaces of the factory field are gone.
    EXPECT_EQ(Element("ZDSB-NAME", 0, 1), NameField("01号设备XY"));
    EXPECT_NE(factoryName, NameField("01号设备")) << "the factory name is padded";
}

// A name counts as changed only when its text differs from the loaded one, not when the edit was
// merely touched. Typing "x" and then the old name again must leave the padded field as it was,
// byte for byte. A leading blank belongs to the name: it is shown, and it is stored again when the
// name does change.
TEST_F(DeviceZoneEditorTest, NamesLeftAloneKeepTheirBytesAndLeadingSpaces) {
    const Bytes before = ReadImage();
    DeviceZoneEditor& dlg = Open(100);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), " 100号设备");
    EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst), " 100设备防区1");
    dlg.UserType(ids::kDeviceName, "x");
    dlg.UserType(ids::kDeviceName, " 100号设备");  // typed back as it was
    dlg.UserClick(ids::kSaveButton);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ReadImage(), before);

    ASSERT_TRUE(dlg.UserType(ids::kDeviceName, " 100号设备B"));
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 100), NameField(" 100号设备B"));
}

TEST_F(DeviceZoneEditorTest, NamesOfDisabledZonesStayVisible) {
    // The 254 in the second place limits the device to one zone, although types follow it. Zone 6
    // is disabled, but its name and its type 1 must still be loaded into the controls.
    StoreDevice(2, 1, {1, 254, 1, 1, 1, 1, 1, 1});
    SetElement("ZONE-NAME", 0, Zone(2, 5), NameField("后窗"));
    DeviceZoneEditor& dlg = Open(2);
    EXPECT_EQ(EnabledZones(), 1);
    EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + 5), "后窗");
    EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + 5), 1);
}

// --- saving -----------------------------------------------------------------------------------

struct NameCase {
    const char* name;
    const char* typed;
    bool fits;  // false: longer than 15 bytes of GBK, refused and never cut
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DeviceZoneNameTest : public DeviceZoneEditorTest,
                           public ::testing::WithParamInterface<NameCase> {};

// Types the same text into the device name and a zone name, then saves. Both fields take at most
// 15 bytes, which leaves room for the ending zero. A text that is too long must be refused as a
// whole and the stored field left alone, since a cut could split a two-byte character.
TEST_P(DeviceZoneNameTest, NameTakesAtMostFifteenBytesAndALongerOneIsRefusedWhole) {
    const NameCase& c = GetParam();
    const Bytes deviceBefore = Element("ZDSB-NAME", 0, 11);
    const Bytes zoneBefore = Element("ZONE-NAME", 0, Zone(11, 3));
    DeviceZoneEditor& dlg = Open(11);
    // Both edits start from a known "x", so the text read back below must come from the typing, in
    // the empty case too.
    dlg.SetWindowText(ids::kDeviceName, "x");
    dlg.SetWindowText(ids::kZoneNameFirst + 3, "x");
    ASSERT_TRUE(dlg.UserType(ids::kDeviceName, c.typed));
    ASSERT_TRUE(dlg.UserType(ids::kZoneNameFirst + 3, c.typed));
    // Typing and pasting keep everything: the edit shows what the installer gave.
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), c.typed);
    EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + 3), c.typed);
    dlg.UserClick(ids::kSaveButton);
    if (!c.fits) {
        // Both names are too long, yet one box covers them: its first line gives the reason and
        // the fields, its second what was saved and what was kept.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "名称超长！（最多7个汉字或15个字母、数字） 设备名称、防区4名称\n"
                                 "已保存：设备11的其余设置；保留原值：设备名称、防区4名称。");
        EXPECT_EQ(Element("ZDSB-NAME", 0, 11), deviceBefore);
        EXPECT_EQ(Element("ZONE-NAME", 0, Zone(11, 3)), zoneBefore);
        // Of the two refused fields the first one gets the focus.
        EXPECT_EQ(dlg.Focus(), ids::kDeviceName);
        return;
    }
    EXPECT_TRUE(Messages().empty());
    const std::string gbk = platform::Utf8ToGbk(c.typed);
    ASSERT_LE(gbk.size(), 15u);
    for (const Bytes& field : {Element("ZDSB-NAME", 0, 11), Element("ZONE-NAME", 0, Zone(11, 3))}) {
        ASSERT_EQ(field.size(), 16u);
        EXPECT_EQ(std::string(field.begin(), field.begin() + gbk.size()), gbk);
        // For the 15-letter name this is index 15, the last byte of the field.
        EXPECT_EQ(field[gbk.size()], 0) << "terminator";
    }
    // Reading the device again shows that the stored bytes lead back to the same text.
    Reload(11);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), c.typed);
    EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + 3), c.typed);
}

// A Chinese character takes two bytes in GBK and a letter one. Seven characters need 14 bytes and
// fit, eight need 16 and do not. "a" with eight characters needs 17. "ab" with seven needs 16, and
// a cut after byte 15 would leave half of the last character.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceZoneNameTest,
    ::testing::Values(NameCase{"Empty", "", true}, NameCase{"Short", "前门", true},
                      NameCase{"SevenCharacters", "一二三四五六七", true},
                      NameCase{"FifteenAscii", "abcdefghijklmno", true},
                      NameCase{"EightCharacters", "一二三四五六七八", false},
                      NameCase{"OddByteOver", "a一二三四五六七八", false},
                      NameCase{"HalfCharacterAtByte15", "ab一二三四五六七", false},
                      NameCase{"LongAscii", "abcdefghijklmnopqrst", false}),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceZoneIsolationTest : public DeviceZoneEditorTest,
                                public ::testing::WithParamInterface<int> {};

// Fills the image with noise, edits one device and requires that no byte outside that device
// changes. Because the surroundings are not uniform, a write that lands in the wrong element is
// unlikely to go unnoticed.
TEST_P(DeviceZoneIsolationTest, SaveChangesOnlyTheChosenDevice) {
    const int d = GetParam();
    FillWithNoise();
    DeviceZoneEditor& dlg = Open(d);
    // Change every control the save writes, so each element of the device differs.
    dlg.UserSelect(ids::kAttrList, 7);
    // Attribute and count are chosen before the other edits because each of these choices reloads
    // the controls; names typed earlier would be lost or would raise the save question.
    dlg.UserSelect(ids::kCountList, 5);  // 6 zones
    dlg.UserType(ids::kDeviceName, "新设备");
    for (int z = 0; z < 6; ++z) {
        dlg.UserType(ids::kZoneNameFirst + z, "区" + std::to_string(z));
        // Gives the types 8 down to 3 for the six zones, which are items that every type list has.
        dlg.UserSelect(ids::kZoneTypeFirst + z, 8 - z);
        for (int k = 0; k < kLinks; ++k) {
            const int n = LinkControl(z, k);
            dlg.UserSelect(n, 100 + z + k);
            // Selects by index, so the stored point is one more: 40 + z + k here is expected as 41
            // + z + k below.
            dlg.UserSelect(n + 1, 40 + z + k);
            dlg.UserSelect(n + 2, (z + k + 1) % 8);
        }
    }
    const Bytes before = ReadImage();
    dlg.UserClick(ids::kSaveButton);
    EXPECT_TRUE(Messages().empty());
    const Bytes after = ReadImage();
    ASSERT_EQ(after.size(), before.size());

    EXPECT_EQ(StrayChanges(before, after, DeviceOffsets(d)), std::vector<uint32_t>{});
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, d), 7);
    EXPECT_EQ(Element("ZDSB-NAME", 0, d), NameField("新设备"));
    for (int z = 0; z < kZones; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        // The six zones in use store their new types, and the two beyond the count store 254.
        EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(d, z)), z < 6 ? 8 - z : kAbsent);
        if (z >= 6) continue;
        EXPECT_EQ(Element("ZONE-NAME", 0, Zone(d, z)), NameField("区" + std::to_string(z)));
        for (int k = 0; k < kLinks; ++k) {
            EXPECT_EQ(Element("ZONE-LD", k, Zone(d, z)),
                      (Bytes{static_cast<uint8_t>(100 + z + k), static_cast<uint8_t>(41 + z + k)}));
            EXPECT_EQ(ElementByte("LD-ATTR", k, Zone(d, z)), (z + k + 1) % 8);
        }
    }
}

// Both ends of the device range with their neighbours, and one from the middle, so that errors at
// a boundary show on either side.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceZoneIsolationTest, ::testing::Values(0, 1, 63, 126, 127));

// The image holds eight present zones, but the attribute forces the shown count to one. A save
// writes what is shown, so the zones behind the first become absent even though the count was
// never touched.
TEST_F(DeviceZoneEditorTest, BusInfraredOnEightZoneDeviceSavesOneZone) {
    StoreDevice(20, 3, {2, 1, 1, 1, 1, 1, 1, 1});
    DeviceZoneEditor& dlg = Open(20);
    ASSERT_EQ(dlg.GetCurSel(ids::kCountList), 0);
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(20, 0)), 2);
    for (int z = 1; z < kZones; ++z) EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(20, z)), kAbsent);
}

TEST_F(DeviceZoneEditorTest, ZoneLessDeviceStillSavesNamesAndLinksFromDisabledControls) {
    for (uint8_t attr : {0, 5, 6}) {
        SCOPED_TRACE("attribute " + std::to_string(attr));
        // Repeated in every pass because the save at the end of the pass before has set all the
        // types to 254.
        StoreDevice(30, attr, kEight);
        DeviceZoneEditor& dlg = Open(30);
        ASSERT_EQ(EnabledZones(), 0);
        // What a load put into the disabled controls is what the save writes.
        dlg.SetWindowText(ids::kZoneNameFirst + 4, "隐藏");
        dlg.SetCurSel(LinkControl(7, 2), 77);
        dlg.SetCurSel(LinkControl(7, 2) + 1, 9);
        dlg.SetCurSel(LinkControl(7, 2) + 2, 6);
        dlg.UserClick(ids::kSaveButton);
        EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 30), attr);
        for (int z = 0; z < kZones; ++z)
            EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(30, z)), kAbsent);
        // A count of zero affects only the type bytes. Names and linkages are written for all the
        // zones, so they are still there when the zones are brought back.
        EXPECT_EQ(Element("ZONE-NAME", 0, Zone(30, 4)), NameField("隐藏"));
        EXPECT_EQ(Element("ZONE-LD", 2, Zone(30, 7)), (Bytes{77, 10}));
        EXPECT_EQ(ElementByte("LD-ATTR", 2, Zone(30, 7)), 6);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DeviceZoneEditorTest, RaisingCountFromFourToSixWantsTypesForTheNewZones) {
    StoreDevice(40, 1, {1, 2, 3, 4, 254, 254, 254, 254});
    DeviceZoneEditor& dlg = Open(40);
    ASSERT_EQ(dlg.GetCurSel(ids::kCountList), 3);
    ASSERT_TRUE(dlg.UserSelect(ids::kCountList, 5));
    EXPECT_EQ(EnabledZones(), 6);
    // The new zones were stored as 254, which is no item of the type list, so they start without a
    // selection.
    EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + 4), -1);
    EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + 5), -1);
    // Without a type the new zones stay as stored (absent) rather than becoming type 255.
    dlg.UserClick(ids::kSaveButton);
    // One heading covers both new zones.
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"防区类型错误!"});
    Types expected = {1, 2, 3, 4, 254, 254, 254, 254};
    for (int z = 0; z < kZones; ++z)
        EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(40, z)), expected[z]);

    dlg.UserSelect(ids::kZoneTypeFirst + 4, 6);
    dlg.UserSelect(ids::kZoneTypeFirst + 5, 0);
    dlg.UserClick(ids::kSaveButton);
    // Types 6 and 0 are accepted. Type 0 is a real choice and must not be mistaken for a missing
    // one.
    expected = {1, 2, 3, 4, 6, 0, 254, 254};
    for (int z = 0; z < kZones; ++z)
        EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(40, z)), expected[z]);
    // Loading the device again confirms that the six types alone bring back the count at index 5.
    Reload(40);
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), 5);
    EXPECT_EQ(EnabledZones(), 6);
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(DeviceZoneEditorTest, CountZeroItemSavesEveryZoneAbsentAndNoCountKeepsTheTypes) {
    StoreDevice(50, 1, kEight);
    DeviceZoneEditor& dlg = Open(50);
    ASSERT_TRUE(dlg.UserSelect(ids::kCountList, 8));  // "0"
    EXPECT_EQ(EnabledZones(), 0);
    dlg.UserClick(ids::kSaveButton);
    for (int z = 0; z < kZones; ++z) EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(50, z)), kAbsent);
    EXPECT_TRUE(Messages().empty());

    // Reloaded, a module with no zones shows no count rather than "0". A count nobody
    // chose is not taken for zero zones: the type bytes stay as the image holds them.
    Reload(50);
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), -1);
    // Changes the image behind the open dialog. Otherwise all the types would be 254 already, and
    // keeping them could not be told from writing 254 once more.
    SetElement("ZONE-SORT", 0, Zone(50, 0), {1});
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(50, 0)), 1);
    EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(50, 1)), kAbsent);
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"防区数量错误!"});
}

// --- what reloads and what does not -------------------------------------------------------------

TEST_F(DeviceZoneEditorTest, ChangingAttributeOrCountDiscardsUnsavedEditsWhenToldTo) {
    StoreDevice(6, 1, kEight);
    SetElement("ZDSB-NAME", 0, 6, NameField("旧名"));
    DeviceZoneEditor& dlg = Open(6);
    // One answer for each of the two questions below, queued before the choices that raise them.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    dlg.UserType(ids::kDeviceName, "新名");
    // The reload brings back the stored name but keeps the count just chosen: index 2, which is
    // three zones.
    dlg.UserSelect(ids::kCountList, 2);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "旧名");
    EXPECT_EQ(EnabledZones(), 3);

    dlg.UserType(ids::kDeviceName, "新名");
    // Attribute 5 has no zones, so the count moves to index 8, the item "0", and the earlier
    // choice of three is replaced.
    dlg.UserSelect(ids::kAttrList, 5);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "旧名");
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), 8);
    EXPECT_EQ(EnabledZones(), 0);
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 6), 1) << "a reload must not save";
    EXPECT_EQ(backend.SaveQuestions().size(), 2u);
}

TEST_F(DeviceZoneEditorTest, TypingAnUnlistedAttributeNeitherLoadsNorIsSaved) {
    StoreDevice(7, 2, kEight);
    DeviceZoneEditor& dlg = Open(7);
    dlg.UserType(ids::kDeviceName, "未存");
    // An attribute that names no item starts no reload, so no question is raised and the typed
    // name survives.
    ASSERT_TRUE(dlg.UserType(ids::kAttrList, "9"));
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "未存");
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 7), 2);
    // Saved now, the attribute names no item: it keeps its byte, the rest is written.
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 7), 2);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 7), NameField("未存"));
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"设备属性错误!"});
    EXPECT_EQ(dlg.GetWindowText(ids::kAttrList), "9");
}

TEST_F(DeviceZoneEditorTest, ClosingWithoutSavingWritesNothing) {
    DeviceZoneEditor& dlg = Open(12);
    const Bytes before = ReadImage();
    dlg.UserType(ids::kDeviceName, "改了");
    dlg.UserSelect(ids::kZoneTypeFirst, 3);
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    dlg.UserCancel();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(ReadImage(), before);
}

// --- work that is not saved yet ---------------------------------------------------------------

using platform::SaveAnswer;

// What the installer does that would drop the typed name: choose another device (from the
// list or by typing it), another attribute or zone count, or close the window.
enum class Leave { Device, TypedDevice, Attribute, Count, Close, Escape };

// Combines one way of leaving the edits with one answer to the question. The expected results are
// worked out in the test from these two values.
struct LeaveCase {
    const char* name;
    Leave leave;
    SaveAnswer answer;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class DeviceZoneLeaveTest : public DeviceZoneEditorTest,
                            public ::testing::WithParamInterface<LeaveCase> {
  protected:
    // Carries out the step under test. Each choice differs from what device 6 holds (attribute 1,
    // eight zones), so each one is a real change and not a repeated selection.
    static void Do(DeviceZoneEditor& dlg, Leave leave) {
        switch (leave) {
            case Leave::Device:
                dlg.UserSelect(ids::kDeviceList, 7);
                break;
            case Leave::TypedDevice:
                dlg.UserType(ids::kDeviceList, "设备07");
                break;
            case Leave::Attribute:
                dlg.UserSelect(ids::kAttrList, 2);
                break;
            case Leave::Count:
                dlg.UserSelect(ids::kCountList, 2);
                break;
            case Leave::Close:
                dlg.UserCancel();
                break;
            case Leave::Escape:
                dlg.UserEscape();
                break;
        }
    }
};

TEST_P(DeviceZoneLeaveTest, AsksFirstAndSavesDiscardsOrGoesBack) {
    const LeaveCase& c = GetParam();
    StoreDevice(6, 1, kEight);
    // Device 7 gets another attribute and name than device 6, so the checks can tell which of the
    // two was loaded.
    StoreDevice(7, 4, kEight);
    SetElement("ZDSB-NAME", 0, 6, NameField("旧名"));
    SetElement("ZDSB-NAME", 0, 7, NameField("七号"));
    DeviceZoneEditor& dlg = Open(6);
    ASSERT_TRUE(dlg.UserType(ids::kDeviceName, "新名"));
    ASSERT_TRUE(dlg.Modified());
    const Bytes before = ReadImage();
    // Must come before the action, since the question is asked and answered while the action runs.
    backend.ExpectSaveAnswer(c.answer);

    Do(dlg, c.leave);

    // Exactly one question, however the edits are left.
    EXPECT_EQ(backend.SaveQuestions(), std::vector<std::string>{"当前修改尚未保存，是否保存？"});
    EXPECT_TRUE(Messages().empty());
    const bool device = c.leave == Leave::Device || c.leave == Leave::TypedDevice;
    const bool closing = c.leave == Leave::Close || c.leave == Leave::Escape;
    if (c.answer == SaveAnswer::Cancel) {
        // Back to the edit: nothing written, the choice taken back, the name still typed.
        EXPECT_EQ(ReadImage(), before);
        EXPECT_TRUE(dlg.IsOpen());
        EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 6);
        EXPECT_EQ(dlg.GetWindowText(ids::kDeviceList), "设备06 旧名") << "the saved name";
        // A refused choice is taken back in the lists: attribute 1 and count index 7 are what the
        // device had before.
        EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), 1);
        EXPECT_EQ(dlg.GetCurSel(ids::kCountList), 7);
        EXPECT_EQ(EnabledZones(), 8);
        EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "新名");
        EXPECT_TRUE(dlg.Modified());
        return;
    }
    // Saved, the name is device 6's with everything else as it was; discarded, the image
    // is untouched.
    if (c.answer == SaveAnswer::Save) {
        EXPECT_EQ(Element("ZDSB-NAME", 0, 6), NameField("新名"));
        // The question comes after the list has already changed, but the save must still use the
        // old choice. In the attribute case, 2 is selected and 1 has to stay stored.
        EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 6), 1) << "the attribute the name was typed with";
        // Only the bytes of the name may differ. In the count case this also proves that the three
        // zones just chosen were not yet written as types.
        EXPECT_EQ(StrayChanges(before, ReadImage(), Offsets({{"ZDSB-NAME", 0, 6}})),
                  std::vector<uint32_t>{});
    } else {
        EXPECT_EQ(ReadImage(), before);
    }
    EXPECT_EQ(dlg.IsOpen(), !closing);
    if (closing) return;
    if (device) {
        EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 7);
        EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "七号");
        EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), 4);
        EXPECT_FALSE(dlg.Modified()) << "a load leaves nothing unsaved";
    } else {
        // The new shape stays chosen over what the image holds; it is itself unsaved.
        EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 6);
        // The controls were reloaded after the answer, so the name shown is whatever the image
        // holds by then.
        EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName),
                  c.answer == SaveAnswer::Save ? "新名" : "旧名");
        EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), c.leave == Leave::Attribute ? 2 : 1);
        EXPECT_EQ(EnabledZones(), c.leave == Leave::Count ? 3 : 8);
        EXPECT_TRUE(dlg.Modified());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceZoneLeaveTest,
    ::testing::Values(LeaveCase{"DeviceSave", Leave::Device, SaveAnswer::Save},
                      LeaveCase{"DeviceDiscard", Leave::Device, SaveAnswer::Discard},
                      LeaveCase{"DeviceCancel", Leave::Device, SaveAnswer::Cancel},
                      LeaveCase{"TypedDeviceSave", Leave::TypedDevice, SaveAnswer::Save},
                      LeaveCase{"TypedDeviceCancel", Leave::TypedDevice, SaveAnswer::Cancel},
                      LeaveCase{"AttributeSave", Leave::Attribute, SaveAnswer::Save},
                      LeaveCase{"AttributeDiscard", Leave::Attribute, SaveAnswer::Discard},
                      LeaveCase{"AttributeCancel", Leave::Attribute, SaveAnswer::Cancel},
                      LeaveCase{"CountSave", Leave::Count, SaveAnswer::Save},
                      LeaveCase{"CountDiscard", Leave::Count, SaveAnswer::Discard},
                      LeaveCase{"CountCancel", Leave::Count, SaveAnswer::Cancel},
                      LeaveCase{"CloseSave", Leave::Close, SaveAnswer::Save},
                      LeaveCase{"CloseDiscard", Leave::Close, SaveAnswer::Discard},
                      LeaveCase{"CloseCancel", Leave::Close, SaveAnswer::Cancel},
                      LeaveCase{"EscapeCancel", Leave::Escape, SaveAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// No answer is queued in this test, because none of its steps may raise the question: moving
// between unedited devices, choosing a new shape after a save, and closing after a save.
TEST_F(DeviceZoneEditorTest, NothingIsAskedWhileNothingWasChanged) {
    StoreDevice(6, 1, kEight);
    DeviceZoneEditor& dlg = Open(6);
    EXPECT_FALSE(dlg.Modified()) << "loading is no change";
    dlg.UserSelect(ids::kDeviceList, 9);
    dlg.UserType(ids::kDeviceList, "设备10");
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 10);
    // Edits that were saved are no longer unsaved.
    dlg.UserType(ids::kDeviceName, "存了");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_FALSE(dlg.Modified());
    dlg.UserSelect(ids::kCountList, 4);  // a reload in another shape drops no edits
    dlg.UserSelect(ids::kAttrList, 2);
    EXPECT_TRUE(backend.SaveQuestions().empty());
    // ... but the shape chosen is unsaved until it is saved.
    EXPECT_TRUE(dlg.Modified());
    dlg.UserClick(ids::kSaveButton);
    dlg.UserCancel();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_TRUE(backend.SaveQuestions().empty());
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 10), 2);
}

// The attribute is chosen without any other edit. Changing the shape further would not ask, but
// going to another device would drop the choice, so there the question has to come. The answer
// stores 7 in device 6 before device 8 is loaded.
TEST_F(DeviceZoneEditorTest, AnUnsavedAttributeIsAskedAboutBeforeAnotherDevice) {
    StoreDevice(6, 1, kEight);
    DeviceZoneEditor& dlg = Open(6);
    dlg.UserSelect(ids::kAttrList, 7);
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    dlg.UserSelect(ids::kDeviceList, 8);
    EXPECT_EQ(backend.SaveQuestions().size(), 1u);
    EXPECT_EQ(ElementByte("ZDSB-ATTR", 0, 6), 7);
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 8);
}

TEST_F(DeviceZoneEditorTest, ASaveThatRefusesAFieldStaysOnTheDeviceWithTheFieldFocused) {
    StoreDevice(6, 1, kEight);
    DeviceZoneEditor& dlg = Open(6);
    dlg.UserType(ids::kDeviceName, "新名");
    // The linkage is typed before the type on purpose: the order of the messages and the focus
    // must follow the order in which the save handles the fields, not the order of typing.
    ASSERT_TRUE(dlg.UserType(LinkControl(4, 1) + 2, "九"));  // names no linkage attribute
    ASSERT_TRUE(dlg.UserType(ids::kZoneTypeFirst + 5, "无"));  // nor a type
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    // The answer asks for a save, but the save cannot complete, so the change of device has to be
    // called off.
    dlg.UserSelect(ids::kDeviceList, 7);

    // The rest was written; the selection and the refused text stay for the installer to
    // put right, starting from the first field refused.
    EXPECT_EQ(FirstWords(Messages()), (std::vector<std::string>{"防区类型错误!", "联动属性错误!"}));
    EXPECT_EQ(dlg.Focus(), ids::kZoneTypeFirst + 5);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 6), NameField("新名"));
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceList), 6);
    EXPECT_EQ(dlg.GetWindowText(LinkControl(4, 1) + 2), "九");
    EXPECT_TRUE(dlg.Modified());
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "") << "nothing claims it was saved";

    // Closing asks again, and a failed save keeps the window open.
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    dlg.UserCancel();
    EXPECT_TRUE(dlg.IsOpen());
    // One question for the change of device and one for closing: the unfinished save did not mark
    // the edits as saved.
    EXPECT_EQ(backend.SaveQuestions().size(), 2u);
}

TEST_F(DeviceZoneEditorTest, ABadSaveSaysInOneBoxWhichZoneAndLinkAndWhatIsAllowed) {
    StoreDevice(6, 1, kEight);
    // A stored attribute that the refused text must not replace; it is checked again at the end.
    SetElement("LD-ATTR", 1, Zone(6, 4), {3});
    DeviceZoneEditor& dlg = Open(6);
    dlg.UserType(ids::kDeviceName, "新名");
    ASSERT_TRUE(dlg.UserType(ids::kZoneTypeFirst + 5, "无"));
    ASSERT_TRUE(dlg.UserType(LinkControl(4, 1), "128"));
    ASSERT_TRUE(dlg.UserType(LinkControl(7, 0), "300"));
    ASSERT_TRUE(dlg.UserType(LinkControl(4, 1) + 1, "0"));
    ASSERT_TRUE(dlg.UserType(LinkControl(4, 1) + 2, "九"));
    dlg.UserClick(ids::kSaveButton);

    // The expected choices are joined from the model's own lists, so a changed item text does not
    // break this test. Short lists are spelled out with "、" between the items, while devices and
    // points are given as a range from the first to the last.
    std::string types;
    for (const std::string& item : model::ZoneTypeItems(5)) types += (types.empty() ? "" : "、") + item;
    std::string attrs;
    for (const std::string& item : model::LinkPropertyItems()) attrs += (attrs.empty() ? "" : "、") + item;
    const std::vector<std::string>& devices = model::LinkDeviceItems();
    const std::vector<std::string>& points = model::LinkPointItems();
    // One string in the list means one box. Its lines go by kind of field, and the last line sums
    // up what was saved and what was kept. Zone 8 comes before zone 5 in the linkage lines because
    // link 1 of all the zones is handled before link 2.
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "防区类型错误! 防区6（可选：" + types + "）\n"
                  "联动设备错误! 防区8 1号联动、防区5 2号联动（可选：" + devices.front() + "-" +
                  devices.back() + "）\n"
                  "联动点数错误! 防区5 2号联动（可选：" + points.front() + "-" + points.back() +
                  "）\n"
                  "联动属性错误! 防区5 2号联动（可选：" + attrs + "）\n"
                  "已保存：设备06的其余设置；保留原值：防区6类型、防区8 1号联动设备号、"
                  "防区5 2号联动设备号、防区5 2号联动点数、防区5 2号联动属性。"});
    // Linkages go link by link, as the save writes them. What the summary says was stored
    // and kept, is.
    EXPECT_EQ(Element("ZDSB-NAME", 0, 6), NameField("新名"));
    EXPECT_EQ(ElementByte("ZONE-SORT", 0, Zone(6, 5)), kEight[5]);
    EXPECT_EQ(ElementByte("LD-ATTR", 1, Zone(6, 4)), 3);
    EXPECT_EQ(dlg.Focus(), ids::kZoneTypeFirst + 5);
}

TEST_F(DeviceZoneEditorTest, ASuccessfulSaveSaysSoInTheDialogForTwoSeconds) {
    DeviceZoneEditor& dlg = Open(6);
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "");
    dlg.UserType(ids::kDeviceName, "新名");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "已保存");
    EXPECT_TRUE(Messages().empty()) << "no message box";
    backend.Headless().Advance(1900);
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "已保存");
    // The clock now stands at 2100 ms, past the two seconds, so the note has to be gone. At 1900
    // ms it still had to be there.
    backend.Headless().Advance(200);
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "");
    // The timer is stopped once the note is cleared, so it does not go on firing.
    EXPECT_EQ(backend.Headless().TimerCount(), 0u);

    // A save that refuses a field takes an earlier "已保存" away at once.
    dlg.UserClick(ids::kSaveButton);
    ASSERT_TRUE(dlg.UserType(ids::kAttrList, "九"));
    dlg.UserClick(ids::kSaveButton);
    // The clock was not advanced after the earlier save, so the note can only have been removed by
    // the refusal itself.
    EXPECT_EQ(dlg.GetWindowText(ids::kSavedNote), "");
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"设备属性错误!"});
    EXPECT_EQ(dlg.Focus(), ids::kAttrList);
}

TEST_F(DeviceZoneEditorTest, AskingForADeviceMovesTheFocusToTheDeviceList) {
    DeviceZoneEditor& dlg = Open(6);
    dlg.UserFocus(ids::kDeviceName);
    // The text names no device, so nothing is selected and the save has to ask for one.
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "设备"));
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"请选择终端设备!"});
    EXPECT_EQ(dlg.Focus(), ids::kDeviceList);
}

// --- failures ---------------------------------------------------------------------------------

TEST_F(DeviceZoneEditorTest, TypedDeviceTextTouchesNoElementAndAsksForADevice) {
    StoreDevice(0, 1, kEight);
    DeviceZoneEditor& dlg = Open();
    // "设备5" is neither the item "设备05" nor a plain number. The text is therefore not matched,
    // although "5" on its own would be.
    ASSERT_TRUE(dlg.UserType(ids::kDeviceList, "设备5"));
    ASSERT_EQ(dlg.GetCurSel(ids::kDeviceList), -1);
    dlg.UserType(ids::kDeviceName, "无主");
    const Bytes before = ReadImage();

    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ReadImage(), before);
    // Without a device there is nothing to reload, so choosing a count asks for the device too.
    // That accounts for the second of the two messages below.
    dlg.UserSelect(ids::kCountList, 2);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "无主") << "no load either";
    EXPECT_EQ(FirstWords(Messages()), (std::vector<std::string>{"请选择终端设备!", "请选择终端设备!"}));
}

TEST_F(DeviceZoneEditorTest, AFailedLoadEmptiesTheControlsAndRefusesSavesUntilALoadSucceeds) {
    StoreDevice(3, 2, kEight);
    SetElement("ZDSB-NAME", 0, 3, NameField("三号"));
    SetElement("ZDSB-NAME", 0, 4, NameField("四号"));
    DeviceZoneEditor& dlg = Open(3);
    ASSERT_EQ(dlg.GetWindowText(ids::kDeviceName), "三号");
    const Bytes before = ReadImage();
    {
        platform::BinaryFile holder;  // exclusive: the editor's opens fail while it lives
        ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));
        // The selection moves to device 4, but its data cannot be read while the file is held. The
        // holder is released at the end of this block, so the reads of the image below work again.
        dlg.UserSelect(ids::kDeviceList, 4);
    }
    // Nothing of device 3 is left to be saved as device 4's.
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "");
    EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), -1);
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), -1);
    for (int z = 0; z < kZones; ++z) {
        EXPECT_EQ(dlg.GetWindowText(ids::kZoneNameFirst + z), "") << z;
        EXPECT_EQ(dlg.GetCurSel(ids::kZoneTypeFirst + z), -1) << z;
        for (int k = 0; k < kLinks; ++k) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.GetCurSel(LinkControl(z, k) + i), -1);
        }
    }
    dlg.UserType(ids::kDeviceName, "误存");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(ReadImage(), before);
    // The first message comes from the failed load. The second comes from the save, which is
    // refused although the file is free again, because the controls do not hold a loaded device.
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>(2, "配置文件正被其他程序使用!"));

    // Choosing the count reloads the whole device, attribute and count included, once the
    // installer lets the typed name go.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    ASSERT_TRUE(dlg.UserSelect(ids::kCountList, 2));
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceName), "四号");
    EXPECT_EQ(dlg.GetCurSel(ids::kAttrList), 1);
    // The count just chosen was index 2, but the list shows the stored eight zones. A choice made
    // over empty controls serves only to start the load and is not kept.
    EXPECT_EQ(dlg.GetCurSel(ids::kCountList), 7);
    dlg.UserType(ids::kDeviceName, "新四号");
    dlg.UserClick(ids::kSaveButton);
    EXPECT_EQ(Element("ZDSB-NAME", 0, 4), NameField("新四号"));
    // The comparison goes back to before the failed load, so it covers the refused save as well as
    // the one that succeeded.
    EXPECT_EQ(StrayChanges(before, ReadImage(), DeviceOffsets(4)), std::vector<uint32_t>{});
    EXPECT_EQ(Messages().size(), 2u);
}

// A held image is named as such; a missing one is the plain open failure.
TEST_F(DeviceZoneEditorTest, SaveThatCannotOpenWritesNothingAndCreatesNothing) {
    DeviceZoneEditor& dlg = Open(3);
    {
        const Bytes before = ReadImage();
        ConfigImage holder;
        ASSERT_TRUE(holder.OpenRead());
        dlg.UserClick(ids::kSaveButton);
        // Closed before the image is read back, since the open file would keep the test itself
        // from reading it.
        holder.Close();
        EXPECT_EQ(ReadImage(), before);
    }
    std::filesystem::remove(kImageFileName);
    dlg.UserClick(ids::kSaveButton);
    // A save works on an existing image only; it must not leave a new file that holds nothing but
    // one device.
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
    EXPECT_EQ(FirstWords(Messages()), (std::vector<std::string>{"配置文件正被其他程序使用!", "打开文件失败!"}));
}

TEST_F(DeviceZoneEditorTest, WriteThatFailsAfterOpeningIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << editors_testing::kNoFileSizeLimit;
#else
    DeviceZoneEditor& dlg = Open(3);
    // A file size limit below the linkage items makes the writes fail once the image is
    // open, as a full disk would; the save must not pass for a success.
    {
        // Device 3 starts at zone column 24, so its third link lies at 37000 + (2 * 1024 + 24) * 2
        // = 41144, past this limit. The image opens as usual and the write there fails. The limit
        // is lifted at the end of the block, before the messages are checked.
        editors_testing::FileSizeLimit limit(40000);
        dlg.UserClick(ids::kSaveButton);
    }
    EXPECT_EQ(FirstWords(Messages()), std::vector<std::string>{"读写文件失败!"});
#endif
}

}  // namespace
