#pragma once
// "比较": the current site's image against its panel record (what the panel holds, as far
// as known) or against another site, listed as diff lists it.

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
inline constexpr int kSidesLabel = 1307;        // which side of "→" is which
}  // namespace compare_ids

using documents::kSameAsOtherText;
using documents::kSameAsRecordText;
// At most this many differences are listed (a last row says how many more); the report
// has them all.
inline constexpr size_t kShownCompareLines = 1000;
inline constexpr const char* kDifferenceHeading = "差异";

const platform::DialogTemplate& CompareDialogTemplate();

// Which side of "前 → 后" in each line is which: the site's name, then what it is compared
// with by its name ("主机记录" when other is empty, a site folder's name, an image by its
// site's name, another panel record as "主机记录（site）"): "北区/1号楼 → 主机记录".
inline constexpr const char* kRecordSideName = "主机记录";
inline constexpr const char* kSidesPrefix = "左 → 右：";
std::string CompareSides(const std::string& site, const std::string& other);

using documents::CompareImage;
using documents::Comparison;

class CompareDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 140;

    // The file chooser starts in site (the current site's folder), the site chooser beside it.
    CompareDialog(std::string imagePath, std::string recordPath, std::string site);

    const Comparison& Last() const { return last_; }

  protected:
    bool OnInitDialog() override;
    // Enter compares what the field names: the dialog has no OK button, and closing it on
    // Enter would drop the path just typed. "关闭", Esc and the close box close it.
    bool EnterEndsDialog() const override { return true; }

  private:
    void Compare();
    void CompareChosen(const std::string& path);

    std::string imagePath_;
    std::string recordPath_;
    std::string site_;
    Comparison last_;
};

}  // namespace app
