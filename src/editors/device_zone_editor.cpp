#include "editors/device_zone_editor.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/fields.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/text_rules.h"
#include "platform/system/gbk.h"

using namespace model;

namespace editors {

namespace {

namespace ids = device_zone_ids;
using ids::kLinks;
using ids::kZones;

using P = model::Param;

// The shared fields of one device, as Fields lists them: the attribute, the name, then
// the zones' names.
constexpr size_t kAttrField = 0;
constexpr size_t kNameField = 1;
constexpr size_t kFirstZoneNameField = 2;

// The ZONE-SORT byte of a zone the device does not have.
constexpr uint8_t kAbsentZone = 254;

uint32_t ZoneColumn(int device, int zone) { return static_cast<uint32_t>(device * kZones + zone); }

// Byte i of an element, 0 when the map gives the element fewer bytes.
uint8_t ByteAt(const std::vector<uint8_t>& bytes, size_t i) {
    return i < bytes.size() ? bytes[i] : 0;
}

bool ReadInto(ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col,
              std::vector<uint8_t>& bytes) {
    bytes.assign(item.elemSize, 0);
    return image.ReadElement(item, row, col, bytes);
}

// Writes values into an element of exactly elemSize bytes.
bool WriteBytes(ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col,
                std::initializer_list<uint8_t> values) {
    std::vector<uint8_t> data(item.elemSize, 0);
    std::copy_n(values.begin(), std::min(values.size(), data.size()), data.begin());
    return image.WriteElement(item, row, col, data);
}

// Calls visit(link, zone) for every linkage slot of the item that the dialog has controls
// for, link by link; stops at the first visit that returns false.
bool ForEachLink(const ParamItem& item, const std::function<bool(int, int)>& visit) {
    const int links = std::min<int>(static_cast<int>(item.rows), kLinks);
    for (int k = 0; k < links; ++k) {
        for (int z = 0; z < kZones; ++z) {
            if (!visit(k, z)) return false;
        }
    }
    return true;
}

// The zone count the count list stands for: 1 to 8, 0 for the "0" item, nothing for text
// that names no item (and for no selection: a count nobody chose).
std::optional<int> ZoneCount(platform::Dialog& dlg) {
    const std::optional<int> index = SettleCombo(dlg, ids::kCountList);
    if (!index) return std::nullopt;
    return *index >= kZones ? 0 : *index + 1;
}

bool SaveDeviceItems(DeviceZoneEditor& dlg, const LoadState& state, ConfigImage& image, int d,
                     Refusals& refusals) {
    // Disabled zones are saved too: their controls still hold what the last load showed.
    for (const Field& field : DeviceZoneEditor::Fields(d)) {
        if (!SaveField(dlg, field, state, image, refusals)) return false;
    }
    return true;
}

bool SaveZoneTypes(DeviceZoneEditor& dlg, ConfigImage& image, int d, Refusals& refusals) {
    const ParamItem item = ItemOf(P::ZoneSort);
    // The count list already shows any count the attribute forces. Without a count the
    // zones' presence is unknown, so every type byte of the device stays as it is.
    const std::optional<int> count = ZoneCount(dlg);
    if (!count) {
        refusals.Refuse(ids::kCountList, DeviceZoneEditor::kCountMessage);
        return true;
    }
    for (int z = 0; z < kZones; ++z) {
        std::optional<int> type = kAbsentZone;
        if (z < *count) {
            type = refusals.Take(ids::kZoneTypeFirst + z, DeviceZoneEditor::kZoneTypeMessage);
        }
        if (type && !WriteBytes(image, item, 0, ZoneColumn(d, z), {static_cast<uint8_t>(*type)}))
            return false;
    }
    return true;
}

// Writes the output device (byte 0) and point (byte 1) of a linkage. A byte the installer
// left without a value keeps what the image holds, so only the other one is written.
bool WriteLink(ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col,
               std::optional<int> device, std::optional<int> point) {
    const std::optional<uint8_t> bytes[] = {
        device ? std::optional<uint8_t>(static_cast<uint8_t>(*device)) : std::nullopt,
        point ? std::optional<uint8_t>(static_cast<uint8_t>(*point + 1)) : std::nullopt};
    if (bytes[0] && bytes[1]) return WriteBytes(image, item, row, col, {*bytes[0], *bytes[1]});
    for (uint32_t i = 0; i < 2 && i < item.elemSize; ++i) {
        if (bytes[i] && !image.WriteAt(ElementOffset(item, row, col) + i, &*bytes[i], 1))
            return false;
    }
    return true;
}

bool SaveLinks(DeviceZoneEditor& dlg, ConfigImage& image, int d, Refusals& refusals) {
    using E = DeviceZoneEditor;
    const ParamItem link = ItemOf(P::ZoneLd);
    const bool ok = ForEachLink(link, [&](int k, int z) {
        const std::optional<int> device =
            refusals.Take(ids::LinkDeviceControl(z, k), E::kLinkDeviceMessage);
        const std::optional<int> point =
            refusals.Take(ids::LinkPointControl(z, k), E::kLinkPointMessage);
        return WriteLink(image, link, static_cast<uint32_t>(k), ZoneColumn(d, z), device, point);
    });
    if (!ok) return false;
    const ParamItem attrs = ItemOf(P::LdAttr);
    return ForEachLink(attrs, [&](int k, int z) {
        const std::optional<int> attr =
            refusals.Take(ids::LinkAttrControl(z, k), E::kLinkAttrMessage);
        return !attr || WriteBytes(image, attrs, static_cast<uint32_t>(k), ZoneColumn(d, z),
                                   {static_cast<uint8_t>(*attr)});
    });
}

std::string ZoneWords(int z) { return "防区" + std::to_string(z + 1); }

std::string LinkWords(int z, int k) { return ZoneWords(z) + " " + std::to_string(k + 1) + "号联动"; }

// Where a refused control of the editor stands, for the one box a save shows.
RefusalPlace PlaceOf(const platform::Dialog& dlg, int control) {
    const std::string allowed = dlg.State(control).tmpl->kind == platform::ControlKind::ComboBox
                                    ? ComboAllowed(dlg, control)
                                    : std::string();
    if (control == ids::kAttrList) return {"设备属性", "设备属性", allowed};
    if (control == ids::kCountList) return {"防区个数", "各防区类型", allowed};
    if (control == ids::kDeviceName) return {"设备名称", "设备名称", allowed};
    for (int z = 0; z < kZones; ++z) {
        if (control == ids::kZoneNameFirst + z) {
            return {ZoneWords(z) + "名称", ZoneWords(z) + "名称", allowed};
        }
        if (control == ids::kZoneTypeFirst + z) return {ZoneWords(z), ZoneWords(z) + "类型", allowed};
        for (int k = 0; k < kLinks; ++k) {
            const std::string link = LinkWords(z, k);
            if (control == ids::LinkDeviceControl(z, k)) return {link, link + "设备号", allowed};
            if (control == ids::LinkPointControl(z, k)) return {link, link + "点数", allowed};
            if (control == ids::LinkAttrControl(z, k)) return {link, link + "属性", allowed};
        }
    }
    return {{}, {}, allowed};
}

// The device as the summary of a save names it: its item's text before any name.
std::string DeviceWords(const platform::Dialog& dlg, int device) {
    const std::string item = dlg.GetItemText(ids::kDeviceList, device);
    return item.substr(0, item.find(' '));
}

}  // namespace

DeviceZoneEditor::DeviceZoneEditor() : EditorDialog(DeviceZoneEditorTemplate(), ids::kSavedNote) {
    // The attribute and count are choices the reload keeps; the device is no edit at all.
    NotAnEdit(ids::kDeviceList);
    NotAnEdit(ids::kAttrList);
    NotAnEdit(ids::kCountList);
    // A name holds at most one byte less than its field: the panel wants the terminator.
    ApplyInputRules(*this, Fields());
    // The combos that are the editor's own say what they take as the fields' controls do.
    auto tip = [this](int control, std::string_view label) {
        SetToolTip(control, std::string(label) + "（可选：" + ComboAllowed(*this, control) + "）");
    };
    tip(ids::kCountList, "防区个数");
    for (int z = 0; z < kZones; ++z) {
        tip(ids::kZoneTypeFirst + z, ZoneWords(z) + std::string(model::LabelOf(P::ZoneSort)));
        for (int k = 0; k < kLinks; ++k) {
            tip(ids::LinkDeviceControl(z, k), LinkWords(z, k) + "设备号");
            tip(ids::LinkPointControl(z, k), LinkWords(z, k) + "点数");
            tip(ids::LinkAttrControl(z, k), LinkWords(z, k) + "属性");
        }
    }
    OnClicked(ids::kSaveButton, [this] { SaveAndConfirm(); });
    OnClicked(ids::kImportButton, [this] { ImportTable(); });
    OnSelChange(ids::kDeviceList, [this] { DeviceChosen(); });
    OnSelChange(ids::kCountList, [this] { ShapeChosen(ids::kCountList); });
    OnSelChange(ids::kAttrList, [this] { ShapeChosen(ids::kAttrList); });
    // Typed text that names an item acts as choosing it. Any other text waits for the next
    // load or save, which resolve it again: a half-typed entry loads nothing, but it is a
    // change the installer made.
    OnEditChange(ids::kDeviceList, [this] {
        if (ResolveNumberedCombo(*this, ids::kDeviceList)) DeviceChosen();
    });
    OnEditChange(ids::kCountList, [this] {
        if (ResolveComboText(*this, ids::kCountList)) {
            ShapeChosen(ids::kCountList);
        } else {
            NoteUnsavedChoice();
        }
    });
    OnEditChange(ids::kAttrList, [this] {
        if (ResolveComboText(*this, ids::kAttrList)) {
            ShapeChosen(ids::kAttrList);
        } else {
            NoteUnsavedChoice();
        }
    });
}

void DeviceZoneEditor::DeviceChosen() {
    // The device the controls already show: nothing to load, nothing to lose.
    if (state_.Loaded() && ResolveNumberedCombo(*this, ids::kDeviceList) == state_.Key()) {
        SettleNumberedCombo(*this, ids::kDeviceList);
        return;
    }
    if (!MayReplaceChanges(ids::kDeviceList, shownDevice_)) return;
    LoadDevice(true);
}

void DeviceZoneEditor::ImportTable() {
    if (!onImport) return;
    // The table rewrites zones in the image and the device is shown again from it: edits
    // not yet saved would be lost without a word.
    if (Modified() && !SavedOrDiscarded()) return;
    onImport();
    LoadDevice(true);
}

void DeviceZoneEditor::ShapeChosen(int combo) {
    // Without a device there is nothing to reload, and nothing to ask about.
    if (!SelectedDeviceOrComplain()) return;
    if (!MayReplaceEdits(combo, combo == ids::kAttrList ? shownAttr_ : shownCount_)) return;
    LoadDevice(false);
    // After a failed load the lists hold nothing to keep.
    if (state_.Loaded()) NoteUnsavedChoice();
}

std::vector<Field> DeviceZoneEditor::Fields(int device) {
    const auto d = static_cast<uint32_t>(device);
    std::vector<Field> fields = {FieldOf(P::ZdsbAttr, ids::kAttrList, 0, d),
                                 FieldOf(P::ZdsbName, ids::kDeviceName, 0, d)};
    for (int z = 0; z < kZones; ++z) {
        fields.push_back(FieldOf(P::ZoneName, ids::kZoneNameFirst + z, 0, ZoneColumn(device, z)));
    }
    return fields;
}

std::vector<std::string_view> DeviceZoneEditor::ParamNames() {
    std::vector<std::string_view> names = ItemNames(Fields());
    for (P p : {P::ZoneSort, P::ZoneLd, P::LdAttr}) names.push_back(model::NameOf(p));
    return names;
}

bool DeviceZoneEditor::OnInitDialog() {
    SetCurSel(ids::kDeviceList, 0);
    SetCurSel(ids::kCountList, 7);
    LoadDevice(true);
    return true;
}

std::optional<int> DeviceZoneEditor::SelectedDeviceOrComplain() {
    // Text that names no device must not be guessed at: a guess would read or overwrite
    // another device's elements.
    const std::optional<int> device = SettleNumberedCombo(*this, ids::kDeviceList);
    if (!device) {
        MessageBox(kChooseDeviceMessage);
        SetFocus(ids::kDeviceList);
    }
    return device;
}

void DeviceZoneEditor::LoadDevice(bool rereadAttrAndCount) {
    const std::optional<int> device = SelectedDeviceOrComplain();
    if (!device) return;
    // After a failed load the attribute and count lists hold nothing of this device.
    const bool reread = rereadAttrAndCount || !state_.Loaded() || state_.Key() != *device;
    // The names are GBK: without the converter they would show, and be saved, as '?'.
    ImageStatus status = TextCodecAvailable() ? ImageStatus::OpenFailed : ImageStatus::CodecMissing;
    ConfigImage image;
    if (status != ImageStatus::CodecMissing && image.OpenRead(ImagePath())) {
        const bool done = LoadFrom(image, *device, reread);
        const bool closed = image.Close();
        status = done && closed ? ImageStatus::Ok : ImageStatus::IoFailed;
    } else if (image.LastOpenError() == platform::BinaryFile::OpenError::InUse) {
        status = ImageStatus::InUse;
    }
    if (status == ImageStatus::Ok) {
        state_.MarkLoaded(*device);
        ShowDeviceNames();
    } else {
        // Controls left showing the previous device could be saved under this one.
        ClearDevice();
        state_.MarkFailed(ImageStatusMessage(status));
    }
    shownDevice_ = ComboNow(ids::kDeviceList);
    shownAttr_ = ComboNow(ids::kAttrList);
    shownCount_ = ComboNow(ids::kCountList);
    MarkUnmodified();
    if (status != ImageStatus::Ok) MessageBox(ImageStatusMessage(status));
}

bool DeviceZoneEditor::SaveDevice() {
    const std::optional<int> device = SelectedDeviceOrComplain();
    if (!device) return false;
    if (!state_.Loaded()) {
        const char* refusal = state_.RefusalMessage();
        MessageBox(refusal ? refusal : ImageStatusMessage(ImageStatus::OpenFailed));
        return false;
    }
    if (state_.Key() != *device) {
        // The controls hold another device's values.
        MessageBox(kChooseDeviceMessage);
        SetFocus(ids::kDeviceList);
        return false;
    }
    ConfigImage image;
    if (!image.OpenWrite(ImagePath())) {
        MessageBox(ImageOpenFailure(image));
        return false;
    }
    Refusals refusals(*this, [this](int control) { return PlaceOf(*this, control); });
    const bool done = SaveDeviceItems(*this, state_, image, *device, refusals) &&
                      SaveZoneTypes(*this, image, *device, refusals) &&
                      SaveLinks(*this, image, *device, refusals);
    // A write that the buffer took but the disk refused only shows when the file closes.
    const bool closed = image.Close();
    if (!done || !closed) {
        MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
        return false;
    }
    // A name saved goes beside its number in the lists at once.
    ShowDeviceNames();
    shownDevice_ = ComboNow(ids::kDeviceList);
    refusals.Report(DeviceWords(*this, *device) + "的其余设置");
    return !refusals.Any();
}

void DeviceZoneEditor::ShowDeviceNames() {
    const std::vector<std::string> names = GivenDeviceNames(ImagePath());
    std::vector<std::string> devices = State(ids::kDeviceList).tmpl->items;
    for (size_t d = 0; d < devices.size(); ++d) {
        devices[d] = WithDeviceName(std::move(devices[d]), names, static_cast<int>(d));
    }
    SetItems(ids::kDeviceList, std::move(devices));
    std::vector<std::string> outputs = model::LinkDeviceItems();
    for (size_t d = 0; d < outputs.size(); ++d) {
        outputs[d] = WithDeviceName(std::move(outputs[d]), names, static_cast<int>(d));
    }
    for (int z = 0; z < kZones; ++z) {
        for (int k = 0; k < kLinks; ++k) SetItems(ids::LinkDeviceControl(z, k), outputs);
    }
}

void DeviceZoneEditor::ClearDevice() {
    SetCurSel(ids::kAttrList, -1);
    SetCurSel(ids::kCountList, -1);
    SetWindowText(ids::kDeviceName, "");
    for (int z = 0; z < kZones; ++z) {
        SetWindowText(ids::kZoneNameFirst + z, "");
        SetCurSel(ids::kZoneTypeFirst + z, -1);
        for (int k = 0; k < kLinks; ++k) {
            SetCurSel(ids::LinkDeviceControl(z, k), -1);
            SetCurSel(ids::LinkPointControl(z, k), -1);
            SetCurSel(ids::LinkAttrControl(z, k), -1);
        }
    }
}

bool DeviceZoneEditor::LoadFrom(ConfigImage& image, int d, bool rereadAttrAndCount) {
    const std::vector<Field> fields = Fields(d);
    if (rereadAttrAndCount) {
        // A byte past the list leaves no selection.
        if (!LoadField(*this, fields[kAttrField], image, state_)) return false;
        const ParamItem item = ItemOf(P::ZoneSort);
        std::vector<uint8_t> bytes;
        int count = 0;
        while (count < kZones) {
            if (!ReadInto(image, item, 0, ZoneColumn(d, count), bytes)) return false;
            if (ByteAt(bytes, 0) == kAbsentZone) break;
            ++count;
        }
        // A count of 0 leaves the list without selection rather than on "0".
        SetCurSel(ids::kCountList, count - 1);
    }
    // A count that names no item enables no zone; a save then refuses it.
    const int count = ApplyAttributeToCount(ZoneCount(*this).value_or(0));
    if (!LoadField(*this, fields[kNameField], image, state_)) return false;
    return LoadZones(image, d, count) && LoadLinks(image, d, count);
}

int DeviceZoneEditor::ApplyAttributeToCount(int count) {
    // The attribute decides the count for kinds of device that have no zones or one.
    const std::optional<int> attr = SettleCombo(*this, ids::kAttrList);
    if (attr == 0 || attr == 5 || attr == 6) {
        SetCurSel(ids::kCountList, kCountItemZero);
        return 0;
    }
    if (attr == 3) {
        SetCurSel(ids::kCountList, 0);
        return 1;
    }
    return count;
}

bool DeviceZoneEditor::LoadZones(ConfigImage& image, int d, int count) {
    const std::vector<Field> fields = Fields(d);
    for (int z = 0; z < kZones; ++z) {
        if (!LoadField(*this, fields[kFirstZoneNameField + static_cast<size_t>(z)], image, state_))
            return false;
        EnableWindow(ids::kZoneNameFirst + z, z < count);
    }
    const ParamItem types = ItemOf(P::ZoneSort);
    std::vector<uint8_t> bytes;
    for (int z = 0; z < kZones; ++z) {
        if (!ReadInto(image, types, 0, ZoneColumn(d, z), bytes)) return false;
        // 254, 255 and any byte past the list leave the type unselected.
        SetCurSel(ids::kZoneTypeFirst + z, ByteAt(bytes, 0));
        EnableWindow(ids::kZoneTypeFirst + z, z < count);
    }
    return true;
}

bool DeviceZoneEditor::LoadLinks(ConfigImage& image, int d, int count) {
    std::vector<uint8_t> bytes;
    const ParamItem link = ItemOf(P::ZoneLd);
    const bool ok = ForEachLink(link, [&](int k, int z) {
        if (!ReadInto(image, link, static_cast<uint32_t>(k), ZoneColumn(d, z), bytes)) return false;
        SetCurSel(ids::LinkDeviceControl(z, k), ByteAt(bytes, 0));
        // Points 1 to 64; 0 means none.
        SetCurSel(ids::LinkPointControl(z, k), ByteAt(bytes, 1) - 1);
        EnableWindow(ids::LinkDeviceControl(z, k), z < count);
        EnableWindow(ids::LinkPointControl(z, k), z < count);
        return true;
    });
    if (!ok) return false;
    const ParamItem attrs = ItemOf(P::LdAttr);
    return ForEachLink(attrs, [&](int k, int z) {
        if (!ReadInto(image, attrs, static_cast<uint32_t>(k), ZoneColumn(d, z), bytes))
            return false;
        SetCurSel(ids::LinkAttrControl(z, k), ByteAt(bytes, 0));
        EnableWindow(ids::LinkAttrControl(z, k), z < count);
        return true;
    });
}

}  // namespace editors
