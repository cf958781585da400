#pragma once
// An editor's fields as rows of its window: one row per field, each its parameter's column
// and the control that edits it. The same rows make the editor's fields (kind, limit,
// message: the parameter's row's) and flow into their frame in the window (label, control,
// hint: the parameter's row's too), so a field added to a frame takes its row, and the
// frame, and what the window puts below it, make room by themselves.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editors/fields.h"
#include "model/params.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

struct FieldRow {
    model::Param param;
    uint32_t col = 0;
    int control = 0;
    // The control's width where it is not the flow's (0).
    int width = 0;
};

// Where the rows of one frame stand, in dialog units: the columns of the label, the control
// and the hint, the first control's top and the distance from one row to the next.
struct RowFlow {
    platform::ControlKind kind = platform::ControlKind::Edit;
    unsigned style = platform::kStyleNone;
    // A label column of no width puts none: a check box carries its label as its text.
    int labelX = 0, labelW = 0;
    int controlX = 0, controlW = 0, controlH = 13;
    // A hint column of no width puts none.
    int hintX = 0, hintW = 0;
    int firstY = 0;
    int pitch = 0;
    // A label (and a hint) stands this much lower than its control, so their texts line up.
    int textDy = 2;
    int textH = 10;
    // How every control of the rows follows a larger window.
    platform::Anchor anchor{};
};

// The hint that stands beside a field of param: its range or its rule ("（0-239）").
inline std::string HintOf(model::Param param) { return std::string(model::ParamRowOf(param).hint); }

// The fields of rows for element row row (a keypad), in the rows' order.
std::vector<Field> FieldsOf(std::span<const FieldRow> rows, uint32_t row = 0);

// Adds each row's label (its FieldLabel, right-aligned), its control (a combo with its
// choice's items) and its hint to d, row under row; returns the bottom of the last row
// (firstY when there is none).
int FlowRows(platform::DialogTemplate& d, std::span<const FieldRow> rows, const RowFlow& flow);

// The top of row index, as FlowRows puts it.
constexpr int RowTop(const RowFlow& flow, int index) { return flow.firstY + index * flow.pitch; }

}  // namespace editors
