#pragma once
// diff: two images, site folders or panel records compared parameter by parameter in
// the installer's terms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/param_text.h"
#include "download/panel_record.h"

namespace app::cli {

// The bytes of the image at path: the image of a site folder (its PanelCfgV20.pel) when
// path is one, otherwise the file itself. Nothing when neither can be read.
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
};
DiffSide ImageSide(const std::vector<uint8_t>& bytes);
DiffSide RecordSide(const download::PanelRecord& record);
// The side at path: a panel record file, an image file or a site folder's image.
std::optional<DiffSide> ReadDiffSide(const std::string& path);
// One line per parameter that differs or that one side does not know ("→ 未知"); a
// parameter neither side knows is left out.
std::vector<std::string> DiffSides(const DiffSide& before, const DiffSide& after);

// diff A B: prints the lines; 0 when equal, 1 when different, 2 when a side is unreadable.
int RunDiff(const std::string& before, const std::string& after);

}  // namespace app::cli
