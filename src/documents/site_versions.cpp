#include "documents/site_versions.h"

#include <algorithm>

#include "documents/diff.h"
#include "documents/report.h"
#include "download/panel_record.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "model/text_rules.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"
#include "platform/system/wall_clock.h"

namespace documents {

namespace {

std::string& Technician() {
    static std::string name;
    return name;
}

std::optional<std::vector<uint8_t>> CurrentImage(const model::Site& site) {
    return ReadImageOrSite(site.Image());
}

std::string CardText(const model::Site& site) { return model::EncodeCard(model::ReadCard(site)); }

struct Loaded {
    model::SiteHistory history;
    std::string message;
    bool usable = true;
};

Loaded Load(const model::Site& site, int64_t nowMs) {
    model::HistoryLoad load = model::LoadHistory(site, nowMs);
    Loaded out;
    out.history = std::move(load.history);
    switch (load.state) {
        case model::HistoryState::None:
        case model::HistoryState::Whole:
            break;
        case model::HistoryState::Damaged:
            out.message = HistorySetAsideMessage(model::HistoryPath(site), load.setAside);
            // One that could not be moved would be replaced by the new history: left alone.
            out.usable = !load.setAside.empty();
            break;
        case model::HistoryState::Unreadable:
            out.message = platform::WithFileReason("无法读取站点历史：" + model::HistoryPath(site));
            out.usable = false;
            break;
    }
    return out;
}

std::string Joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\n" + b;
}

// Adds a version to history and saves it; result.message says why it could not be.
VersionResult AddAndSave(const model::Site& site, model::SiteHistory& history,
                         const std::vector<uint8_t>& image, model::HistoryVersion meta,
                         const std::string& earlierMessage) {
    VersionResult result;
    const int number = history.Add(image, std::move(meta)).number;
    if (!model::SaveHistory(site, history)) {
        result.message = Joined(earlierMessage, HistoryNotSavedMessage());
        return result;
    }
    result.recorded = true;
    result.number = number;
    result.message = earlierMessage;
    return result;
}

model::HistoryVersion Meta(const std::string& what, const VersionContext& context,
                           std::vector<std::string> changes, std::string card) {
    model::HistoryVersion meta;
    meta.timeMs = context.nowMs;
    meta.author = context.author;
    meta.what = what;
    meta.changedCount = static_cast<int>(changes.size());
    meta.changes = std::move(changes);
    meta.card = std::move(card);
    return meta;
}

std::vector<std::string> ChangesBetween(const model::SiteHistory& history,
                                        const std::vector<uint8_t>& image,
                                        const std::string& card) {
    std::vector<std::string> lines;
    if (const model::HistoryVersion* newest = history.Newest()) {
        lines = CardChanges(model::DecodeCard(newest->card), model::DecodeCard(card));
        std::vector<std::string> params = DiffLines(history.NewestImage(), image);
        lines.insert(lines.end(), params.begin(), params.end());
    }
    return lines;
}

// Keeps the image and card as they are now when the newest version does not hold them.
VersionResult KeepIn(const model::Site& site, model::SiteHistory& history,
                     const std::vector<uint8_t>& image, const std::string& card,
                     const VersionContext& context, const std::string& earlierMessage) {
    const model::HistoryVersion* newest = history.Newest();
    if (newest && history.NewestImage() == image && newest->card == card) {
        VersionResult same;
        same.number = newest->number;
        same.message = earlierMessage;
        return same;
    }
    const char* what = newest ? kOutsideChangeWhat : kFirstVersionWhat;
    return AddAndSave(site, history, image, Meta(what, context, ChangesBetween(history, image, card), card),
                      earlierMessage);
}

VersionResult Refused(std::string message) {
    VersionResult result;
    result.message = std::move(message);
    return result;
}

std::string ImageUnreadableMessage(const model::Site& site) {
    return platform::WithFileReason("无法读取配置文件，未记入站点历史：" + site.Image());
}

}  // namespace

