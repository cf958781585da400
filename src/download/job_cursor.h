#pragma once
// Where a write job stands: which bytes go next and where in the panel's memory. A job
// is the entries of its groups (parameters of the map), the map text or the voice file
// with its trailer; each entry goes out in slices of at most one frame's data, in the
// order of the groups and their entries.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "download/download_group.h"
#include "link/download_frame.h"
#include "model/config_image.h"
#include "platform/system/file.h"

namespace download {

enum class Job { Names, SelectedItems, AllParameters, BootFile, VoiceFile };

// One frame's worth of the job.
struct Slice {
    uint32_t address = 0;
    uint32_t count = 0;  // data bytes
    uint8_t group = 0;
    uint8_t entry = 0;
    int percent = 0;  // of its entry sent, this slice included
};

class JobCursor {
  public:
    using Data = std::span<uint8_t, panel_link::kMaxFrameData>;

    // What the job writes; groups are what SelectedItems writes (the other jobs know
    // their own).
    void Mark(Job job, const GroupSet& groups);
    // Nothing sized, as before a job has opened its source.
    void Rewind();
    // Opens what the job reads (the image, or the voice file) and sizes its entries; the
    // refusal to show when it cannot, or null.
    const char* Open(const std::string& imagePath, const std::string& voicePath);
    // The next slice, its bytes put into data; nullopt once the job is through. Entries
    // with nothing to send (a group the job leaves out, the places after a group's last
    // entry) are passed over here, so they cost the run nothing.
    std::optional<Slice> Next(Data data);
    // Closes what Open opened.
    void Close();

    // The job marked last, as the observer hears of it: its groups, the map text's or
    // the voice file's group, and the voice file's length for a voice job.
    GroupSet Groups() const;
    uint32_t VoiceLength() const { return voiceJob_ ? voiceLength_ : 0; }
    // Bytes of every entry of the job, and of those taken so far.
    uint64_t TotalBytes() const;
    uint64_t TakenBytes() const;

  private:
    // Moves past an entry with nothing (more) to send; past the last group the job is done.
    void StepPastFinishedEntry();
    // Where the current entry's bytes go in the panel's memory.
    uint32_t EntryAddress() const;
    Slice Take(Data data);
    void Read(uint8_t* out, uint32_t count, uint32_t from);

    std::array<bool, kGroupCount> selected_{};
    bool bootJob_ = false;
    bool voiceJob_ = false;
    uint32_t total_[kGroupCount][kMaxGroupEntries] = {};
    uint32_t sent_[kGroupCount][kMaxGroupEntries] = {};
    uint8_t group_ = 0;
    uint8_t entry_ = 0;
    uint32_t address_ = 0;  // where the next slice of the current entry goes
    uint32_t voiceLength_ = 0;
    model::ConfigImage image_;
    platform::BinaryFile voice_;
};

}  // namespace download
