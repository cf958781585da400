#include "editors/print_dlg.h"

#include "editors/fields.h"
#include "platform/resources/resources.h"

namespace {

using K = editors::FieldKind;

// The flags come before the interval, so a rejected interval never holds them back.
constexpr editors::Field kPrintFields[] = {
    {.kind = K::Flag, .item = "PRN-ENABLE", .control = CPrintDlg::kEnable},
    {.kind = K::Flag, .item = "PRN-ALARM-EN", .control = CPrintDlg::kPrintAlarms},
    {.kind = K::Flag, .item = "PRN-TRL-EN", .control = CPrintDlg::kPrintFaults},
    {.kind = K::Flag, .item = "PRN-OPT-EN", .control = CPrintDlg::kPrintOperations},
    {.kind = K::Number,
     .item = "PRN-TEST-TIME",
     .control = CPrintDlg::kTestInterval,
     .limit = 1000,
     .message = "打印测试时间超限！"},
};

}  // namespace

CPrintDlg::CPrintDlg() : Dialog(platform::resources::PrintDialog()) {
    OnClicked(kSave, [this] { editors::SaveFields(*this, kPrintFields, state_); });
}

bool CPrintDlg::OnInitDialog() {
    editors::LoadFields(*this, kPrintFields, state_);
    return true;
}
