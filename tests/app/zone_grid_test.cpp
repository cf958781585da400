// 防区总表 on the headless backend: its edits, bulk changes and copies leave the image
// exactly as the device and zone editor's save of the same values does; its refusals
// name the zone; it filters, searches and sorts; it asks before dropping typed work.

#include "app/zone_grid.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/fields_testing.h"
#include "model/param_labels.h"
#include "model/params.h"
#include "platform/system/gbk.h"

namespace {

using app::ZoneGrid;
using editors::DeviceZoneEditor;
using editors_testing::Bytes;
namespace gid = app::zone_grid_ids;
namespace eid = editors::device_zone_ids;

// Checks the zone grid with the device and zone editor as the yardstick: ByEditor and ByGrid each
// start from the image SetUp prepared, enter values through one of the two dialogs, save, and
// return the image for a comparison byte by byte. Other tests drive the grid alone and look at its
// messages, its shown rows and single elements. The runs share one image, so start_ is written
// back before each compared run. Zones count from 0 here, eight to a device, so device 5 zone 2 is
// column 42; the messages count zones from 1.
uint32_t Col(int device, int zone) { return static_cast<uint32_t>(device * 8 + zone); }

// What one zone is to hold: each value nothing where it stays as it is.
struct ZoneSet {
    int device, zone;
    const char* name = nullptr;
    int type = -1;
    int link = -1;  // 0 to 2
    // These three have an effect only when link is set. The point is a list index, one less than
    // the point's number: index 8 is point 9.
    int linkDevice = -1, linkPointIndex = -1, linkProperty = -1;
};

class ZoneGridTest : public editors_testing::EditorImageTest {
  protected:
    void SetUp() override {
        EditorImageTest::SetUp();
        // A bus infrared device (one zone) with the factory's types still on the others, a
        // device of five zones, and a device whose zones drive other points.
        SetElement("ZDSB-ATTR", 0, 4, {3});
        // Puts 254 into zones 5 to 7 of device 5, columns 45 to 47, which the grid then shows as
        // zones the device doesn't have. Zones 0 to 4 are the five that remain.
        for (int z = 5; z < ZoneGrid::kZonesPerDevice; ++z) SetElement("ZONE-SORT", 0, Col(5, z), {254});
        SetElement("ZONE-SORT", 0, Col(5, 1), {3});
        SetElement("ZONE-SORT", 0, Col(5, 4), {6});
        // Points the second linkage of device 5's third zone at device 40, point 9; the next line
        // gives it property 7. The filter test expects exactly this as "40-09 7:异常取反".
        SetElement("ZONE-LD", 1, Col(5, 2), {40, 9});
        SetElement("LD-ATTR", 1, Col(5, 2), {7});
        SetElement("ZONE-NAME", 0, Col(5, 0), NameField("大门"));
        start_ = ReadImage();
    }
    void TearDown() override {
        backend.defaultModal = nullptr;
        EditorImageTest::TearDown();
    }

    // Builds a name as the image stores it: GBK bytes in a field of 16, filled up with zeros. 大门
    // gives four bytes and twelve zeros; a name over 16 bytes would be cut by the resize.
    static Bytes NameField(const std::string& utf8) {
        const std::string gbk = platform::Utf8ToGbk(utf8);
        Bytes field(gbk.begin(), gbk.end());
        field.resize(16, 0);
        return field;
    }

    // The row the grid shows the zone in.
    static int RowOf(const ZoneGrid& grid, int device, int zone) {
        // ZoneGrid::RowOf identifies the zone whatever is on show, while its place among
        // ShownZones is the list row, which moves with filters and sorting. A zone that is
        // filtered out gives -1.
        const std::vector<int>& shown = grid.ShownZones();
        const auto at = std::find(shown.begin(), shown.end(), ZoneGrid::RowOf(device, zone));
        return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
    }
    static void SelectZones(ZoneGrid& grid, const std::vector<std::pair<int, int>>& zones) {
        std::vector<int> rows;
        for (auto [d, z] : zones) rows.push_back(RowOf(grid, d, z));
        ASSERT_TRUE(grid.UserSelectRows(gid::kGrid, rows));
    }

