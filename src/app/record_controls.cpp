#include "app/record_controls.h"

#include "app/handover_action.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"

namespace app {

using platform::ControlKind;
using namespace mainwin;

void AppendRecordControls(platform::DialogTemplate& d) {
    // Under each item box, in the gap before the next row (the boxes' own layout: two
    // columns of eight, 21 units a row).
    int i = 0;
    for (const ItemBox& box : kItemBoxes) {
        (void)box;
        const int col = i / 8;
        const int row = i % 8;
        d.Add(ControlKind::Static, kChangedMarkFirst + i, "",
              {159 + col * 104, 35 + row * 21, 40, 10});
        ++i;
    }
    const int top = d.height;
    d.height += 34;
    d.Group("主机记录", {7, top, 573, 29});
    const int y = top + 10;
    d.Add(ControlKind::PushButton, kSelectChangedButton, kSelectChangedText, {17, y, 66, 14});
    d.Add(ControlKind::CheckBox, kChangedOnlyCheck, kChangedOnlyText, {89, y + 2, 70, 10});
    d.Add(ControlKind::PushButton, kResumeButton, kResumeText, {163, y, 50, 14});
    d.Add(ControlKind::PushButton, kCompareButton, kCompareText, {219, y, 40, 14});
    d.Add(ControlKind::PushButton, kReportButton, kReportText, {265, y, 50, 14});
    d.Add(ControlKind::PushButton, kHandoverButton, kHandoverText, {321, y, 60, 14});
    d.Add(ControlKind::CheckBox, kTraceCheck, kTraceText, {389, y + 2, 66, 10});
    d.Add(ControlKind::Static, kRecordLabel, "", {459, y + 2, 116, 10});
}

}  // namespace app
