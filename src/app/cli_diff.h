#pragma once
// diff: two images (or two site folders) compared parameter by parameter in the
// installer's terms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app::cli {

// The bytes of the image at path: the image of a site folder (its PanelCfgV20.pel) when
// path is one, otherwise the file itself. Nothing when neither can be read.
std::optional<std::vector<uint8_t>> ReadImageOrSite(const std::string& path);

// One line per parameter that differs, in the order of the description:
// "设备 003 防区 2 名称: 前门 → 后门". Passwords show only that they changed.
std::vector<std::string> DiffLines(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after);

// diff A B: prints the lines; 0 when equal, 1 when different, 2 when a side is unreadable.
int RunDiff(const std::string& before, const std::string& after);

}  // namespace app::cli