    // The image after the editor saved the zones, device by device, from the start image.
    Bytes ByEditor(const std::vector<ZoneSet>& sets, int zoneCount = -1) {
        WriteImage(start_);
        std::vector<int> devices;
        for (const ZoneSet& s : sets) {
            // Collects each device once, in the order of first mention, so that all its sets go
            // into one editor session and one save. A zone may turn up in several sets, since one
            // set carries one linkage at most.
            if (std::find(devices.begin(), devices.end(), s.device) == devices.end()) {
                devices.push_back(s.device);
            }
        }
        for (int d : devices) {
            DeviceZoneEditor editor;
            editor.Create();
            EXPECT_TRUE(editor.UserSelect(eid::kDeviceList, d));
            if (zoneCount >= 0) {
                EXPECT_TRUE(editor.UserSelect(eid::kCountList, zoneCount - 1));
            }
            for (const ZoneSet& s : sets) {
                if (s.device != d) continue;
                if (s.name) {
                    EXPECT_TRUE(editor.UserType(eid::kZoneNameFirst + s.zone, s.name));
                }
                if (s.type >= 0) {
                    EXPECT_TRUE(editor.UserSelect(eid::kZoneTypeFirst + s.zone, s.type));
                }
                if (s.link < 0) continue;
                if (s.linkDevice >= 0) {
                    EXPECT_TRUE(
                        editor.UserSelect(eid::LinkDeviceControl(s.zone, s.link), s.linkDevice));
                }
                if (s.linkPointIndex >= 0) {
                    EXPECT_TRUE(
                        editor.UserSelect(eid::LinkPointControl(s.zone, s.link), s.linkPointIndex));
                }
                if (s.linkProperty >= 0) {
                    EXPECT_TRUE(
                        editor.UserSelect(eid::LinkAttrControl(s.zone, s.link), s.linkProperty));
                }
            }
            EXPECT_TRUE(editor.UserClick(eid::kSaveButton));
            // A refusal here would mean the editor saved nothing, and the returned image would be
            // a false yardstick.
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            editor.EndDialog(platform::IDCANCEL);
        }
        return ReadImage();
    }

    // The same values set in the grid's fields for the zones selected together.
    Bytes ByGrid(const std::vector<std::pair<int, int>>& zones, const ZoneSet& s) {
        // zones says where to write and s says what: the device and zone inside s are not read.
        // Writing start_ back first keeps the result independent of an editor run just before.
        WriteImage(start_);
        ZoneGrid grid;
        grid.Create();
        SelectZones(grid, zones);
        if (s.name) {
            EXPECT_TRUE(grid.UserType(gid::kNameEdit, s.name));
        }
        if (s.type >= 0) {
            EXPECT_TRUE(grid.UserSelect(gid::kTypeBox, s.type));
        }
        if (s.link >= 0) {
            if (s.linkDevice >= 0) {
                EXPECT_TRUE(grid.UserSelect(gid::LinkDeviceBox(s.link), s.linkDevice));
            }
            if (s.linkPointIndex >= 0) {
                EXPECT_TRUE(grid.UserSelect(gid::LinkPointBox(s.link), s.linkPointIndex));
            }
            if (s.linkProperty >= 0) {
                EXPECT_TRUE(grid.UserSelect(gid::LinkPropertyBox(s.link), s.linkProperty));
            }
        }
        EXPECT_TRUE(grid.UserClick(gid::kSaveButton));
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_EQ(grid.GetWindowText(gid::kSavedNote), editors::EditorDialog::kSavedText);
        grid.EndDialog(platform::IDCANCEL);
        return ReadImage();
    }

