// Each editor's fields against its window and the parameters' table: a field without its
// control (or with a control of another kind), a value control without its field, and a
// parameter the installer sees that no editor edits each fail here, with the reason.

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "editors/fields.h"
#include "editors/keypad_editor.h"
#include "editors/keypad_editor_ids.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "editors/system_editor_ids.h"
#include "model/params.h"

using namespace editors;
using platform::ControlKind;

namespace {

struct EditorCase {
    const char* editor;
    std::vector<Field> (*fields)();
    const platform::DialogTemplate& (*window)();
    // The value controls that are the editor's own, not a parameter's: selectors, the
    // device count, the password toggles.
    std::vector<int> own;
};

void PrintTo(const EditorCase& e, std::ostream* os) { *os << e.editor; }

ControlKind KindOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Flag:
            return ControlKind::CheckBox;
        case FieldKind::Choice:
            return ControlKind::ComboBox;
        case FieldKind::Text:
        case FieldKind::Number:
        case FieldKind::Ip:
            break;
    }
    return ControlKind::Edit;
}

bool IsValueControl(const platform::ControlTemplate& c) {
    return c.kind == ControlKind::Edit || c.kind == ControlKind::CheckBox ||
           c.kind == ControlKind::ComboBox;
}

// The zone editor's own value controls: the device and the zone count choose what is
// shown; the zone types and linkages are its own fields (a type's presence follows the
// count, a linkage's element holds two combos' bytes).
std::vector<int> ZoneEditorOwnControls() {
    namespace z = device_zone_ids;
    std::vector<int> own = {z::kDeviceList, z::kCountList};
    for (int zone = 0; zone < z::kZones; ++zone) {
        own.push_back(z::kZoneTypeFirst + zone);
        for (int link = 0; link < z::kLinks; ++link) {
            own.push_back(z::LinkDeviceControl(zone, link));
            own.push_back(z::LinkPointControl(zone, link));
            own.push_back(z::LinkAttrControl(zone, link));
        }
    }
    return own;
}

const std::vector<EditorCase>& Editors() {
    static const std::vector<EditorCase> editors = {
        {"DeviceZone", [] { return DeviceZoneEditor::Fields(); }, DeviceZoneEditorTemplate,
         ZoneEditorOwnControls()},
        {"Keypad",
         [] { return KeypadEditor::KeypadFields(0); },
         KeypadEditorTemplate,
         {keypad_ids::kKeypadSelector, keypad_ids::kDeviceCount, keypad_ids::kShowPasswords}},
        {"PhoneReport", PhoneReportEditor::Fields, PhoneReportEditorTemplate, {}},
        {"Printer", PrinterEditor::Fields, PrinterEditorTemplate, {}},
        {"System",
         SystemEditor::Fields,
         SystemEditorTemplate,
         {system_ids::kShowAdminPassword, system_ids::kShowSubHostPassword}},
    };
    return editors;
}

class EditorFieldsTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(EditorFieldsTest, EveryFieldHasItsControlAndEveryValueControlItsField) {
    const std::vector<Field> fields = GetParam().fields();
    const platform::DialogTemplate& window = GetParam().window();
    ASSERT_FALSE(fields.empty());
    EXPECT_TRUE(FieldsFit(fields)) << "a field's element lies outside its parameter";
    std::set<int> fieldControls;
    for (const Field& field : fields) {
        EXPECT_TRUE(fieldControls.insert(field.control).second)
            << model::NameOf(field.item) << ": control " << field.control << " has two fields";
        const auto control =
            std::find_if(window.controls.begin(), window.controls.end(),
                         [&](const platform::ControlTemplate& c) { return c.id == field.control; });
        ASSERT_NE(control, window.controls.end())
            << model::NameOf(field.item) << " column " << field.col << ": control " << field.control
            << " is not in the window";
        EXPECT_EQ(control->kind, KindOf(field.kind))
            << model::NameOf(field.item) << ": its control is a "
            << platform::ControlKindName(control->kind);
    }
    const std::vector<int>& own = GetParam().own;
    for (const platform::ControlTemplate& c : window.controls) {
        if (!IsValueControl(c) || fieldControls.count(c.id) != 0) continue;
        EXPECT_NE(std::find(own.begin(), own.end(), c.id), own.end())
            << "control " << c.id << " (" << c.text << ") shows no parameter: it never loads "
            << "or saves";
    }
}

// A field's refusal comes from its row: a Number, Ip or Choice field that can refuse a
// value says why, and a Number's limit fits the bytes that hold it.
TEST_P(EditorFieldsTest, EveryFieldThatCanRefuseSaysWhy) {
    for (const Field& field : GetParam().fields()) {
        const model::ParamRow& prow = model::ParamRowOf(field.item);
        if (field.kind == FieldKind::Number || field.kind == FieldKind::Ip ||
            field.kind == FieldKind::Choice) {
            EXPECT_NE(field.message, nullptr) << prow.name << " column " << field.col;
        }
        if (field.kind == FieldKind::Number && prow.elemSize < 4) {
            EXPECT_LE(field.limit, uint64_t{1} << (8 * prow.elemSize)) << prow.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorFieldsTest, ::testing::ValuesIn(Editors()),
                         [](const auto& named) { return std::string(named.param.editor); });

// Every column the installer sees (a label in the table) is some editor's field; the
// device and zone editor's own parameters are its own list's.
TEST(EditorCoverageTest, EveryParameterTheInstallerSeesHasAnEditorField) {
    std::set<std::pair<model::Param, uint32_t>> edited;
    for (const EditorCase& e : Editors()) {
        for (const Field& field : e.fields()) edited.insert({field.item, field.col});
    }
    const std::vector<std::string_view> zoneEditor = DeviceZoneEditor::ParamNames();
    for (const model::ParamRow& prow : model::Params()) {
        if (std::find(zoneEditor.begin(), zoneEditor.end(), prow.name) != zoneEditor.end()) {
            continue;
        }
        for (uint32_t col = 0; col < model::ShownColumns(prow.id); ++col) {
            // One label for every column: the first stands for the row's (a keypad's devices
            // are one field per device).
            if (prow.columns.empty() && col > 0) break;
            EXPECT_EQ(edited.count({prow.id, col}), 1u)
                << prow.name << " column " << col << " (" << model::LabelOf(prow.id, col)
                << ") is labelled but no editor has a field of it";
        }
    }
}

}  // namespace
