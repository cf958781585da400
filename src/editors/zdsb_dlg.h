#pragma once
// Terminal device and zone editor (dialog 130). Programs one device at a time: its
// attribute, name and zone count, the name and type of each of its eight zones, and three
// linkage outputs per zone. The values live only in the controls between a load and a
// save; the image is the only store.

#include <optional>

#include "editors/fields.h"
#include "platform/dialog.h"

class ConfigImage;

class CZdsbDlg : public platform::Dialog {
  public:
    // Control numbers of dialog 130.
    static constexpr int kDeviceList = 1025;  // index = device number 0 to 127
    static constexpr int kAttrList = 1027;    // index = stored attribute 0 to 7
    static constexpr int kCountList = 1141;   // index 0..7 = 1..8 zones, index 8 = 0 zones
    static constexpr int kDeviceName = 1028;
    static constexpr int kZoneNameFirst = 1029;  // + zone
    static constexpr int kZoneTypeFirst = 1133;  // + zone
    static constexpr int kSaveButton = 1043;

    static constexpr int kZones = 8;
    static constexpr int kLinks = 3;
    static constexpr int kCountItemZero = 8;  // the "0" item of the zone count list

    // Output device combo of link k of zone z; the point combo is N + 1 and the linkage
    // attribute combo N + 2.
    static constexpr int kZoneLinkControls[kZones][kLinks] = {
        {1040, 1046, 1049}, {1088, 1091, 1094}, {1097, 1100, 1103}, {1106, 1109, 1112},
        {1115, 1118, 1121}, {1124, 1127, 1130}, {1142, 1145, 1148}, {1151, 1154, 1157},
    };

    // Shown when the device selector holds typed text instead of a chosen device.
    static constexpr const char* kChooseDeviceMessage = "请选择终端设备!";
    // Shown by a save when a combo's text names none of its items.
    static constexpr const char* kAttrMessage = "设备属性错误!";
    static constexpr const char* kCountMessage = "防区数量错误!";
    static constexpr const char* kZoneTypeMessage = "防区类型错误!";
    static constexpr const char* kLinkDeviceMessage = "联动设备错误!";
    static constexpr const char* kLinkPointMessage = "联动点数错误!";
    static constexpr const char* kLinkAttrMessage = "联动属性错误!";

    CZdsbDlg();

    // Fills every control of the selected device from the image. With
    // rereadAttrAndCount the attribute and zone count come from the image, otherwise from
    // what the attribute and count lists stand for. A load that fails empties the controls
    // and refuses saves until a load succeeds.
    void LoadDevice(bool rereadAttrAndCount);
    // Writes every control of the selected device into the image. A combo that names no
    // item keeps its element's bytes and tells the installer which field it was.
    void SaveDevice();

  protected:
    bool OnInitDialog() override;

  private:
    // Each returns false when a read or write failed; the caller stops there.
    bool LoadFrom(ConfigImage& image, int device, bool rereadAttrAndCount);
    bool LoadZones(ConfigImage& image, int device, int count);
    // Empties every control a load fills.
    void ClearDevice();
    // The device the selector stands for, or nothing (after telling the installer).
    std::optional<int> SelectedDeviceOrComplain();

    editors::LoadState state_;
};
