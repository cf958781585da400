#include "download/panel_record.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/trace_transport.h"
#include "platform/system/wall_clock.h"

namespace download {

namespace {

constexpr char kMagic[8] = {'P', 'C', 'F', 'G', 'P', 'N', 'L', '1'};
constexpr uint32_t kVersion = 1;
using namespace record_layout;

void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* at, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint32_t Get32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}
int64_t Get64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return static_cast<int64_t>(v);
}
// A text field: the text cut to field - 1 bytes and NUL-padded.
void PutText(uint8_t* at, size_t field, const std::string& text) {
    std::memset(at, 0, field);
    std::memcpy(at, text.data(), std::min(text.size(), field - 1));
}
// A text field as PutText leaves it: its text ends at a NUL inside the field. nullopt for
// a field without one, which no record of this tool holds.
std::optional<std::string> GetText(const uint8_t* at, size_t field) {
    const auto* chars = reinterpret_cast<const char*>(at);
    const size_t length = ::strnlen(chars, field);
    if (length == field) return std::nullopt;
    return std::string(chars, length);
}

std::array<uint8_t, kEntrySize> EncodeEntry(const WriteEntry& e) {
    std::array<uint8_t, kEntrySize> b{};
    Put64(&b[0], e.startMs);
    Put64(&b[8], e.endMs);
    Put32(&b[16], static_cast<uint32_t>(e.groups.to_ulong()));
    Put32(&b[20], e.voiceLength);
    Put32(&b[24], e.framesAccepted);
    b[28] = static_cast<uint8_t>(e.outcome);
    // Bit 0 as every version read it; bit 1 is the check, which an older reader takes as
    // the changed-only write it also is.
    b[29] = static_cast<uint8_t>((e.changedOnly ? 1 : 0) | (e.check ? 2 : 0));
    b[30] = static_cast<uint8_t>(e.sourcePort);
    b[31] = static_cast<uint8_t>(e.sourcePort >> 8);
    PutText(&b[kLinkOffset], kLinkField, e.link);
    return b;
}

WriteEntry DecodeEntry(const uint8_t* b) {
    WriteEntry e;
    e.startMs = Get64(&b[0]);
    e.endMs = Get64(&b[8]);
    e.groups = GroupSet(Get32(&b[16]));
    e.voiceLength = Get32(&b[20]);
    e.framesAccepted = Get32(&b[24]);
    e.outcome = b[28] <= static_cast<uint8_t>(WriteOutcome::Stopped)
                    ? static_cast<WriteOutcome>(b[28])
                    : WriteOutcome::Running;
    e.changedOnly = (b[29] & 1) != 0;
    e.check = (b[29] & 2) != 0;
    e.sourcePort = static_cast<uint16_t>(b[30] | (b[31] << 8));
    // A damaged entry is read as far as it goes, as an unknown outcome is read as running:
    // a link without its NUL keeps what PutText would have kept.
    const auto* link = reinterpret_cast<const char*>(&b[kLinkOffset]);
    e.link = GetText(&b[kLinkOffset], kLinkField).value_or(std::string(link, kLinkField - 1));
    return e;
}

// The panel named by the record at path, when it is one.
std::optional<std::string> PanelOf(const std::string& path) {
    platform::DirectFile file;
    uint8_t header[kHeaderSize];
    if (!file.Open(path, platform::DirectFile::Mode::Read) ||
        file.ReadAt(0, header, sizeof header) != sizeof header ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    return GetText(header + kPanelOffset, kPanelField);  // nullopt: a damaged panel name
}

}  // namespace

std::string WriteTimeText(int64_t wallMs, bool milliseconds) {
    if (wallMs <= 0) return kUnknownTimeText;
    return platform::LocalTimeText(
        wallMs, milliseconds ? platform::TimeFormat::Millisecond : platform::TimeFormat::Second);
}

const char* OutcomeText(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Done:
            return "完成";
        case WriteOutcome::Failed:
            return "失败";
        case WriteOutcome::Stopped:
            return "已停止";
        case WriteOutcome::Running:
            break;
    }
    return "未结束";
}

