/*
 * Turns two configurations into lists of parameter entries and reports where they differ.
 * ReadDiffSide resolves a path to a DiffSide, whether it names the factory values, a stored
 * version, a panel record or an image; Differences then pairs the two sides and words a line for
 * each mismatch, and CompareImage adds a summary or an error sentence. Pairing is by index alone,
 * so it holds only while DescribeImage lists parameters in a fixed order and a side's unknown
 * vector is as long as its entries. No state is kept between calls.
 */
#include "documents/diff.h"

#include <algorithm>

#include "documents/param_text.h"
#include "documents/site_versions.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/system/direct_file.h"
#include "platform/system/folders.h"

using namespace model;

namespace documents {

namespace {

// An empty file is no image to compare: the caller tells it apart (IsEmptyFile).
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    WholeImage whole = ReadWholeImage(path);
    if (whole.status != ImageStatus::Ok || whole.bytes.empty()) return std::nullopt;
    // A member of a local is not moved implicitly on return, so without std::move the whole image
    // would be copied into the optional.
    return std::move(whole.bytes);
}

// Reads the file a second time, after ReadWhole has given nothing, to tell why. A status other
// than Ok gives false, so a failed read is not reported as an empty file.
bool IsEmptyFile(const std::string& path) {
    const WholeImage whole = ReadWholeImage(path);
    return whole.status == ImageStatus::Ok && whole.bytes.empty();
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadImageOrSite(const std::string& path) {
    // A regular file never has a file inside it, so trying the folder's image first
    // cannot mistake a file for a folder.
    if (auto site = ReadWhole(platform::folders::Join(path, kImageFileName))) return site;
    return ReadWhole(path);
}

std::vector<std::string> DiffLines(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after) {
    const std::vector<ParamEntry> a = DescribeImage(ImageView(before));
    const std::vector<ParamEntry> b = DescribeImage(ImageView(after));
    std::vector<std::string> lines;
    // Both descriptions list the same parameters in the same order: the map decides them.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The raw values are compared while the line prints what ShownValue gives, so a changed
        // password is listed without its text appearing.
        if (a[i].value == b[i].value) continue;
        lines.push_back(a[i].subject + " " + a[i].label + ": " + ShownValue(a[i], false) + " → " +
                        ShownValue(b[i], false));
    }
    return lines;
}

DiffSide ImageSide(const std::vector<uint8_t>& bytes) {
    DiffSide side;
    side.entries = DescribeImage(ImageView(bytes));
    side.unknown.assign(side.entries.size(), false);
    side.bytes = bytes;
    return side;
}

// The record's known bytes with the unknown ones filled in several ways: a parameter
// whose value reads differently under two fills depends on a byte the record does not
// know. The fills differ in every bit, and in how text, flags and numbers read them.
DiffSide RecordSide(const download::PanelRecord& record) {
    static constexpr uint8_t kFills[] = {0xFF, 0x00, 0x01, 0x41, 0x7E};
    const uint32_t used = download::kPanelMemorySize;
    std::vector<uint8_t> bytes(used);
    DiffSide side;
    for (uint8_t fill : kFills) {
        // Each pass rewrites every byte, so nothing of the previous fill remains. A number resting
        // on one unknown byte reads as 255 under 0xFF and 0 under 0x00 and is marked unknown; one
        // built from known bytes reads the same in each pass.
        for (uint32_t a = 0; a < used; ++a) bytes[a] = record.Known(a) ? record.At(a) : fill;
        std::vector<ParamEntry> entries = DescribeImage(ImageView(bytes));
        if (side.entries.empty()) {
            // The first pass (0xFF) supplies the entries that are kept. The value of an entry
            // marked unknown is therefore just what that fill happened to read as, so look at
            // unknown before using it.
            side.entries = std::move(entries);
            side.unknown.assign(side.entries.size(), false);
            continue;
        }
        for (size_t i = 0; i < side.entries.size() && i < entries.size(); ++i) {
            if (entries[i].value != side.entries[i].value) side.unknown[i] = true;
        }
    }
    return side;
}

DiffSide FactorySide() { return ImageSide(model::FactoryImageBytes()); }

SideRead ReadDiffSide(const std::string& path) {
    if (path == kFactoryWord) return {FactorySide(), SideProblem::None};
    // The outer optional says whether path names a stored version, the inner one whether its image
    // could be read. A version that cannot be read ends here instead of being tried as a record or
    // an image.
    if (auto version = VersionImageAt(path)) {
        if (!*version) return {std::nullopt, SideProblem::Unreadable};
        return {ImageSide(**version), SideProblem::None};
    }
    download::PanelRecord record;
    if (record.Load(path)) return {RecordSide(record), SideProblem::None};
    if (path.ends_with(download::kRecordExtension)) {
        return {std::nullopt,
                platform::FileExists(path) ? SideProblem::DamagedRecord : SideProblem::Unreadable};
    }
    if (auto image = ReadImageOrSite(path)) return {ImageSide(*image), SideProblem::None};
    return {std::nullopt, IsEmptyFile(path) ? SideProblem::Empty : SideProblem::Unreadable};
}

std::string SideProblemText(SideProblem problem, const std::string& path) {
    switch (problem) {
        case SideProblem::None:
            return "";
        case SideProblem::Empty:
            return "文件是空的，不是配置文件: " + path;
        case SideProblem::DamagedRecord:
            return "主机记录已损坏或不完整: " + path;
        case SideProblem::Unreadable:
            break;
    }
    return "无法读取: " + path;
}

std::vector<Difference> Differences(const DiffSide& before, const DiffSide& after) {
    std::vector<Difference> out;
    const auto& a = before.entries;
    const auto& b = after.entries;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool unknownA = before.unknown[i];
        const bool unknownB = after.unknown[i];
        // One unknown side is enough to list a parameter, even if the stored values happen to
        // match, because an unknown entry's value comes from a fill.
        if (unknownA && unknownB) continue;
        if (!unknownA && !unknownB && a[i].value == b[i].value) continue;
        std::string line = a[i].subject + " " + a[i].label + ": " +
                           (unknownA ? kUnknownValue : ShownValue(a[i], false)) + " → " +
                           (unknownB ? kUnknownValue : ShownValue(b[i], false));
        out.push_back({a[i], b[i], unknownA, unknownB, std::move(line)});
    }
    return out;
}

