/*
 * Keeps the successive images of a site as a chain of deltas, each made against the version
 * before. Add extends the chain, Encode packs it behind a magic and a checksum, and Decode checks
 * both and replays the deltas to rebuild the newest image. versions_ and deltas_ run in parallel,
 * and newest_ must equal the result of the whole chain, or the next Add would build on a wrong
 * base. The load functions tell a missing, unreadable, damaged and whole file apart. ReplaceImage
 * stands on its own: it swaps the image file through a temporary one beside it.
 */
#include "model/site_history.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "model/config_image.h"
#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/wall_clock.h"

namespace model {

namespace {

constexpr char kMagic[8] = {'P', 'C', 'F', 'G', 'H', 'I', 'S', '1'};
// Twelve bytes in all; the checksum covers only what follows them.
constexpr size_t kHeaderSize = sizeof kMagic + 4;  // the magic, then the body's checksum
// A history is small; a file far larger than any year of versions is no history of ours.
constexpr size_t kMaxHistoryBytes = 64u << 20;
// Two differing stretches closer than this are one: a stretch costs its offset and length.
constexpr size_t kJoinGap = 4;
// A run of one byte this long or longer is kept as the byte and its count.
constexpr size_t kMinRun = 8;

// The common reflected CRC-32, one table step per byte; the text "123456789" gives 0xCBF43926. The
// table is built once, on the first call.
uint32_t Crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends values to one growing string. Nothing in it marks types or fields, so Reader must take
// them back in exactly the order they were written.
class Writer {
  public:
    // Seven bits a byte, lowest first, the top bit set while more follow: 300 goes out as AC 02,
    // and values below 128 take one byte.
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            out_ += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        out_ += static_cast<char>(v);
    }
    // Eight bytes, lowest first, whatever the machine's byte order; a negative value keeps its
    // bits, where a varint would need ten bytes for it.
    void Fixed64(int64_t v) {
        const uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) out_ += static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    void Text(std::string_view s) {
        Varint(s.size());
        out_ += s;
    }
    void Texts(const std::vector<std::string>& list) {
        Varint(list.size());
        for (const std::string& s : list) Text(s);
    }
    std::string& Out() { return out_; }

