#include "app/record_controls.h"

#include "app/handover_action.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"

namespace app {

using platform::ControlKind;
using namespace mainwin;

void AppendRecordControls(platform::DialogTemplate& d) {
    // Under each item box, in the gap before the next row.
    int i = 0;
    for (const ItemBox& box : kItemBoxes) {
        platform::Rect at{};
        for (const platform::ControlTemplate& c : d.controls) {
            if (c.id == box.controlId) at = c.rect;
        }
        d.Add(ControlKind::Static, kChangedMarkFirst + i, "", {at.x + 12, at.y + at.h, 40, 10});
        ++i;
    }
    // The last row: it moves down with a taller window, and its frame and the record's
    // panel widen with a wider one.
    constexpr platform::Anchor kDown{0, 1, 0, 1};
    constexpr platform::Anchor kDownWide{0, 1, 1, 1};
    const int top = d.height;
    // Two rows: the buttons, then the record's panel, which a UDP panel's name makes long.
    d.height += 44;
    d.Group("主机记录", {7, top, 573, 41}).anchor = kDownWide;
    const int y = top + 10;
    d.Add(ControlKind::PushButton, kSelectChangedButton, kSelectChangedText, {17, y, 66, 14})
        .anchor = kDown;
    d.Add(ControlKind::CheckBox, kChangedOnlyCheck, kChangedOnlyText, {89, y + 2, 70, 10}).anchor =
        kDown;
    d.Add(ControlKind::PushButton, kResumeButton, kResumeText, {163, y, 50, 14}).anchor = kDown;
    d.Add(ControlKind::PushButton, kCompareButton, kCompareText, {219, y, 40, 14}).anchor = kDown;
    d.Add(ControlKind::PushButton, kReportButton, kReportText, {265, y, 50, 14}).anchor = kDown;
    d.Add(ControlKind::PushButton, kHandoverButton, kHandoverText, {321, y, 60, 14}).anchor =
        kDown;
    d.Add(ControlKind::CheckBox, kTraceCheck, kTraceText, {389, y + 2, 66, 10}).anchor = kDown;
    d.Add(ControlKind::PushButton, kForgetPanelButton, kForgetPanelText, {459, y, 58, 14}).anchor =
        kDown;
    d.Add(ControlKind::Static, kRecordLabel, "", {17, y + 17, 555, 10}).anchor = kDownWide;
}

}  // namespace app
