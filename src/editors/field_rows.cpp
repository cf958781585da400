/*
 * Turns one table of rows into both the editor's fields and the controls of its window. FieldsOf
 * and FlowRows read the same span, so a control number laid out in the window is the one its field
 * loads and saves. The parameter's own row supplies labels, items and hints.
 */
#include "editors/field_rows.h"

#include <string>

namespace editors {

namespace {
// Equal to RowFlow's default controlH, so a combo row ends where an edit row would.
constexpr int kEditHeight = 13;
}  // namespace

std::vector<Field> FieldsOf(std::span<const FieldRow> rows, uint32_t row) {
    std::vector<Field> fields;
    fields.reserve(rows.size());
    for (const FieldRow& r : rows) fields.push_back(FieldOf(r.param, r.control, row, r.col));
    return fields;
}

int FlowRows(platform::DialogTemplate& d, std::span<const FieldRow> rows, const RowFlow& flow) {
    int bottom = flow.firstY;
    for (size_t i = 0; i < rows.size(); ++i) {
        const FieldRow& r = rows[i];
        // Tops depend on the index and pitch alone: with firstY 20 and pitch 16, row 2 starts at
        // 52, whatever the heights of the controls above it.
        const int top = RowTop(flow, static_cast<int>(i));
        const bool check = flow.kind == platform::ControlKind::CheckBox;
        if (flow.labelW > 0) {
            d.Label(model::FieldLabel(r.param, r.col),
                    {flow.labelX, top + flow.textDy, flow.labelW, flow.textH},
                    platform::kAlignRight)
                .anchor = flow.anchor;
        }
        const model::ParamRow& prow = model::ParamRowOf(r.param);
        std::vector<std::string> items;
        // A parameter without an item source gets an empty combo.
        if (flow.kind == platform::ControlKind::ComboBox && prow.items) items = prow.items();
        d.Add(flow.kind, r.control, check ? std::string(model::LabelOf(r.param, r.col)) : "",
              {flow.controlX, top, r.width > 0 ? r.width : flow.controlW, flow.controlH},
              flow.style, std::move(items))
            .anchor = flow.anchor;
        const std::string_view hint = prow.hint;
        if (flow.hintW > 0 && !hint.empty()) {
            d.Label(std::string(hint), {flow.hintX, top + flow.textDy, flow.hintW, flow.textH})
                .anchor = flow.anchor;
        }
        // A combo's height is its list's; its field is as tall as an edit.
        bottom = top + (flow.kind == platform::ControlKind::ComboBox ? kEditHeight : flow.controlH);
    }
    return bottom;
}

}  // namespace editors
