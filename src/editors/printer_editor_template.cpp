// The window of the printer editor.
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
        d.height = 158;
        using K = ControlKind;

        // Wider, the frames follow the window and the button keeps to its right edge.
        d.Group("打印机选项", {7, 7, 186, 74}).anchor = platform::kStretchWide;
        struct Option {
            int id;
            model::Param param;
        };
        const Option options[] = {{ids::kEnable, P::PrnEnable},
                                  {ids::kPrintAlarms, P::PrnAlarmEn},
                                  {ids::kPrintFaults, P::PrnTrlEn},
                                  {ids::kPrintOperations, P::PrnOptEn}};
        for (int i = 0; i < 4; ++i) {
            d.Add(K::CheckBox, options[i].id, std::string(model::LabelOf(options[i].param)),
                  {17, 22 + i * 14, 120, 10});
        }

        d.Group("打印机定时在线测试", {7, 88, 186, 36}).anchor = platform::kStretchWide;
        d.Label(model::FieldLabel(P::PrnTestTime), {15, 105, 58, 10}, platform::kAlignRight);
        d.Add(K::Edit, ids::kTestInterval, "", {75, 103, 40, 13}, platform::kDigitsOnly);
        d.Label("（0-999小时）", {119, 105, 66, 10});

        d.Add(K::Static, ids::kSavedNote, "", {47, 136, 42, 10}, platform::kAlignRight).anchor =
            platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {93, 131, 100, 20}).anchor =
            platform::kKeepRight;
        return d;
    }();
    return t;
}

}  // namespace editors