std::string PanelRecord::PathBeside(const std::string& imagePath) {
    const size_t slash = imagePath.find_last_of("/\\");
    const size_t dot = imagePath.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? imagePath.substr(0, dot) : imagePath) + kRecordExtension;
}

std::string PanelRecord::ArchivePath(const std::string& recordPath, const std::string& panel) {
    std::string base = recordPath;
    const std::string ext = kRecordExtension;
    if (base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0) {
        base.resize(base.size() - ext.size());
    }
    std::string slug;
    for (char c : panel) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
        slug += plain ? c : '_';
    }
    return base + "." + (slug.empty() ? std::string("unknown") : slug) + ext;
}

PanelRecord::PanelRecord() : memory_(kPanelMemorySize, 0xFF), known_(kMapSize, 0) {}

PanelRecord::~PanelRecord() { Close(); }

bool PanelRecord::Known(uint32_t address) const {
    return address < kPanelMemorySize && (known_[address / 8] >> (address % 8)) & 1;
}

void PanelRecord::SetKnown(uint32_t address, bool known) {
    const auto bit = static_cast<uint8_t>(1u << (address % 8));
    known_[address / 8] =
        static_cast<uint8_t>(known ? known_[address / 8] | bit : known_[address / 8] & ~bit);
}

bool PanelRecord::KnownEqual(uint32_t address, std::span<const uint8_t> bytes) const {
    for (size_t k = 0; k < bytes.size(); ++k) {
        const auto a = static_cast<uint32_t>(address + k);
        if (!Known(a) || memory_[a] != bytes[k]) return false;
    }
    return true;
}

uint32_t PanelRecord::KnownCount(uint32_t address, uint32_t count) const {
    uint32_t known = 0;
    for (uint32_t k = 0; k < count; ++k) known += Known(address + k) ? 1 : 0;
    return known;
}

std::optional<WriteEntry> PanelRecord::UnfinishedWrite() const {
    if (writes_.empty() || writes_.back().outcome == WriteOutcome::Done) return std::nullopt;
    return writes_.back();
}

bool PanelRecord::ReadFrom(RecordFile& file) {
    const uint64_t length = file.Length();
    if (length < kWritesOffset) return false;
    uint8_t header[kHeaderSize];
    if (file.ReadAt(0, header, sizeof header) != sizeof header ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0 || Get32(header + 8) != kVersion) {
        return false;
    }
    // The panel a record is for must read whole: a name without its end is damage.
    std::optional<std::string> panel = GetText(header + kPanelOffset, kPanelField);
    if (!panel) return false;
    std::vector<uint8_t> memory(kPanelMemorySize);
    std::vector<uint8_t> known(kMapSize);
    if (file.ReadAt(kMemoryOffset, memory.data(), memory.size()) != memory.size() ||
        file.ReadAt(kMapOffset, known.data(), known.size()) != known.size()) {
        return false;
    }
    // Entries counted but not all there (a copy cut short) are left out.
    const uint64_t room = (length - kWritesOffset) / kEntrySize;
    const auto count = static_cast<size_t>(std::min<uint64_t>(Get32(header + kCountOffset), room));
    std::vector<uint8_t> entries(count * kEntrySize);
    if (file.ReadAt(kWritesOffset, entries.data(), entries.size()) != entries.size()) return false;
    writes_.clear();
    for (size_t i = 0; i < count; ++i) writes_.push_back(DecodeEntry(&entries[i * kEntrySize]));
    panel_ = std::move(*panel);
    memory_ = std::move(memory);
    known_ = std::move(known);
    pending_.clear();
    return true;
}

bool PanelRecord::Load(const std::string& path) {
    Close();
    SystemRecordFile file;
    return file.Open(path, RecordFile::Mode::Read) && ReadFrom(file);
}