void SetTechnician(std::string name) { Technician() = std::move(name); }

model::HistoryAuthor CurrentAuthor() {
    return {platform::process::UserName(), platform::process::ComputerName(), Technician()};
}

VersionContext CurrentContext() { return {CurrentAuthor(), platform::WallClockMs()}; }

std::string SavedFromWhat(const std::string& fromFolder, int number) {
    return "另存自 " + fromFolder + " 第 " + std::to_string(number) + " 版";
}

std::string RestoreWhat(int number) { return "恢复第 " + std::to_string(number) + " 版"; }

std::string HistorySetAsideMessage(const std::string& path, const std::string& aside) {
    if (aside.empty()) return "站点历史文件已损坏，无法移开，不再使用也不覆盖：" + path;
    return "站点历史文件已损坏，不再使用，已移到 " + aside + "；新的历史从现在的配置开始。";
}

std::string HistoryNotSavedMessage() {
    return platform::WithFileReason("站点历史未能保存，这次修改没有记入历史（配置文件已保存）");
}

VersionResult RecordVersion(const model::Site& site, const std::string& what) {
    return RecordVersion(site, what, std::nullopt, CurrentContext());
}

VersionResult RecordVersion(const model::Site& site, const std::string& what,
                            const std::vector<std::string>& changedParams) {
    return RecordVersion(site, what, changedParams, CurrentContext());
}

VersionResult RecordVersion(const model::Site& site, const std::string& what,
                            const std::optional<std::vector<std::string>>& changedParams,
                            const VersionContext& context) {
    // The change lines are names in UTF-8; without the converter the next version with it
    // takes this change in as one made outside.
    if (!model::TextCodecAvailable()) return {};
    Loaded loaded = Load(site, context.nowMs);
    if (!loaded.usable) return Refused(loaded.message);
    const auto image = CurrentImage(site);
    if (!image) return Refused(Joined(loaded.message, ImageUnreadableMessage(site)));
    const std::string card = CardText(site);
    const model::HistoryVersion* newest = loaded.history.Newest();
    if (newest && loaded.history.NewestImage() == *image && newest->card == card) {
        VersionResult same;
        same.number = newest->number;
        same.message = loaded.message;
        return same;
    }
    std::vector<std::string> changes =
        changedParams ? *changedParams : ChangesBetween(loaded.history, *image, card);
    return AddAndSave(site, loaded.history, *image, Meta(what, context, std::move(changes), card),
                      loaded.message);
}

VersionResult KeepCurrent(const model::Site& site) { return KeepCurrent(site, CurrentContext()); }

VersionResult KeepCurrent(const model::Site& site, const VersionContext& context) {
    // Without the converter the change itself is refused (and says so) before it writes
    // anything; the history makes no file for it either.
    if (!model::TextCodecAvailable()) return {};
    Loaded loaded = Load(site, context.nowMs);
    if (!loaded.usable) return Refused(loaded.message);
    // A site without an image has nothing to keep yet.
    const auto image = CurrentImage(site);
    if (!image) return Refused(loaded.message);
    return KeepIn(site, loaded.history, *image, CardText(site), context, loaded.message);
}

VersionResult NoteWrite(const model::Site& site, const std::string& panel, const std::string& outcome) {
    return NoteWrite(site, panel, outcome, CurrentContext());
}

VersionResult NoteWrite(const model::Site& site, const std::string& panel,
                        const std::string& outcome, const VersionContext& context) {
    if (!model::TextCodecAvailable()) return {};
    Loaded loaded = Load(site, context.nowMs);
    if (!loaded.usable) return Refused(loaded.message);
    // The boot and voice jobs write without an image: no version holds what they wrote.
    const auto image = CurrentImage(site);
    if (!image) return Refused(loaded.message);
    VersionResult kept = KeepIn(site, loaded.history, *image, CardText(site), context, loaded.message);
    if (kept.number == 0) return kept;
    loaded.history.NoteWrite(kept.number, {panel, context.nowMs, outcome});
    if (!model::SaveHistory(site, loaded.history)) {
        return Refused(Joined(loaded.message, HistoryNotSavedMessage()));
    }
    kept.recorded = true;
    return kept;
}

