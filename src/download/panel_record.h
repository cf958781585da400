#pragma once
// The panel record: what the panel holds, as far as this site knows, kept in a file beside
// the image (PanelCfgV20.panel beside PanelCfgV20.pel). It describes one panel (a UDP
// address and port, or a serial device): the panel's 256 KiB memory, a map of the bytes
// known, and one entry per write: when, over which line, which job, how it ended.
//
// The file: a header (magic, version, panel, number of writes), the memory, the map (a bit
// a byte, set when the byte is known) and the writes, each part at a fixed place, updated in
// place with positional writes as the run goes. What the map says known is always true of
// the panel, whenever the program stops:
//  - before a frame goes out, the bytes it may change from a known value become unknown
//    (map written, and put on disk, before the frame is sent);
//  - once the panel accepted it, its data is written, and its bytes become known only
//    after that data is on the disk (batched: at most every kFlushMs, and at the run's end),
//    so neither a killed program nor a power cut can leave a byte known with a wrong value.
//
// The site's record (PanelCfgV20.panel) names the site's panel, and it changes only once a
// new panel has accepted a frame: until then a write into another panel keeps its record
// where it is (the one kept under that panel's name, or none yet), so that a write that
// reached nothing leaves the site's panel, its record and what it lacks as they were.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download/download_group.h"
#include "platform/system/direct_file.h"
#include "model/site.h"

namespace download {

inline constexpr uint32_t kPanelMemorySize = 256 * 1024;
inline constexpr const char* kRecordExtension = model::kSiteRecordExtension;

// Where each part of the file lies, in bytes from its start. Text fields end with a NUL
// inside the field.
namespace record_layout {
inline constexpr uint64_t kCountOffset = 12;  // the number of writes, 32 bits
inline constexpr uint64_t kPanelOffset = 16;  // the panel's name
inline constexpr size_t kPanelField = 240;
inline constexpr uint64_t kHeaderSize = 512;
inline constexpr uint64_t kMemoryOffset = kHeaderSize;
inline constexpr uint64_t kMapOffset = kMemoryOffset + kPanelMemorySize;
inline constexpr uint32_t kMapSize = kPanelMemorySize / 8;
inline constexpr uint64_t kWritesOffset = kMapOffset + kMapSize;
inline constexpr size_t kEntrySize = 192;  // a write, one after another from kWritesOffset
inline constexpr size_t kLinkOffset = 32;  // the line of a write, within its entry
inline constexpr size_t kLinkField = 128;
}  // namespace record_layout

enum class WriteOutcome : uint8_t { Running = 0, Done = 1, Failed = 2, Stopped = 3 };
// "进行中" (a write the program did not see end), "完成", "失败", "已停止".
const char* OutcomeText(WriteOutcome outcome);

struct WriteEntry {
    int64_t startMs = 0;  // wall clock, ms since 1970
    int64_t endMs = 0;
    GroupSet groups;  // the job: parameter groups, map text, voice file
    uint32_t voiceLength = 0;
    uint32_t framesAccepted = 0;
    WriteOutcome outcome = WriteOutcome::Running;
    bool changedOnly = false;  // only the frames that differed from the record went out
    // A changed-only write that found nothing to send: it sent one frame the record showed
    // the panel holding, only to hear the panel answer. It taught the record nothing.
    bool check = false;
    std::string link;          // the line and the panel: "udp 10.0.0.190:4017"
    // Over UDP, the PC's own port the write went out from (the panel answers to it); 0
    // over a serial line, and in entries written before it was kept.
    uint16_t sourcePort = 0;
};

// A write's time as whoever shows the record writes it: local time to the second
// ("2026-12-16 15:29:48"), to the millisecond when asked; "时间不明" for a time the record
// does not hold (zero or less: a damaged entry), so that no such time reads as a date.
std::string WriteTimeText(int64_t wallMs, bool milliseconds = false);
inline constexpr const char* kUnknownTimeText = "时间不明";

enum class ForgetResult { Forgotten, NoRecord, Failed };

// The file a record is updated through while it is open for writing. The record's promises
// are orders of writes and syncs ("the map is on the disk before the frame goes out"), so
// they are made through this seam, where a test can see them; the record's own is the
// system's file.
class RecordFile {
  public:
    using Mode = platform::DirectFile::Mode;

