#include "download/job_cursor.h"

#include <algorithm>
#include <cstring>

#include "model/factory_defaults.h"
#include "model/param_map.h"

namespace download {

namespace {

constexpr const char* kMsgNoVoice = "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称";
constexpr const char* kMsgVoiceTooLong = "语音文件PanelAlarmAudio.wav长度应小于160K!";
constexpr const char* kMsgNoImage = "配置文件不存在!重新启动该软件";

std::string ReadFailedMessage() { return model::ImageStatusMessage(model::ImageStatus::IoFailed); }
std::string InUseMessage() { return model::ImageStatusMessage(model::ImageStatus::InUse); }

}  // namespace

std::string CutShortImageMessage(uint64_t length, uint64_t needed) {
    return "配置文件已损坏：文件被截短，只有 " + std::to_string(length) + " 字节，本次写入需要 " +
           std::to_string(needed) + " 字节。未发送任何数据。";
}

JobFile::OpenError SystemJobFile::Open(const std::string& path) {
    if (file_.Open(path, platform::BinaryFile::Mode::Read)) return OpenError::None;
    return file_.LastOpenError() == OpenError::None ? OpenError::Other : file_.LastOpenError();
}

bool SystemJobFile::ReadStart(std::span<uint8_t> out) {
    // Nothing to read may come with no buffer at all (the data of an empty vector).
    if (out.empty()) return true;
    return file_.Seek(0) && file_.Read(out.data(), out.size()) == out.size();
}

void SystemJobFile::Close() {
    if (file_.IsOpen()) file_.Close();
}

void JobCursor::Mark(Job job, const GroupSet& groups) {
    bootJob_ = job == Job::BootFile;
    voiceJob_ = job == Job::VoiceFile;
    selected_.fill(false);
    switch (job) {
        case Job::Names:
            selected_[4] = selected_[6] = true;
            break;
        case Job::AllParameters:
            for (int g = 0; g < kParamGroupCount; ++g) selected_[static_cast<size_t>(g)] = true;
            break;
        case Job::SelectedItems:
            // Only parameter groups are items; the map text and the voice file have jobs.
            for (int g = 0; g < kParamGroupCount; ++g) {
                selected_[static_cast<size_t>(g)] = groups.test(static_cast<size_t>(g));
            }
            break;
        case Job::BootFile:
        case Job::VoiceFile:
            break;
    }
}

void JobCursor::Rewind() {
    std::memset(total_, 0, sizeof total_);
    std::memset(sent_, 0, sizeof sent_);
    address_ = 0;
}

std::string JobCursor::Open(const std::string& imagePath, const std::string& voicePath) {
    Close();
    Rewind();
    entry_ = 0;
    if (bootJob_) {
        // The map text is the program's own: there is nothing to read.
        total_[kBootGroup][0] = model::kParamMapLength + 1;
        group_ = kBootGroup;
        return "";
    }
    std::string refusal = voiceJob_ ? OpenVoice(voicePath) : OpenImage(imagePath);
    if (!refusal.empty()) {
        Close();
        Rewind();
    }
    return refusal;
}

std::string JobCursor::OpenVoice(const std::string& path) {
    voiceLength_ = 0;
    if (file_->Open(path) != JobFile::OpenError::None) return kMsgNoVoice;
    fileOpen_ = true;
    const uint64_t length = file_->Length();
    if (length > kMaxVoiceLength) return kMsgVoiceTooLong;
    voice_.resize(static_cast<size_t>(length));
    if (!file_->ReadStart(voice_)) return ReadFailedMessage();
    voiceLength_ = static_cast<uint32_t>(length);
    total_[kVoiceGroup][0] = voiceLength_ + kVoiceTrailer;
    group_ = kVoiceGroup;
    return "";
}

std::string JobCursor::OpenImage(const std::string& path) {
    const JobFile::OpenError error = file_->Open(path);
    if (error != JobFile::OpenError::None) {
        return error == JobFile::OpenError::InUse ? InUseMessage() : kMsgNoImage;
    }
    fileOpen_ = true;
    uint64_t end = 0;  // of the last parameter the job writes
    for (int g = 0; g < kParamGroupCount; ++g) {
        if (!selected_[static_cast<size_t>(g)]) continue;
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            model::ParamItem item;
            if (!model::LookupParam(group.names[e], item)) continue;
            total_[g][e] = model::TotalBytes(item);
            end = std::max<uint64_t>(end, item.address + total_[g][e]);
        }
    }
    // A file cut short (an interrupted copy, a full disk) lacks the panel's values: sending
    // erased bytes in their place would wipe the panel's passwords and names.
    const uint64_t length = file_->Length();
    if (length < end) return CutShortImageMessage(length, end);
    image_.resize(static_cast<size_t>(end));
    if (!file_->ReadStart(image_)) return ReadFailedMessage();
    group_ = 0;
    return "";
}