    Bytes start_;
};

TEST_F(ZoneGridTest, AZoneSavedInTheGridIsTheEditorsSaveOfTheSameValues) {
    struct Case {
        const char* what;
        ZoneSet set;
    };
    // The numbers are list items. In the first case point index 6 is point 7; in the last, 127 and
    // 63 pick the last device, 127, and the last point, 64.
    const Case cases[] = {
        {"a name, a type and a whole linkage", {2, 3, "前门", 3, 0, 10, 6, 2}},
        {"only the linkage's point", {2, 6, nullptr, -1, 2, -1, 40, -1}},
        {"only the linkage's device", {7, 0, nullptr, -1, 1, 99, -1, -1}},
        // The editor's save writes 254 into the types past the one zone the attribute
        // allows; the grid's save of that device's zone does the same.
        {"the one zone of a bus infrared device", {4, 0, nullptr, 4, -1}},
        {"a zone of a device with five", {5, 4, "后窗", 1, 1, 127, 63, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes editor = ByEditor({c.set});
        const Bytes grid = ByGrid({{c.set.device, c.set.zone}}, c.set);
        EXPECT_EQ(grid, editor);
        // Two dialogs that both saved nothing would agree as well, so the image must also differ
        // from the start.
        EXPECT_NE(grid, start_);
    }
}

TEST_F(ZoneGridTest, ABulkChangeIsTheEditorsSaveOfEachZone) {
    // The type and the third linkage's property for sixteen zones of two devices, and
    // for the one zone of the bus infrared device.
    std::vector<std::pair<int, int>> zones;
    std::vector<ZoneSet> sets;
    for (int d : {2, 3}) {
        for (int z = 0; z < ZoneGrid::kZonesPerDevice; ++z) {
            zones.emplace_back(d, z);
            // Device and point stay at -1, so each zone keeps its own target and the third linkage
            // changes in its property alone, to item 5.
            sets.push_back({d, z, nullptr, 2, 2, -1, -1, 5});
        }
    }
    zones.emplace_back(4, 0);
    sets.push_back({4, 0, nullptr, 2, 2, -1, -1, 5});
    const Bytes editor = ByEditor(sets);
    EXPECT_EQ(ByGrid(zones, {0, 0, nullptr, 2, 2, -1, -1, 5}), editor);
}

TEST_F(ZoneGridTest, ACopyIsTheEditorsSaveOfTheSourcesValuesOnEachTarget) {
    // Device 5's five zones with their names, types and linkages, as read from the image.
    WriteImage(start_);
    std::vector<ZoneSet> sets;
    // ZoneSet keeps bare pointers to the names, so this vector is filled to the end before the
    // first c_str() is taken and stays unchanged while sets is in use. Growing it later could move
    // the strings and leave the pointers dangling.
    std::vector<std::string> names;
    for (int z = 0; z < 5; ++z) {
        names.push_back(editors::ShownGbkField(Element("ZONE-NAME", 0, Col(5, z))));
    }
    for (int target : {7, 9}) {
        for (int z = 0; z < 5; ++z) {
            const Bytes type = Element("ZONE-SORT", 0, Col(5, z));
            ZoneSet base{target, z, nullptr, type[0]};
            base.name = names[static_cast<size_t>(z)].c_str();
            sets.push_back(base);
            for (int k = 0; k < 3; ++k) {
                // A set has room for one linkage, so each zone needs three more sets beside the
                // one with its name and type: 2 targets by 5 zones by 4 sets make 40.
                const Bytes link = Element("ZONE-LD", k, Col(5, z));
                const Bytes property = Element("LD-ATTR", k, Col(5, z));
                // Device and property bytes serve as list items directly, but points are stored
                // from 1 and their list starts at 0: the stored pair {40, 9} becomes items 40 and
                // 8.
                sets.push_back({target, z, nullptr, -1, k, link[0], link[1] - 1, property[0]});
            }
        }
    }
    // The 5 has the editor set each target to the source's five zones, which the grid's copy must
    // do as well for the images to match.
    const Bytes editor = ByEditor(sets, 5);

    WriteImage(start_);
    ZoneGrid grid;
    grid.Create();
    // The source list has no leading entry for all devices, so item 5 is device 5. In the device
    // filter the same device is item 6.
    ASSERT_TRUE(grid.UserSelect(gid::kCopySource, 5));
    ASSERT_TRUE(grid.UserClick(gid::kCopyNamesCheck));
    // Targets are devices, not zones: one selected zone is enough to choose its device, and the
    // two of device 9 must give one entry in the question.
    SelectZones(grid, {{7, 2}, {9, 0}, {9, 1}});
    backend.ExpectAnswer(true);
    ASSERT_TRUE(grid.UserClick(gid::kCopyButton));
    ASSERT_EQ(backend.Questions().size(), 1u);
    EXPECT_NE(backend.Questions()[0].find(
                  "把设备 005 的 5 个防区及其联动（连同名称）复制到设备 007、009"),
              std::string::npos)
        << backend.Questions()[0];
    EXPECT_EQ(ReadImage(), editor);
}

TEST_F(ZoneGridTest, ACopyLeavesOutATargetWhoseKindHasFewerZones) {
    ZoneGrid grid;
    grid.Create();
    ASSERT_TRUE(grid.UserSelect(gid::kCopySource, 5));
    SelectZones(grid, {{4, 0}, {60, 0}});  // one zone; an indicator board has none
    ASSERT_TRUE(grid.UserClick(gid::kCopyButton));
    // With no target left there is nothing to confirm, so the refusal comes without a question,
    // and a single message covers both devices.
    EXPECT_TRUE(backend.Questions().empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("设备 004：其属性只允许 1 个防区，源设备有 5 个"),
              std::string::npos)
        << Messages()[0];
    EXPECT_NE(Messages()[0].find("设备 060：其属性只允许 0 个防区"), std::string::npos);
    EXPECT_EQ(ReadImage(), start_);
}

TEST_F(ZoneGridTest, ARefusalNamesTheZoneAndWhatMayBeChosenAndWritesNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> zones;
        int control;
        const char* typed;
        std::string starts;
        std::string has;
    };
    const std::string link2 = std::string(model::LabelOf(model::Param::ZoneLd)) + "2";
    const Case cases[] = {
        {"a type no item names",
         {{2, 3}},
         gid::kTypeBox,
         "九",
         "防区类型错误!",
         "设备 002 防区 4：“九”不是可选的一项。可选：屏蔽、立即"},
        {"a device past the list",
         {{2, 3}},
         gid::LinkDeviceBox(1),
         "128",
         "联动设备错误!",
         "设备 002 防区 4 " + link2 + "：“128”不是可选的一项。可选：00 至 127"},
        {"a point past the list",
         {{2, 3}},
         gid::LinkPointBox(1),
         "65",
         "联动点数错误!",
         "可选：01 至 64"},
        // The first zone's list shows item 5 as 警情发布; the first three zones of a
        // device have 禁止 there.
        {"a type another zone of the selection lacks",
         {{2, 3}, {3, 1}},
         gid::kTypeBox,
         "警情发布",
         "防区类型错误!",
         "设备 003 防区 2没有类型“警情发布”"},
        // Never cut while typed: the whole name stays in the field and the save says why.
        {"a name longer than its field",
         {{2, 3}},
         gid::kNameEdit,
         "一二三四五六七八九",
         std::string(model::LabelOf(model::Param::ZoneName)) + "超长！",
         "设备 002 防区 4"},
    };
    // 128 and 65 are one past the end of their lists, and nine Chinese characters take 18 bytes in
    // GBK where the name field holds 16. Each case opens its own grid on a restored image, with
    // earlier messages cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteImage(start_);
        backend.ClearMessages();
        ZoneGrid grid;
        grid.Create();
        SelectZones(grid, c.zones);
        ASSERT_TRUE(grid.UserType(c.control, c.typed));
        ASSERT_TRUE(grid.UserClick(gid::kSaveButton));
        EXPECT_EQ(grid.GetWindowText(gid::kSavedNote), "");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].rfind(c.starts, 0), 0u) << Messages()[0];
        EXPECT_NE(Messages()[0].find(c.has), std::string::npos) << Messages()[0];
        EXPECT_EQ(grid.Focus(), c.control);
        if (c.control == gid::kNameEdit) EXPECT_EQ(grid.GetWindowText(c.control), c.typed);
        EXPECT_EQ(ReadImage(), start_);
        EXPECT_TRUE(grid.Modified());
        // The refused entry is still unsaved, so cancelling asks what to do with it; the answer
        // has to be queued before UserCancel.
        backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
        grid.UserCancel();
    }
}

