#include "app/record_actions.h"

#include "app/item_boxes.h"
#include "app/version.h"
#include "office/panel_index.h"
#include "documents/report.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/system/direct_file.h"
#include "platform/system/wall_clock.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace app {

namespace {

// No image, or one that cannot be read whole, is no bytes: every item then differs.
std::vector<uint8_t> ReadImage(const std::string& path) {
    return std::move(ReadWholeImage(path).bytes);
}

}  // namespace

std::string DatedReportFileName(const std::string& date) {
    return "PanelCfgV20-report-" + date + ".txt";
}

std::string TodayText() {
    return platform::LocalTimeText(platform::WallClockMs(), platform::TimeFormat::Date);
}

std::string AnotherPanelSentence(const std::string& recorded, const std::string& next) {
    return "此站点上次写入的是主机 " + recorded + "，本次将写入主机 " + next + "。";
}

std::string AnotherPanelQuestion(const std::string& recorded, const std::string& next) {
    return AnotherPanelSentence(recorded, next) + office::kWriteQuestion;
}

std::string ForgetPanelQuestion(const std::string& panel) {
    return "确定要忘记主机 " + panel +
           " 的记录吗？\n主机复位或更换后才需要这样做：之后“只写已修改部分”和“继续写入”"
           "将向该主机重新写入全部数据。";
}

std::string ForgetPanelMessage(const std::string& panel, ForgetResult result) {
    switch (result) {
        case ForgetResult::Forgotten:
            return "已忘记主机 " + panel + " 的记录，下次写入将发送全部数据。";
        case ForgetResult::NoRecord:
            return "没有主机 " + panel + " 的记录。";
        case ForgetResult::Failed:
            break;
    }
    return "主机记录文件无法写入，记录未改变: " + panel;
}

RecordActions::RecordActions()
    : own_(std::make_unique<download::RecordKeeper>(platform::WallClockMs)), keeper_(own_.get()) {}

bool RecordActions::LoadRecord(download::PanelRecord& record) const {
    return record.Load(RecordPath());
}

std::vector<int> RecordActions::ChangedItemBoxes() const {
    download::PanelRecord record;
    LoadRecord(record);  // none: nothing known, every item differs
    const GroupSet changed = download::ChangedGroups(ReadImage(Keeper().imagePath), record);
    std::vector<int> boxes;
    for (const ItemBox& box : kItemBoxes) {
        for (int g : box.groups) {
            if (g >= 0 && changed.test(static_cast<size_t>(g))) {
                boxes.push_back(box.controlId);
                break;
            }
        }
    }
    return boxes;
}

std::variant<ResumePlan, std::string> RecordActions::PlanResume() const {
    download::PanelRecord record;
    if (!LoadRecord(record) || record.Writes().empty()) return std::string(kNoRecordMessage);
    const auto unfinished = record.UnfinishedWrite();
    if (!unfinished) return std::string(kNothingToResumeMessage);
    ResumePlan plan;
    plan.groups = unfinished->groups;
    // With neither group set the plan keeps its default job, SelectedItems. Boot is tested first
    // and wins if both are set.
    if (plan.groups.test(kBootGroup)) {
        plan.job = DownloadRun::Job::BootFile;
    } else if (plan.groups.test(kVoiceGroup)) {
        plan.job = DownloadRun::Job::VoiceFile;
    }
    return plan;
}

std::string RecordActions::SitePanelName() const {
    download::PanelRecord record;
    return LoadRecord(record) ? record.Panel() : std::string();
}

ForgetResult RecordActions::ForgetPanel(const std::string& panel) const {
    return PanelRecord::ForgetPanel(RecordPath(), panel);
}

std::optional<RunEndWords> RecordActions::SelectedRunWords() const {
    const SelectionTally& t = Keeper().Tally();
    if (!t.selected) return std::nullopt;
    // Seconds are enough to find the write in the record's log or the report; a record
    // without a dated write is named without a date.
    const std::string basis =
        t.recordMs > 0 ? "依据 " + WriteTimeText(t.recordMs) + " 的写入记录"
                       : std::string("依据主机记录");
    const std::string held = "，主机已有其余 " + std::to_string(t.held) + " 帧，未重发";
    if (t.check) {
        // The run ended well, so the panel accepted the frame it was sent again.
        const std::string upToDate = std::string(kUpToDate) + "（主机已接受重发的 1 帧" +
                                     (t.held > 0 ? "；" + basis + held : std::string()) + "）。";
        return RunEndWords{upToDate, upToDate};
    }
    if (t.sent == 0) {
        // No frame went out, so no answer says anything of the panel.
        const std::string none = "未发送任何数据，未能确认主机已是最新。";
        return RunEndWords{none, none};
    }
    const std::string sent = "发送 " + std::to_string(t.sent) + " 帧";
    if (t.held == 0) return RunEndWords{"写完毕! " + sent, "写完成!\n已" + sent + "。"};
    return RunEndWords{"写完毕! " + sent + "，主机已有 " + std::to_string(t.held) + " 帧",
                       "写完成!\n已" + sent + "；" + basis + held + "。"};
}

std::string RecordActions::FailedRunNote() const {
    const RecordKeeper& k = Keeper();
    if (k.Tally().accepted > 0 || k.RunPanel().Empty() || k.RunPanel() == k.SitePanelBefore()) {
        return "";
    }
    // A site never written still shows so; nothing more needs saying.
    if (k.SitePanelBefore().Empty()) return "";
    return "主机 " + k.RunPanel().Text() + " 没有接受任何数据：此站点的主机仍是 " +
           k.SitePanelBefore().Text() +
           "，其记录和待写入的数据未改变。";
}

std::string RecordActions::SetAsideDamagedRecord() const {
    if (PanelRecord::Inspect(RecordPath()) != RecordState::Damaged) return "";
    const std::string kept = PanelRecord::SetAside(RecordPath(), platform::WallClockMs());
    return kept.empty() ? "主机记录已损坏，无法另存: " + RecordPath() : DamagedRecordSentence(kept);
}

std::string WriteReport(const RecordActions& records, const std::string& path) {
    const documents::ReportSource source{records.Keeper().imagePath, records.RecordPath(), kVersion,
                                         platform::WallClockMs()};
    return documents::WriteReport(source, path);
}

}  // namespace app
