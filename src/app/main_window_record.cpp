// The main window's panel record controls: the "已修改" markers, "选择已修改项", writes of
// only what changed, "继续写入", "比较", "导出报告", "导出交接文档" and the trace setting.

#include <algorithm>
#include <variant>

#include "app/compare_dialog.h"
#include "app/handover_action.h"
#include "app/history_dialog.h"
#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "app/record_controls.h"
#include "app/site.h"
#include "documents/site_versions.h"
#include "documents/zone_table.h"
#include "editors/editor_dialog.h"
#include "model/text_rules.h"
#include "platform/system/process.h"

namespace app {

using namespace mainwin;

namespace {

// While a write runs the image is the run's (on Windows nobody else may even read it).
constexpr int kRecordButtons[] = {kSelectChangedButton, kChangedOnlyCheck,  kResumeButton,
                                  kCompareButton,       kReportButton,      kTraceCheck,
                                  kHandoverButton,      kForgetPanelButton, kExportZonesButton};

constexpr const char* kReportTitle = "导出报告";
constexpr const char* kReportPattern = "文本文件 (*.txt);;所有文件 (*)";
constexpr const char* kImportTitle = "导入防区表";
std::string ImportKeptNote(int version) {
    if (version <= 0) return "";
    return "\n导入前的配置保存在站点历史第 " + std::to_string(version) + " 版，可在“历史”中恢复。";
}
constexpr const char* kZoneTablePattern = "防区表 (*.csv);;所有文件 (*)";
constexpr const char* kExportZonesTitle = "导出防区表";
constexpr const char* kZoneTableFileName = "防区表.csv";

// The zone table the command line's export writes, saved where the installer chooses.
void ExportZoneTable(platform::Dialog& window, const std::string& imagePath,
                     const std::string& folder) {
    if (!model::TextCodecAvailable()) {
        window.MessageBox(model::kTextCodecMissingMessage);
        return;
    }
    const std::string path =
        window.ChooseSaveFile(kExportZonesTitle, folder, kZoneTableFileName, kZoneTablePattern);
    if (path.empty()) return;
    const std::string refusal = documents::ExportZoneFile(imagePath, path);
    window.MessageBox(refusal.empty() ? "防区表已保存到 " + path : refusal);
}

}  // namespace

void MainWindow::BindRecordControls() {
    OnClicked(kSelectChangedButton, [this] { OnSelectChanged(); });
    OnClicked(kResumeButton, [this] { OnResume(); });
    OnClicked(kCompareButton, [this] { OnCompare(); });
    OnClicked(kReportButton, [this] { OnExportReport(); });
    OnClicked(kHandoverButton, [this] { ExportHandover(*this, site_.Folder()); });
    OnClicked(kExportZonesButton,
              [this] { ExportZoneTable(*this, Records().Keeper().imagePath, site_.Folder()); });
    OnClicked(kTraceCheck, [this] { OnTraceCheck(); });
    OnClicked(kForgetPanelButton, [this] { OnForgetPanel(); });
    Records().Keeper().afterRun = [this] {
        const std::string problem = Records().Keeper().Problem();
        ShowRecordState();
        if (!problem.empty()) MessageBox(problem);
    };
}

void MainWindow::EnableRecordControls(bool enable) {
    for (int id : kRecordButtons) EnableWindow(id, enable);
}

// The markers and the panel the record describes, as the image and the record are now.
// A damaged record would show as never written and refuse every write for good: it is
// set aside here, where the window first reads it, and the installer is told.
void MainWindow::ShowRecordState() {
    if (const std::string damaged = Records().SetAsideDamagedRecord(); !damaged.empty()) {
        MessageBox(damaged);
    }
    const std::vector<int> changed = Records().ChangedItemBoxes();
    download::PanelRecord record;
    const bool written = Records().LoadRecord(record);
    int i = 0;
    for (const ItemBox& box : kItemBoxes) {
        const bool differs =
            std::find(changed.begin(), changed.end(), box.controlId) != changed.end();
        SetWindowText(kChangedMarkFirst + i++, ItemMark(written, differs));
    }
    SetWindowText(kRecordLabel, written ? "主机: " + record.Panel() : "主机: 未写入过");
}

void MainWindow::OnSelectChanged() {
    ShowRecordState();
    const std::vector<int> changed = Records().ChangedItemBoxes();
    for (const ItemBox& box : kItemBoxes) {
        const bool differs =
            std::find(changed.begin(), changed.end(), box.controlId) != changed.end();
        SetCheck(box.controlId, differs);
    }
    // 只写已修改部分 is the installer's to tick: ticking it here made his next click, on
    // that box, untick it, and a whole group went out instead of the changed frames.
    if (!GetCheck(kChangedOnlyCheck)) SetWindowText(kStatusEdit, kChangedOnlyHint);
}

void MainWindow::OnResume() { StartResume(); }

bool MainWindow::StartResume() {
    auto plan = Records().PlanResume();
    if (auto* why = std::get_if<std::string>(&plan)) {
        RefuseStart(*why);
        return false;
    }
    const ResumePlan& resume = std::get<ResumePlan>(plan);
    Records().Keeper().SelectChangedForNextRun();
    StartWrite(resume.job, resume.groups);
    return true;
}

void MainWindow::OnCompare() {
    // The compare, the report and the handover show the names, which the image holds in GBK.
    if (!model::TextCodecAvailable()) {
        MessageBox(model::kTextCodecMissingMessage);
        return;
    }
    CompareDialog compare(Records().Keeper().imagePath, Records().RecordPath(), site_.Folder());
    compare.SetReadOnly(readOnly_);
    compare.DoModal();
    // What a copy changed waits to be written: the item boxes' markers say so.
    if (compare.Copied() > 0) ShowRecordState();
}

void MainWindow::OnExportReport() {
    if (!model::TextCodecAvailable()) {
        MessageBox(model::kTextCodecMissingMessage);
        return;
    }
    const std::string path = ChooseSaveFile(kReportTitle, site_.Folder(),
                                            DatedReportFileName(TodayText()), kReportPattern);
    if (path.empty()) return;
    const std::string refusal = WriteReport(Records(), path);
    MessageBox(refusal.empty() ? "报告已保存到 " + path : refusal);
}

void MainWindow::OnTraceCheck() {
    if (!GetCheck(kTraceCheck)) {
        Writer().SetTracePath("");
        return;
    }
    TraceIntoSite();
    if (GetCheck(kTraceCheck)) MessageBox("通讯过程记录到 " + Writer().TracePath());
}

// The trace of a site's runs is that site's file: a switch of site moves it along.
void MainWindow::TraceIntoSite() {
    if (!GetCheck(kTraceCheck)) return;
    const std::string path = site_.Trace();
    if (path == Writer().TracePath()) return;
    if (std::string refusal = Writer().SetTracePath(path); !refusal.empty()) {
        SetCheck(kTraceCheck, false);
        MessageBox(refusal);
    }
}

void MainWindow::OnForgetPanel() {
    if (RefusedReadOnly()) return;
    const std::string panel = Records().SitePanelName();
    if (panel.empty()) {
        MessageBox(kNoRecordMessage);
        return;
    }
    if (!AskYesNo(ForgetPanelQuestion(panel))) return;
    MessageBox(ForgetPanelMessage(panel, Records().ForgetPanel(panel)));
    ShowRecordState();
}

void MainWindow::ImportZoneTable(platform::Dialog& editor) {
    if (readOnly_ || folderReadOnly_) {
        editor.MessageBox(readOnly_ ? editors::kReadOnlySiteMessage : kReadOnlyFolderMessage);
        return;
    }
    const std::string path = editor.ChooseFile(kImportTitle, site_.Folder(), kZoneTablePattern);
    if (path.empty()) return;
    // What the editor saved before is a version of its own, kept before the import.
    const int before = RecordHistory(EditorSaveWhat(kZdsbButton));
    const documents::ImportResult result =
        documents::ImportZoneFile(path, Records().Keeper().imagePath);
    if (result.imported) {
        RecordHistory(documents::kImportWhat);
        // How many zones came in, from where, and where the image before them is kept.
        editor.MessageBox(result.message + "\n" + path + ImportKeptNote(before));
        return;
    }
    std::string text = "防区表没有导入，配置未作任何修改: " + path + "\n" + result.message;
    for (size_t i = 0; i < result.errors.size() && i < 10; ++i) text += "\n" + result.errors[i];
    editor.MessageBox(text);
}

}  // namespace app
