#include "editors/zdsb_dlg.h"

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
#include "model/param_map.h"
#include "model/text_rules.h"
#include "platform/gbk.h"
#include "platform/resources/resources.h"

namespace {

// The ZONE-SORT byte of a zone the device does not have.
constexpr uint8_t kAbsentZone = 254;

uint32_t ZoneColumn(int device, int zone) {
    return static_cast<uint32_t>(device * CZdsbDlg::kZones + zone);
}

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

// A name field holds at most width - 1 bytes of GBK and its terminator. A cut never
// leaves the first byte of a double-byte character behind: the panel would show it
// merged with the terminator as garbage.
std::vector<uint8_t> EncodeName(const std::string& utf8, size_t width) {
    const size_t maxText = width > 0 ? width - 1 : 0;
    const std::string gbk = platform::Utf8ToGbk(utf8);
    return EncodeTextField(platform::CutGbk(gbk, maxText), width, maxText);
}

std::string DecodeName(const std::vector<uint8_t>& field) {
    return platform::GbkToUtf8(DecodeTextField(field));
}

// Calls visit(link, zone) for every linkage slot of the item that the dialog has controls
// for, link by link; stops at the first visit that returns false.
bool ForEachLink(const ParamItem& item, const std::function<bool(int, int)>& visit) {
    const int links = std::min<int>(item.rows, CZdsbDlg::kLinks);
    for (int k = 0; k < links; ++k) {
        for (int z = 0; z < CZdsbDlg::kZones; ++z) {
            if (!visit(k, z)) return false;
        }
    }
    return true;
}

// The zone count the count list stands for: 1 to 8, 0 for the "0" item, nothing for text
// that names no item (and for no selection: a count nobody chose).
std::optional<int> ZoneCount(platform::Dialog& dlg) {
    const std::optional<int> index = editors::SettleCombo(dlg, CZdsbDlg::kCountList);
    if (!index) return std::nullopt;
    return *index >= CZdsbDlg::kZones ? 0 : *index + 1;
}

// The combos one save could not store. Each message is shown once however many fields
// share it: the 24 linkage slots of an erased device would otherwise bring 24 boxes.
class Refusals {
  public:
    explicit Refusals(platform::Dialog& dlg) : dlg_(dlg) {}

    // The item the combo stands for, or nothing once the combo has been refused.
    std::optional<int> Take(int control, const char* message) {
        const std::optional<int> index = editors::SettleCombo(dlg_, control);
        if (!index) Refuse(control, message);
        return index;
    }

    void Refuse(int control, std::string_view message) {
        // A disabled combo cannot have been typed into: it shows what the load found, and
        // an unlisted stored value is kept without asking for a choice nobody can make.
        if (!dlg_.IsWindowEnabled(control)) return;
        if (std::find(shown_.begin(), shown_.end(), message) != shown_.end()) return;
        shown_.push_back(message);
        dlg_.MessageBox(message);
    }

