#pragma once
// "比较": the current site's image against its panel record (what the panel holds, as far
// as known), against another site or image, or against the factory values, listed as diff
// lists it. Against an image or the factory values, the differences the installer ticks
// are copied into the site's image (复制到本站点), through the editors' rules.

#include <string>
#include <vector>

#include "documents/diff.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace compare_ids {
inline constexpr int kOtherEdit = 1301;  // another site or image; empty: the panel record
inline constexpr int kRunButton = 1302;  // compares again
inline constexpr int kSummaryLabel = 1303;
inline constexpr int kLinesList = 1304;         // the differences, a row each
inline constexpr int kChooseSiteButton = 1305;  // another site's folder, by a chooser
inline constexpr int kChooseFileButton = 1306;  // an image or a panel record, by a chooser
inline constexpr int kFactoryButton = 1307;     // the factory values
inline constexpr int kTickSelectedButton = 1308;  // ticks (or unticks) the selected rows
inline constexpr int kTickItemButton = 1309;      // ticks every row of the selected rows' items
inline constexpr int kTickAllButton = 1310;
inline constexpr int kTickNoneButton = 1311;
inline constexpr int kCopyButton = 1312;  // the ticked differences into this site
inline constexpr int kSidesLabel = 1313;          // which side of "→" is which
}  // namespace compare_ids

using documents::kSameAsOtherText;
using documents::kSameAsRecordText;
// At most this many differences are listed (a last row says how many more); the report
// has them all.
inline constexpr size_t kShownCompareLines = 1000;
inline constexpr const char* kDifferenceHeading = "差异";
inline constexpr const char* kItemHeading = "配置项";
inline constexpr const char* kTickHeading = "复制";
inline constexpr const char* kTickMark = "√";
// The list's columns.
inline constexpr int kDifferenceColumn = 0;
inline constexpr int kItemColumn = 1;
inline constexpr int kTickColumn = 2;

const platform::DialogTemplate& CompareDialogTemplate();

// Which side of "前 → 后" in each line is which: the site's name, then what it is compared
// with by its name ("主机记录" when other is empty, 出厂值 for the factory values, a site
// folder's name, an image by its site's name, another panel record as "主机记录（site）"):
// "北区/1号楼 → 主机记录".
inline constexpr const char* kRecordSideName = "主机记录";
inline constexpr const char* kSidesPrefix = "左 → 右：";
std::string CompareSides(const std::string& site, const std::string& other);

// What a copy says it did: "已复制 3 项，1 项无法存储".
std::string CopiedText(size_t changed, size_t refused);

using documents::CompareImage;
using documents::Comparison;

class CompareDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 140;

    // The file chooser starts in site (the current site's folder), the site chooser beside it.
    CompareDialog(std::string imagePath, std::string recordPath, std::string site);

    const Comparison& Last() const { return last_; }
    // A read-only site (another window holds it) compares but takes no copy.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Which listed differences are ticked, one flag a difference.
    const std::vector<bool>& Ticked() const { return ticked_; }
    // Differences copied into the site since the dialog opened: the window's markers then
    // have to be shown again.
    size_t Copied() const { return copied_; }

  protected:
    bool OnInitDialog() override;
    // Enter compares what the field names: the dialog has no OK button, and closing it on
    // Enter would drop the path just typed. "关闭", Esc and the close box close it.
    bool EnterEndsDialog() const override { return true; }

  private:
    void Compare();
    void CompareChosen(const std::string& path);
    void ShowRows();
    void Tick(const std::vector<int>& rows, bool byItem);
    void TickAll(bool ticked);
    void CopyTicked();

    bool readOnly_ = false;
    std::vector<bool> ticked_;
    std::vector<std::string> itemKeys_;  // the item of each difference
    std::string side_;                   // what the last comparison was against
    size_t copied_ = 0;                  // differences copied since the dialog opened
    std::string imagePath_;
    std::string recordPath_;
    std::string site_;
    Comparison last_;
};

}  // namespace app
