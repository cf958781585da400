/*
 * Shows the zones of all devices in one table, with filters, a sort and a row of fields that edit
 * the selected zones together. The image file is read whole into memory and turned into one row of
 * text cells per zone; filtering and sorting then only rearrange zone numbers. A save or a device
 * copy first collects and checks its values against the image in memory, writes them to the file
 * in one go, and reads the file again so that the table and the fields show what it now holds. The
 * selection is remembered as zone numbers, because row numbers change with each filter and sort.
 */
#include "app/zone_grid.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "documents/param_text.h"
#include "editors/device_zone_editor.h"
#include "editors/fields.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/params.h"
#include "model/text_rules.h"

using namespace model;

namespace app {

namespace {

namespace ids = zone_grid_ids;
using documents::kDeviceCount;
using documents::kZonesPerDevice;
using editors::DeviceZoneEditor;

// Used both as the type cell of an absent zone and as an item of the type filter. The filter
// compares texts, so the two must stay the same string.
constexpr const char* kAbsentText = "（无此防区）";
constexpr const char* kEveryDevice = "全部设备";
constexpr const char* kEveryZone = "全部防区";
constexpr const char* kEveryType = "全部类型";
constexpr const char* kEveryLink = "全部联动";
constexpr const char* kNothingToSave = "所选防区都不存在，没有可保存的内容。";
constexpr const char* kChooseSource = "请选择要复制的设备!";
constexpr const char* kChooseTargets = "请在表中选中要复制到的设备（选中其任一防区即可）。";

// A zone number counts through all devices from 0: device times kZonesPerDevice plus the place in
// the device. Number kZonesPerDevice is thus the first zone of the second device, device 1 and
// place 0.
int DeviceOf(int zone) { return zone / kZonesPerDevice; }
int ZoneInDevice(int zone) { return zone % kZonesPerDevice; }

// Names a zone in messages, counting it from 1 as the table does: place 0 reads "防区 1".
std::string Where(int zone) {
    return "设备 " + documents::DeviceNumber(DeviceOf(zone)) + " 防区 " +
           std::to_string(ZoneInDevice(zone) + 1);
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        // Empty items are places in a list that name nothing, so "a", "" and "b" give "a、b".
        if (item.empty()) continue;
        text += (text.empty() ? "" : "、") + item;
    }
    return text;
}

bool Lookup(Param param, ParamItem& item) {
    item = ItemOf(param);
    return true;
}

// Writes one byte of a linkage's element (0: the device, 1: the point), as the editor
// does when only one of the two has a value.
bool WriteLinkByte(ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col,
                   uint32_t index, uint8_t value) {
    // An index outside the element returns false before anything is written, as byte 1 of a
    // one-byte element would; WriteAll then reports the save as failed.
    return index < item.elemSize && image.WriteAt(ElementOffset(item, row, col) + index, &value, 1);
}

bool WriteOne(ConfigImage& image, Param name, uint32_t row, uint32_t col, uint8_t value) {
    ParamItem item;
    if (!Lookup(name, item)) return true;
    // An element wider than one byte gets the value first and zeros after it, so its old remaining
    // bytes do not survive.
    std::vector<uint8_t> data(item.elemSize, 0);
    if (!data.empty()) data[0] = value;
    return image.WriteElement(item, row, col, data);
}

std::string DeviceName(const documents::ImageView& view, int device) {
    return editors::ShownGbkField(
        view.Element(model::Param::ZdsbName, 0, static_cast<uint32_t>(device)));
}

// Every type's name once, in the order of the lists.
std::vector<std::string> TypeNames() {
    std::vector<std::string> names;
    // The list of types depends on a zone's place in its device, so each place is asked and only
    // names not yet met are added.
    for (int z = 0; z < kZonesPerDevice; ++z) {
        for (const std::string& item : ZoneTypeItems(z)) {
            if (!item.empty() && std::find(names.begin(), names.end(), item) == names.end()) {
                names.push_back(item);
            }
        }
    }
    return names;
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

ZoneGrid::ZoneGrid() : EditorDialog(ZoneGridTemplate(), ids::kSavedNote) {
    // These controls choose what is shown or copied and hold no value of a zone, so they are kept
    // apart from the fields that a save writes.
    for (int id : {ids::kSearchEdit, ids::kDeviceFilter, ids::kZoneFilter, ids::kTypeFilter,
                   ids::kLinkFilter, ids::kGrid, ids::kCopySource, ids::kCopyNamesCheck}) {
        NotAnEdit(id);
    }
    OnEditChange(ids::kSearchEdit, [this] { Refilter(); });
    for (int filter : {ids::kDeviceFilter, ids::kZoneFilter, ids::kTypeFilter, ids::kLinkFilter}) {
        OnSelChange(filter, [this] { Refilter(); });
        // Typed text filters only once it settles on an item of the list; while it does not, the
        // rows stay as they were.
        OnEditChange(filter, [this, filter] {
            if (editors::SettleCombo(*this, filter)) Refilter();
        });
    }
    OnSelChange(ids::kGrid, [this] { SelectionChanged(); });
    OnColumnClick(ids::kGrid, [this] { ColumnClicked(); });
    OnClicked(ids::kSaveButton, [this] { SaveAndConfirm(); });
    OnClicked(ids::kCopyButton, [this] { CopyDevice(); });
}

bool ZoneGrid::OnInitDialog() {
    // The dialog still opens without an image, but with its fields and both the save and the copy
    // button disabled, since there is nothing to work on.
    if (!LoadImage()) {
        ClearFields(false);
        EnableWindow(ids::kCopyButton, false);
        return true;
    }
    // The order matters: Refilter reads the selections that FillFilters sets, and GoToZone looks
    // its zone up among the rows that Refilter shows.
    FillFilters();
    Refilter();
    ClearFields(false);
    if (start_ >= 0) GoToZone(DeviceOf(start_), ZoneInDevice(start_));
    return true;
}

bool ZoneGrid::LoadImage() {
    // The names are GBK: without the converter they would show, and be saved, as '?'.
    if (!TextCodecAvailable()) {
        MessageBox(ImageStatusMessage(ImageStatus::CodecMissing));
        return false;
    }
    WholeImage whole = ReadWholeImage(ImagePath());
    if (whole.status != ImageStatus::Ok) {
        MessageBox(ImageStatusMessage(whole.status));
        return false;
    }
    // Replaced only after a good read, so a failed reload leaves the former image and its cells
    // together. The cells are made from image_ and must be rebuilt whenever it changes.
    image_ = std::move(whole.bytes);
    cells_.clear();
    for (int zone = 0; zone < kZoneRows; ++zone) cells_.push_back(MakeCells(zone));
    return true;
}

// The first byte of a zone's element, or kErased where the image has no such element, so callers
// need no check of their own for a short image.
uint8_t ZoneGrid::Byte(model::Param name, uint32_t row, int zone) const {
    const std::vector<uint8_t> bytes =
        documents::ImageView(image_).Element(name, row, static_cast<uint32_t>(zone));
    return bytes.empty() ? kErased : bytes[0];
}

bool ZoneGrid::Present(int zone) const {
    // A device's zones are present from its first one on without gaps: with a count of 3, places
    // 0, 1 and 2 are there and place 3 is not.
    return ZoneInDevice(zone) <
           documents::PresentZones(documents::ImageView(image_), DeviceOf(zone));
}

void ZoneGrid::FillFilters() {
    const documents::ImageView view(image_);
    // A box with a first text has "all" as item 0, so its item 1 is device or zone 0. The copy
    // source has none, and its item number is the device itself.
    const std::pair<int, const char*> firsts[] = {{ids::kDeviceFilter, kEveryDevice},
                                                  {ids::kZoneFilter, kEveryZone},
                                                  {ids::kTypeFilter, kEveryType},
                                                  {ids::kLinkFilter, kEveryLink},
                                                  {ids::kCopySource, nullptr}};
    for (const auto& [box, first] : firsts) {
        ResetContent(box);
        if (first) AddString(box, first);
    }
    // Devices are added in number order to three boxes at once; Refilter and CopyDevice turn an
    // item's position back into a device number and rely on that order.
    for (int d = 0; d < kDeviceCount; ++d) {
        const std::string device = documents::DeviceNumber(d) + " " + DeviceName(view, d);
        AddString(ids::kDeviceFilter, device);
        AddString(ids::kLinkFilter, "联动到 " + device);
        AddString(ids::kCopySource, device);
    }
    for (int z = 0; z < kZonesPerDevice; ++z) {
        AddString(ids::kZoneFilter, "防区" + std::to_string(z + 1));
    }
    for (const std::string& type : TypeNames()) AddString(ids::kTypeFilter, type);
    AddString(ids::kTypeFilter, kAbsentText);
    for (int box : {ids::kDeviceFilter, ids::kZoneFilter, ids::kTypeFilter, ids::kLinkFilter}) {
        SetCurSel(box, 0);
    }
}

// Makes a row's texts from the image. The name search, the type filter and the sort work on these
// texts, so a change of wording here changes what they find.
std::vector<std::string> ZoneGrid::MakeCells(int zone) const {
    const documents::ImageView view(image_);
    const int d = DeviceOf(zone);
    const int z = ZoneInDevice(zone);
    const documents::ZoneText text = documents::DescribeZone(view, d, z);
    std::vector<std::string> cells(ids::kColumnCount);
    cells[ids::kDeviceColumn] = documents::DeviceNumber(d);
    cells[ids::kDeviceNameColumn] = DeviceName(view, d);
    cells[ids::kZoneColumn] = std::to_string(z + 1);
    cells[ids::kNameColumn] = editors::ShownGbkField(
        view.Element(model::Param::ZoneName, 0, static_cast<uint32_t>(zone)));
    cells[ids::kTypeColumn] = Present(zone) ? text.type : kAbsentText;
    for (int k = 0; k < ids::kLinks; ++k) {
        const documents::LinkText& link = text.links[static_cast<size_t>(k)];
        // Device 2 with point 5 and a property reads "2-5 property". With all three parts empty
        // only "-" is left, which is shown as an empty cell; a property without a target still
        // shows.
        std::string cell = link.device + "-" + link.point;
        if (!link.property.empty()) cell += " " + link.property;
        cells[static_cast<size_t>(ids::kLink1Column + k)] = cell == "-" ? "" : cell;
    }
    return cells;
}

// Collects the zones that pass every filter in use, in zone order, and leaves the sort and the
// drawing to SortShown.
void ZoneGrid::Refilter() {
    const std::string search = GetWindowText(ids::kSearchEdit);
    // Item 0 becomes -1 and no selection becomes -2; both are below 0 and filter nothing. Item 3
    // becomes device 2.
    const int device = GetCurSel(ids::kDeviceFilter) - 1;  // -1: every device
    const int zoneNo = GetCurSel(ids::kZoneFilter) - 1;
    const int typeIndex = GetCurSel(ids::kTypeFilter);
    // Compared by text and not by item number, because the same number can name different types in
    // different places of a device.
    const std::string type = typeIndex > 0 ? GetItemText(ids::kTypeFilter, typeIndex) : "";
    const int target = GetCurSel(ids::kLinkFilter) - 1;
    shown_.clear();
    for (int zone = 0; zone < kZoneRows; ++zone) {
        if (device >= 0 && DeviceOf(zone) != device) continue;
        if (zoneNo >= 0 && ZoneInDevice(zone) != zoneNo) continue;
        const std::vector<std::string>& cells = Cells(zone);
        // The search looks at the zone's name alone and matches any part of it, exactly as typed.
        if (!search.empty() && cells[ids::kNameColumn].find(search) == std::string::npos) continue;
        if (!type.empty() && cells[ids::kTypeColumn] != type) continue;
        if (target >= 0) {
            bool drives = false;
            for (int k = 0; k < ids::kLinks && !drives; ++k) {
                const auto row = static_cast<uint32_t>(k);
                const std::vector<uint8_t> link = documents::ImageView(image_).Element(
                    model::Param::ZoneLd, row, static_cast<uint32_t>(zone));
                // One linkage is enough, but it must both point at the device and have a property
                // other than 0; a device number left in a linkage whose property is 0 does not
                // count.
                drives = !link.empty() && link[0] == target &&
                         Byte(model::Param::LdAttr, row, zone) != 0;
            }
            if (!drives) continue;
        }
        shown_.push_back(zone);
    }
    SortShown();
}

void ZoneGrid::SortShown() {
    // Before the first click on a heading there is no sort column, and the rows stay in the zone
    // order in which Refilter collected them.
    if (sortColumn_ >= 0) {
        std::vector<std::pair<std::string, int>> keyed;
        keyed.reserve(shown_.size());
        for (int zone : shown_) {
            keyed.emplace_back(Cells(zone)[static_cast<size_t>(sortColumn_)], zone);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
            // Cells compare as text, so "10" comes before "2". Descending swaps the two texts and
            // not the result, since equal texts must still compare as neither before the other.
            if (a.first != b.first) return sortDescending_ ? b.first < a.first : a.first < b.first;
            // Rows with equal cells stand in ascending zone order in both directions.
            return a.second < b.second;
        });
        for (size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
    }
    // The rows selected before stay selected where they are still shown. The rows go to
    // the view at once: a thousand changes of one row each would redraw it a thousand times.
    std::vector<std::vector<std::string>> rows;
    // Selection is found again by zone: if zone 7 moves from row 7 to row 2, row 2 is selected.
    // fieldZones_ itself is not changed here.
    std::vector<int> selected;
    for (size_t i = 0; i < shown_.size(); ++i) {
        rows.push_back(Cells(shown_[i]));
        if (std::find(fieldZones_.begin(), fieldZones_.end(), shown_[i]) != fieldZones_.end()) {
            selected.push_back(static_cast<int>(i));
        }
    }
    ListSetRows(ids::kGrid, std::move(rows));
    ListSetSelection(ids::kGrid, selected);
    ShowCounts();
}

void ZoneGrid::ShowCounts() {
    SetWindowText(ids::kShownLabel, "共 " + std::to_string(kZoneRows) + " 个防区，显示 " +
                                        std::to_string(shown_.size()) + " 个，选中 " +
                                        std::to_string(ListSelection(ids::kGrid).size()) + " 个");
}

void ZoneGrid::ColumnClicked() {
    const int column = ListClickedColumn(ids::kGrid);
    if (column < 0) return;
    // Worked out before sortColumn_ is replaced, because it asks whether the same heading was
    // clicked. The first click on a column sorts ascending, the second descending, the third
    // ascending again; another column starts ascending.
    sortDescending_ = column == sortColumn_ && !sortDescending_;
    sortColumn_ = column;
    SortShown();
}

void ZoneGrid::SelectionChanged() {
    // Kept as zones, not rows: the question about unsaved changes below can end in a save, which
    // reloads and sorts the table and makes the row numbers of this selection stale.
    std::vector<int> chosen;
    for (int row : ListSelection(ids::kGrid)) {
        if (row >= 0 && row < static_cast<int>(shown_.size())) {
            chosen.push_back(shown_[static_cast<size_t>(row)]);
        }
    }
    ShowCounts();
    // Selecting the same zones again leaves the fields alone, so values typed but not yet saved
    // are not overwritten.
    if (chosen == fieldZones_) return;
    // The fields hold changes for the zones chosen before: asked about, and on 取消 those
    // zones are chosen again with the changes in place.
    if (Modified() && !SavedOrDiscarded()) {
        std::vector<int> rows;
        for (size_t i = 0; i < shown_.size(); ++i) {
            if (std::find(fieldZones_.begin(), fieldZones_.end(), shown_[i]) != fieldZones_.end()) {
                rows.push_back(static_cast<int>(i));
            }
        }
        ListSetSelection(ids::kGrid, rows);
        ShowCounts();
        return;
    }
    fieldZones_ = chosen;
    // A save has shown the rows again from the image, with the zones it saved selected.
    std::vector<int> rows;
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (std::find(chosen.begin(), chosen.end(), shown_[i]) != chosen.end()) {
            rows.push_back(static_cast<int>(i));
        }
    }
    ListSetSelection(ids::kGrid, rows);
    ShowCounts();
    LoadFields();
}

// Empties every field and switches all but the name on or off. The name stays disabled here
// because it can be edited for one zone only; LoadFields enables it when that is the case.
void ZoneGrid::ClearFields(bool enable) {
    SetWindowText(ids::kNameEdit, "");
    SetCurSel(ids::kTypeBox, -1);
    for (int k = 0; k < ids::kLinks; ++k) {
        for (int box : {ids::LinkDeviceBox(k), ids::LinkPointBox(k), ids::LinkPropertyBox(k)}) {
            SetCurSel(box, -1);
            EnableWindow(box, enable);
        }
    }
    EnableWindow(ids::kNameEdit, false);
    EnableWindow(ids::kTypeBox, enable);
    EnableWindow(ids::kSaveButton, enable);
    shownName_.clear();
    // Last, so that emptying the fields is not taken for a change by the user.
    MarkUnmodified();
}

void ZoneGrid::LoadFields() {
    const std::vector<int> zones = fieldZones_;
    const bool anyPresent =
        std::any_of(zones.begin(), zones.end(), [this](int zone) { return Present(zone); });
    // One present zone is enough to enable the fields; Save later leaves out the absent ones and
    // says how many there were.
    ClearFields(anyPresent);
    if (zones.empty()) return;
    // The type list is the first zone's: item 5 names another type in a device's first
    // three zones, which a save of several zones checks zone by zone.
    ResetContent(ids::kTypeBox);
    for (const std::string& item : ZoneTypeItems(ZoneInDevice(zones.front()))) {
        AddString(ids::kTypeBox, item);
    }
    // With several zones selected the fields stay empty, which TakeValues reads as "keep each
    // zone's own value". Only what the user then fills in reaches all of them.
    if (zones.size() > 1 || !anyPresent) return;
    const int zone = zones.front();
    const auto col = static_cast<uint32_t>(zone);
    shownName_ = editors::ShownGbkField(
        documents::ImageView(image_).Element(model::Param::ZoneName, 0, col));
    SetWindowText(ids::kNameEdit, shownName_);
    EnableWindow(ids::kNameEdit, true);
    // The stored type is itself the position in the zone's type list, so no translation is needed
    // here or when saving.
    SetCurSel(ids::kTypeBox, Byte(model::Param::ZoneSort, 0, zone));
    for (int k = 0; k < ids::kLinks; ++k) {
        const auto row = static_cast<uint32_t>(k);
        const std::vector<uint8_t> link =
            documents::ImageView(image_).Element(model::Param::ZoneLd, row, col);
        if (link.size() >= 2) {
            SetCurSel(ids::LinkDeviceBox(k), link[0]);
            SetCurSel(ids::LinkPointBox(k), link[1] - 1);  // points 1 to 64; 0 is none
        }
        SetCurSel(ids::LinkPropertyBox(k), Byte(model::Param::LdAttr, row, zone));
    }
    MarkUnmodified();
}

// Reads and checks the fields for one zone without writing anything. A value left unset means that
// the zone keeps its bytes; an empty result means that a field was refused, with the message
// already shown and the focus on that field.
std::optional<ZoneGrid::ZoneValues> ZoneGrid::TakeValues(int zone, bool single) {
    ZoneValues values;
    const int z = ZoneInDevice(zone);
    // Compared with the text as it was loaded, so an untouched name is not encoded again and keeps
    // its bytes in the image.
    if (single && GetWindowText(ids::kNameEdit) != shownName_) {
        // As the device editor's zone name: never cut while typed, refused here with why
        // (its limit) when it does not fit.
        const editors::Field field = editors::FieldOf(model::Param::ZoneName, ids::kNameEdit, 0,
                                                      static_cast<uint32_t>(zone));
        ParamItem item;
        if (Lookup(model::Param::ZoneName, item) &&
            !editors::TakeElement(*this, field, item.elemSize)) {
            MessageBox(editors::RefusalText(*this, field, item.elemSize) + "\n" + Where(zone));
            SetFocus(ids::kNameEdit);
            return std::nullopt;
        }
        values.name = GetWindowText(ids::kNameEdit);
    }
    // A combo left empty keeps its byte; one that names no item refuses the save, with
    // the editor's message, the zone and what may be chosen.
    auto take = [this](int box, const char* message, const std::string& where,
                       const std::string& allowed) -> std::optional<std::optional<int>> {
        // Two levels of optional: the outer one empty means refused, the inner one empty means
        // left blank. Callers must test the outer one before they look at the inner.
        if (GetCurSel(box) < 0 && Blank(GetWindowText(box))) return std::optional<int>();
        const std::optional<int> index = editors::SettleCombo(*this, box);
        if (index) return index;
        MessageBox(std::string(message) + "\n" + where + "：“" + GetWindowText(box) +
                   "”不是可选的一项。可选：" + allowed);
        SetFocus(box);
        return std::nullopt;
    };
    const std::optional<std::optional<int>> type = take(
        ids::kTypeBox, DeviceZoneEditor::kZoneTypeMessage, Where(zone), Joined(ZoneTypeItems(z)));
    if (!type) return std::nullopt;
    if (*type) {
        const std::vector<std::string>& own = ZoneTypeItems(z);
        const std::string chosen = GetItemText(ids::kTypeBox, **type);
        const auto at = static_cast<size_t>(**type);
        // The box lists the types of the first selected zone, so the position must name the same
        // type in this zone too. With a device's third and fourth zones selected, item 5 fits the
        // third and is refused at the fourth.
        if (at >= own.size() || own[at] != chosen) {
            MessageBox(std::string(DeviceZoneEditor::kZoneTypeMessage) + "\n" + Where(zone) +
                       "没有类型“" + chosen + "”。可选：" + Joined(own));
            SetFocus(ids::kTypeBox);
            return std::nullopt;
        }
        values.type = static_cast<uint8_t>(**type);
    }
    // The device and point lists are long, so the message names only their first and last items;
    // types and properties are listed in full.
    const std::string devices = LinkDeviceItems().front() + " 至 " + LinkDeviceItems().back();
    const std::string points = LinkPointItems().front() + " 至 " + LinkPointItems().back();
    for (int k = 0; k < ids::kLinks; ++k) {
        const std::string where =
            Where(zone) + " " + std::string(LabelOf(model::Param::ZoneLd)) + std::to_string(k + 1);
        const auto device =
            take(ids::LinkDeviceBox(k), DeviceZoneEditor::kLinkDeviceMessage, where, devices);
        if (!device) return std::nullopt;
        const auto point =
            take(ids::LinkPointBox(k), DeviceZoneEditor::kLinkPointMessage, where, points);
        if (!point) return std::nullopt;
        const auto property = take(ids::LinkPropertyBox(k), DeviceZoneEditor::kLinkAttrMessage,
                                   where, Joined(LinkPropertyItems()));
        if (!property) return std::nullopt;
        const auto k_ = static_cast<size_t>(k);
        if (*device) values.linkDevice[k_] = static_cast<uint8_t>(**device);
        // Item 0 is point 1 and item 63 is point 64, the reverse of the subtraction in LoadFields.
        if (*point) values.linkPoint[k_] = static_cast<uint8_t>(**point + 1);
        if (*property) values.linkProperty[k_] = static_cast<uint8_t>(**property);
    }
    return values;
}

namespace {

// What is to be written into one zone, from the fields in Save or from another device in
// CopyDevice. Every unset member leaves its bytes in the image untouched.
struct ZoneWrite {
    int zone = 0;
    std::optional<std::string> name;
    std::optional<uint8_t> type;
    std::array<std::optional<uint8_t>, ids::kLinks> linkDevice, linkPoint, linkProperty;
};

// The zone's values written with the editor's encodings.
bool WriteZone(ConfigImage& image, const ZoneWrite& w) {
    const auto col = static_cast<uint32_t>(w.zone);
    ParamItem item;
    // The size is tested first because the text's limit is one less than the element, which must
    // not go below 0.
    if (w.name && Lookup(model::Param::ZoneName, item) && item.elemSize > 0 &&
        !image.WriteElement(item, 0, col,
                            editors::EncodeGbkField(*w.name, item.elemSize, item.elemSize - 1))) {
        return false;
    }
    if (w.type && !WriteOne(image, model::Param::ZoneSort, 0, col, *w.type)) return false;
    for (size_t k = 0; k < ids::kLinks; ++k) {
        const auto row = static_cast<uint32_t>(k);
        // A linkage for which the parameter has no row is passed over and does not make the save
        // fail.
        if (Lookup(model::Param::ZoneLd, item) && row < item.rows) {
            // With both values the whole element is written and bytes after the second become 0.
            // With only one, just that byte is written, so the other half of the linkage keeps its
            // value; this is what lets a blank box in a multiple selection change nothing.
            if (w.linkDevice[k] && w.linkPoint[k]) {
                std::vector<uint8_t> data(item.elemSize, 0);
                data[0] = *w.linkDevice[k];
                if (data.size() > 1) data[1] = *w.linkPoint[k];
                if (!image.WriteElement(item, row, col, data)) return false;
            } else if (w.linkDevice[k]) {
                if (!WriteLinkByte(image, item, row, col, 0, *w.linkDevice[k])) return false;
            } else if (w.linkPoint[k]) {
                if (!WriteLinkByte(image, item, row, col, 1, *w.linkPoint[k])) return false;
            }
        }
        if (w.linkProperty[k] && Lookup(model::Param::LdAttr, item) && row < item.rows &&
            !WriteOne(image, model::Param::LdAttr, row, col, *w.linkProperty[k])) {
            return false;
        }
    }
    return true;
}

// What the editor's save of a device also writes: 254 in the type of every zone from its
// zone count on.
bool WriteAbsentTypes(ConfigImage& image, int device, int count) {
    // A device with all its zones present has a count of kZonesPerDevice, and the loop writes
    // nothing.
    for (int z = count; z < kZonesPerDevice; ++z) {
        if (!WriteOne(image, model::Param::ZoneSort, 0,
                      static_cast<uint32_t>(ZoneGrid::RowOf(device, z)), kAbsentZoneType)) {
            return false;
        }
    }
    return true;
}

// Writes all zones and then the absent types through a single opening of the file, and shows the
// message itself when that fails. Callers check their values beforehand, as nothing is checked
// here.
bool WriteAll(const std::string& path, const std::vector<ZoneWrite>& writes,
              const std::vector<std::pair<int, int>>& deviceCounts, platform::Dialog& dlg) {
    ConfigImage image;
    if (!image.OpenWrite(path)) {
        dlg.MessageBox(editors::ImageOpenFailure(image));
        return false;
    }
    bool done = true;
    // After the first failure the remaining writes are skipped, but the loops run out and the file
    // is still closed below.
    for (const ZoneWrite& w : writes) done = done && WriteZone(image, w);
    for (const auto& [device, count] : deviceCounts) {
        done = done && WriteAbsentTypes(image, device, count);
    }
    // A write that the buffer took but the disk refused only shows when the file closes.
    const bool closed = image.Close();
    if (!done || !closed) {
        dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
        return false;
    }
    return true;
}

}  // namespace

// Saves the fields into the selected zones that are present. Any false return comes before Reload,
// so the fields keep what the user typed.
bool ZoneGrid::Save() {
    std::vector<int> zones;
    for (int zone : fieldZones_) {
        if (Present(zone)) zones.push_back(zone);
    }
    if (zones.empty()) {
        MessageBox(kNothingToSave);
        return false;
    }
    // Counts the selected zones, not the present ones: with one present and one absent zone
    // selected LoadFields left the name disabled, so it must not be read.
    const bool single = fieldZones_.size() == 1;
    // Every zone is checked before any is written: a refusal in the middle of a selection
    // would otherwise leave half of it changed.
    std::vector<ZoneWrite> writes;
    // A set, since several zones of one device need its absent types written only once.
    std::set<int> devices;
    for (int zone : zones) {
        const std::optional<ZoneValues> v = TakeValues(zone, single);
        if (!v) return false;
        writes.push_back({zone, v->name, v->type, v->linkDevice, v->linkPoint, v->linkProperty});
        devices.insert(DeviceOf(zone));
    }
    std::vector<std::pair<int, int>> counts;
    // The count comes from the image as loaded, before this save's writes, so saving values does
    // not itself change how many zones a device has.
    for (int d : devices)
        counts.emplace_back(d, documents::PresentZones(documents::ImageView(image_), d));
    if (!WriteAll(ImagePath(), writes, counts, *this)) return false;
    // From here on the fields show the file's contents and count as unmodified. fieldZones_ is
    // unchanged, so the difference below still counts the absent zones of this selection.
    Reload();
    const size_t absent = fieldZones_.size() - zones.size();
    if (absent > 0) {
        MessageBox("已保存 " + std::to_string(zones.size()) + " 个防区；所选的另外 " +
                   std::to_string(absent) + " 个防区不存在，未修改。");
    }
    return true;
}

// The filter lists are not filled again, since this dialog writes no device names; the filters
// chosen by the user therefore stay in force.
void ZoneGrid::Reload() {
    if (!LoadImage()) return;
    Refilter();
    LoadFields();
}

// Copies the zones of one device onto the devices of the selected rows. The writes are gathered
// and tried out in memory for each target, then the user is asked once, and only then is the file
// touched.
void ZoneGrid::CopyDevice() {
    if (ReadOnly()) {
        MessageBox(editors::kReadOnlySiteMessage);
        return;
    }
    // The copy reads the image and not the fields, and the reload after it replaces the fields, so
    // typed changes have to be settled first.
    if (Modified() && !SavedOrDiscarded()) return;
    const std::optional<int> source = editors::SettleCombo(*this, ids::kCopySource);
    if (!source) {
        MessageBox(kChooseSource);
        SetFocus(ids::kCopySource);
        return;
    }
    // Many selected rows of one device make one target, and the source device is left out even
    // when its rows are selected too.
    std::set<int> targets;
    for (int row : ListSelection(ids::kGrid)) {
        if (row < static_cast<int>(shown_.size())) {
            const int d = DeviceOf(shown_[static_cast<size_t>(row)]);
            if (d != *source) targets.insert(d);
        }
    }
    if (targets.empty()) {
        MessageBox(kChooseTargets);
        SetFocus(ids::kGrid);
        return;
    }
    const documents::ImageView view(image_);
    const int count = documents::PresentZones(view, *source);
    const bool names = GetCheck(ids::kCopyNamesCheck);
    std::vector<ZoneWrite> writes;
    std::vector<std::pair<int, int>> counts;
    std::string copied, refused;
    for (int t : targets) {
        // Gathered apart from the other targets' writes, so that a device refused below adds
        // nothing to them.
        std::vector<ZoneWrite> mine;
        for (int z = 0; z < count; ++z) {
            const int from = RowOf(*source, z);
            const int to = RowOf(t, z);
            ZoneWrite w;
            w.zone = to;
            // Only what the editor could show is taken, and a name the target already
            // shows keeps its bytes, as the editor's save of the same values would.
            if (names) {
                const std::string name = editors::ShownGbkField(
                    view.Element(model::Param::ZoneName, 0, static_cast<uint32_t>(from)));
                const std::string own = editors::ShownGbkField(
                    view.Element(model::Param::ZoneName, 0, static_cast<uint32_t>(to)));
                if (name != own) w.name = name;
            }
            const uint8_t type = Byte(model::Param::ZoneSort, 0, from);
            // A type outside the list for this place is not taken over, and the target's type byte
            // is then left as it is.
            if (type < ZoneTypeItems(z).size()) w.type = type;
            for (size_t k = 0; k < ids::kLinks; ++k) {
                const auto row = static_cast<uint32_t>(k);
                const std::vector<uint8_t> link =
                    view.Element(model::Param::ZoneLd, row, static_cast<uint32_t>(from));
                // Devices count from 0 and points from 1, hence the different limits: with 64
                // points, 64 is accepted and 0 is not. Each half is judged alone, so a linkage can
                // be copied by its device only.
                if (link.size() >= 2 && link[0] < LinkDeviceItems().size())
                    w.linkDevice[k] = link[0];
                if (link.size() >= 2 && link[1] >= 1 && link[1] <= LinkPointItems().size()) {
                    w.linkPoint[k] = link[1];
                }
                const uint8_t property = Byte(model::Param::LdAttr, row, from);
                if (property < LinkPropertyItems().size()) w.linkProperty[k] = property;
            }
            mine.push_back(w);
        }
        // The target's attribute may allow fewer zones than the source has: the zones
        // would be written and then not be there.
        std::vector<uint8_t> after = image_;
        ParamItem sort;
        if (Lookup(model::Param::ZoneSort, sort)) {
            for (int z = 0; z < kZonesPerDevice; ++z) {
                const size_t at = ElementOffset(sort, 0, static_cast<uint32_t>(RowOf(t, z)));
                // An image too short for the type is lengthened with kErased, the value that Byte
                // gives for a missing element.
                if (at >= after.size()) after.resize(at + 1, kErased);
                // Sets the types as they would stand after the copy, in a copy of the image, so
                // that PresentZones can say how many zones the target would then have.
                after[at] = z < count ? Byte(model::Param::ZoneSort, 0, RowOf(*source, z))
                                      : kAbsentZoneType;
            }
        }
        const int reached = documents::PresentZones(documents::ImageView(after), t);
        const std::string number = documents::DeviceNumber(t);
        // If the source has 8 zones and the target would reach only 4, the device is refused with
        // both numbers and the others go on.
        if (reached != count) {
            refused += "\n设备 " + number + "：其属性只允许 " + std::to_string(reached) +
                       " 个防区，源设备有 " + std::to_string(count) + " 个";
            continue;
        }
        writes.insert(writes.end(), mine.begin(), mine.end());
        // The target gets the source's count, so WriteAll marks its zones beyond that as absent
        // and it ends with as many zones as the source.
        counts.emplace_back(t, count);
        copied += (copied.empty() ? "" : "、") + number;
    }
    const std::string from = "设备 " + documents::DeviceNumber(*source) + " ";
    // With every target refused there is nothing to ask about, so only the reasons are shown.
    if (copied.empty()) {
        MessageBox("未复制：" + refused);
        return;
    }
    const std::string what =
        " " + std::to_string(count) + " 个防区及其联动" + (names ? "（连同名称）" : "");
    // The question names both the devices that will be written and those left out, and comes
    // before the file is opened; a no leaves everything as it was.
    if (!AskYesNo("把" + from + "的" + what + "复制到设备 " + copied + "？" +
                  (refused.empty() ? "" : "\n以下设备不复制：" + refused))) {
        return;
    }
    if (!WriteAll(ImagePath(), writes, counts, *this)) return;
    Reload();
    MessageBox("已把" + from + "的" + what + "复制到设备 " + copied + "。");
}

// Shows one zone, selects its row and loads its fields. It does not ask about unsaved changes as
// SelectionChanged does, so they must be settled before the call; at the dialog's opening there
// are none.
void ZoneGrid::GoToZone(int device, int zone) {
    const int wanted = RowOf(device, zone);
    // Filters are cleared only when they hide the zone; otherwise the user's view is kept.
    if (std::find(shown_.begin(), shown_.end(), wanted) == shown_.end()) {
        SetWindowText(ids::kSearchEdit, "");
        for (int box : {ids::kDeviceFilter, ids::kZoneFilter, ids::kTypeFilter, ids::kLinkFilter}) {
            SetCurSel(box, 0);
        }
        Refilter();
    }
    // Looked up again because Refilter has rebuilt the rows, and under a sort the row differs from
    // the zone number. A zone outside the table is not found and changes no selection.
    const auto at = std::find(shown_.begin(), shown_.end(), wanted);
    if (at == shown_.end()) return;
    ListSetSelection(ids::kGrid, {static_cast<int>(at - shown_.begin())});
    fieldZones_ = {wanted};
    LoadFields();
    ShowCounts();
    SetFocus(ids::kGrid);
}

}  // namespace app
