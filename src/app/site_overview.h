#pragma once
// 站点总览: every site below a folder in one table, read a few sites a tick so that a
// folder of a hundred sites fills the table as it goes; a row opens its site in the main
// window, and the selected sites can be written into their panels together, only what
// each panel lacks, each by a command line of its own (see office/batch_write.h).

#include <memory>
#include <string>
#include <vector>

#include "app/site_lease.h"
#include "office/batch_write.h"
#include "office/site_table.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

const platform::DialogTemplate& SiteOverviewTemplate();

inline constexpr const char* kWriteColumnTitle = "本次写入";
// Sites read each tick of the read timer, and the tick: a site costs a few milliseconds
// (its image and its 300 KB record), so the window answers between ticks.
inline constexpr size_t kSitesPerTick = 4;
inline constexpr unsigned kReadTickMs = 30;
inline constexpr unsigned kBatchTickMs = 100;

inline constexpr const char* kChooseFolderTitle = "选择站点所在的文件夹";
inline constexpr const char* kNothingSelectedMessage = "请先选择要写入的站点。";
inline constexpr const char* kNoTemplateTargetsMessage = "请先选择要应用模板的站点。";
inline constexpr const char* kBusyOpenMessage = "正在写入站点，请等写入结束后再打开站点。";
inline constexpr const char* kStopAndCloseQuestion = "正在写入站点。要停止全部写入并关闭吗？";
std::string RefusedSitesMessage(const std::vector<std::string>& folders);
std::string ParallelMessage();
// Before a batch: each chosen site whose record names the same panel as another site's,
// with that other site, and whether to write all the same; "" when there is none.
std::string SharedPanelQuestion(const std::vector<office::SiteStatus>& sites,
                                const std::string& root);

class SiteOverview : public platform::Dialog {
  public:
    static constexpr int kDialogId = 150;

    // folder: the folder to list; parallel: sites written at once; cliProgram: the
    // command line that writes each site.
    SiteOverview(std::string folder, size_t parallel, std::string cliProgram);
    ~SiteOverview() override;

    // Once closed: the site to open in the main window ("" for none), the folder listed
    // and the number of sites written at once, to be remembered.
    const std::string& SiteToOpen() const { return siteToOpen_; }
    const std::string& Folder() const { return folder_; }
    size_t Parallel() const { return parallel_; }
    // The sort, by a column's key (office::ColumnKey) and its order: a remembered one is
    // taken before the dialog opens (an unknown key leaves the sort by site), and the one
    // the installer chose is read back once it has closed.
    void UseSort(const std::string& columnKey, bool descending);
    std::string SortKey() const { return office::ColumnKey(sortColumn_); }
    bool SortDescending() const { return descending_; }

    // Whose leases the status names (who has a site open): the system's unless set.
    void UseLeaseSystem(LeaseSystem system) { leases_ = std::move(system); }

    bool Reading() const { return !reader_.Done(); }
    bool Writing() const { return batch_ && !batch_->Finished(); }
    // The site shown in a row of the list.
    const office::SiteStatus& SiteOfRow(int row) const;
    const office::BatchWrite* Batch() const { return batch_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnCancel() override;

  private:
    void StartReading();
    void ReadTick();
    void BatchTick();
    void OnChooseFolder();
    void SortByClickedColumn();
    void OnOpen(int row);
    void OnWrite();
    void OnApplyTemplate();
    void StartBatch(std::vector<office::SiteStatus> chosen);
    bool ReadParallel();
    void SortRows();
    void ShowRow(int row);
    void ShowProgress();
    void EnableControls();
    std::string WriteCell(const std::string& folder) const;

    std::string folder_;
    size_t parallel_;
    std::string cliProgram_;
    std::string siteToOpen_;
    office::SiteTableReader reader_;
    std::vector<office::SiteStatus> sites_;
    std::vector<size_t> order_;  // row → index into sites_
    office::Column sortColumn_ = office::Column::Folder;
    bool descending_ = false;
    std::unique_ptr<office::BatchWrite> batch_;
    bool closeWhenStopped_ = false;
    LeaseSystem leases_ = SystemLeaseSystem();
    std::string openText_;  // who has which site open, as the last reading found
};

}  // namespace app
