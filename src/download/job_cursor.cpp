/*
 * Walks a marked job and hands out its bytes one frame at a time. Mark records the choice, Open
 * turns it into byte totals per entry and opens the file the job needs, and each Next takes the
 * following slice, returning nothing once the walk has passed the last group. The totals and the
 * counts of bytes taken are both indexed by group and entry. Open must succeed before Next, and
 * the run calls Close however it ends.
 */
#include "download/job_cursor.h"

#include <algorithm>
#include <cstring>

#include "model/param_map.h"

namespace download {

namespace {

constexpr const char* kMsgNoVoice = "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称";
constexpr const char* kMsgVoiceTooLong = "语音文件PanelAlarmAudio.wav长度应小于160K!";
constexpr const char* kMsgNoImage = "配置文件不存在!重新启动该软件";
constexpr const char* kMsgImageInUse = "配置文件正被其他程序使用!";

}  // namespace

void JobCursor::Mark(Job job, const GroupSet& groups) {
    bootJob_ = job == Job::BootFile;
    voiceJob_ = job == Job::VoiceFile;
    selected_.fill(false);
    switch (job) {
        case Job::Names:
            // Groups 4 and 6 are the rows ZDSB-NAME and ZONE-NAME of kDownloadGroups.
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

// Returns null on success, otherwise the message to show.
const char* JobCursor::Open(const std::string& imagePath, const std::string& voicePath) {
    Rewind();
    entry_ = 0;
    if (bootJob_) {
        total_[kBootGroup][0] = model::kParamMapLength + 1;
        group_ = kBootGroup;
        return nullptr;
    }
    if (voiceJob_) {
        if (!voice_.Open(voicePath, platform::BinaryFile::Mode::Read)) return kMsgNoVoice;
        const uint64_t length = voice_.Length();
        // The file is still open on this return; the run's FailStart closes it through Close.
        if (length > kMaxVoiceLength) return kMsgVoiceTooLong;
        voiceLength_ = static_cast<uint32_t>(length);
        total_[kVoiceGroup][0] = voiceLength_ + kVoiceTrailer;
        group_ = kVoiceGroup;
        return nullptr;
    }
    if (!image_.OpenRead(imagePath)) {
        const bool held = image_.LastOpenError() == platform::BinaryFile::OpenError::InUse;
        return held ? kMsgImageInUse : kMsgNoImage;
    }
    for (int g = 0; g < kParamGroupCount; ++g) {
        if (!selected_[static_cast<size_t>(g)]) continue;
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            model::ParamItem item;
            if (model::LookupParam(group.names[e], item)) total_[g][e] = model::TotalBytes(item);
        }
    }
    // Groups not selected kept a total of zero, so Next walks past them from here.
    group_ = 0;
    return nullptr;
}

std::optional<Slice> JobCursor::Next(Data data) {
    for (StepPastFinishedEntry(); group_ < kGroupCount; StepPastFinishedEntry()) {
        if (total_[group_][entry_] != 0) return Take(data);
    }
    return std::nullopt;
}

// Take only raises the sent count, so a finished entry is left at the next call. One call moves at
// most one place; Next repeats it until it meets a nonzero total or runs out of groups.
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
    // The result needs no check: Take comes here only for a nonzero total, which Open sets for a
    // parameter entry only after a successful lookup.
    model::LookupParam(kDownloadGroups[group_].names[entry_], item);
    return item.address;
}

// An entry of 300 bytes comes out as 128, 128 and 44, with percent 42, 85 and 100: the share of
// this entry, not of the job.
Slice JobCursor::Take(Data data) {
    const uint32_t total = total_[group_][entry_];
    uint32_t& sent = sent_[group_][entry_];
    if (sent == 0) address_ = EntryAddress();
    Slice slice;
    slice.group = group_;
    slice.entry = entry_;
    slice.address = address_;
    slice.count = std::min<uint32_t>(panel_link::kMaxFrameData, total - sent);
    // Read needs the position before this slice, so both counters advance after it.
    Read(data.data(), slice.count, sent);
    sent += slice.count;
    address_ += slice.count;
    slice.percent = static_cast<int>(static_cast<uint64_t>(sent) * 100 / total);
    return slice;
}

// from: the entry's bytes taken before these.
void JobCursor::Read(uint8_t* out, uint32_t count, uint32_t from) {
    if (group_ == kBootGroup) {
        std::memcpy(out, model::ParamMap + from, count);
    } else if (group_ == kVoiceGroup) {
        // Positions past the file's end are the trailer of zero bytes.
        std::memset(out, 0, count);
        // For a 1000-byte file, the slice from 896 reads 104 bytes and keeps 24 zeros; from 1024
        // on, nothing is read.
        if (from < voiceLength_) {
            voice_.Seek(from);
            voice_.Read(out, std::min(count, voiceLength_ - from));
        }
    } else {
        // An older, shorter image yields the erased value past its end.
        image_.ReadAt(address_, out, count);
    }
}

void JobCursor::Close() {
    if (voice_.IsOpen()) voice_.Close();
    if (image_.IsOpen()) image_.Close();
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

// Counts the voice trailer too: a 1000-byte file gives 1256.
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
