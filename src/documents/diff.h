#pragma once
// Two images, site folders or panel records compared parameter by parameter in the
// installer's terms: what the command line's diff prints and the window's 比较 shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/param_text.h"
#include "download/panel_record.h"

namespace documents {

// The bytes of the image at path: the image of a site folder (its PanelCfgV20.pel) when
// path is one, otherwise the file itself. Nothing when neither can be read, or the file
// is empty (no image at all, as a file cut off before its first byte).
std::optional<std::vector<uint8_t>> ReadImageOrSite(const std::string& path);

// One line per parameter that differs, in the order of the description:
// "设备 003 防区 2 名称: 前门 → 后门". Passwords show only that they changed.
std::vector<std::string> DiffLines(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after);

// What a panel record shows where it does not know the bytes.
inline constexpr const char* kUnknownValue = "未知";

// One side of a comparison in the installer's terms: every parameter's entry, and which
// of them the side does not know (an image knows all; a panel record those whose bytes
// it knows).
struct DiffSide {
    std::vector<ParamEntry> entries;
    std::vector<bool> unknown;
    // An image's bytes, which a copy takes its values from; empty for a panel record.
    std::vector<uint8_t> bytes;
};
DiffSide ImageSide(const std::vector<uint8_t>& bytes);
DiffSide RecordSide(const download::PanelRecord& record);
// The factory values as a side: what a site made anew holds.
DiffSide FactorySide();
// The word that names the factory values as a side, wherever a side is named by a path
// (`diff factory DIR`); a folder of that name is named ./factory. The window names them
// 出厂值.
inline constexpr const char* kFactoryWord = "factory";
inline constexpr const char* kFactoryText = "出厂值";
// Why a side could not be read. A file named as a panel record is only ever read as one:
// a damaged record read as an image would show the record's own bytes as parameters.
enum class SideProblem { None, Unreadable, Empty, DamagedRecord };
struct SideRead {
    std::optional<DiffSide> side;
    SideProblem problem = SideProblem::Unreadable;
};
// The side at path: the factory values (kFactoryWord), a panel record file, an image file
// or a site folder's image.
SideRead ReadDiffSide(const std::string& path);
// The problem in the window's words, naming path.
std::string SideProblemText(SideProblem problem, const std::string& path);
// A parameter that differs, or that one side does not know: its entry on each side (the
// same subject, label and elements) and the line diff prints for it.
struct Difference {
    ParamEntry before;
    ParamEntry after;
    bool unknownBefore = false;
    bool unknownAfter = false;
    std::string line;  // "设备 003 防区 2 名称: 前门 → 后门"
};
// Every parameter that differs or that one side does not know ("→ 未知"), in the order of
// the description; a parameter neither side knows is left out.
std::vector<Difference> Differences(const DiffSide& before, const DiffSide& after);
// Their lines.
std::vector<std::string> DiffSides(const DiffSide& before, const DiffSide& after);
// What differs from the factory values: Differences(FactorySide(), side), the factory
// value before the site's. The one list of it, for diff, 比较 and the handover document.
std::vector<Difference> FactoryDifferences(const DiffSide& side);

inline constexpr const char* kNoRecordMessage = "没有主机记录：还没有向主机写入过配置!";
inline constexpr const char* kSameAsRecordText = "与主机记录相同";
inline constexpr const char* kSameAsOtherText = "两者相同";
inline constexpr const char* kSameAsFactoryText = "与出厂值相同";

// What a comparison found: a summary line and the lines, or an error as the summary.
struct Comparison {
    std::string summary;
    std::vector<std::string> lines;
    std::vector<Difference> differences;  // one for each line
    std::vector<uint8_t> otherBytes;      // the other side's image; empty for a record
    bool readable = true;
};
// The image at imagePath against other (the factory values, an image, a site folder or a
// panel record file).
Comparison CompareImage(const std::string& imagePath, const std::string& other, bool otherIsRecord);

}  // namespace documents