// Damaged is said only of what the file holds (too short, another header): a read that
// fails on a file long enough says nothing of it, and such a record is never set aside.
RecordState PanelRecord::Inspect(const std::string& path) {
    if (!platform::FileExists(path)) return RecordState::None;
    SystemRecordFile file;
    if (!file.Open(path, RecordFile::Mode::Read)) return RecordState::Unreadable;
    if (file.Length() < kWritesOffset) return RecordState::Damaged;
    uint8_t header[kHeaderSize];
    if (file.ReadAt(0, header, sizeof header) != sizeof header) return RecordState::Unreadable;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || Get32(header + 8) != kVersion ||
        !GetText(header + kPanelOffset, kPanelField)) {
        return RecordState::Damaged;
    }
    PanelRecord record;
    return record.ReadFrom(file) ? RecordState::Whole : RecordState::Unreadable;
}

std::string PanelRecord::SetAside(const std::string& path, int64_t nowMs) {
    // "damaged-20270103-152304"; no clock, no date.
    std::string name = "damaged";
    if (nowMs > 0) name += "-" + platform::LocalTimeText(nowMs, platform::TimeFormat::Compact);
    const std::string base = ArchivePath(path, name);
    const std::string ext = kRecordExtension;
    const std::string stem = base.substr(0, base.size() - ext.size());
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = n == 1 ? base : stem + "-" + std::to_string(n) + ext;
        if (platform::FileExists(kept)) continue;
        if (platform::RenameFileNoReplace(path, kept)) return kept;
        if (!platform::FileExists(path)) return {};  // gone meanwhile: nothing of ours moved
    }
    return {};
}

std::string PanelRecord::PathOfPanel(const std::string& recordPath, const std::string& panel) {
    if (panel.empty()) return {};
    for (const std::string& path : {recordPath, ArchivePath(recordPath, panel)}) {
        if (PanelOf(path) == std::optional<std::string>(panel)) return path;
    }
    return {};
}

// The map is cleared on the disk in one write and synced; the memory bytes may stay, as a
// byte the map does not call known says nothing.
ForgetResult PanelRecord::ForgetPanel(const std::string& recordPath, const std::string& panel) {
    const std::string path = PathOfPanel(recordPath, panel);
    if (path.empty()) return ForgetResult::NoRecord;
    PanelRecord record;
    if (!record.file_->Open(path, RecordFile::Mode::Update) || !record.ReadFrom(*record.file_) ||
        record.panel_ != panel) {
        return ForgetResult::Failed;
    }
    std::fill(record.known_.begin(), record.known_.end(), uint8_t{0});
    record.WriteMap(0, kPanelMemorySize);
    record.SyncMap();
    const bool healthy = record.healthy_;
    record.file_->Close();
    return healthy ? ForgetResult::Forgotten : ForgetResult::Failed;
}

// The whole record is written under another name and renamed into place once it is on
// the disk, so that no half-made record is ever found under path.
bool PanelRecord::Create(const std::string& path, const std::string& panel) {
    RecordFile& file = *file_;
    if (!file.OpenTemporaryBeside(path)) return false;
    const std::string temp = file.Path();
    std::vector<uint8_t> bytes(kWritesOffset, 0);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    Put32(&bytes[8], kVersion);
    PutText(&bytes[kPanelOffset], kPanelField, panel);
    std::memset(&bytes[kMemoryOffset], 0xFF, kPanelMemorySize);
    const bool written = file.WriteAt(0, bytes.data(), bytes.size()) && file.SyncData();
    if (!file.Close() || !written) return false;
    return platform::RenameFile(temp, path);
}

bool PanelRecord::OpenForPanel(const std::string& path, const std::string& panel,
                               int64_t nowMs) {
    if (!OpenForWrite(path, panel, nowMs)) return false;
    if (!adopted_) BecomeSiteRecord(nowMs);
    if (!file_->IsOpen() || !healthy_) {
        Close();
        return false;
    }
    return true;
}

