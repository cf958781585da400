#pragma once
// Terminal device and zone editor (dialog 130). Programs one device at a time: its
// attribute, name and zone count, the name and type of each of its eight zones, and three
// linkage outputs per zone. The values live only in the controls between a load and a
// save; the image is the only store.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "editors/device_zone_editor_ids.h"
#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "model/params.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace model {
class ConfigImage;
}

namespace editors {

class DeviceZoneEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 130;

    static constexpr int kCountItemZero = 8;  // the "0" item of the zone count list

    // Shown when the device selector holds typed text instead of a chosen device.
    static constexpr const char* kChooseDeviceMessage = "请选择终端设备!";
    // Shown by a save when a combo's text names none of its items.
    static constexpr const char* kAttrMessage = model::MessageOf(model::Param::ZdsbAttr).data();
    static constexpr const char* kCountMessage = "防区数量错误!";
    static constexpr const char* kZoneTypeMessage = model::MessageOf(model::Param::ZoneSort).data();
    static constexpr const char* kLinkDeviceMessage = "联动设备错误!";
    static constexpr const char* kLinkPointMessage = "联动点数错误!";
    static constexpr const char* kLinkAttrMessage = model::MessageOf(model::Param::LdAttr).data();

    DeviceZoneEditor();

    // "导入": reads a zone table into the image; the editor shows the device again after
    // it. The table's reading lives above the editors, which install it here.
    std::function<void()> onImport;

    // Every parameter name the editor reads or writes.
    static std::vector<std::string_view> ParamNames();
    // The fields of device d that are the shared kinds (its attribute, its name, its zones'
    // names), in the order of the save; the zone types and linkages are the editor's own.
    static std::vector<Field> Fields(int device = 0);

    // Fills every control of the selected device from the image. With
    // rereadAttrAndCount the attribute and zone count come from the image, otherwise from
    // what the attribute and count lists stand for. A load that fails empties the controls
    // and refuses saves until a load succeeds.
    void LoadDevice(bool rereadAttrAndCount);
    // Writes every control of the selected device into the image. A combo that names no
    // item keeps its element's bytes and tells the installer which field it was, and the
    // first such field gets the focus. True when everything was stored.
    bool SaveDevice();

  protected:
    bool OnInitDialog() override;
    bool Save() override { return SaveDevice(); }

  private:
    // The installer chose a device: asks about unsaved changes, then loads it.
    void DeviceChosen();
    void ImportTable();
    // The installer chose an attribute or a zone count (combo): asks about unsaved edits,
    // then reloads the device's controls in that shape.
    void ShapeChosen(int combo);
    // Each returns false when a read or write failed; the caller stops there.
    bool LoadFrom(model::ConfigImage& image, int device, bool rereadAttrAndCount);
    bool LoadZones(model::ConfigImage& image, int device, int count);
    bool LoadLinks(model::ConfigImage& image, int device, int count);
    // The zone count the attribute list forces, shown in the count list, else count.
    int ApplyAttributeToCount(int count);
    // Empties every control a load fills.
    void ClearDevice();
    // Puts the devices' given names beside their numbers in the device list and the
    // linkages' device lists.
    void ShowDeviceNames();
    // The device the selector stands for, or nothing (after telling the installer).
    std::optional<int> SelectedDeviceOrComplain();

    LoadState state_;
    // What the selectors showed after the last load, to go back to when the installer
    // takes a choice back.
    ComboValue shownDevice_;
    ComboValue shownAttr_;
    ComboValue shownCount_;
};

// The editor's window, built from its control numbers.
const platform::DialogTemplate& DeviceZoneEditorTemplate();

}  // namespace editors
