/*
 * Keeps, beside a site's image, a short list of the items copied into it and the site each came
 * from, and measures on request how far the site has moved from those sources. RememberTemplate
 * reads the list, merges the new items into it and writes it back whole. MatchTemplate reads the
 * same list, compares the site with its distinct sources through the documents diff, and counts
 * the differences in parameters that the remembered groups write. MatchText turns that count, or
 * its absence, into the text to show.
 */
#include "office/site_template.h"

#include <algorithm>

#include "documents/diff.h"
#include "platform/system/folders.h"

namespace folders = platform::folders;

namespace office {

namespace {

// A line an item: name, groups (numbers joined by commas), source; tabs between. No
// folder holds a tab or a line end that the tool would have made a site of, and a line
// that does not read is passed over.
constexpr size_t kMaxTemplateFileBytes = 64 * 1024;

// Groups come out in ascending order: 12, 0 and 3 give "0,3,12". An empty set gives an empty text,
// which ParseGroups reads back as an empty set.
std::string GroupsText(const download::GroupSet& groups) {
    std::string text;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups.test(g)) text += (text.empty() ? "" : ",") + std::to_string(g);
    }
    return text;
}

std::optional<download::GroupSet> ParseGroups(const std::string& text) {
    download::GroupSet groups;
    size_t start = 0;
    while (start < text.size()) {
        // With no comma left, find gives npos and min turns it into the text's end, so the last
        // number is read like the others and start then passes the end.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string number = text.substr(start, comma - start);
        // Two digits at most keeps stoi within range; the group count is checked after it. "3,,4"
        // fails at its empty number, and one bad number refuses the whole text.
        if (number.empty() || number.size() > 2 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int g = std::stoi(number);
        if (g >= download::kParamGroupCount) return std::nullopt;
        groups.set(static_cast<size_t>(g));
        start = comma + 1;
    }
    return groups;
}

std::string FileOf(const std::string& siteFolder) {
    return folders::Join(siteFolder, kTemplateFileName);
}

// A difference is matched by the first element on its after side, which in MatchTemplate is the
// site's. One with nothing on that side is not counted.
bool WrittenBy(const documents::Difference& d, const download::GroupSet& groups) {
    if (d.after.elements.empty()) return false;
    const std::string_view name = d.after.elements.front().name;
    for (size_t g = 0; g < download::kParamGroupCount; ++g) {
        if (!groups.test(g)) continue;
        const download::DownloadGroup& group = download::kDownloadGroups[g];
        for (int i = 0; i < group.count; ++i) {
            if (group.names[i] && name == group.names[i]) return true;
        }
    }
    return false;
}

}  // namespace

std::string DiffersFromTemplateText(size_t differences) {
    return "与模板不同 " + std::to_string(differences) + " 项";
}

std::vector<TemplateItem> ReadTemplate(const std::string& siteFolder) {
    std::vector<TemplateItem> items;
    const auto text = folders::ReadSmallFile(FileOf(siteFolder), kMaxTemplateFileBytes);
    if (!text) return items;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = std::min(text->find('\n', start), text->size());
        std::string line = text->substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab1 = line.find('\t');
        // Without a first tab the second search is skipped: npos + 1 is 0, so it would start again
        // from the front of the line.
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) continue;
        const auto groups = ParseGroups(line.substr(tab1 + 1, tab2 - tab1 - 1));
        // value_or lets the item be built before the check below drops a line whose groups did not
        // parse. The source is the rest of the line after the second tab.
        TemplateItem item{line.substr(0, tab1), groups.value_or(download::GroupSet{}),
                          line.substr(tab2 + 1)};
        if (!groups || item.item.empty() || item.source.empty()) continue;
        items.push_back(std::move(item));
    }
    return items;
}

bool RememberTemplate(const std::string& siteFolder, std::span<const TemplateItem> given) {
    std::vector<TemplateItem> items = ReadTemplate(siteFolder);
    for (const TemplateItem& g : given) {
        // A known item is replaced where it stands, so the list keeps the order in which items
        // were first given. If given names an item twice, the later entry wins.
        auto at = std::find_if(items.begin(), items.end(),
                               [&](const TemplateItem& i) { return i.item == g.item; });
        if (at != items.end()) {
            *at = g;
        } else {
            items.push_back(g);
        }
    }
    std::string text;
    for (const TemplateItem& i : items)
        text += i.item + "\t" + GroupsText(i.groups) + "\t" + i.source + "\n";
    return folders::WriteFileAtomically(FileOf(siteFolder), text);
}

std::optional<TemplateMatch> MatchTemplate(const std::string& siteFolder) {
    const std::vector<TemplateItem> items = ReadTemplate(siteFolder);
    if (items.empty()) return std::nullopt;
    TemplateMatch match;
    for (const TemplateItem& i : items) {
        match.items.push_back(i.item);
        if (std::find(match.templates.begin(), match.templates.end(), i.source) ==
            match.templates.end())
            match.templates.push_back(i.source);
    }
    const documents::SideRead site = documents::ReadDiffSide(siteFolder);
    // templates and items are already filled here, so a caller still learns what is remembered;
    // differences stays unset and MatchText says it cannot be read.
    if (!site.side || site.side->bytes.empty()) return match;
    size_t differences = 0;
    for (const std::string& source : match.templates) {
        // The groups of the items from one source are joined, so that source is read once and a
        // parameter shared by two of its items counts once.
        download::GroupSet groups;
        for (const TemplateItem& i : items) {
            if (i.source == source) groups |= i.groups;
        }
        const documents::SideRead theirs = documents::ReadDiffSide(source);
        // One unreadable source leaves the count unset as a whole, since a partial count could
        // pass for a match.
        if (!theirs.side || theirs.side->bytes.empty()) return match;
        for (const documents::Difference& d : documents::Differences(*theirs.side, *site.side)) {
            if (WrittenBy(d, groups)) ++differences;
        }
    }
    match.differences = differences;
    return match;
}

std::string MatchText(const TemplateMatch& match) {
    if (!match.differences) return kTemplateUnreadableText;
    return *match.differences == 0 ? std::string(kMatchesTemplateText)
                                   : DiffersFromTemplateText(*match.differences);
}

}  // namespace office