TEST_F(ZoneGridTest, AbsentZonesShowAndAreNotChanged) {
    ZoneGrid grid;
    grid.Create();
    const int row = RowOf(grid, 5, 6);
    EXPECT_EQ(grid.ListCell(gid::kGrid, row, gid::kTypeColumn), "（无此防区）");
    SelectZones(grid, {{5, 6}});
    EXPECT_FALSE(grid.IsWindowEnabled(gid::kSaveButton));
    EXPECT_FALSE(grid.IsWindowEnabled(gid::kTypeBox));
    // With a present zone among them, the absent ones are left and said to be.
    SelectZones(grid, {{5, 4}, {5, 6}, {5, 7}});
    ASSERT_TRUE(grid.UserSelect(gid::kTypeBox, 2));
    ASSERT_TRUE(grid.UserClick(gid::kSaveButton));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "已保存 1 个防区；所选的另外 2 个防区不存在，未修改。");
    EXPECT_EQ(Element("ZONE-SORT", 0, Col(5, 4)), Bytes{2});
    // Overwriting the 254 would turn the absent zone into a present one, so it must survive a save
    // whose selection included it.
    EXPECT_EQ(Element("ZONE-SORT", 0, Col(5, 6)), Bytes{254});
}

TEST_F(ZoneGridTest, FiltersSearchAndSortChooseTheRows) {
    ZoneGrid grid;
    grid.Create();
    EXPECT_EQ(grid.ListRowCount(gid::kGrid), ZoneGrid::kZoneRows);
    const std::string all = std::to_string(ZoneGrid::kZoneRows);
    EXPECT_EQ(grid.GetWindowText(gid::kShownLabel), "共 " + all + " 个防区，显示 " + all + " 个，选中 0 个");
    // The device list names each device.
    EXPECT_EQ(grid.GetItemText(gid::kDeviceFilter, 61),
              "060 " + editors::ShownGbkField(Element("ZDSB-NAME", 0, 60)));

    // Item 0 of a filter means no filtering, so device 5 is item 6; the zone and linkage filters
    // below are shifted by one in the same way.
    ASSERT_TRUE(grid.UserSelect(gid::kDeviceFilter, 5 + 1));
    EXPECT_EQ(grid.ShownZones().size(), static_cast<size_t>(ZoneGrid::kZonesPerDevice));
    ASSERT_TRUE(grid.UserType(gid::kSearchEdit, "大门"));
    EXPECT_EQ(grid.ShownZones(), std::vector<int>{ZoneGrid::RowOf(5, 0)});
    ASSERT_TRUE(grid.UserType(gid::kSearchEdit, ""));
    ASSERT_TRUE(grid.UserType(gid::kTypeFilter, "（无此防区）"));
    EXPECT_EQ(grid.ShownZones(), (std::vector<int>{ZoneGrid::RowOf(5, 5), ZoneGrid::RowOf(5, 6),
                                                   ZoneGrid::RowOf(5, 7)}));
    ASSERT_TRUE(grid.UserSelect(gid::kTypeFilter, 0));
    ASSERT_TRUE(grid.UserSelect(gid::kZoneFilter, 2 + 1));
    EXPECT_EQ(grid.ShownZones(), std::vector<int>{ZoneGrid::RowOf(5, 2)});

    // Every zone that drives device 40: the one the fixture set, and device 40's own,
    // whose third linkage the factory points at their device.
    ASSERT_TRUE(grid.UserSelect(gid::kDeviceFilter, 0));
    ASSERT_TRUE(grid.UserSelect(gid::kZoneFilter, 0));
    ASSERT_TRUE(grid.UserSelect(gid::kLinkFilter, 40 + 1));
    // Unsorted rows go by device and then zone, so device 5's zone comes before the eight of
    // device 40. It matches by its second linkage and they by their third, so the filter has to
    // look beyond the first.
    std::vector<int> driving = {ZoneGrid::RowOf(5, 2)};
    for (int z = 0; z < ZoneGrid::kZonesPerDevice; ++z) driving.push_back(ZoneGrid::RowOf(40, z));
    EXPECT_EQ(grid.ShownZones(), driving);
    EXPECT_EQ(grid.ListCell(gid::kGrid, 0, gid::kLink2Column), "40-09 7:异常取反");

    // A heading sorts by its column, a second click the other way round.
    ASSERT_TRUE(grid.UserSelect(gid::kLinkFilter, 0));
    ASSERT_TRUE(grid.UserSelect(gid::kDeviceFilter, 5 + 1));
    ASSERT_TRUE(grid.UserClickColumn(gid::kGrid, gid::kTypeColumn));
    std::vector<std::string> types;
    for (int r = 0; r < grid.ListRowCount(gid::kGrid); ++r) {
        types.push_back(grid.ListCell(gid::kGrid, r, gid::kTypeColumn));
    }
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    ASSERT_TRUE(grid.UserClickColumn(gid::kGrid, gid::kTypeColumn));
    // Compares the text and not the zone, since device 5's three absent zones share one text and
    // their order among themselves is left open.
    EXPECT_EQ(grid.ListCell(gid::kGrid, 0, gid::kTypeColumn), types.back());
}

