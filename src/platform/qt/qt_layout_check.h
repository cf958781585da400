#pragma once
// Finds what would look broken in a dialog window: texts the widgets cannot show in full,
// controls on top of one another or outside their frame, characters the font lacks.

#include <string>
#include <vector>

namespace platform {
class QtDialogView;
}

namespace platform::qtui {

std::vector<std::string> FindLayoutProblems(const QtDialogView& view);

}  // namespace platform::qtui