VersionResult NoteRecordedWrite(const model::Site& site, const panel_link::PanelId& panel) {
    download::PanelRecord record;
    if (panel.Empty() || !record.Load(site.Record()) || record.Writes().empty()) return {};
    const download::WriteEntry& last = record.Writes().back();
    if (last.link != panel.Text()) return {};
    return NoteWrite(site, panel.Text(), download::OutcomeText(last.outcome));
}

VersionResult RestoreVersion(const model::Site& site, int number) {
    return RestoreVersion(site, number, CurrentContext());
}

VersionResult RestoreVersion(const model::Site& site, int number, const VersionContext& context) {
    if (!model::TextCodecAvailable()) return Refused(model::kTextCodecMissingMessage);
    Loaded loaded = Load(site, context.nowMs);
    if (!loaded.usable) return Refused(loaded.message);
    const model::HistoryVersion* version = loaded.history.Find(number);
    if (!version) return Refused(Joined(loaded.message, kNoSuchVersionMessage));
    const auto image = loaded.history.ImageOf(number);
    const auto current = CurrentImage(site);
    if (!image || !current) return Refused(Joined(loaded.message, ImageUnreadableMessage(site)));
    const std::string card = version->card;
    // What stands now is kept first, so that the restore itself can be undone.
    VersionResult kept = KeepIn(site, loaded.history, *current, CardText(site), context, loaded.message);
    if (kept.number == 0) return kept;
    if (!model::ReplaceImage(site.Image(), *image)) {
        return Refused(platform::WithFileReason("配置文件未能替换，未恢复：" + site.Image()));
    }
    if (!card.empty() || platform::FileExists(model::CardPath(site))) {
        if (!model::WriteCard(site, model::DecodeCard(card))) {
            return Refused(platform::WithFileReason("站点信息未能恢复：" + model::CardPath(site)));
        }
    }
    const std::string now = CardText(site);
    return AddAndSave(site, loaded.history, *image,
                      Meta(RestoreWhat(number), context, ChangesBetween(loaded.history, *image, now), now),
                      loaded.message);
}

VersionResult LabelVersion(const model::Site& site, int number, const std::string& label) {
    Loaded loaded = Load(site, platform::WallClockMs());
    if (!loaded.usable) return Refused(loaded.message);
    if (label.empty()) return Refused("标签不能为空");
    if (!loaded.history.Label(number, label)) return Refused(Joined(loaded.message, kNoSuchVersionMessage));
    if (!model::SaveHistory(site, loaded.history)) {
        return Refused(platform::WithFileReason("站点历史未能保存，标签未加上"));
    }
    VersionResult result;
    result.recorded = true;
    result.number = number;
    result.message = loaded.message;
    return result;
}

HistoryRead ReadHistory(const model::Site& site) { return ReadHistory(site, platform::WallClockMs()); }

HistoryRead ReadHistory(const model::Site& site, int64_t nowMs) {
    Loaded loaded = Load(site, nowMs);
    return {std::move(loaded.history), loaded.message, loaded.usable};
}

const model::HistoryVersion* FindVersion(const model::SiteHistory& history, const std::string& name) {
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        name.size() < 10) {
        if (const model::HistoryVersion* v = history.Find(std::stoi(name))) return v;
    }
    return history.NewestLabelled(name);
}

