/*
 * Lays out the findings dialog in two forms, as a plain check and as the question before a write.
 * Both share the dialog id and control numbers, so ConsistencyList drives either with the same
 * handlers. Each form is built once, on first use.
 */
#include "app/consistency_list.h"
#include "app/consistency_list_ids.h"

namespace app {

namespace {

namespace ids = consistency_ids;
using platform::ControlKind;

platform::DialogTemplate Build(bool beforeWrite) {
    platform::DialogTemplate d;
    d.id = ConsistencyList::kDialogId;
    d.caption = beforeWrite ? "写入前检查" : "一致性检查";
    d.width = 480;
    d.height = 250;
    d.Add(ControlKind::Static, ids::kSummary, "", {8, 8, 464, 20}, platform::kMultiLine).anchor =
        platform::kStretchWide;
    // The column order has to match the rows Fill makes: subject, then text.
    d.Add(ControlKind::ListView, ids::kFindingList, "", {8, 30, 464, 190}, 0, {"位置", "问题"})
        .anchor = {0, 0, 1, 1};
    const platform::Anchor bottom{0, 1, 0, 1};
    d.Add(ControlKind::PushButton, ids::kGoButton, "转到", {8, 226, 60, 16}).anchor = bottom;
    d.Add(ControlKind::PushButton, ids::kRecheckButton, "重新检查", {76, 226, 60, 16}).anchor =
        bottom;
    // ConsistencyList connects this button's handler in both forms; without the button it is
    // simply not called.
    if (beforeWrite) {
        d.Add(ControlKind::PushButton, ids::kWriteAnywayButton, "仍然写入", {344, 226, 60, 16})
            .anchor = platform::kKeepBottomRight;
    }
    // IDCANCEL in both forms, so declining the write and closing the plain list end the dialog
    // alike.
    d.Add(ControlKind::PushButton, platform::IDCANCEL, beforeWrite ? "不写入" : "关闭",
          {412, 226, 60, 16})
        .anchor = platform::kKeepBottomRight;
    return d;
}

}  // namespace

const platform::DialogTemplate& ConsistencyListTemplate() {
    static const platform::DialogTemplate t = Build(false);
    return t;
}

const platform::DialogTemplate& ConsistencyBeforeWriteTemplate() {
    static const platform::DialogTemplate t = Build(true);
    return t;
}

}  // namespace app
