#pragma once
// What the main window and the command line do with the panel record: keep it while runs
// go (the run's observer), trace the line into a file, find the items that differ from
// what the panel holds, and find what a resumed write has left to send.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "documents/diff.h"
#include "download/download_run.h"
#include "download/panel_record.h"
#include "download/record_keeper.h"
#include "link/trace_transport.h"
#include "model/site.h"
#include "writer/panel_writer.h"

namespace app {

using documents::kNoRecordMessage;
inline constexpr const char* kReportFileName = "PanelCfgV20-report.txt";
// The name "导出报告" offers: the report of that day (local date "2026-12-16").
std::string DatedReportFileName(const std::string& date);
// Today's local date, "2026-12-16".
std::string TodayText();
inline constexpr const char* kTraceFileName = model::kSiteTraceFileName;
// The zone table the device and zone editor's "导入" reads, beside the image.
inline constexpr const char* kZoneTableFileName = "PanelCfgV20-zones.csv";
inline constexpr const char* kNothingToResumeMessage = "上次写入已经完成，没有需要继续写入的数据!";
// How a write of only what changed, or a resume, begins its words when the record showed
// the panel holding everything and the panel accepted the frame sent to check it.
inline constexpr const char* kUpToDate = "主机已是最新";

// "此站点上次写入的是主机 <recorded>，本次将写入主机 <next>。", and the question after it
// when the window asks.
std::string AnotherPanelSentence(const std::string& recorded, const std::string& next);
std::string AnotherPanelQuestion(const std::string& recorded, const std::string& next);
// The question before forgetting the record of panel, and what follows it.
std::string ForgetPanelQuestion(const std::string& panel);
std::string ForgetPanelMessage(const std::string& panel, download::ForgetResult result);

// What a run that sent only what the record did not show held says as it ends.
struct RunEndWords {
    std::string status;
    std::string message;
};

// The job a resumed write repeats (sending only what the panel did not take).
struct ResumePlan {
    download::DownloadRun::Job job = download::DownloadRun::Job::SelectedItems;
    download::GroupSet groups;
};

// The front ends' questions about a site's record: of the write service's keeper while a
// window or a write has one, or of a keeper of its own (a report, a panel forgotten).
class RecordActions {
  public:
    RecordActions();
    explicit RecordActions(writer::PanelWriter& writer) : keeper_(&writer.Keeper()) {}
    RecordActions(const RecordActions&) = delete;
    RecordActions& operator=(const RecordActions&) = delete;

    download::RecordKeeper& Keeper() { return *keeper_; }
    const download::RecordKeeper& Keeper() const { return *keeper_; }
    std::string RecordPath() const { return Keeper().RecordPath(); }

    // The record as it is now; false when there is none (or it cannot be read).
    bool LoadRecord(download::PanelRecord& record) const;
    // The item boxes (control numbers) with a byte the panel record does not show the
    // panel holding; every item when there is no record.
    std::vector<int> ChangedItemBoxes() const;
    // The unfinished write to resume, or the message why there is none.
    std::variant<ResumePlan, std::string> PlanResume() const;
    // The panel the site's record names (the site's panel); empty when never written.
    std::string SitePanelName() const;
    // Forgets what the site's record of panel knows of its memory.
    download::ForgetResult ForgetPanel(const std::string& panel) const;
    // For the last run, when it chose its frames by the record and ended well: that the
    // panel is up to date (it accepted the one frame sent to check) and on which write's
    // record that rested, or how many frames went and how many the record showed the
    // panel holding. Nothing for any other run.
    std::optional<RunEndWords> SelectedRunWords() const;
    // For the last run, when it failed: that the panel it went to took nothing, so the
    // site's panel and its record stay as they were ("" when the run's panel is the
    // site's, or accepted a frame).
    std::string FailedRunNote() const;
    // A damaged record of the site goes aside under a name of its own, so that the next
    // write starts a new one: the sentence that says so ("" when the record is whole, or
    // there is none).
    std::string SetAsideDamagedRecord() const;

  private:
    std::unique_ptr<download::RecordKeeper> own_;  // without a service
    download::RecordKeeper* keeper_;
};

// The handover report of the image, what the panel record knows of the panel (its panel
// and writes) and the image compared with the record, written to path. "" when written,
// otherwise the message to show.
std::string WriteReport(const RecordActions& records, const std::string& path);

}  // namespace app
