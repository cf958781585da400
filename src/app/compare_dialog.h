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
inline constexpr int kLinesLabel = 1304;
}  // namespace compare_ids

using documents::kSameAsOtherText;
using documents::kSameAsRecordText;
// At most this many lines show; the report has them all.
inline constexpr size_t kShownCompareLines = 60;

const platform::DialogTemplate& CompareDialogTemplate();

using documents::CompareImage;
using documents::Comparison;

class CompareDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 140;

    CompareDialog(std::string imagePath, std::string recordPath);

    const Comparison& Last() const { return last_; }

  protected:
    bool OnInitDialog() override;

  private:
    void Compare();

    std::string imagePath_;
    std::string recordPath_;
    Comparison last_;
};

}  // namespace app