  private:
    platform::Dialog& dlg_;
    std::vector<std::string_view> shown_;
};

bool SaveDeviceItems(CZdsbDlg& dlg, ConfigImage& image, int d, Refusals& refusals) {
    ParamItem item;
    if (LookupParam("ZDSB-ATTR", item)) {
        const std::optional<int> attr = refusals.Take(CZdsbDlg::kAttrList, CZdsbDlg::kAttrMessage);
        if (attr && !WriteBytes(image, item, 0, d, {static_cast<uint8_t>(*attr)})) return false;
    }
    if (LookupParam("ZDSB-NAME", item)) {
        const auto field = EncodeName(dlg.GetWindowText(CZdsbDlg::kDeviceName), item.elemSize);
        if (!image.WriteElement(item, 0, d, field)) return false;
    }
    // Disabled zones are written too: their controls still hold what the last load showed.
    if (LookupParam("ZONE-NAME", item)) {
        for (int z = 0; z < CZdsbDlg::kZones; ++z) {
            const auto field =
                EncodeName(dlg.GetWindowText(CZdsbDlg::kZoneNameFirst + z), item.elemSize);
            if (!image.WriteElement(item, 0, ZoneColumn(d, z), field)) return false;
        }
    }
    return true;
}

bool SaveZoneTypes(CZdsbDlg& dlg, ConfigImage& image, int d, Refusals& refusals) {
    ParamItem item;
    if (!LookupParam("ZONE-SORT", item)) return true;
    // The count list already shows any count the attribute forces. Without a count the
    // zones' presence is unknown, so every type byte of the device stays as it is.
    const std::optional<int> count = ZoneCount(dlg);
    if (!count) {
        refusals.Refuse(CZdsbDlg::kCountList, CZdsbDlg::kCountMessage);
        return true;
    }
    for (int z = 0; z < CZdsbDlg::kZones; ++z) {
        std::optional<int> type = kAbsentZone;
        if (z < *count) {
            type = refusals.Take(CZdsbDlg::kZoneTypeFirst + z, CZdsbDlg::kZoneTypeMessage);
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

bool SaveLinks(CZdsbDlg& dlg, ConfigImage& image, int d, Refusals& refusals) {
    ParamItem item;
    if (LookupParam("ZONE-LD", item)) {
        const bool ok = ForEachLink(item, [&](int k, int z) {
            const int n = CZdsbDlg::kZoneLinkControls[z][k];
            const std::optional<int> device = refusals.Take(n, CZdsbDlg::kLinkDeviceMessage);
            const std::optional<int> point = refusals.Take(n + 1, CZdsbDlg::kLinkPointMessage);
            return WriteLink(image, item, k, ZoneColumn(d, z), device, point);
        });
        if (!ok) return false;
    }
    if (LookupParam("LD-ATTR", item)) {
        return ForEachLink(item, [&](int k, int z) {
            const int n = CZdsbDlg::kZoneLinkControls[z][k];
            const std::optional<int> attr = refusals.Take(n + 2, CZdsbDlg::kLinkAttrMessage);
            return !attr ||
                   WriteBytes(image, item, k, ZoneColumn(d, z), {static_cast<uint8_t>(*attr)});
        });
    }
    return true;
}

}  // namespace

CZdsbDlg::CZdsbDlg() : platform::Dialog(platform::resources::ZdsbDialog()) {
    OnClicked(kSaveButton, [this] { SaveDevice(); });
    OnSelChange(kDeviceList, [this] { LoadDevice(true); });
    OnSelChange(kCountList, [this] { LoadDevice(false); });
    OnSelChange(kAttrList, [this] { LoadDevice(false); });
    // Typed text that names an item acts as choosing it. Any other text waits for the next
    // load or save, which resolve it again: a half-typed entry loads nothing.
    OnEditChange(kDeviceList, [this] {
        if (editors::ResolveComboText(*this, kDeviceList)) LoadDevice(true);
    });
    OnEditChange(kCountList, [this] {
        if (editors::ResolveComboText(*this, kCountList)) LoadDevice(false);
    });
    OnEditChange(kAttrList, [this] {
        if (editors::ResolveComboText(*this, kAttrList)) LoadDevice(false);
    });
}

bool CZdsbDlg::OnInitDialog() {
    SetCurSel(kDeviceList, 0);
    SetCurSel(kCountList, 7);
    LoadDevice(true);
    return true;
}

std::optional<int> CZdsbDlg::SelectedDeviceOrComplain() {
    // Text that names no device must not be guessed at: a guess would read or overwrite
    // another device's elements.
    const std::optional<int> device = editors::SettleCombo(*this, kDeviceList);
    if (!device) MessageBox(kChooseDeviceMessage);
    return device;
}

void CZdsbDlg::LoadDevice(bool rereadAttrAndCount) {
    const std::optional<int> device = SelectedDeviceOrComplain();
    if (!device) return;
    // After a failed load the attribute and count lists hold nothing of this device.
    const bool reread = rereadAttrAndCount || !state_.Loaded() || state_.Key() != *device;
    ImageStatus status = ImageStatus::OpenFailed;
    ConfigImage image;
    if (image.OpenRead()) {
        const bool done = LoadFrom(image, *device, reread);
        const bool closed = image.Close();
        status = done && closed ? ImageStatus::Ok : ImageStatus::IoFailed;
    }
    if (status == ImageStatus::Ok) {
        state_.MarkLoaded(*device);
        return;
    }
    // Controls left showing the previous device could be saved under this one.
    ClearDevice();
    state_.MarkFailed(ImageStatusMessage(status));
    MessageBox(ImageStatusMessage(status));
}

void CZdsbDlg::SaveDevice() {
    const std::optional<int> device = SelectedDeviceOrComplain();
    if (!device) return;
    if (!state_.Loaded()) {
        const char* refusal = state_.RefusalMessage();
        MessageBox(refusal ? refusal : ImageStatusMessage(ImageStatus::OpenFailed));
        return;
    }
    if (state_.Key() != *device) {
        // The controls hold another device's values.
        MessageBox(kChooseDeviceMessage);
        return;
    }
    ConfigImage image;
    if (!image.OpenWrite()) {
        MessageBox(ImageStatusMessage(ImageStatus::OpenFailed));
        return;
    }
    Refusals refusals(*this);
    const bool done = SaveDeviceItems(*this, image, *device, refusals) &&
                      SaveZoneTypes(*this, image, *device, refusals) &&
                      SaveLinks(*this, image, *device, refusals);
    // A write that the buffer took but the disk refused only shows when the file closes.
    const bool closed = image.Close();
    if (!done || !closed) MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
}

void CZdsbDlg::ClearDevice() {
    SetCurSel(kAttrList, -1);
    SetCurSel(kCountList, -1);
    SetWindowText(kDeviceName, "");
    for (int z = 0; z < kZones; ++z) {
        SetWindowText(kZoneNameFirst + z, "");
        SetCurSel(kZoneTypeFirst + z, -1);
        for (int k = 0; k < kLinks; ++k) {
            for (int i = 0; i < 3; ++i) SetCurSel(kZoneLinkControls[z][k] + i, -1);
        }
    }
}

bool CZdsbDlg::LoadFrom(ConfigImage& image, int d, bool rereadAttrAndCount) {
    ParamItem item;
    std::vector<uint8_t> bytes;
    if (rereadAttrAndCount) {
        if (LookupParam("ZDSB-ATTR", item)) {
            if (!ReadInto(image, item, 0, d, bytes)) return false;
            SetCurSel(kAttrList, ByteAt(bytes, 0));  // a byte above 7 leaves no selection
        }
        if (LookupParam("ZONE-SORT", item)) {
            int count = 0;
            while (count < kZones) {
                if (!ReadInto(image, item, 0, ZoneColumn(d, count), bytes)) return false;
                if (ByteAt(bytes, 0) == kAbsentZone) break;
                ++count;
            }
            // A count of 0 leaves the list without selection rather than on "0".
            SetCurSel(kCountList, count - 1);
        }
    }
    // A count that names no item enables no zone; a save then refuses it.
    int count = ZoneCount(*this).value_or(0);

    // The attribute decides the count for kinds of device that have no zones or one.
    const std::optional<int> attr = editors::SettleCombo(*this, kAttrList);
    if (attr == 0 || attr == 5 || attr == 6) {
        count = 0;
        SetCurSel(kCountList, kCountItemZero);
    } else if (attr == 3) {
        count = 1;
        SetCurSel(kCountList, 0);
    }

    if (LookupParam("ZDSB-NAME", item)) {
        if (!ReadInto(image, item, 0, d, bytes)) return false;
        SetWindowText(kDeviceName, DecodeName(bytes));
    }
    return LoadZones(image, d, count);
}

bool CZdsbDlg::LoadZones(ConfigImage& image, int d, int count) {
    ParamItem item;
    std::vector<uint8_t> bytes;
    if (LookupParam("ZONE-NAME", item)) {
        for (int z = 0; z < kZones; ++z) {
            if (!ReadInto(image, item, 0, ZoneColumn(d, z), bytes)) return false;
            SetWindowText(kZoneNameFirst + z, DecodeName(bytes));
            EnableWindow(kZoneNameFirst + z, z < count);
        }
    }
    if (LookupParam("ZONE-SORT", item)) {
        for (int z = 0; z < kZones; ++z) {
            if (!ReadInto(image, item, 0, ZoneColumn(d, z), bytes)) return false;
            // 254, 255 and any byte past the list leave the type unselected.
            SetCurSel(kZoneTypeFirst + z, ByteAt(bytes, 0));
            EnableWindow(kZoneTypeFirst + z, z < count);
        }
    }
    if (LookupParam("ZONE-LD", item)) {
        const bool ok = ForEachLink(item, [&](int k, int z) {
            if (!ReadInto(image, item, k, ZoneColumn(d, z), bytes)) return false;
            const int n = kZoneLinkControls[z][k];
            SetCurSel(n, ByteAt(bytes, 0));
            SetCurSel(n + 1, ByteAt(bytes, 1) - 1);  // points 1 to 64; 0 means none
            EnableWindow(n, z < count);
            EnableWindow(n + 1, z < count);
            return true;
        });
        if (!ok) return false;
    }
    if (LookupParam("LD-ATTR", item)) {
        return ForEachLink(item, [&](int k, int z) {
            if (!ReadInto(image, item, k, ZoneColumn(d, z), bytes)) return false;
            const int n = kZoneLinkControls[z][k];
            SetCurSel(n + 2, ByteAt(bytes, 0));
            EnableWindow(n + 2, z < count);
            return true;
        });
    }
    return true;
}
