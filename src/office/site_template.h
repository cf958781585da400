#pragma once
// A site's template: for each item copied into it from another site (另存站点为, or
// `copy-from SOURCE --items LIST`), the site it came from. Any site serves as a template;
// the site only remembers which, in PanelCfgV20-template.txt beside its image, and
// whether it still matches that site in those items is worked out whenever it is asked.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download/download_group.h"

namespace office {

inline constexpr const char* kTemplateFileName = "PanelCfgV20-template.txt";
// The factory values as a template, as a side of a comparison names them.
inline constexpr const char* kFactoryTemplate = "factory";

inline constexpr const char* kMatchesTemplateText = "与模板一致";
// "与模板不同 3 项"
std::string DiffersFromTemplateText(size_t differences);
inline constexpr const char* kTemplateUnreadableText = "模板无法读取";

// One item and where it came from: the item's command-line name (as `write --items`
// takes it), the groups it writes, and the template's folder (or kFactoryTemplate).
struct TemplateItem {
    std::string item;
    download::GroupSet groups;
    std::string source;
    bool operator==(const TemplateItem&) const = default;
};

// The items the site remembers a template for, in the order they were first given;
// empty when none (no file, or one that cannot be read).
std::vector<TemplateItem> ReadTemplate(const std::string& siteFolder);
// Remembers source as the template of items, over what the site remembered for them;
// the other items keep theirs. False when the file cannot be written.
bool RememberTemplate(const std::string& siteFolder, std::span<const TemplateItem> items);

// The site measured against its templates, each in its own items.
struct TemplateMatch {
    std::vector<std::string> templates;  // the distinct sources, in the order of the items
    std::vector<std::string> items;      // the items' names
    // Parameters (as diff counts them) of the items that differ from the template's
    // values; nothing when the site or a template cannot be read.
    std::optional<size_t> differences;
};
// Nothing when the site remembers no template.
std::optional<TemplateMatch> MatchTemplate(const std::string& siteFolder);
// The template column's text: "与模板一致", "与模板不同 N 项" or "模板无法读取".
std::string MatchText(const TemplateMatch& match);

}  // namespace office
