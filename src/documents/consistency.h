#pragma once
// What in a site would make the panel do something other than the installer meant, found
// before a write: a linkage to a device that is not there or to a point it lacks, keypads
// left without a device while others have theirs, a gateway the panel cannot reach, zone types left
// on zones the device does not have, and another site that names the same panel. Each finding says
// where it is, so the window can take the installer there; the window and `check` show
// the same list.

#include <string>
#include <vector>

#include "documents/param_text.h"

namespace documents {

enum class FindingKind {
    LinkDeviceMissing,     // a linkage drives a device that is disabled or has no number
    LinkPointMissing,      // a linkage drives a point no device has (none, or past 64)
    KeypadWithoutDevice,   // keypads that own no device while others own some
    GatewayOutsideSubnet,  // the gateway lies outside the panel's own subnet
    TypeOnAbsentZone,      // a zone the device does not have still holds a zone type
    PanelOfAnotherSite,    // another site's record names this site's panel
};

// Where a finding is, for the window to go to: a zone (device, zone, link from 0 or -1),
// a keypad, the system settings or the sites.
enum class FindingPlace { Zone, Keypad, System, Sites };

struct Finding {
    FindingKind kind = FindingKind::LinkDeviceMissing;
    FindingPlace place = FindingPlace::Zone;
    std::string subject;  // "设备 003 防区 2 联动1", "键盘", "系统", "站点"
    std::string text;     // what is wrong, in the installer's words
    int device = -1;
    int zone = -1;
    int link = -1;
    int keypad = -1;
    std::string site;  // the other site, for PanelOfAnotherSite
};

// A site of the table and the panel its record names (empty: never written).
struct SitePanelClaim {
    std::string folder;
    std::string panel;
};

// The findings of the image alone, in the order of the rules above.
std::vector<Finding> CheckImage(const ImageView& image);
// The sites among others (the site itself left out by folder) whose record names panel.
std::vector<Finding> CheckSharedPanel(const std::string& folder, const std::string& panel,
                                      const std::vector<SitePanelClaim>& others);

// The kind's name in JSON ("link-device" ...).
const char* FindingKey(FindingKind kind);
// One finding a line: "设备 003 防区 2 联动1：…"; "未发现问题。" for none.
std::string FindingsText(const std::vector<Finding>& findings);
// {"findings": [{"kind": …, "subject": …, "text": …, "device": 3, …}], "count": N}
std::string FindingsJson(const std::vector<Finding>& findings);
// "设备 003 防区 2 联动1：…": the finding as the list shows it.
std::string FindingLine(const Finding& finding);

}  // namespace documents