std::optional<Slice> JobCursor::Next(Data data) {
    for (StepPastFinishedEntry(); group_ < kGroupCount; StepPastFinishedEntry()) {
        if (total_[group_][entry_] != 0) return Take(data);
    }
    return std::nullopt;
}

void JobCursor::StepPastFinishedEntry() {
    if (group_ >= kGroupCount) return;
    const uint32_t total = total_[group_][entry_];
    if (total == 0) {
        ++group_;
        entry_ = 0;
    } else if (sent_[group_][entry_] == total) {
        if (++entry_ == kMaxGroupEntries) {
            ++group_;
            entry_ = 0;
        }
    }
}

uint32_t JobCursor::EntryAddress() const {
    if (group_ == kBootGroup) return 0;
    if (group_ == kVoiceGroup) return kVoiceAddress;
    model::ParamItem item;
    model::LookupParam(kDownloadGroups[group_].names[entry_], item);
    return item.address;
}

Slice JobCursor::Take(Data data) {
    const uint32_t total = total_[group_][entry_];
    uint32_t& sent = sent_[group_][entry_];
    if (sent == 0) address_ = EntryAddress();
    Slice slice;
    slice.group = group_;
    slice.entry = entry_;
    slice.address = address_;
    slice.count = std::min<uint32_t>(panel_link::kMaxFrameData, total - sent);
    Read(data.data(), slice.count, sent);
    sent += slice.count;
    address_ += slice.count;
    slice.percent = static_cast<int>(static_cast<uint64_t>(sent) * 100 / total);
    return slice;
}

// from: the entry's bytes taken before these. Open read the bytes of every slice.
void JobCursor::Read(uint8_t* out, uint32_t count, uint32_t from) const {
    if (group_ == kBootGroup) {
        std::memcpy(out, model::ParamMap + from, count);
    } else if (group_ == kVoiceGroup) {
        // Positions past the file's end are the trailer of zero bytes.
        std::memset(out, 0, count);
        if (from < voiceLength_)
            std::memcpy(out, voice_.data() + from, std::min(count, voiceLength_ - from));
    } else {
        std::memcpy(out, image_.data() + address_, count);
    }
}

void JobCursor::Close() {
    if (fileOpen_) file_->Close();
    fileOpen_ = false;
    image_.clear();
    voice_.clear();
}

GroupSet JobCursor::Groups() const {
    GroupSet groups;
    for (int g = 0; g < kParamGroupCount; ++g) {
        groups.set(static_cast<size_t>(g), selected_[static_cast<size_t>(g)]);
    }
    groups.set(kBootGroup, bootJob_);
    groups.set(kVoiceGroup, voiceJob_);
    return groups;
}

uint64_t JobCursor::TotalBytes() const {
    uint64_t bytes = 0;
    for (const auto& group : total_) {
        for (uint32_t t : group) bytes += t;
    }
    return bytes;
}

uint64_t JobCursor::TakenBytes() const {
    uint64_t bytes = 0;
    for (const auto& group : sent_) {
        for (uint32_t s : group) bytes += s;
    }
    return bytes;
}

}  // namespace download