    virtual ~RecordFile() = default;
    virtual bool Open(const std::string& path, Mode mode) = 0;
    // A new file beside finalPath, to be renamed into place once it is whole.
    virtual bool OpenTemporaryBeside(const std::string& finalPath) = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& Path() const = 0;
    virtual size_t ReadAt(uint64_t offset, void* out, size_t count) = 0;
    virtual bool WriteAt(uint64_t offset, const void* data, size_t count) = 0;
    virtual uint64_t Length() const = 0;
    // The file's data is on the disk when it returns true.
    virtual bool SyncData() = 0;
    virtual bool Close() = 0;
};

class SystemRecordFile final : public RecordFile {
  public:
    bool Open(const std::string& path, Mode mode) override { return file_.Open(path, mode); }
    bool OpenTemporaryBeside(const std::string& finalPath) override {
        return file_.OpenTemporaryBeside(finalPath);
    }
    bool IsOpen() const override { return file_.IsOpen(); }
    const std::string& Path() const override { return file_.Path(); }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override {
        return file_.ReadAt(offset, out, count);
    }
    bool WriteAt(uint64_t offset, const void* data, size_t count) override {
        return file_.WriteAt(offset, data, count);
    }
    uint64_t Length() const override { return file_.Length(); }
    bool SyncData() override { return file_.SyncData(); }
    bool Close() override { return file_.Close(); }

  private:
    platform::DirectFile file_;
};

// What lies at a record's name: nothing, a whole record, a file that is no whole record
// (cut short, another program's bytes, a damaged header), or one that cannot be read
// (another owner's, or held).
enum class RecordState { None, Whole, Damaged, Unreadable };

class PanelRecord {
  public:
    static constexpr int64_t kFlushMs = 1000;

    // PanelCfgV20.panel for PanelCfgV20.pel (any extension replaced, or appended).
    static std::string PathBeside(const std::string& imagePath);
    // Where the record of another panel is kept when this site starts writing a new one:
    // PanelCfgV20.panel → PanelCfgV20.udp_10.0.0.190_4017.panel.
    static std::string ArchivePath(const std::string& recordPath, const std::string& panel);

    PanelRecord();
    ~PanelRecord();
    PanelRecord(const PanelRecord&) = delete;
    PanelRecord& operator=(const PanelRecord&) = delete;

    // The file the record is written through from its next open for writing on; nullptr
    // for the system's. Not owned.
    void UseFile(RecordFile* file) { file_ = file ? file : &systemFile_; }

    // Reads the record at path as it is now, to look at; false when there is none there
    // (or the file is no record).
    bool Load(const std::string& path);
    static RecordState Inspect(const std::string& path);
    // Moves the damaged record at path out of the way, under a name no earlier copy has
    // (PanelCfgV20.damaged-20270103-152304.panel, then -2, -3 … within that second), so
    // that a new record can begin and the damaged one stays for whoever wants to look.
    // The name it now has; empty when it could not be moved.
    static std::string SetAside(const std::string& path, int64_t nowMs);
    // The file that holds this site's record of panel: the record at recordPath when it
    // describes panel, else the one kept aside for panel (ArchivePath); empty when the
    // site has none.
    static std::string PathOfPanel(const std::string& recordPath, const std::string& panel);
    // For a panel that was reset or replaced: the site's record of panel (PathOfPanel)
    // knows nothing of its memory any more, so the next write of only what changed sends
    // everything. Its panel and its writes stay; no other panel's record is touched.
    static ForgetResult ForgetPanel(const std::string& recordPath, const std::string& panel);
    // Opens the site's record of panel (path is the site's record, PanelCfgV20.panel) to
    // be updated by a write to it: the record at path when it describes panel; otherwise
    // the one kept aside for panel, where it lies, or a new one that exists only in memory.
    // Either takes path's place at the first Accepted (the record of the site's panel
    // before is kept under its panel's name), so that the site's panel changes only when
    // the new one has answered. A damaged record at path is set aside first (SetAsideAs()).
    // False when the file cannot be read or is held by another program.
    bool OpenForWrite(const std::string& path, const std::string& panel, int64_t nowMs);
    // OpenForWrite, and the record is the site's at once: the site's panel is panel from
    // now on, whatever answers.
    bool OpenForPanel(const std::string& path, const std::string& panel, int64_t nowMs = 0);
    bool IsOpenForWriting() const { return open_; }
    // Where OpenForWrite set a damaged record aside, or where EndWrite did when it could
    // not put this write's forgetting on the disk; empty when neither did.
    const std::string& SetAsideAs() const { return setAsideAs_; }
    // The record open for writing is the site's record: its panel accepted a frame, or it
    // was the site's panel already.
    bool IsSitePanel() const { return open_ && adopted_; }
    // Writes what is pending and releases the file.
    void Close();
    // Closes, and forgets everything: no panel, nothing known, no writes.
    void Clear();

