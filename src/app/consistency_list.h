#pragma once
// 一致性检查: the site's findings as a list the installer goes from. 转到 (or opening a
// row) hands the finding to the window, which opens where it can be mended; the list is
// made again when that comes back. Opened before a write it also offers 仍然写入 (the run
// ends IDOK) beside 不写入: the installer decides, the list never holds a write back by
// itself, and Enter writes nothing.

#include <functional>
#include <vector>

#include "app/site_consistency.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

const platform::DialogTemplate& ConsistencyListTemplate();
const platform::DialogTemplate& ConsistencyBeforeWriteTemplate();

class ConsistencyList : public platform::Dialog {
  public:
    static constexpr int kDialogId = 161;
    // The list's heading before a write.
    static constexpr const char* kBeforeWriteText =
        "写入前检查发现以下问题。可以先转到各处修改，也可以仍然写入。";
    static constexpr const char* kNoFindingsText = "未发现问题。";

    // check makes the findings (again after each 转到); goTo takes the installer to one.
    ConsistencyList(bool beforeWrite, std::function<SiteCheck()> check,
                    std::function<void(const documents::Finding&)> goTo);

    const std::vector<documents::Finding>& Findings() const { return check_.findings; }

  protected:
    bool OnInitDialog() override;

  private:
    void Fill();
    void GoToSelected();

    bool beforeWrite_;
    std::function<SiteCheck()> make_;
    std::function<void(const documents::Finding&)> goTo_;
    SiteCheck check_;
};

}  // namespace app
