#pragma once
// Dialog templates: the tool's dialog resources, declared in code. Positions and sizes
// are dialog units, as the resources give them; a backend turns them into pixels.

#include <string>
#include <vector>

namespace platform {

enum class ControlKind {
    Static,  // a label
    GroupBox,
    PushButton,
    DefPushButton,  // the dialog's default button (Enter presses it)
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,
    Icon,  // the application icon
    // A bar filled in proportion to its position within its range (see
    // Dialog::SetProgressRange); it takes no focus and no clicks.
    ProgressBar,
    // A table of rows under column headings (the template's items), the rows set by the
    // program; a person selects rows, clicks a heading or opens a row (double-click,
    // Enter). It only shows rows in the order given: sorting is the dialog's.
    ListView,
};

// How a layout report names a control kind.
const char* ControlKindName(ControlKind kind);
// The kinds an installer clicks or types in: two of them must never overlap.
bool IsInteractiveKind(ControlKind kind);

enum ControlStyle : unsigned {
    kStyleNone = 0,
    kDigitsOnly = 1u << 0,   // edit accepts only 0-9 when typed
    kPassword = 1u << 1,     // edit shows placeholders
    kReadOnly = 1u << 2,     // edit
    kSorted = 1u << 3,       // combo list sorted by text
    kDropDown = 1u << 4,     // combo with an edit field (otherwise a drop-down list)
    kGroupStart = 1u << 5,   // first radio button of a group
    kAlignRight = 1u << 6,   // static text aligned right
    kAlignCenter = 1u << 7,  // static text centred
    kMultiLine = 1u << 8,    // static text that wraps
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// How a control follows a window made larger than its template: each edge moves by its
// share (0 to 1) of the extra width or height. All zero keeps the control where the
// template puts it; left = right = 1 keeps it by the right edge; left = 0, right = 1
// stretches it with the window; the column c of n that share the extra width evenly has
// left = c / n, right = (c + 1) / n.
struct Anchor {
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr Anchor kKeepRight{1, 0, 1, 0};    // moves with the right edge
inline constexpr Anchor kStretchWide{0, 0, 1, 0};  // its right edge follows the window's
inline constexpr Anchor kKeepBottomRight{1, 1, 1, 1};

// Where a control of rectangle r anchored as a lies in a window dx wider and dy taller
// than its template (in the rectangle's own units; the extra room is never negative).
Rect AnchoredRect(const Rect& r, const Anchor& a, int dx, int dy);

// The widths of a list view's columns that want the given widths (their texts') within
// room: all they want when that fits; otherwise the widest give up room, none below what
// the narrower ones keep or below minimum, so that a column of long folders cannot push
// the columns after it out of sight. A cell cut short shows whole in its tooltip.
std::vector<int> FitColumnWidths(const std::vector<int>& wanted, int room, int minimum);

constexpr int kStaticId = -1;  // labels and group boxes carry no number

struct ControlTemplate {
    int id = kStaticId;
    ControlKind kind = ControlKind::Static;
    std::string text;  // UTF-8 caption
    Rect rect;
    unsigned style = kStyleNone;
    std::vector<std::string> items;  // combo items in resource order
    Anchor anchor;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int width = 0, height = 0;
    std::string font = "宋体";
    int pointSize = 9;
    bool minimizeBox = false;
    // Files and folders dropped on the window reach the dialog (Dialog::UserDropPaths).
    bool takesDroppedPaths = false;
    std::vector<ControlTemplate> controls;

    // A window whose controls can use more room may be made larger, in the directions
    // some control's anchor follows; the template's size is the smallest it gets.
    bool GrowsWide() const;
    bool GrowsTall() const;

    // Builders keep the resource declarations short.
    ControlTemplate& Add(ControlKind kind, int controlId, std::string text, Rect r,
                         unsigned style = 0, std::vector<std::string> items = {}) {
        controls.push_back({controlId, kind, std::move(text), r, style, std::move(items), {}});
        return controls.back();
    }
    ControlTemplate& Label(std::string text, Rect r, unsigned style = 0) {
        return Add(ControlKind::Static, kStaticId, std::move(text), r, style);
    }
    ControlTemplate& Group(std::string text, Rect r) {
        return Add(ControlKind::GroupBox, kStaticId, std::move(text), r);
    }
};

}  // namespace platform
