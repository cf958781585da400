#include "app/record_actions.h"

#include "app/item_boxes.h"
#include "app/version.h"
#include "documents/report.h"
#include "model/config_image.h"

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
    const documents::ReportSource source{records.Keeper().imagePath, records.RecordPath(), kVersion,
                                         panel_link::WallClockMs()};
    return documents::WriteReport(source, path);
}

}  // namespace app
