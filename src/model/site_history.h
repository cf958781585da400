#pragma once
// The site's history: every image the site has had, each a numbered version with when, who
// and what was done, the parameters it changed in the installer's words, its labels and
// the panels it was written into. It lives in the site folder in one file
// (PanelCfgV20-history.dat), so a site copied or moved takes it along.
//
// The file holds the first version's image whole and every later one as the bytes that
// differ from the one before (a daily save changes a few parameters, so a year of them
// stays far below a megabyte). It is replaced whole for every change, through a new file
// beside it that takes the name once it is on the disk: a crash or a full disk part-way
// leaves the file as it was, with every earlier version. A checksum covers it all; a file
// that does not pass is never read, only set aside under a name of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/site.h"

namespace model {

inline constexpr const char* kSiteHistoryFileName = "PanelCfgV20-history.dat";

// What a version keeps of its changed parameters: the count always, the lines up to this
// many (a reset changes thousands; the rest is one comparison of two versions away).
inline constexpr size_t kKeptChangeLines = 60;

struct HistoryAuthor {
    std::string user;
    std::string computer;
    std::string technician;  // empty when none is set
    bool operator==(const HistoryAuthor&) const = default;
};

// Who, as lists show it: "张工（wang@PC-01）", "wang@PC-01".
std::string AuthorText(const HistoryAuthor& author);

// A write into a panel of the image a version holds.
struct HistoryWrite {
    std::string panel;
    int64_t timeMs = 0;
    std::string outcome;  // in the window's words: 完成, 失败, 已停止
    bool operator==(const HistoryWrite&) const = default;
};

struct HistoryVersion {
    int number = 0;
    int64_t timeMs = 0;
    HistoryAuthor author;
    std::string what;  // in the installer's words
    int changedCount = 0;
    std::vector<std::string> changes;  // at most kKeptChangeLines of them
    std::vector<std::string> labels;
    std::vector<HistoryWrite> writes;
    // The site card as its file held it (model/site_card.h), so that a restore brings it back.
    std::string card;
};

class SiteHistory {
  public:
    const std::vector<HistoryVersion>& Versions() const { return versions_; }
    bool Empty() const { return versions_.empty(); }
    const HistoryVersion* Find(int number) const;
    const HistoryVersion* Newest() const { return versions_.empty() ? nullptr : &versions_.back(); }
    // The newest version with that label.
    const HistoryVersion* NewestLabelled(std::string_view label) const;
    // The image a version holds; nothing for a number the history does not have.
    std::optional<std::vector<uint8_t>> ImageOf(int number) const;
    // The newest version's image (empty for an empty history).
    const std::vector<uint8_t>& NewestImage() const { return newest_; }

    // A new version holding image; its number follows the newest one's.
    const HistoryVersion& Add(const std::vector<uint8_t>& image, HistoryVersion meta);
    // False when the history has no such version. A label a version has already is kept once.
    bool Label(int number, const std::string& label);
    bool NoteWrite(int number, const HistoryWrite& write);

    // The file's bytes, and the history they hold (nothing when they are not a whole,
    // unchanged history file).
    std::string Encode() const;
    static std::optional<SiteHistory> Decode(std::string_view bytes);

  private:
    std::vector<HistoryVersion> versions_;
    // Each version's image as the bytes that differ from the one before (the first from
    // an empty image).
    std::vector<std::string> deltas_;
    std::vector<uint8_t> newest_;
};

// The image that differs from base by delta; how a delta is made.
std::string ImageDelta(const std::vector<uint8_t>& base, const std::vector<uint8_t>& image);
std::optional<std::vector<uint8_t>> ApplyImageDelta(const std::vector<uint8_t>& base,
                                                    std::string_view delta);

enum class HistoryState {
    None,        // no history yet
    Whole,
    Damaged,     // set aside (HistoryLoad::setAside names where), or could not be
    Unreadable,  // there but cannot be read now (held, no permission): left alone
};

struct HistoryLoad {
    SiteHistory history;
    HistoryState state = HistoryState::None;
    std::string setAside;  // where a damaged history went; empty when it could not be moved
};

std::string HistoryPath(const Site& site);
// The site's history. A damaged one is moved aside (PanelCfgV20-history.damaged-
// 20270103-152304.dat at nowMs, then -2, -3 …) and an empty history given in its place.
HistoryLoad LoadHistory(const Site& site, int64_t nowMs);
// The same for a reader that must change nothing (the overview of many sites): a damaged
// history is only said to be damaged, and stays where it is.
HistoryLoad PeekHistory(const Site& site);
// Replaces the site's history file with history, owner-only; false (LastFileProblem says
// why) when it could not be written, the file then as it was.
bool SaveHistory(const Site& site, const SiteHistory& history);

// Replaces the image at path with bytes as 缺省设置 replaces it: a new file beside it, on
// the disk, renamed over the old one while that is held. False, the old image as it was,
// when any step fails (LastFileProblem says why; InUse when another holder has it).
bool ReplaceImage(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace model
