// The panel record as another program, a colleague or a damaged disk may leave it: a
// record that reads is one the record's own rules allow, one that does not read leaves
// what was loaded before as it was, and a damaged file is never lost when a write opens
// the record for its panel.
//
// Input: one control byte, then the record's header (what the input lacks is
// taken from a real record's header), then the bytes of its write entries. The memory
// and the map between them are a real record's.
//   bit 0 set: the file is cut short before its entries, at a place bits 2 to 7 choose;
//   bits 1 to 3 set: the record is also opened for a write to the panel a real record
//              names, and the file's bytes must be found afterwards under its name or
//              beside it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "download/panel_record.h"
#include "fuzz_support.h"

using namespace download;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPanel = "udp 10.0.0.190:4017";
constexpr size_t kHeaderSize = record_layout::kHeaderSize;
constexpr size_t kEntrySize = record_layout::kEntrySize;
constexpr size_t kEntriesOffset = record_layout::kWritesOffset;

using fuzz_files::ReadFile;

void WriteFile(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

struct Seen {
    std::string panel;
    std::vector<WriteEntry> writes;
    Bytes memory;
    uint32_t known = 0;  // bytes known around the real record's data
};

// The real record's two writes put kDataLength bytes each from kDataAt on; what is known
// is looked at a little around them.
constexpr uint32_t kDataAt = 4000;
constexpr uint32_t kDataLength = 128;
constexpr uint32_t kAroundData = kDataAt - 100;
constexpr uint32_t kAroundCount = 2 * kDataLength + 200;

// What is known is replaced whole or not at all: the bytes around those the real record
// knows stand for the rest.
Seen Snapshot(const PanelRecord& r) {
    return {r.Panel(), r.Writes(), r.Memory(), r.KnownCount(kAroundData, kAroundCount)};
}

// Compared in place: a copy of the memory per input would cost more than the read.
bool Same(const PanelRecord& r, const Seen& b) {
    const auto sameWrite = [](const WriteEntry& x, const WriteEntry& y) {
        return x.startMs == y.startMs && x.endMs == y.endMs && x.groups == y.groups &&
               x.voiceLength == y.voiceLength && x.framesAccepted == y.framesAccepted &&
               x.outcome == y.outcome && x.changedOnly == y.changedOnly && x.link == y.link;
    };
    return r.Panel() == b.panel && r.Memory() == b.memory &&
           r.KnownCount(kAroundData, kAroundCount) == b.known &&
           std::equal(r.Writes().begin(), r.Writes().end(), b.writes.begin(), b.writes.end(),
                      sameWrite);
}

struct Rig {
    fs::path dir;   // the real record
    fs::path work;  // the file under test, alone in its folder
    Bytes real;     // a record as writes leave it: two writes, some bytes known
    PanelRecord loaded;  // holds the real record before each input
    Seen realSeen;
    bool intact = false;  // the file under test holds the real memory and map

    Rig() {
        const fs::path shm = "/dev/shm";
        std::string pattern =
            ((fs::is_directory(shm) ? shm : fs::temp_directory_path()) / "fuzz-record-XXXXXX")
                .string();
        if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        dir = pattern;
        work = dir / "work";
        fs::create_directory(work);
        WriteRealRecord(RealPath());
        real = ReadFile(RealPath());
        if (real.size() != kEntriesOffset + 2 * kEntrySize) __builtin_trap();
        if (!loaded.Load(RealPath())) __builtin_trap();
        realSeen = Snapshot(loaded);
    }
    ~Rig() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    static void WriteRealRecord(const std::string& path) {
        PanelRecord record;
        if (!record.OpenForPanel(path, kPanel)) __builtin_trap();
        for (int w = 0; w < 2; ++w) {
            WriteEntry entry;
            entry.startMs = 1700000000000 + w;
            entry.groups = GroupSet().set(0).set(13);
            entry.link = kPanel;
            record.BeginWrite(entry);
            const Bytes data(kDataLength, static_cast<uint8_t>(0x30 + w));
            record.Accepted(kDataAt + kDataLength * static_cast<uint32_t>(w), data, 0);
            record.EndWrite(w == 0 ? WriteOutcome::Done : WriteOutcome::Stopped, 5);
        }
        record.Close();
    }
    std::string RealPath() const { return (dir / "real.panel").string(); }
    std::string Path() const { return (work / "PanelCfgV20.panel").string(); }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// Lays the file the input describes down at rig.Path(), changing only what differs from
// the last input's file (a record is a quarter of a megabyte); returns its length.
size_t Lay(Rig& rig, uint8_t control, std::span<const uint8_t> in) {
    if (!rig.intact) {
        WriteFile(rig.Path(), std::span(rig.real).first(kEntriesOffset));
        rig.intact = true;
    }
    uint8_t header[kHeaderSize];
    std::copy_n(rig.real.begin(), kHeaderSize, header);
    const size_t given = std::min(in.size(), kHeaderSize);
    std::copy_n(in.begin(), given, header);
    const std::span<const uint8_t> entries = in.subspan(given);
    size_t length = kEntriesOffset + entries.size();
    if (control & 1) {
        length = static_cast<size_t>(control >> 2) * kEntriesOffset / 64;
        rig.intact = false;
    }
    const int fd = ::open(rig.Path().c_str(), O_WRONLY);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header));
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(kEntriesOffset)) == 0);
    FUZZ_CHECK(::pwrite(fd, entries.data(), entries.size(), static_cast<off_t>(kEntriesOffset)) ==
               static_cast<ssize_t>(entries.size()));
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(length)) == 0);
    ::close(fd);
    return length;
}