std::optional<std::optional<std::vector<uint8_t>>> VersionImageAt(const std::string& path) {
    const size_t at = path.rfind('@');
    if (at == std::string::npos || at == 0 || platform::folders::Exists(path)) return std::nullopt;
    const std::string folder = path.substr(0, at);
    if (!platform::folders::IsDirectory(folder)) return std::nullopt;
    const HistoryRead read = ReadHistory(model::Site(folder));
    const model::HistoryVersion* version = FindVersion(read.history, path.substr(at + 1));
    if (!version) return std::optional<std::vector<uint8_t>>();
    return read.history.ImageOf(version->number);
}

std::string WritesText(const model::HistoryVersion& version) {
    std::string text;
    for (const model::HistoryWrite& w : version.writes) {
        if (!text.empty()) text += "；";
        text += w.panel + " " + download::WriteTimeText(w.timeMs) + " " + w.outcome;
    }
    return text;
}

std::string LabelsText(const model::HistoryVersion& version) {
    std::string text;
    for (const std::string& l : version.labels) text += (text.empty() ? "" : "，") + l;
    return text;
}

std::string HistoryText(const model::SiteHistory& history) {
    if (history.Empty()) return "站点还没有历史\n";
    std::string text;
    const auto& versions = history.Versions();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const model::HistoryVersion& v = *it;
        text += "第 " + std::to_string(v.number) + " 版  " + download::WriteTimeText(v.timeMs) + "  " +
                AuthorText(v.author) + "  " + v.what + "  修改 " + std::to_string(v.changedCount) + " 项";
        if (!v.labels.empty()) text += "  标签: " + LabelsText(v);
        text += "\n";
        for (const std::string& c : v.changes) text += "    " + c + "\n";
        if (static_cast<int>(v.changes.size()) < v.changedCount) {
            text += "    …另有 " + std::to_string(v.changedCount - static_cast<int>(v.changes.size())) +
                    " 项\n";
        }
        for (const model::HistoryWrite& w : v.writes) {
            text += "    写入主机 " + w.panel + "  " + download::WriteTimeText(w.timeMs) + "  " + w.outcome + "\n";
        }
    }
    return text;
}

std::string HistoryJson(const model::SiteHistory& history) {
    std::string json = "[";
    const auto& versions = history.Versions();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const model::HistoryVersion& v = *it;
        json += it == versions.rbegin() ? "\n" : ",\n";
        json += "  {\"version\": " + std::to_string(v.number) + ", \"time\": " +
                JsonString(download::WriteTimeText(v.timeMs)) + ", \"timeMs\": " + std::to_string(v.timeMs) +
                ", \"user\": " + JsonString(v.author.user) + ", \"computer\": " + JsonString(v.author.computer) +
                ", \"technician\": " + JsonString(v.author.technician) + ", \"what\": " + JsonString(v.what) +
                ", \"changed\": " + std::to_string(v.changedCount) + ", \"changes\": [";
        for (size_t i = 0; i < v.changes.size(); ++i) json += (i ? ", " : "") + JsonString(v.changes[i]);
        json += "], \"labels\": [";
        for (size_t i = 0; i < v.labels.size(); ++i) json += (i ? ", " : "") + JsonString(v.labels[i]);
        json += "], \"writes\": [";
        for (size_t i = 0; i < v.writes.size(); ++i) {
            const model::HistoryWrite& w = v.writes[i];
            json += std::string(i ? ", " : "") + "{\"panel\": " + JsonString(w.panel) + ", \"time\": " +
                    JsonString(download::WriteTimeText(w.timeMs)) + ", \"outcome\": " + JsonString(w.outcome) + "}";
        }
        json += "]}";
    }
    return json + (versions.empty() ? "]\n" : "\n]\n");
}

std::vector<std::string> CardChanges(const model::SiteCard& before, const model::SiteCard& after) {
    std::vector<std::string> lines;
    for (const model::CardFieldInfo& info : model::kCardFields) {
        const std::string& a = before.Get(info.field);
        const std::string& b = after.Get(info.field);
        if (a != b) lines.push_back(std::string("站点信息 ") + info.label + ": " + a + " → " + b);
    }
    return lines;
}

}  // namespace documents
