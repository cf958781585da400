#pragma once
// "比较": the current site's image against its panel record (what the panel holds, as far
// as known) or against another site, listed as diff lists it.

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace compare_ids {
inline constexpr int kOtherEdit = 1301;  // another site or image; empty: the panel record
inline constexpr int kRunButton = 1302;  // compares again
inline constexpr int kSummaryLabel = 1303;
inline constexpr int kLinesLabel = 1304;
}  // namespace compare_ids

inline constexpr const char* kSameAsRecordText = "与主机记录相同";
inline constexpr const char* kSameAsOtherText = "两者相同";
// At most this many lines show; the report has them all.
inline constexpr size_t kShownCompareLines = 60;

const platform::DialogTemplate& CompareDialogTemplate();

// What the comparison found: a summary line and the lines, or an error as the summary.
struct Comparison {
    std::string summary;
    std::vector<std::string> lines;
    bool readable = true;
};
// The image at imagePath against other (an image, a site folder or a panel record file).
Comparison CompareImage(const std::string& imagePath, const std::string& other, bool otherIsRecord);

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