void CheckRead(Rig& rig, size_t length) {
    if (!rig.loaded.Load(rig.Path())) {
        // A file that is no record changes nothing of what was loaded before.
        FUZZ_CHECK(Same(rig.loaded, rig.realSeen));
        return;
    }
    const PanelRecord& record = rig.loaded;
    FUZZ_CHECK(length >= kEntriesOffset);
    FUZZ_CHECK(record.Panel().size() < record_layout::kPanelField &&
               record.Panel().find('\0') == std::string::npos);
    FUZZ_CHECK(record.Memory().size() == kPanelMemorySize);
    FUZZ_CHECK(record.Writes().size() <= (length - kEntriesOffset) / kEntrySize);
    for (const WriteEntry& w : record.Writes()) {
        FUZZ_CHECK(w.link.size() < record_layout::kLinkField &&
                   w.link.find('\0') == std::string::npos);
        FUZZ_CHECK(w.outcome <= WriteOutcome::Stopped);
    }
    const auto unfinished = record.UnfinishedWrite();
    FUZZ_CHECK(unfinished.has_value() ==
               (!record.Writes().empty() && record.Writes().back().outcome != WriteOutcome::Done));
    if (!rig.loaded.Load(rig.RealPath())) __builtin_trap();
}

// A write opening the record for its panel keeps the file's bytes: under the record's
// name when it is that panel's record, beside it under another name when not.
void CheckOpenForPanel(Rig& rig) {
    static Bytes file;
    static Bytes found;
    fuzz_files::ReadFileInto(rig.Path(), file);
    {
        PanelRecord record;
        if (record.OpenForPanel(rig.Path(), kPanel)) FUZZ_CHECK(record.Panel() == kPanel);
    }
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(rig.work)) {
        fuzz_files::ReadFileInto(entry.path(), found);
        kept = found == file;
        if (kept) break;
    }
    FUZZ_CHECK(kept);
    std::error_code ignored;
    fs::remove_all(rig.work, ignored);
    fs::create_directory(rig.work);
    rig.intact = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Rig& rig = TheRig();
    const size_t length = Lay(rig, data[0], std::span<const uint8_t>(data + 1, size - 1));
    CheckRead(rig, length);
    if ((data[0] & 0x0E) == 0x0E) CheckOpenForPanel(rig);
    return 0;
}
