#pragma once
// What the main window and the command line do with the panel record: keep it while runs
// go (the run's observer), trace the line into a file, find the items that differ from
// what the panel holds, and find what a resumed write has left to send.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "documents/diff.h"
#include "download/download_run.h"
#include "download/panel_record.h"
#include "download/record_keeper.h"
#include "link/trace_transport.h"

namespace app {

using documents::kNoRecordMessage;
inline constexpr const char* kReportFileName = "PanelCfgV20-report.txt";
inline constexpr const char* kTraceFileName = "PanelCfgV20-trace.txt";
// The zone table the device and zone editor's "导入" reads, beside the image.
inline constexpr const char* kZoneTableFileName = "PanelCfgV20-zones.csv";
inline constexpr const char* kNothingToResumeMessage = "上次写入已经完成，没有需要继续写入的数据!";

// The job a resumed write repeats (sending only what the panel did not take).
struct ResumePlan {
    download::DownloadRun::Job job = download::DownloadRun::Job::SelectedItems;
    download::GroupSet groups;
};

class RecordActions {
  public:
    RecordActions();

    download::RecordKeeper& Keeper() { return keeper_; }
    const download::RecordKeeper& Keeper() const { return keeper_; }
    std::string RecordPath() const { return keeper_.RecordPath(); }

    // The line a run goes over: the chosen one, or the trace around it while tracing.
    panel_link::Transport& Wrap(panel_link::Transport& line);
    // Traces every run into path from now on (appending); "" ends tracing. "" when done,
    // otherwise the message to show.
    std::string SetTracePath(const std::string& path);
    const std::string& TracePath() const { return tracePath_; }

    // The record as it is now; false when there is none (or it cannot be read).
    bool LoadRecord(download::PanelRecord& record) const;
    // The item boxes (control numbers) with a byte the panel record does not show the
    // panel holding; every item when there is no record.
    std::vector<int> ChangedItemBoxes() const;
    // The unfinished write to resume, or the message why there is none.
    std::variant<ResumePlan, std::string> PlanResume() const;

  private:
    download::RecordKeeper keeper_;
    panel_link::TraceFile trace_;
    panel_link::TraceTransport traceTransport_{trace_};
    std::string tracePath_;
};

// The handover report of the image, what the panel record knows of the panel (its panel
// and writes) and the image compared with the record, written to path. "" when written,
// otherwise the message to show.
std::string WriteReport(const RecordActions& records, const std::string& path);

}  // namespace app