  private:
    std::string out_;
};

// Takes back what Writer wrote, with a bounds check before each read. pos_ never passes the end of
// in_, so in_.size() - pos_ cannot wrap. After a false the position may have moved, so callers
// give up on the whole input. The bytes are only viewed and must outlive the reader.
class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool Varint(uint64_t& v) {
        v = 0;
        // At most ten bytes: the shift runs 0, 7, up to 63. An eleventh is never read; a number
        // still unfinished by then is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= in_.size()) return false;
            const auto b = static_cast<unsigned char>(in_[pos_++]);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Count(size_t& n) {
        uint64_t v = 0;
        // No count can exceed what is left: each item takes at least a byte.
        if (!Varint(v) || v > in_.size() - pos_) return false;
        n = static_cast<size_t>(v);
        return true;
    }
    bool Fixed64(int64_t& v) {
        if (in_.size() - pos_ < 8) return false;
        uint64_t u = 0;
        for (size_t i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += 8;
        v = static_cast<int64_t>(u);
        return true;
    }
    bool Text(std::string& s) {
        size_t n = 0;
        if (!Count(n)) return false;
        s.assign(in_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool Texts(std::vector<std::string>& list) {
        size_t n = 0;
        if (!Count(n)) return false;
        // Count has bounded n by the bytes left, so a damaged count cannot ask for more strings
        // than the input has bytes.
        list.resize(n);
        for (std::string& s : list) {
            if (!Text(s)) return false;
        }
        return true;
    }
    bool Bytes(size_t n, uint8_t* out) {
        if (in_.size() - pos_ < n) return false;
        std::memcpy(out, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == in_.size(); }

  private:
    std::string_view in_;
    size_t pos_ = 0;
};

// Past the end of the base a byte reads as kErased. ApplyInPlace fills a grown image with the same
// value, and the two must agree or a delta to a longer image would rebuild wrongly.
uint8_t BaseByte(const std::vector<uint8_t>& base, size_t i) { return i < base.size() ? base[i] : kErased; }

// "damaged-20270103-152304" for nowMs (UTC), "damaged" without a clock.
std::string DamagedName(int64_t nowMs) {
    if (nowMs <= 0) return "damaged";
    return "damaged-" + platform::UtcTimeText(nowMs, platform::TimeFormat::Compact);
}

// Moves the file to a free name beside it and returns that name, or an empty string if it was not
// moved. The path must end in .dat, as four characters are cut off without a check. Without a
// clock the names tried are stem.damaged.dat, then stem.damaged-2.dat, up to 100.
std::string SetAside(const std::string& path, int64_t nowMs) {
    const std::string stem = path.substr(0, path.size() - std::strlen(".dat"));
    const std::string base = stem + "." + DamagedName(nowMs);
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = (n == 1 ? base : base + "-" + std::to_string(n)) + ".dat";
        // Only a shortcut: the name may be taken between this check and the rename, which is why
        // the rename is the kind that does not replace.
        if (platform::FileExists(kept)) continue;
        if (platform::RenameFileNoReplace(path, kept)) return kept;
        // The rename failed and the source is gone, so further names would be pointless.
        if (!platform::FileExists(path)) return {};
    }
    return {};
}

}  // namespace

// The delta is the image's size, then for each differing stretch the count of equal bytes skipped,
// its operations and a zero. Equal bytes after the last stretch are not written, so two identical
// images give the size alone. A shorter image needs nothing more, as the size cuts the base.
std::string ImageDelta(const std::vector<uint8_t>& base, const std::vector<uint8_t>& image) {
    Writer w;
    w.Varint(image.size());
    size_t done = 0;  // bytes of image the delta has covered
    size_t i = 0;
    while (i < image.size()) {
        if (image[i] == BaseByte(base, i)) {
            ++i;
            continue;
        }
        // A stretch of differing bytes, joined across short gaps of equal ones.
        size_t end = i + 1;
        size_t equalRun = 0;
        // end moves only on a differing byte, so trailing equal bytes stay outside the stretch.
        // With differences at 10 and 14 the three equal bytes between are taken in and the stretch
        // is 10 to 14; at 10 and 15 there are four, and two stretches result.
        for (size_t j = end; j < image.size() && equalRun < kJoinGap; ++j) {
            if (image[j] == BaseByte(base, j)) {
                ++equalRun;
            } else {
                equalRun = 0;
                end = j + 1;
            }
        }
        // Counted from the end of the previous stretch, not from the start of the image;
        // ApplyInPlace adds it to its running position.
        w.Varint(i - done);
        // Within the stretch, runs of one byte go as the byte and its length.
        size_t k = i;
        while (k < end) {
            size_t run = 1;
            while (k + run < end && image[k + run] == image[k]) ++run;
            size_t lit = 0;
            if (run < kMinRun) {
                // Literal bytes up to the next long run.
                size_t p = k;
                while (p < end) {
                    size_t r = 1;
                    while (p + r < end && image[p + r] == image[p]) ++r;
                    if (r >= kMinRun) break;
                    // Short runs are stepped over whole, so the scan does not count the same bytes
                    // again.
                    p += r;
                }
                lit = p - k;
            }
            if (lit > 0) {
                // The low bit tells the kinds apart: even for literals, odd for a run. Bytes 1 2 3
                // followed by twelve FF give 6, the three bytes, then 25 and one FF. lit is above
                // zero here, so a literal can't be mistaken for the closing zero.
                w.Varint(lit * 2);
                w.Out().append(reinterpret_cast<const char*>(image.data() + k), lit);
                k += lit;
            } else {
                w.Varint(run * 2 + 1);
                w.Out() += static_cast<char>(image[k]);
                k += run;
            }
        }
        // Needed even after the last stretch: ApplyInPlace reads operations until it meets the
        // zero and fails if the input ends first.
        w.Varint(0);  // the stretch ends
        done = end;
        i = end;
    }
    return w.Out();
}

namespace {

// The delta applied to image itself: a history of a year applies hundreds of them, and a
// copy of the image for each would cost more than all the deltas together.
bool ApplyInPlace(std::vector<uint8_t>& image, std::string_view delta) {
    Reader r(delta);
    uint64_t size = 0;
    // The size comes from the file, so it is bounded before any memory is taken for it.
    if (!r.Varint(size) || size > kMaxHistoryBytes) return false;
    // Cuts or extends the previous image first; the bytes no stretch touches are already right.
    image.resize(static_cast<size_t>(size), kErased);
    size_t pos = 0;
    while (!r.AtEnd()) {
        uint64_t gap = 0;
        // pos never exceeds the image's size, so the subtraction cannot wrap, and a stretch cannot
        // start outside the image.
        if (!r.Varint(gap) || gap > image.size() - pos) return false;
        pos += static_cast<size_t>(gap);
        for (;;) {
            uint64_t op = 0;
            if (!r.Varint(op)) return false;
            if (op == 0) break;
            const uint64_t n = op / 2;
            // Checked before either kind of operation writes, so neither the fill nor the copy can
            // run past the image.
            if (n > image.size() - pos) return false;
            if (op % 2 == 1) {
                uint8_t b = 0;
                if (!r.Bytes(1, &b)) return false;
                std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(pos), n, b);
            } else if (!r.Bytes(static_cast<size_t>(n), image.data() + pos)) {
                return false;
            }
            pos += static_cast<size_t>(n);
        }
    }
    return true;
}

}  // namespace

// Works on a copy, because a delta that fails midway leaves the image half changed; the base stays
// as it was.
std::optional<std::vector<uint8_t>> ApplyImageDelta(const std::vector<uint8_t>& base,
                                                    std::string_view delta) {
    std::vector<uint8_t> image = base;
    if (!ApplyInPlace(image, delta)) return std::nullopt;
    return image;
}

const HistoryVersion* SiteHistory::Find(int number) const {
    for (const HistoryVersion& v : versions_) {
        if (v.number == number) return &v;
    }
    return nullptr;
}

// Searches from the back, so when several versions carry the label the latest wins. The pointer
// leads into versions_ itself and is not a copy.
const HistoryVersion* SiteHistory::NewestLabelled(std::string_view label) const {
    for (auto it = versions_.rbegin(); it != versions_.rend(); ++it) {
        if (std::find(it->labels.begin(), it->labels.end(), label) != it->labels.end()) return &*it;
    }
    return nullptr;
}

// Replays the chain from an empty image up to the wanted version, so the cost grows with its
// position: version 3 needs the first three deltas. An unknown number gives nullopt, after the
// whole chain has been replayed.
std::optional<std::vector<uint8_t>> SiteHistory::ImageOf(int number) const {
    std::vector<uint8_t> image;
    for (size_t i = 0; i < versions_.size(); ++i) {
        if (!ApplyInPlace(image, deltas_[i])) return std::nullopt;
        if (versions_[i].number == number) return image;
    }
    return std::nullopt;
}

// Any number the caller put in meta is overwritten with the last one plus one, or 1 in an empty
// history. An image equal to the newest still becomes a version, with a delta that holds just the
// size.
const HistoryVersion& SiteHistory::Add(const std::vector<uint8_t>& image, HistoryVersion meta) {
    meta.number = versions_.empty() ? 1 : versions_.back().number + 1;
    if (meta.changes.size() > kKeptChangeLines) meta.changes.resize(kKeptChangeLines);
    // The delta must be taken before newest_ moves on to the new image, or it would come out as no
    // change.
    deltas_.push_back(ImageDelta(newest_, image));
    newest_ = image;
    versions_.push_back(std::move(meta));
    return versions_.back();
}

// Adding a label the version already has changes nothing and still returns true; false means there
// is no such version.
bool SiteHistory::Label(int number, const std::string& label) {
    for (HistoryVersion& v : versions_) {
        if (v.number != number) continue;
        if (std::find(v.labels.begin(), v.labels.end(), label) == v.labels.end()) {
            v.labels.push_back(label);
        }
        return true;
    }
    return false;
}

// Unlike a label, a write is appended each time, so two equal writes leave two entries.
bool SiteHistory::NoteWrite(int number, const HistoryWrite& write) {
    for (HistoryVersion& v : versions_) {
        if (v.number != number) continue;
        v.writes.push_back(write);
        return true;
    }
    return false;
}

// The field order here is the file format: Decode reads the same sequence, and a field added or
// moved on one side must be on the other too.
std::string SiteHistory::Encode() const {
    Writer w;
    w.Varint(versions_.size());
    for (size_t i = 0; i < versions_.size(); ++i) {
        const HistoryVersion& v = versions_[i];
        w.Varint(static_cast<uint64_t>(v.number));
        w.Fixed64(v.timeMs);
        w.Text(v.author.user);
        w.Text(v.author.computer);
        w.Text(v.author.technician);
        w.Text(v.what);
        w.Varint(static_cast<uint64_t>(v.changedCount));
        w.Texts(v.changes);
        w.Texts(v.labels);
        w.Varint(v.writes.size());
        for (const HistoryWrite& write : v.writes) {
            w.Text(write.panel);
            w.Fixed64(write.timeMs);
            w.Text(write.outcome);
        }
        w.Text(v.card);
        w.Text(deltas_[i]);
    }
    const std::string& body = w.Out();
    std::string out(kMagic, sizeof kMagic);
    const uint32_t crc = Crc32(body);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    out += body;
    return out;
}

std::optional<SiteHistory> SiteHistory::Decode(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < 4; ++i) {
        crc |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[sizeof kMagic + i])) << (8 * i);
    }
    const std::string_view body = bytes.substr(kHeaderSize);
    // Checked before any field is parsed; the bounds checks in Reader still apply to a body whose
    // checksum matches.
    if (Crc32(body) != crc) return std::nullopt;
    Reader r(body);
    SiteHistory h;
    size_t count = 0;
    if (!r.Count(count)) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        HistoryVersion v;
        uint64_t number = 0, changed = 0;
        size_t writes = 0;
        std::string delta;
        if (!r.Varint(number) || !r.Fixed64(v.timeMs) || !r.Text(v.author.user) ||
            !r.Text(v.author.computer) || !r.Text(v.author.technician) || !r.Text(v.what) ||
            !r.Varint(changed) || !r.Texts(v.changes) || !r.Texts(v.labels) || !r.Count(writes)) {
            return std::nullopt;
        }
        // The narrowing is harmless because the range check below tests the full 64-bit number.
        v.number = static_cast<int>(number);
        v.changedCount = static_cast<int>(changed);
        // Numbers only ever grow: a file with another order was not made by us.
        if (number == 0 || number > 1000000000 ||
            (!h.versions_.empty() && v.number <= h.versions_.back().number)) {
            return std::nullopt;
        }
        v.writes.resize(writes);
        for (HistoryWrite& write : v.writes) {
            if (!r.Text(write.panel) || !r.Fixed64(write.timeMs) || !r.Text(write.outcome)) {
                return std::nullopt;
            }
        }
        if (!r.Text(v.card) || !r.Text(delta)) return std::nullopt;
        // Replaying each delta proves that it applies and leaves newest_ at the last image, ready
        // for Add.
        if (!ApplyInPlace(h.newest_, delta)) return std::nullopt;
        h.deltas_.push_back(std::move(delta));
        h.versions_.push_back(std::move(v));
    }
    // Bytes left over after the counted versions make the file invalid, even with a matching
    // checksum.
    if (!r.AtEnd()) return std::nullopt;
    return h;
}

