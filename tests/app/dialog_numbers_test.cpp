// Front ends and tests find a dialog by its number (a modal run is expected by it): two
// dialogs with one number would answer each other's expectations.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/about_box.h"
#include "app/apply_template_dialog.h"
#include "app/compare_dialog.h"
#include "app/consistency_list.h"
#include "app/defaults_question.h"
#include "app/history_dialog.h"
#include "app/main_window.h"
#include "app/site_info_dialog.h"
#include "app/site_lease_question.h"
#include "app/site_overview.h"
#include "app/zone_grid.h"
#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"

namespace {

// Collects the dialog numbers, sorts them and looks for two equal neighbours. The list is kept by
// hand: a new dialog is covered only once its number is added here.
TEST(DialogNumbers, EachDialogHasANumberOfItsOwn) {
    std::vector<int> numbers = {
        app::AboutBox::kDialogId,          app::ApplyTemplateDialog::kDialogId,
        app::CompareDialog::kDialogId,     app::ConsistencyList::kDialogId,
        app::DefaultsQuestion::kDialogId,  app::HistoryDialog::kDialogId,
        app::MainWindow::kDialogId,        app::SiteInfoDialog::kDialogId,
        app::SiteLeaseQuestion::kDialogId, app::SiteOverview::kDialogId,
        app::ZoneGrid::kDialogId,          editors::DeviceZoneEditor::kDialogId,
        editors::KeypadEditor::kDialogId,  editors::PhoneReportEditor::kDialogId,
        editors::PrinterEditor::kDialogId, editors::SystemEditor::kDialogId,
    };
    // The search below compares neighbours only, so equal numbers must be brought together first:
    // 3, 1, 3 shows no pair until it is sorted to 1, 3, 3.
    std::sort(numbers.begin(), numbers.end());
    const auto twice = std::adjacent_find(numbers.begin(), numbers.end());
    // The message is evaluated only when the check fails, and then twice points at a number; on
    // success it is the end and must not be read.
    EXPECT_EQ(twice, numbers.end()) << "dialog number " << *twice << " is taken twice";
}

}  // namespace
