/*
 * Shows the sites of a folder with their status and lets the user open one, apply a template to
 * several or write several at once. Reading and writing advance in timer ticks, so the window
 * stays responsive: ReadTick collects from reader_, BatchTick polls batch_. sites_ keeps the sites
 * in reading order, while order_ maps each visible row to an index in it; sorting and searching
 * change only order_. A row number therefore holds only until the next SortRows, and what must
 * outlast that is kept by folder.
 */
#include "app/site_overview.h"

#include <algorithm>
#include <chrono>

#include "app/apply_template_dialog.h"
#include "app/record_actions.h"
#include "app/site_overview_ids.h"
#include "office/panel_index.h"
#include "platform/system/folders.h"
#include "platform/system/wall_clock.h"

using namespace office;

namespace app {

using namespace overview_ids;

std::string RefusedSitesMessage(const std::vector<std::string>& folders) {
    std::string text =
        "以下站点还没有写入过主机（或主机记录无法识别），不知道写入哪台主机，"
        "未开始任何写入：";
    for (const std::string& folder : folders) text += "\n" + folder;
    return text;
}

// Gives one line for each chosen site that has samePanelAs set, then the question. Empty text
// means nothing to ask, which StartBatch relies on. The marks must be current, so MarkSharedPanels
// has to run after sites are read.
std::string SharedPanelQuestion(const std::vector<SiteStatus>& sites, const std::string& root) {
    std::string text;
    for (const SiteStatus& site : sites) {
        if (site.samePanelAs.empty()) continue;
        const std::vector<std::string> cells = SiteCells(site, root);
        const std::string& other = cells[static_cast<size_t>(Column::SamePanel)];
        text += cells[static_cast<size_t>(Column::Folder)] + "：" +
                OtherSiteSentence(OtherSiteCase::SamePanel, panel_link::PanelId::Parse(site.panel), other) + "\n";
    }
    return text.empty() ? text : text + kWriteQuestion;
}

std::string ParallelMessage() {
    return "同时写入站点数应为1到" + std::to_string(kMaxParallel) + "!";
}

SiteOverview::SiteOverview(std::string folder, size_t parallel, std::string cliProgram)
    : Dialog(SiteOverviewTemplate()),
      folder_(std::move(folder)),
      parallel_(std::clamp<size_t>(parallel, 1, kMaxParallel)),
      cliProgram_(std::move(cliProgram)) {
    OnClicked(kChooseButton, [this] { OnChooseFolder(); });
    OnClicked(kRefreshButton, [this] { StartReading(); });
    OnClicked(kOpenButton, [this] {
        const auto rows = ListSelection(kSiteList);
        // With several sites selected, the button opens the first of them.
        if (!rows.empty()) OnOpen(rows.front());
    });
    OnActivate(kSiteList, [this] { OnOpen(ListActivatedRow(kSiteList)); });
    OnColumnClick(kSiteList, [this] { SortByClickedColumn(); });
    OnSelChange(kSiteList, [this] { EnableControls(); });
    OnClicked(kWriteButton, [this] { OnWrite(); });
    OnEditChange(kSearchEdit, [this] { SortRows(); });
    OnClicked(kApplyTemplateButton, [this] { OnApplyTemplate(); });
    OnClicked(kStopButton, [this] {
        if (batch_) batch_->Stop(platform::WallClockMs());
        EnableControls();
    });
}

// A dialog closed while sites are being written has stopped them (OnCancel); the batch's
// own end kills what is left of a child that has not ended by then.
SiteOverview::~SiteOverview() = default;

bool SiteOverview::OnInitDialog() {
    SetWindowText(kParallelEdit, std::to_string(parallel_));
    StartReading();
    return true;
}

void SiteOverview::OnTimer(int timerId) {
    if (timerId == kReadTimer) ReadTick();
    if (timerId == kBatchTimer) BatchTick();
}

void SiteOverview::StartReading() {
    // A running batch has its results read back into sites_ by BatchTick, so the list is not
    // emptied meanwhile.
    if (Writing()) return;
    SetWindowText(kFolderEdit, folder_);
    ListClear(kSiteList);
    sites_.clear();
    order_.clear();
    SortRows();  // none yet: the heading shows the order they will take
    openText_.clear();
    reader_.Start(folder_);
    // Set before the first ReadTick, which may already read everything and kill the timer; in the
    // other order it would keep running.
    SetTimer(kReadTimer, kReadTickMs);
    ReadTick();
}

void SiteOverview::ReadTick() {
    // Sites from this index on are new in this tick. sites_ grows in step with the reader's list,
    // so index i means the same site in both.
    const size_t before = reader_.Sites().size();
    reader_.ReadSome(kSitesPerTick);
    const std::string search = GetWindowText(kSearchEdit);
    for (size_t i = before; i < reader_.Sites().size(); ++i) {
        sites_.push_back(reader_.Sites()[i]);
        if (!SiteMatches(sites_.back(), folder_, search)) continue;
        // While reading, rows are simply appended in reading order; the sort waits until all sites
        // are there.
        order_.push_back(i);
        ShowRow(static_cast<int>(order_.size() - 1));
    }
    if (reader_.Done()) {
        KillTimer(kReadTimer);
        // Finding two sites with the same panel needs the complete list. SortRows comes after it,
        // as it redraws the rows with the marks.
        MarkSharedPanels(sites_);
        SortRows();
        std::vector<std::string> folders;
        for (const SiteStatus& site : sites_) folders.push_back(site.folder);
        // A snapshot from the end of the reading: leases taken or released later show only after
        // the next refresh.
        openText_ = OpenSitesText(folders, folder_, leases_);
    }
    ShowProgress();
    EnableControls();
}

const SiteStatus& SiteOverview::SiteOfRow(int row) const {
    // at() throws on a bad row instead of reading past the end; -1 becomes a huge index and is
    // caught too. The reference points into sites_ and does not survive clearing it.
    return sites_.at(order_.at(static_cast<size_t>(row)));
}

// Empty when there is no batch or the site is not in it, which BatchTick uses as a test. Otherwise
// the state's text, followed by the run's status when that says something different.
std::string SiteOverview::WriteCell(const std::string& folder) const {
    if (!batch_) return "";
    for (const SiteRun& run : batch_->Runs()) {
        if (run.folder != folder) continue;
        const std::string state = StateText(run.state);
        return run.status.empty() || run.status == state ? state : state + "  " + run.status;
    }
    return "";
}

void SiteOverview::ShowRow(int row) {
    const SiteStatus& site = SiteOfRow(row);
    std::vector<std::string> cells = SiteCells(site, folder_);
    // SiteCells knows nothing of the batch, so the write cell is added behind its columns.
    cells.push_back(WriteCell(site.folder));
    ListSetRow(kSiteList, row, std::move(cells));
}

// Only stores the choice and draws nothing; a key that matches no column leaves the present order.
void SiteOverview::UseSort(const std::string& columnKey, bool descending) {
    for (Column c : kColumns) {
        if (columnKey != ColumnKey(c)) continue;
        sortColumn_ = c;
        descending_ = descending;
    }
}

void SiteOverview::SortByClickedColumn() {
    const int column = ListClickedColumn(kSiteList);
    if (column < 0 || static_cast<size_t>(column) >= kColumnCount) return;
    const Column chosen = kColumns[column];
    // The same heading again turns the order round.
    descending_ = chosen == sortColumn_ ? !descending_ : false;
    // Assigned last, because the direction above depends on the column sorted by until now.
    sortColumn_ = chosen;
    SortRows();
}

// Sorts the rows by the chosen column, keeping the selected sites selected; only the
// sites the search finds have rows, and the column's heading shows the order.
void SiteOverview::SortRows() {
    const auto column = std::find(std::begin(kColumns), std::end(kColumns), sortColumn_);
    ListSetSortIndicator(kSiteList, static_cast<int>(column - std::begin(kColumns)), descending_);
    std::vector<std::string> selected;
    // Taken as folders before order_ is rebuilt, since the same row number may mean another site
    // afterwards.
    for (int row : ListSelection(kSiteList)) selected.push_back(SiteOfRow(row).folder);
    const std::string search = GetWindowText(kSearchEdit);
    order_.clear();
    for (size_t i = 0; i < sites_.size(); ++i) {
        if (SiteMatches(sites_[i], folder_, search)) order_.push_back(i);
    }
    ListClear(kSiteList);
    // Descending swaps the arguments instead of negating the result, which would make equal sites
    // each less than the other and break the sort's rule. Being stable, it keeps sites 2 and 5 in
    // that order in both directions when SiteLess ranks them equal.
    std::stable_sort(order_.begin(), order_.end(), [this](size_t a, size_t b) {
        return descending_ ? SiteLess(sites_[b], sites_[a], sortColumn_)
                           : SiteLess(sites_[a], sites_[b], sortColumn_);
    });
    std::vector<int> rows;
    for (int row = 0; row < static_cast<int>(order_.size()); ++row) {
        ShowRow(row);
        const std::string& folder = SiteOfRow(row).folder;
        if (std::find(selected.begin(), selected.end(), folder) != selected.end())
            rows.push_back(row);
    }
    // A selected site that the search now hides has no row, so it drops out of the selection.
    ListSetSelection(kSiteList, rows);
}

// Reading takes precedence over writing, and the summary appears only when neither is going on.
void SiteOverview::ShowProgress() {
    std::string text;
    if (!reader_.Done()) {
        text = "正在读取站点 " + std::to_string(reader_.Sites().size()) + "/" +
               std::to_string(reader_.Total()) + " …";
    } else if (Writing()) {
        const auto& runs = batch_->Runs();
        // Every state other than Waiting and Running counts as ended, failures included: of 5 runs
        // with 1 waiting and 2 running, the text says 2/5.
        const auto ended = std::count_if(runs.begin(), runs.end(), [](const SiteRun& r) {
            return r.state != SiteRunState::Waiting && r.state != SiteRunState::Running;
        });
        text = "正在写入 " + std::to_string(batch_->RunningCount()) + " 个站点，已结束 " +
               std::to_string(ended) + "/" + std::to_string(runs.size());
        if (batch_->Stopping()) text += "，正在停止…";
    } else {
        const auto attention = std::count_if(sites_.begin(), sites_.end(), NeedsAttention);
        text = "共 " + std::to_string(sites_.size()) + " 个站点，其中 " +
               std::to_string(attention) +
               " 个有待写入的修改、上次写入未完成或与另一站点记录着同一台主机";
        if (!openText_.empty()) text += "。" + openText_;
    }
    SetWindowText(kProgressLabel, text);
}

void SiteOverview::EnableControls() {
    const bool writing = Writing();
    const bool selected = !ListSelection(kSiteList).empty();
    EnableWindow(kChooseButton, !writing);
    EnableWindow(kRefreshButton, !writing);
    EnableWindow(kOpenButton, !writing && selected);
    // Opening needs just the one site, but a write or template waits for the end of reading, when
    // shared panels have been marked.
    EnableWindow(kWriteButton, !writing && selected && !Reading());
    EnableWindow(kApplyTemplateButton, !writing && selected && !Reading());
    EnableWindow(kParallelEdit, !writing);
    // batch_ is empty before the first StartBatch, so writing has to be tested first.
    EnableWindow(kStopButton, writing && !batch_->Stopping());
}

void SiteOverview::OnChooseFolder() {
    const std::string chosen = ChooseFolder(kChooseFolderTitle, folder_);
    if (chosen.empty()) return;
    folder_ = platform::folders::Normalized(chosen);
    StartReading();
}

void SiteOverview::OnOpen(int row) {
    // The row comes from the list control and may name no site, as -1 does.
    if (row < 0 || row >= static_cast<int>(order_.size())) return;
    if (Writing()) {
        MessageBox(kBusyOpenMessage);
        return;
    }
    // The site is not opened here: its folder is left in siteToOpen_ and the dialog ends with
    // IDOK.
    siteToOpen_ = SiteOfRow(row).folder;
    EndDialog(platform::IDOK);
}

bool SiteOverview::ReadParallel() {
    const std::string text = GetWindowText(kParallelEdit);
    const bool digits =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The digit and length checks come first so that std::stoul gets only one or two digits and
    // cannot throw. "01" is read as 1; "0", "+1" and "100" are refused.
    const bool valid = digits && std::stoul(text) >= 1 && std::stoul(text) <= kMaxParallel;
    if (!valid) {
        MessageBox(ParallelMessage());
        SetFocus(kParallelEdit);
        return false;
    }
    parallel_ = std::stoul(text);
    return true;
}

void SiteOverview::OnWrite() {
    std::vector<SiteStatus> chosen;
    // Copies, so the batch is planned from the sites as they stand now, whatever later happens to
    // the rows.
    for (int row : ListSelection(kSiteList)) chosen.push_back(SiteOfRow(row));
    if (chosen.empty()) {
        MessageBox(kNothingSelectedMessage);
        return;
    }
    if (!ReadParallel()) return;
    StartBatch(std::move(chosen));
}

// The template's items into the selected sites, then, if the installer says so, the
// changed-only write of the same sites: what the copy changed is what their panels lack.
void SiteOverview::OnApplyTemplate() {
    std::vector<std::string> chosen;
    for (int row : ListSelection(kSiteList)) chosen.push_back(SiteOfRow(row).folder);
    if (chosen.empty()) {
        MessageBox(kNoTemplateTargetsMessage);
        return;
    }
    ApplyTemplateDialog dialog(chosen, folder_);
    // Passed on before DoModal, so the dialog judges leases by the same clock and process data as
    // this window.
    dialog.UseLeaseSystem(leases_);
    dialog.DoModal();
    if (dialog.Applied()) {
        for (SiteStatus& site : sites_) {
            // The copy changed files on disk, so the status in sites_ is out of date for the
            // chosen sites; the others are not read again.
            if (std::find(chosen.begin(), chosen.end(), site.folder) != chosen.end())
                site = ReadSite(site.folder);
        }
        MarkSharedPanels(sites_);
        SortRows();
        ShowProgress();
    }
    // OnWrite takes the current selection, which SortRows has restored by folder for the sites the
    // search still finds.
    if (dialog.WriteNow()) OnWrite();
}

void SiteOverview::StartBatch(std::vector<SiteStatus> chosen) {
    // Sites in table order, so the first rows start first.
    BatchPlan plan = PlanBatch(chosen);
    // All or nothing: one refused site stops the whole batch, and the message names all that were
    // refused.
    if (!plan.refused.empty()) {
        MessageBox(RefusedSitesMessage(plan.refused));
        return;
    }
    if (const std::string shared = SharedPanelQuestion(chosen, folder_); !shared.empty()) {
        if (!AskYesNo(shared)) return;
    }
    // Replaces the batch before, so the write cells of sites that were only in the earlier one
    // become empty.
    batch_ =
        std::make_unique<BatchWrite>(cliProgram_, std::move(plan.runs), parallel_, kTraceFileName);
    batch_->Poll(platform::WallClockMs());
    SetTimer(kBatchTimer, kBatchTickMs);
    BatchTick();
}

void SiteOverview::BatchTick() {
    if (!batch_) return;
    batch_->Poll(platform::WallClockMs());
    const bool finished = batch_->Finished();
    if (finished) {
        // A site that has ended is read again: its record now says what its panel holds.
        for (SiteStatus& site : sites_) {
            // An empty cell means the batch does not hold the site, which spares reading it again.
            if (!WriteCell(site.folder).empty()) site = ReadSite(site.folder);
        }
        MarkSharedPanels(sites_);
    }
    // Rows are redrawn in place without sorting, so they do not jump about under the user while
    // results arrive.
    for (int row = 0; row < static_cast<int>(order_.size()); ++row) ShowRow(row);
    if (finished) KillTimer(kBatchTimer);
    ShowProgress();
    EnableControls();
    // Only after OnCancel has asked for it; a batch that ends by itself leaves the window open
    // with its results.
    if (finished && closeWhenStopped_) EndDialog(platform::IDCANCEL);
}

// Closing while sites are written asks first, and stops them all; the window closes once
// every write has ended, its record saying what its panel took.
void SiteOverview::OnCancel() {
    if (!Writing()) {
        EndDialog(platform::IDCANCEL);
        return;
    }
    if (!AskYesNo(kStopAndCloseQuestion)) return;
    closeWhenStopped_ = true;
    batch_->Stop(platform::WallClockMs());
    EnableControls();
}

}  // namespace app