// Technician Li with user li on pc1 gives Li（li@pc1）. An empty part takes its separator with it:
// without a user only the computer stands there, and without a technician there are no brackets.
std::string AuthorText(const HistoryAuthor& author) {
    std::string who = author.user;
    if (!author.computer.empty()) who += (who.empty() ? "" : "@") + author.computer;
    if (author.technician.empty()) return who;
    return who.empty() ? author.technician : author.technician + "（" + who + "）";
}

std::string HistoryPath(const Site& site) { return site.File(kSiteHistoryFileName); }

namespace {
// A missing file returns load as constructed. Unreadable means the bytes could not be had, so the
// file is left alone; Damaged means it is too large or Decode refused it, and only then may it be
// moved aside.
HistoryLoad ReadHistoryFile(const Site& site, int64_t nowMs, bool setAside) {
    HistoryLoad load;
    const std::string path = HistoryPath(site);
    if (!platform::FileExists(path)) return load;
    platform::BinaryFile file;
    if (!file.Open(path, platform::BinaryFile::Mode::Read)) {
        // What stands there is no file at all (a folder, a FIFO, a link we do not follow):
        // no history of ours, and nothing to move.
        load.state = HistoryState::Unreadable;
        return load;
    }
    std::optional<SiteHistory> history;
    if (file.Length() <= kMaxHistoryBytes) {
        std::string bytes(static_cast<size_t>(file.Length()), '\0');
        if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
            load.state = HistoryState::Unreadable;
            return load;
        }
        history = SiteHistory::Decode(bytes);
    }
    // Closed before SetAside, since some systems refuse to rename a file that is open.
    file.Close();
    if (history) {
        load.history = std::move(*history);
        load.state = HistoryState::Whole;
        return load;
    }
    load.state = HistoryState::Damaged;
    if (setAside) load.setAside = SetAside(path, nowMs);
    return load;
}
}  // namespace

