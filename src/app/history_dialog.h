#pragma once
// 历史: the site's versions, newest first, as the history keeps them (版本, 时间, 操作人,
// 操作, 修改项数, 标签, 写入的主机); a version compared with the image as it is now or with
// another version, restored (after a question naming it) and labelled.

#include <functional>
#include <string>
#include <vector>

#include "model/site.h"
#include "model/site_history.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace history_ids {
inline constexpr int kVersionsList = 1401;
inline constexpr int kCompareWithBox = 1402;  // 当前配置, then every version
inline constexpr int kCompareButton = 1403;
inline constexpr int kRestoreButton = 1404;
inline constexpr int kLabelEdit = 1405;
inline constexpr int kLabelButton = 1406;
inline constexpr int kSummaryLabel = 1407;
inline constexpr int kLinesList = 1408;  // the selected version's changes, or a comparison
}  // namespace history_ids

// The columns of the list, in order.
inline constexpr const char* kHistoryColumns[] = {"版本", "时间", "操作人", "操作",
                                                  "修改项数", "标签", "写入的主机"};
inline constexpr const char* kCurrentImageChoice = "当前配置";

const platform::DialogTemplate& HistoryDialogTemplate();

// What the window's 历史 asks before a restore, naming the version.
std::string RestoreQuestion(const model::HistoryVersion& version);
// What 缺省设置 says once done: the version before it is kept.
std::string DefaultsKeptNote(int version);
// What a version of an editor's save is called: "保存 终端设备".
std::string EditorSaveWhat(int editorButtonId);
// And of a save in 防区总表: "保存 防区总表".
std::string ZoneGridSaveWhat();

class HistoryDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 153;

    // restore puts a version back (the window's, which refreshes what it shows); false
    // when it was not done. A read-only site can only be looked at.
    HistoryDialog(model::Site site, bool readOnly, std::function<bool(int)> restore);

    // The version of each row, newest first.
    const std::vector<int>& RowVersions() const { return rows_; }

  protected:
    bool OnInitDialog() override;
    bool EnterEndsDialog() const override { return false; }

  private:
    void Load();
    int SelectedVersion() const;
    void ShowChanges();
    void Compare();
    void Restore();
    void AddLabel();
    void ShowLines(const std::string& summary, const std::vector<std::string>& lines);

    model::Site site_;
    bool readOnly_;
    std::function<bool(int)> restore_;
    model::SiteHistory history_;
    std::vector<int> rows_;
};

}  // namespace app
