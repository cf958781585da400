#pragma once
// The main window's "导出交接文档": where to save the handover document (a save chooser
// opening in the site with the document's usual name), whether it shows the panel's codes,
// then the page itself.

#include <string>

#include "model/site_history.h"
#include "platform/dialog/dialog.h"

namespace app {

inline constexpr const char* kHandoverText = "导出交接文档";
inline constexpr const char* kHandoverSaveTitle = "交接文档保存为";
inline constexpr const char* kHandoverPattern = "网页文件 (*.html *.htm);;所有文件 (*)";
// The codes are kept out unless the installer says yes; a stray Enter answers no.
inline constexpr const char* kHandoverPasswordsQuestion =
    "交接文档中要显示各密码吗？\n选择“否”时密码显示为******。";

// The label of the newest version before the newest that has one ("" when none), whose
// changes since the document offers to add, and that question.
std::string NewestLabelBefore(const model::SiteHistory& history);
std::string SinceLabelQuestion(const std::string& label);

// Asks, writes the current site's document and says where it went or why it did not.
void ExportHandover(platform::Dialog& window, const std::string& site);

}  // namespace app
