#pragma once
// Parameters of another site, an image or the factory values copied into a site's image:
// the ticked differences of 比较 and `copy-from`. Each value goes through the rule of the
// editor field that shows it, as that editor's save would store it, and one it cannot
// store is refused with the field's message; the rest is written.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/param_text.h"
#include "download/download_group.h"

namespace app {

// The item (its command-line name, as `write --items` takes it) whose groups write the
// parameter; nullptr for one no item writes.
const char* ItemKeyOf(std::string_view param);
// The item's label on the window ("IP参数设置"), empty for a name that is no item.
std::string ItemLabelOf(std::string_view key);

// The items a list names ("comm,ip" or "all"), or nothing when it names one that is no
// item; the unknown name goes to unknown.
std::optional<std::vector<std::string>> ParseItemList(std::string_view list, std::string* unknown);
// The download groups of the items.
download::GroupSet GroupsOfItems(std::span<const std::string> keys);
// Every element of the parameters the groups write that the installer sees (names that
// cover other parameters' bytes are left out, so no byte is taken twice).
std::vector<documents::ElementRef> GroupElements(download::GroupSet groups);

// 另存站点为: the new site remembers the one it was saved from as its template, for every
// item. False when that cannot be written.
bool RememberSavedFrom(const std::string& newSite, const std::string& templateSite);
// What the window says then: the copy is made, only its template is not remembered.
std::string TemplateNotRememberedMessage(const std::string& newSite);

struct CopyResult {
    // What the site's image now holds differently (or would, for a trial), in diff's words.
    std::vector<std::string> changed;
    // The values the site cannot store: "键盘 主键盘 报警时间: 报警时间超限！".
    std::vector<std::string> refused;
    // Why nothing could be read or written (the image held, unreadable, the converter
    // missing); empty when the copy went through.
    std::string failure;
    // What the site's history has to say (a version not recorded, a damaged history set
    // aside); empty when there is nothing.
    std::string historyMessage;
};

// The version a copy makes in the site's history: "从 出厂值 复制 3 项".
std::string CopiedFromWhat(const std::string& source, size_t changed);

// Copies the elements from source (a whole image's bytes) into the image at imagePath, or,
// for a trial, only works out what would change. The image is written in place, only the
// elements that change, and is on the disk before this returns.
CopyResult CopyElements(const std::string& imagePath, std::span<const uint8_t> source,
                        std::span<const documents::ElementRef> elements, bool trial);

// CopyElements into the site's image with its history kept, as every change of a site
// keeps it: the image as it stood is a version, and what the copy changed is the next one
// (CopiedFromWhat, sourceName as the installer named the source). A trial records nothing.
CopyResult CopyIntoSite(const std::string& folder, std::span<const uint8_t> source,
                        std::span<const documents::ElementRef> elements,
                        const std::string& sourceName, bool trial);

// The items' parameters of source copied into the site in folder (or, for a trial, what
// would change), and, after a copy, rememberedSource (a template site's folder, or the
// factory values) remembered as the template of those items; "" remembers nothing.
CopyResult CopyItemsInto(const std::string& folder, std::span<const uint8_t> source,
                         std::span<const std::string> items, const std::string& rememberedSource,
                         const std::string& sourceName, bool trial);

}  // namespace app
