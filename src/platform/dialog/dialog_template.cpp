/*
 * Places anchored controls in an enlarged window and tells from a template's anchors which
 * directions it may grow in.
 */
#include "platform/dialog/dialog_template.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
int Share(double fraction, int extra) {
    return static_cast<int>(std::lround(fraction * std::max(0, extra)));
}
}  // namespace

Rect AnchoredRect(const Rect& r, const Anchor& a, int dx, int dy) {
    // Edges are rounded separately, not the width, so columns sharing a fraction stay flush: with
    // dx 10, thirds move 3 and 7, widening three columns by 3, 4 and 3.
    const int left = r.x + Share(a.left, dx);
    const int top = r.y + Share(a.top, dy);
    const int right = r.x + r.w + Share(a.right, dx);
    const int bottom = r.y + r.h + Share(a.bottom, dy);
    // A left share above the right one can make the edges cross; the size then stops at 0.
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool DialogTemplate::GrowsWide() const {
    return std::any_of(controls.begin(), controls.end(), [](const ControlTemplate& c) {
        return c.anchor.left != 0 || c.anchor.right != 0;
    });
}

// One nonzero vertical share suffices; without controls the answer is false.
bool DialogTemplate::GrowsTall() const {
    return std::any_of(controls.begin(), controls.end(), [](const ControlTemplate& c) {
        return c.anchor.top != 0 || c.anchor.bottom != 0;
    });
}

}  // namespace platform