std::vector<std::string> DiffSides(const DiffSide& before, const DiffSide& after) {
    std::vector<std::string> lines;
    for (Difference& d : Differences(before, after)) lines.push_back(std::move(d.line));
    return lines;
}

std::vector<Difference> FactoryDifferences(const DiffSide& side) {
    return Differences(FactorySide(), side);
}

Comparison CompareImage(const std::string& imagePath, const std::string& other,
                        bool otherIsRecord) {
    Comparison c;
    const SideRead mine = ReadDiffSide(imagePath);
    const SideRead theirs = ReadDiffSide(other);
    if (!mine.side || !theirs.side) {
        c.readable = false;
        // The site's own image is reported first when both sides fail. For a record, Unreadable
        // means that no such file exists, hence the message that nothing was written yet; a
        // damaged record keeps its own sentence.
        if (!mine.side) {
            c.summary = ImageUnreadableSentence(imagePath);
        } else if (otherIsRecord && theirs.problem == SideProblem::Unreadable) {
            c.summary = kNoRecordMessage;
        } else {
            c.summary = SideProblemText(theirs.problem, other);
        }
        return c;
    }
    c.differences = Differences(*mine.side, *theirs.side);
    c.otherBytes = theirs.side->bytes;
    for (const Difference& d : c.differences) c.lines.push_back(d.line);
    if (c.lines.empty()) {
        c.summary = otherIsRecord           ? kSameAsRecordText
                    : other == kFactoryWord ? kSameAsFactoryText
                                            : kSameAsOtherText;
    } else {
        // Only lines whose second value is unknown are counted, as the record is the second side
        // here. Five lines with two such endings give "共 5 项不同，其中 2 项主机记录未知".
        const auto unknown = static_cast<size_t>(
            std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& line) {
                return line.ends_with(std::string("→ ") + kUnknownValue);
            }));
        c.summary = "共 " + std::to_string(c.lines.size()) + " 项不同";
        if (unknown > 0) c.summary += "，其中 " + std::to_string(unknown) + " 项主机记录未知";
    }
    return c;
}

}  // namespace documents