TEST_F(ZoneGridTest, ChoosingOtherRowsAsksBeforeDroppingTypedWork) {
    ZoneGrid grid;
    grid.Create();
    SelectZones(grid, {{2, 3}});
    ASSERT_TRUE(grid.UserType(gid::kNameEdit, "走廊"));
    backend.ExpectSaveAnswer(platform::SaveAnswer::Cancel);
    SelectZones(grid, {{2, 4}});
    // Cancel has to put the old selection back along with the typed text. Were the new row left
    // selected, a later save would store 走廊 in the wrong zone.
    EXPECT_EQ(grid.ListSelection(gid::kGrid), std::vector<int>{RowOf(grid, 2, 3)});
    EXPECT_EQ(grid.GetWindowText(gid::kNameEdit), "走廊");
    // 保存 stores the name for the zone it was typed for, and the new row is shown.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Save);
    SelectZones(grid, {{2, 4}});
    EXPECT_EQ(editors::ShownGbkField(Element("ZONE-NAME", 0, Col(2, 3))), "走廊");
    EXPECT_EQ(grid.GetWindowText(gid::kNameEdit),
              editors::ShownGbkField(Element("ZONE-NAME", 0, Col(2, 4))));
    EXPECT_FALSE(grid.Modified());
}

TEST_F(ZoneGridTest, AReadOnlySiteIsShownAndNotChanged) {
    ZoneGrid grid;
    grid.SetReadOnly(true);
    grid.Create();
    SelectZones(grid, {{2, 3}});
    ASSERT_TRUE(grid.UserSelect(gid::kTypeBox, 3));
    grid.UserClick(gid::kSaveButton);
    ASSERT_TRUE(grid.UserSelect(gid::kCopySource, 5));
    grid.UserClick(gid::kCopyButton);
    // One refusal for the save and one for the copy. Values can still be chosen on a read-only
    // site; it is storing them that is turned down.
    EXPECT_EQ(Messages(), (std::vector<std::string>{editors::kReadOnlySiteMessage,
                                                    editors::kReadOnlySiteMessage}));
    EXPECT_EQ(ReadImage(), start_);
}

TEST_F(ZoneGridTest, GoingToAZoneShowsItsRowWhateverTheFilter) {
    ZoneGrid grid;
    grid.StartAt(9, 6);
    grid.Create();
    EXPECT_EQ(grid.ListSelection(gid::kGrid), std::vector<int>{RowOf(grid, 9, 6)});
    ASSERT_TRUE(grid.UserSelect(gid::kDeviceFilter, 1 + 1));
    // The filter on device 1 hides device 100, so going there has to put the filter back to item 0
    // for the row to be shown and selected.
    grid.GoToZone(100, 2);
    EXPECT_EQ(grid.GetCurSel(gid::kDeviceFilter), 0);
    EXPECT_EQ(grid.ListSelection(gid::kGrid), std::vector<int>{RowOf(grid, 100, 2)});
    EXPECT_EQ(grid.GetWindowText(gid::kNameEdit),
              editors::ShownGbkField(Element("ZONE-NAME", 0, Col(100, 2))));
}

}  // namespace