bool PanelRecord::OpenForWrite(const std::string& path, const std::string& panel,
                               int64_t nowMs) {
    Close();
    healthy_ = true;
    forgetLost_ = false;
    setAsideAs_.clear();
    switch (Inspect(path)) {
        case RecordState::Unreadable:
            return false;
        case RecordState::Damaged:
            // Left where it is, every later write would fail on it and nothing would ever
            // resume: it goes out of the way, under a name of its own, and the caller says so.
            setAsideAs_ = SetAside(path, nowMs);
            if (setAsideAs_.empty()) return false;
            break;
        case RecordState::None:
        case RecordState::Whole:
            break;
    }
    std::string at = path;
    if (PanelOf(path) != std::optional<std::string>(panel)) {
        at = ArchivePath(path, panel);
        if (PanelOf(at) != std::optional<std::string>(panel)) {
            at.clear();
        } else if (Inspect(at) == RecordState::Damaged) {
            // The same for the record kept for panel: it would refuse every write to it.
            setAsideAs_ = SetAside(at, nowMs);
            if (setAsideAs_.empty()) return false;
            at.clear();
        }
    }
    if (at.empty()) {
        // A panel this site has no record of: the record begins in memory and is made on
        // the disk when the panel first accepts a frame. Nothing is known, so no frame has
        // anything to forget before it goes out.
        Clear();
        panel_ = panel;
    } else if (!file_->Open(at, RecordFile::Mode::Update) || !ReadFrom(*file_) ||
               panel_ != panel) {
        file_->Close();
        return false;
    }
    sitePath_ = path;
    adopted_ = at == path;
    open_ = true;
    return true;
}

// The order keeps a record for each panel whenever the program stops: the site's record of
// the panel before goes under that panel's name first, then the new panel's record takes
// the site's name. A failure on the way leaves the new record where it was, still written
// to, and the record unhealthy, so the caller reports it.
void PanelRecord::BecomeSiteRecord(int64_t nowMs) {
    adopted_ = true;
    const std::string aside = file_->IsOpen() ? file_->Path() : std::string();
    if (!aside.empty()) {
        if (!file_->SyncData()) healthy_ = false;
        file_->Close();
    }
    bool moved = true;
    switch (Inspect(sitePath_)) {
        case RecordState::None:
            break;
        case RecordState::Whole:
            // A record of this same panel that another program made meanwhile would be
            // moved onto this one: this one stays where it is instead.
            if (const auto before = PanelOf(sitePath_); before && *before != panel_) {
                moved = platform::RenameFile(sitePath_, ArchivePath(sitePath_, *before));
            } else {
                moved = false;
            }
            break;
        case RecordState::Damaged:
            moved = !SetAside(sitePath_, nowMs).empty();
            break;
        case RecordState::Unreadable:
            moved = false;
            break;
    }
    const bool placed =
        moved && (aside.empty() ? Create(sitePath_, panel_) : platform::RenameFile(aside, sitePath_));
    const std::string& now = placed ? sitePath_ : aside;
    if (now.empty() || !file_->Open(now, RecordFile::Mode::Update)) {
        healthy_ = false;  // what follows is kept in memory only, never called known on disk
        return;
    }
    if (!placed) healthy_ = false;
    if (aside.empty() && placed) {
        // A new record: this write's entry, which so far was kept in memory only.
        for (size_t i = 0; i < writes_.size(); ++i) WriteEntryAt(i);
        uint8_t count[4];
        Put32(count, static_cast<uint32_t>(writes_.size()));
        if (!file_->WriteAt(kCountOffset, count, sizeof count)) healthy_ = false;
    }
}

void PanelRecord::Close() {
    open_ = false;
    if (!file_->IsOpen()) return;
    Flush(0);
    if (!file_->SyncData()) healthy_ = false;
    file_->Close();
}

void PanelRecord::Clear() {
    Close();
    panel_.clear();
    std::fill(memory_.begin(), memory_.end(), uint8_t{0xFF});
    std::fill(known_.begin(), known_.end(), uint8_t{0});
    writes_.clear();
    pending_.clear();
}

void PanelRecord::WriteMap(uint32_t address, uint32_t count) {
    if (count == 0) return;
    const uint32_t first = address / 8;
    const uint32_t last = (address + count - 1) / 8;
    if (!file_->WriteAt(kMapOffset + first, &known_[first], last - first + 1)) healthy_ = false;
}

void PanelRecord::WriteEntryAt(size_t index) {
    const auto bytes = EncodeEntry(writes_[index]);
    if (!file_->WriteAt(kWritesOffset + index * kEntrySize, bytes.data(), bytes.size()))
        healthy_ = false;
}

