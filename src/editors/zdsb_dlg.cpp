#include "editors/zdsb_dlg.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/gbk.h"
#include "platform/resources/resources.h"

namespace {

// The ZONE-SORT byte of a zone the device does not have.
constexpr uint8_t kAbsentZone = 254;

// A combo's selected index as the byte the panel stores: no selection (-1) becomes 255.
uint8_t ComboByte(int index) { return static_cast<uint8_t>(index); }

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

}  // namespace

CZdsbDlg::CZdsbDlg() : platform::Dialog(platform::resources::ZdsbDialog()) {
    OnClicked(kSaveButton, [this] { SaveDevice(); });
    OnSelChange(kDeviceList, [this] { LoadDevice(true); });
    OnSelChange(kCountList, [this] { LoadDevice(false); });
    OnSelChange(kAttrList, [this] { LoadDevice(false); });
    // Typing into the attribute's edit field only clears its selection; the next load or
    // save takes that as no attribute.
    OnEditChange(kAttrList, [] {});
}

bool CZdsbDlg::OnInitDialog() {
    SetCurSel(kDeviceList, 0);
    SetCurSel(kCountList, 7);
    LoadDevice(true);
    return true;
}

int CZdsbDlg::ShownZoneCount() const {
    const uint8_t count = static_cast<uint8_t>(GetCurSel(kCountList) + 1);
    return count > kZones ? 0 : count;
}

int CZdsbDlg::SelectedDeviceOrComplain() {
    // Text typed into the selector's edit field names no device; guessing one would read
    // or overwrite another device's elements.
    const int device = GetCurSel(kDeviceList);
    if (device < 0) MessageBox(kChooseDeviceMessage);
    return device;
}

void CZdsbDlg::WithImage(bool forWriting, const std::function<bool(ConfigImage&, int)>& work) {
    const int device = SelectedDeviceOrComplain();
    if (device < 0) return;
    ConfigImage image;
    if (!(forWriting ? image.OpenWrite() : image.OpenRead())) {
        MessageBox(ImageStatusMessage(ImageStatus::OpenFailed));
        return;
    }
    const bool done = work(image, device);
    // A write that the buffer took but the disk refused only shows when the file closes.
    const bool closed = image.Close();
    if (!done || !closed) MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
}

void CZdsbDlg::LoadDevice(bool rereadAttrAndCount) {
    WithImage(false, [&](ConfigImage& image, int device) {
        return LoadFrom(image, device, rereadAttrAndCount);
    });
}

void CZdsbDlg::SaveDevice() {
    WithImage(true, [&](ConfigImage& image, int device) { return SaveTo(image, device); });
}

bool CZdsbDlg::LoadFrom(ConfigImage& image, int d, bool rereadAttrAndCount) {
    ParamItem item;
    std::vector<uint8_t> bytes;
    int count = ShownZoneCount();

    if (rereadAttrAndCount) {
        if (LookupParam("ZDSB-ATTR", item)) {
            if (!ReadInto(image, item, 0, d, bytes)) return false;
            SetCurSel(kAttrList, ByteAt(bytes, 0));  // a byte above 7 leaves no selection
        }
        if (LookupParam("ZONE-SORT", item)) {
            count = 0;
            while (count < kZones) {
                if (!ReadInto(image, item, 0, ZoneColumn(d, count), bytes)) return false;
                if (ByteAt(bytes, 0) == kAbsentZone) break;
                ++count;
            }
            // A count of 0 leaves the list without selection rather than on "0".
            SetCurSel(kCountList, count - 1);
        }
    }

    // The attribute decides the count for kinds of device that have no zones or one.
    const int attr = GetCurSel(kAttrList);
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
        const bool ok = ForEachLink(item, [&](int k, int z) {
            if (!ReadInto(image, item, k, ZoneColumn(d, z), bytes)) return false;
            const int n = kZoneLinkControls[z][k];
            SetCurSel(n + 2, ByteAt(bytes, 0));
            EnableWindow(n + 2, z < count);
            return true;
        });
        if (!ok) return false;
    }
    return true;
}

bool CZdsbDlg::SaveTo(ConfigImage& image, int d) {
    ParamItem item;

    if (LookupParam("ZDSB-ATTR", item)) {
        if (!WriteBytes(image, item, 0, d, {ComboByte(GetCurSel(kAttrList))})) return false;
    }
    if (LookupParam("ZDSB-NAME", item)) {
        if (!image.WriteElement(item, 0, d, EncodeName(GetWindowText(kDeviceName), item.elemSize)))
            return false;
    }
    // Disabled zones are written too: their controls still hold what the last load showed.
    if (LookupParam("ZONE-NAME", item)) {
        for (int z = 0; z < kZones; ++z) {
            const auto field = EncodeName(GetWindowText(kZoneNameFirst + z), item.elemSize);
            if (!image.WriteElement(item, 0, ZoneColumn(d, z), field)) return false;
        }
    }
    // The count list already shows any count the attribute forces.
    const int count = ShownZoneCount();
    if (LookupParam("ZONE-SORT", item)) {
        for (int z = 0; z < kZones; ++z) {
            const uint8_t type = z < count ? ComboByte(GetCurSel(kZoneTypeFirst + z)) : kAbsentZone;
            if (!WriteBytes(image, item, 0, ZoneColumn(d, z), {type})) return false;
        }
    }
    if (LookupParam("ZONE-LD", item)) {
        const bool ok = ForEachLink(item, [&](int k, int z) {
            const int n = kZoneLinkControls[z][k];
            // No point selected stores 0, "none", rather than 255.
            return WriteBytes(image, item, k, ZoneColumn(d, z),
                              {ComboByte(GetCurSel(n)), ComboByte(GetCurSel(n + 1) + 1)});
        });
        if (!ok) return false;
    }
    if (LookupParam("LD-ATTR", item)) {
        const bool ok = ForEachLink(item, [&](int k, int z) {
            const int n = kZoneLinkControls[z][k];
            return WriteBytes(image, item, k, ZoneColumn(d, z), {ComboByte(GetCurSel(n + 2))});
        });
        if (!ok) return false;
    }
    return true;
}
