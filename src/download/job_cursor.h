#pragma once
// Where a write job stands: which bytes go next and where in the panel's memory. A job
// is the entries of its groups (parameters of the map), the map text or the voice file
// with its trailer; each entry goes out in slices of at most one frame's data, in the
// order of the groups and their entries.
//
// Every byte a job sends is read when it opens, in one read of its file: a job whose file
// cannot be read whole, or an image that ends before the parameters the job writes, is
// refused before anything goes out. No byte a frame carries stands in for one the file
// did not give.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download/download_group.h"
#include "download/frame_plan.h"
#include "link/download_frame.h"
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

// The file a job reads (the image, or the voice file), held from the job's start to its
// end so that nobody writes under the run. The cursor's own is the system's file; a test
// puts in one whose reads fail.
class JobFile {
  public:
    using OpenError = platform::BinaryFile::OpenError;

    virtual ~JobFile() = default;
    // Opens and holds the file at path: OpenError::None, or why it could not.
    virtual OpenError Open(const std::string& path) = 0;
    virtual uint64_t Length() const = 0;
    // The file's first out.size() bytes; false unless every one of them was read.
    virtual bool ReadStart(std::span<uint8_t> out) = 0;
    virtual void Close() = 0;
};

class SystemJobFile final : public JobFile {
  public:
    OpenError Open(const std::string& path) override;
    uint64_t Length() const override { return file_.Length(); }
    bool ReadStart(std::span<uint8_t> out) override;
    void Close() override;

  private:
    platform::BinaryFile file_;
};

// The refusal of an image that ends before the parameters a job writes: length bytes where
// the job needs needed.
std::string CutShortImageMessage(uint64_t length, uint64_t needed);

class JobCursor {
  public:
    using Data = std::span<uint8_t, panel_link::kMaxFrameData>;

    // What the job writes; groups are what SelectedItems writes (the other jobs know
    // their own).
    void Mark(Job job, const GroupSet& groups);
    // Nothing sized, as before a job has opened its source.
    void Rewind();
    // Opens what the job reads (the image, or the voice file), reads every byte the job
    // sends from it and plans its frames; the refusal to show when it cannot (and then
    // nothing stays open), or "".
    std::string Open(const std::string& imagePath, const std::string& voicePath);
    // The next slice, its bytes put into data; nullopt once the job is through. The
    // slices are the frames of the job's plan (PlanFrames), one after another: entries
    // with nothing to send (a group the job leaves out, the places after a group's last
    // entry) have no frame there, so they cost the run nothing.
    std::optional<Slice> Next(Data data);
    // Closes what Open opened.
    void Close();

    // Where the job's bytes are read from; nullptr for the cursor's own system files.
    // Not owned.
    void SetFile(JobFile* file) { file_ = file ? file : &systemFile_; }

    // The job marked last, as the observer hears of it: its groups, the map text's or
    // the voice file's group, and the voice file's length for a voice job.
    GroupSet Groups() const;
    uint32_t VoiceLength() const { return voiceJob_ ? voiceLength_ : 0; }
    // What Open read, while the job is open: the image from its start to the end of the
    // last parameter the job writes (empty for a job without parameters), and the voice
    // file whole (empty unless a voice job).
    std::span<const uint8_t> ImageBytes() const { return image_; }
    std::span<const uint8_t> VoiceBytes() const { return voice_; }
    // Bytes of every entry of the job, and of those taken so far.
    uint64_t TotalBytes() const { return total_; }
    uint64_t TakenBytes() const { return taken_; }
    // Frames of the job's plan (its last run's, once it has ended).
    size_t TotalFrames() const { return plan_.size(); }

  private:
    std::string OpenImage(const std::string& path);
    std::string OpenVoice(const std::string& path);
    // The frames of the job marked, and their bytes.
    void Plan();

    std::array<bool, kGroupCount> selected_{};
    bool bootJob_ = false;
    bool voiceJob_ = false;
    std::vector<PlannedFrame> plan_;
    size_t next_ = 0;  // the plan's frame that goes next
    uint64_t total_ = 0;
    uint64_t taken_ = 0;
    uint32_t voiceLength_ = 0;
    std::vector<uint8_t> image_;
    std::vector<uint8_t> voice_;
    SystemJobFile systemFile_;
    JobFile* file_ = &systemFile_;
    bool fileOpen_ = false;
};

}  // namespace download