// May rename a damaged file, leaving its old path free; load.setAside then holds the new name, or
// is empty if the move failed.
HistoryLoad LoadHistory(const Site& site, int64_t nowMs) { return ReadHistoryFile(site, nowMs, true); }

// Reads the same way but never moves anything, so it needs no time for a name.
HistoryLoad PeekHistory(const Site& site) { return ReadHistoryFile(site, 0, false); }

bool SaveHistory(const Site& site, const SiteHistory& history) {
    return platform::folders::WriteFileAtomically(HistoryPath(site), history.Encode());
}

// Replaces an image that already exists: if the old one can't be opened, nothing is written. The
// new bytes go to a temporary file beside it, which is synced and closed before it takes the old
// name.
bool ReplaceImage(const std::string& path, const std::vector<uint8_t>& bytes) {
    ConfigImage old;
    if (!old.OpenRead(path)) return false;
    ConfigImage image;
    if (!image.OpenNewBeside(path)) return false;
    const std::string temporary = image.Path();
    image.WriteAt(0, bytes.data(), bytes.size());
    const bool onDisk = image.Sync();
    // Close stands first so that it runs even when the sync failed; the temporary must not be open
    // when it is removed.
    if (!image.Close() || !onDisk) {
        platform::RemoveFile(temporary);
        return false;
    }
    // As 缺省设置: replaced while held where the system allows it, right after where not.
    bool replaced = platform::RenameFile(temporary, path, platform::RenameFailure::KeepTemporary);
    old.Close();
    // The second try comes after old is closed, for systems that won't replace an open file. It
    // needs the temporary still there, hence KeepTemporary on the first.
    if (!replaced) replaced = platform::RenameFile(temporary, path);
    if (!replaced) platform::RemoveFile(temporary);
    return replaced;
}

}  // namespace model
