// Every parameter name an editor uses must be one the map knows: a name the map lacks is
// skipped silently by a load and a save, so a misspelt name would lose its field unseen.

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "model/param_map.h"

using namespace model;

namespace {

struct EditorNames {
    const char* editor;
    std::vector<std::string_view> (*names)();
    // A name the editor is known to use, so that an empty or wrong list cannot pass.
    std::string_view oneOfThem;
};

void PrintTo(const EditorNames& e, std::ostream* os) { *os << e.editor; }

class ParamNamesTest : public ::testing::TestWithParam<EditorNames> {};

TEST_P(ParamNamesTest, EveryNameIsInTheMap) {
    const std::vector<std::string_view> names = GetParam().names();
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), GetParam().oneOfThem), names.end())
        << GetParam().oneOfThem;
    for (std::string_view name : names) {
        ParamItem item;
        EXPECT_TRUE(LookupParam(name, item)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editors, ParamNamesTest,
    ::testing::Values(EditorNames{"DeviceZone", &editors::DeviceZoneEditor::ParamNames, "LD-ATTR"},
                      EditorNames{"Keypad", &editors::KeypadEditor::ParamNames, "ZDSB-KEYPAD"},
                      EditorNames{"PhoneReport", &editors::PhoneReportEditor::ParamNames,
                                  "TEL-ARM-ATTR"},
                      EditorNames{"Printer", &editors::PrinterEditor::ParamNames, "PRN-TEST-TIME"},
                      EditorNames{"System", &editors::SystemEditor::ParamNames, "PWU-DISARM-EN"}),
    [](const auto& named) { return std::string(named.param.editor); });

}  // namespace
