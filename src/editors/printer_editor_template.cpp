// The window of the printer editor.
#include "editors/field_rows.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "model/param_labels.h"
#include "model/params.h"

namespace editors {

namespace {

using P = model::Param;

namespace ids = printer_ids;
using platform::ControlKind;
using platform::DialogTemplate;

}  // namespace

const DialogTemplate& PrinterEditorTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = PrinterEditor::kDialogId;
        d.caption = "打印机设置";
        d.width = 200;
        using K = ControlKind;

        // Wider, the frames follow the window and the button keeps to its right edge.
        const size_t optionsFrame = d.controls.size();
        d.Group("打印机选项", {7, 7, 186, 0}).anchor = platform::kStretchWide;
        const int optionsBottom = FlowRows(d, printer_rows::kOptions,
                                           {.kind = K::CheckBox,
                                            .controlX = 17,
                                            .controlW = 120,
                                            .controlH = 10,
                                            .firstY = 22,
                                            .pitch = 14});
        // Each frame ends a margin below its last row, the next a margin below that.
        constexpr int kMargin = 7;
        const int optionsFrameBottom = optionsBottom + kMargin;
        d.controls[optionsFrame].rect.h = optionsFrameBottom - d.controls[optionsFrame].rect.y;

        const int testTop = optionsFrameBottom + kMargin;
        d.Group("打印机定时在线测试", {7, testTop, 186, 36}).anchor = platform::kStretchWide;
        FlowRows(d, printer_rows::kTest,
                 {.style = platform::kDigitsOnly,
                  .labelX = 15,
                  .labelW = 58,
                  .controlX = 75,
                  .controlW = 40,
                  .hintX = 119,
                  .hintW = 66,
                  .firstY = testTop + 15,
                  .pitch = 0});

        const int saveTop = testTop + 36 + kMargin;
        d.Add(K::Static, ids::kSavedNote, "", {47, saveTop + 5, 42, 10}, platform::kAlignRight)
            .anchor = platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {93, saveTop, 100, 20}).anchor =
            platform::kKeepRight;
        d.height = saveTop + 20 + kMargin;
        return d;
    }();
    return t;
}

}  // namespace editors
