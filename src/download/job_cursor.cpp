#include "download/job_cursor.h"

#include <algorithm>

#include "model/factory_defaults.h"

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
            selected_[kDeviceNamesGroup] = selected_[kZoneNamesGroup] = true;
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
    plan_.clear();
    next_ = 0;
    total_ = 0;
    taken_ = 0;
}

void JobCursor::Plan() {
    plan_ = PlanFrames(Groups(), voiceLength_);
    for (const PlannedFrame& frame : plan_) total_ += frame.length;
}

std::string JobCursor::Open(const std::string& imagePath, const std::string& voicePath) {
    Close();
    Rewind();
    voiceLength_ = 0;
    if (bootJob_) {
        // The map text is the program's own: there is nothing to read.
        Plan();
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
    const JobFile::OpenError error = file_->Open(path);
    // A voice file that is there but is no file the tool may read (a FIFO, a link planted
    // in the folder) says why, where a missing one needs no reason.
    if (error != JobFile::OpenError::None) return platform::WithFileReason(kMsgNoVoice, error);
    fileOpen_ = true;
    const uint64_t length = file_->Length();
    if (length > kMaxVoiceLength) return kMsgVoiceTooLong;
    voice_.resize(static_cast<size_t>(length));
    if (!file_->ReadStart(voice_)) return ReadFailedMessage();
    voiceLength_ = static_cast<uint32_t>(length);
    Plan();
    return "";
}

std::string JobCursor::OpenImage(const std::string& path) {
    const JobFile::OpenError error = file_->Open(path);
    if (error != JobFile::OpenError::None) {
        return error == JobFile::OpenError::InUse ? InUseMessage()
                                                  : platform::WithFileReason(kMsgNoImage, error);
    }
    fileOpen_ = true;
    Plan();
    uint64_t end = 0;  // of the last parameter the job writes
    for (const PlannedFrame& frame : plan_) {
        end = std::max<uint64_t>(end, frame.address + frame.length);
    }
    // A file cut short (an interrupted copy, a full disk) lacks the panel's values: sending
    // erased bytes in their place would wipe the panel's passwords and names.
    const uint64_t length = file_->Length();
    if (length < end) return CutShortImageMessage(length, end);
    image_.resize(static_cast<size_t>(end));
    if (!file_->ReadStart(image_)) return ReadFailedMessage();
    return "";
}

// Open read the bytes of every frame of the plan, so each comes from what the file gave.
std::optional<Slice> JobCursor::Next(Data data) {
    if (next_ >= plan_.size()) return std::nullopt;
    const PlannedFrame& frame = plan_[next_++];
    FrameDataInto(frame, image_, voice_, data);
    taken_ += frame.length;
    Slice slice;
    slice.address = frame.address;
    slice.count = frame.length;
    slice.group = frame.group;
    slice.entry = frame.entry;
    slice.percent = frame.percent;
    return slice;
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

}  // namespace download
