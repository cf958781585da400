#include "app/record_actions.h"

#include "app/cli_diff.h"
#include "app/cli_export.h"
#include "app/compare_dialog.h"
#include "app/item_boxes.h"
#include "model/config_image.h"
#include "platform/system/file.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace app {

namespace {

std::vector<uint8_t> ReadImage(const std::string& path) {
    ConfigImage image;
    if (!image.OpenRead(path)) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(image.Length()));
    image.ReadAt(0, bytes.data(), bytes.size());
    image.Close();
    return bytes;
}

}  // namespace

RecordActions::RecordActions() : keeper_(panel_link::WallClockMs) {}

Transport& RecordActions::Wrap(Transport& line) {
    if (!trace_.IsOpen()) return line;
    traceTransport_.SetInner(line);
    return traceTransport_;
}

std::string RecordActions::SetTracePath(const std::string& path) {
    trace_.Close();
    tracePath_.clear();
    if (path.empty()) return "";
    if (!trace_.Open(path)) return "通讯记录文件无法写入: " + path;
    tracePath_ = path;
    return "";
}

bool RecordActions::LoadRecord(download::PanelRecord& record) const {
    return record.Load(RecordPath());
}

std::vector<int> RecordActions::ChangedItemBoxes() const {
    download::PanelRecord record;
    LoadRecord(record);  // none: nothing known, every item differs
    const GroupSet changed = download::ChangedGroups(ReadImage(keeper_.imagePath), record);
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
    if (plan.groups.test(kBootGroup)) {
        plan.job = DownloadRun::Job::BootFile;
    } else if (plan.groups.test(kVoiceGroup)) {
        plan.job = DownloadRun::Job::VoiceFile;
    }
    return plan;
}

std::string WriteReport(const RecordActions& records, const std::string& path) {
    const std::string imagePath = records.Keeper().imagePath;
    const std::vector<uint8_t> bytes = ReadImage(imagePath);
    std::string text = cli::ExportText(ImageView(bytes), false);
    text += "\n【主机记录】\n";
    download::PanelRecord record;
    if (!records.LoadRecord(record)) {
        text += std::string("  ") + kNoRecordMessage + "\n";
    } else {
        text += "  主机: " + record.Panel() + "\n";
        for (const download::WriteEntry& w : record.Writes()) {
            std::string groups;
            for (size_t g = 0; g < w.groups.size(); ++g) {
                if (w.groups.test(g)) groups += (groups.empty() ? "" : ",") + std::to_string(g);
            }
            text += "  " + panel_link::TraceTimestamp(w.startMs) + "  " + w.link + "  组 " +
                    groups + (w.changedOnly ? "（只写已修改部分）" : "") + "  " +
                    std::to_string(w.framesAccepted) + " 帧  " + download::OutcomeText(w.outcome) +
                    "\n";
        }
        const Comparison c = CompareImage(imagePath, records.RecordPath(), true);
        text += "\n【与主机记录比较】\n  " + c.summary + "\n";
        for (const std::string& line : c.lines) text += "  " + line + "\n";
    }
    platform::BinaryFile file;
    const bool written =
        file.Open(path, platform::BinaryFile::Mode::Create) && file.Write(text.data(), text.size());
    if (!file.Close() || !written) return "报告无法写入: " + path;
    return "";
}

}  // namespace app
