#pragma once
// The tool's dialog resources, one function per dialog number.

#include "platform/dialog_template.h"

namespace platform::resources {

const DialogTemplate& ZdsbDialog();        // 130
const DialogTemplate& KeypadDialog();      // 132
const DialogTemplate& TelDialog();         // 134
const DialogTemplate& PrintDialog();       // 136
const DialogTemplate& SystemDialog();      // 137

}  // namespace platform::resources