    const std::string& Panel() const { return panel_; }
    bool Known(uint32_t address) const;
    uint8_t At(uint32_t address) const { return memory_[address]; }
    // Every byte of bytes at address is known and equal to it.
    bool KnownEqual(uint32_t address, std::span<const uint8_t> bytes) const;
    // Bytes known in [address, address + count).
    uint32_t KnownCount(uint32_t address, uint32_t count) const;
    const std::vector<uint8_t>& Memory() const { return memory_; }
    const std::vector<WriteEntry>& Writes() const { return writes_; }
    // The last write if it did not end with 写完成 (failed, stopped or cut off).
    std::optional<WriteEntry> UnfinishedWrite() const;

    // --- updates of a record open for writing; nowMs is the wall clock ---------------------
    void BeginWrite(WriteEntry entry);
    // bytes are about to be sent to address: those known with another value become unknown,
    // on the disk before it returns unless sync is false (then SyncMap() does it for many).
    // True when a byte became unknown.
    bool Forget(uint32_t address, std::span<const uint8_t> bytes, bool sync = true);
    void SyncMap();
    // The panel accepted bytes at address.
    void Accepted(uint32_t address, std::span<const uint8_t> bytes, int64_t nowMs);
    void EndWrite(WriteOutcome outcome, int64_t nowMs);
    // The write going is a check (WriteEntry::check); kept with its end.
    void MarkCheck() {
        if (!writes_.empty()) writes_.back().check = true;
    }
    // Puts the accepted data on the disk, then marks it known.
    void Flush(int64_t nowMs);
    // False once any write to the file failed since it was opened.
    bool Healthy() const { return healthy_; }

  private:
    bool Create(const std::string& path, const std::string& panel);
    // Makes the record open for writing the site's record (see OpenForPanel).
    void BecomeSiteRecord(int64_t nowMs);
    void ForgetAllOnDisk(int64_t nowMs);
    bool ReadFrom(RecordFile& file);
    void WriteMap(uint32_t address, uint32_t count);
    void WriteEntryAt(size_t index);
    void SetKnown(uint32_t address, bool known);

    std::string panel_;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> known_;  // a bit a byte of memory_
    std::vector<WriteEntry> writes_;
    SystemRecordFile systemFile_;
    RecordFile* file_ = &systemFile_;
    bool healthy_ = true;
    bool open_ = false;     // opened for a write by OpenForPanel
    bool adopted_ = false;  // ... and it is the site's record
    std::string sitePath_;  // the site's record while open_
    std::string setAsideAs_;
    bool forgetLost_ = false;  // a forget of this write may not be on the disk
    // Accepted ranges whose data is written but not yet marked known.
    std::vector<std::pair<uint32_t, uint32_t>> pending_;
    int64_t pendingSinceMs_ = 0;
};

}  // namespace download