void PanelRecord::BeginWrite(WriteEntry entry) {
    writes_.push_back(std::move(entry));
    if (!file_->IsOpen()) return;
    // The entry first, then the count that makes it part of the record.
    WriteEntryAt(writes_.size() - 1);
    uint8_t count[4];
    Put32(count, static_cast<uint32_t>(writes_.size()));
    if (!file_->WriteAt(kCountOffset, count, sizeof count)) healthy_ = false;
}

bool PanelRecord::Forget(uint32_t address, std::span<const uint8_t> bytes, bool sync) {
    const auto end =
        static_cast<uint32_t>(std::min<uint64_t>(address + bytes.size(), kPanelMemorySize));
    // Data accepted but not yet marked known is marked first, so that it is forgotten
    // here too when this frame may change it.
    for (const auto& [from, to] : pending_) {
        if (from < end && address < to) {
            Flush(0);
            break;
        }
    }
    bool changed = false;
    for (uint32_t a = address; a < end; ++a) {
        if (Known(a) && memory_[a] != bytes[a - address]) {
            SetKnown(a, false);
            changed = true;
        }
    }
    if (!changed || !file_->IsOpen()) return changed;
    WriteMap(address, end - address);
    if (!healthy_) forgetLost_ = true;
    // On the disk before the frame goes out: after a power cut the panel may hold either.
    if (sync) SyncMap();
    return true;
}

void PanelRecord::SyncMap() {
    if (file_->IsOpen() && !file_->SyncData()) {
        healthy_ = false;
        forgetLost_ = true;
    }
}

// The run never waits for the record, so a frame whose forgetting did not reach the disk
// went out all the same, and the disk may still call its old bytes known. The record then
// knows nothing at all; where even that cannot be written, it goes aside as damaged, so
// that nothing reads its claims again.
void PanelRecord::ForgetAllOnDisk(int64_t nowMs) {
    std::fill(known_.begin(), known_.end(), uint8_t{0});
    pending_.clear();
    if (!file_->IsOpen()) return;
    if (file_->WriteAt(kMapOffset, known_.data(), known_.size()) && file_->SyncData()) return;
    const std::string path = file_->Path();
    file_->Close();
    setAsideAs_ = SetAside(path, nowMs);
}

void PanelRecord::Accepted(uint32_t address, std::span<const uint8_t> bytes, int64_t nowMs) {
    const auto end =
        static_cast<uint32_t>(std::min<uint64_t>(address + bytes.size(), kPanelMemorySize));
    if (end <= address) return;
    if (open_ && !adopted_) BecomeSiteRecord(nowMs);
    std::memcpy(&memory_[address], bytes.data(), end - address);
    if (!writes_.empty()) ++writes_.back().framesAccepted;
    if (!file_->IsOpen()) {
        for (uint32_t a = address; a < end; ++a) SetKnown(a, true);
        return;
    }
    if (!file_->WriteAt(kMemoryOffset + address, bytes.data(), end - address)) {
        healthy_ = false;
        return;  // never marked known
    }
    if (pending_.empty()) pendingSinceMs_ = nowMs;
    pending_.emplace_back(address, end);
    if (nowMs - pendingSinceMs_ >= kFlushMs) Flush(nowMs);
}

void PanelRecord::Flush(int64_t) {
    if (pending_.empty()) return;
    if (file_->IsOpen() && !file_->SyncData()) {
        // Data that may not be on the disk is never marked known there.
        healthy_ = false;
        pending_.clear();
        return;
    }
    for (const auto& [from, to] : pending_) {
        for (uint32_t a = from; a < to; ++a) SetKnown(a, true);
        if (file_->IsOpen()) WriteMap(from, to - from);
    }
    pending_.clear();
}

void PanelRecord::EndWrite(WriteOutcome outcome, int64_t nowMs) {
    Flush(nowMs);
    if (writes_.empty()) return;
    WriteEntry& last = writes_.back();
    last.outcome = outcome;
    last.endMs = nowMs;
    if (!file_->IsOpen()) return;
    WriteEntryAt(writes_.size() - 1);
    if (!file_->SyncData()) healthy_ = false;
    if (forgetLost_) ForgetAllOnDisk(nowMs);
}

}  // namespace download
