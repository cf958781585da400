#pragma once
// The handover document: the image in the installer's terms as one printable HTML page for
// the customer and the monitoring centre. UTF-8, its style inline, nothing fetched and no
// script, so it reads the same from a USB stick years later; laid out for A4 portrait, each
// part on pages of its own, table headings repeated on every page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/param_text.h"
#include "download/panel_record.h"
#include "model/site.h"

namespace documents {

// The page the document is laid out for: A4 portrait, this margin at either side.
inline constexpr int kHandoverSideMarginMm = 12;

// Beside the image, where the command line puts it unless told otherwise.
inline constexpr const char* kHandoverFileName = model::kSiteHandoverFileName;

// What the document says about where the image comes from, above its tables.
struct HandoverFacts {
    std::string site;     // the site's folder
    std::string panel;    // the panel its record describes; empty when never written
    int64_t madeMs = 0;   // wall clock, ms since 1970
    std::string version;  // the tool's
    std::optional<download::WriteEntry> lastWrite;
};

// A part of the document: a title and the sections it shows, on pages of its own.
struct HandoverPart {
    std::string title;
    std::vector<Section> sections;
};
// Every part in the order the document shows them; together they show every section.
const std::vector<HandoverPart>& HandoverParts();

// text with the characters HTML gives a meaning (& < > " ') as references, control
// characters and bytes that are no UTF-8 as U+FFFD: names come from outside.
std::string EscapeHtml(std::string_view text);

// The whole page; passwords masked unless showPasswords.
std::string HandoverHtml(const ImageView& image, const HandoverFacts& facts, bool showPasswords);

// The facts of the site in folder as its panel record has them now, made at nowMs by the
// tool of that version.
HandoverFacts SiteFacts(const std::string& folder, int64_t nowMs, const std::string& version);

// Replaces path with bytes, readable by its owner only (they may carry the panel's codes),
// never seen half-written. False when it cannot be written.
bool SaveOwnerOnly(const std::string& path, const std::string& bytes);
// SaveOwnerOnly for the window: "" when written, otherwise the message to show.
std::string SaveHandover(const std::string& path, const std::string& html);

}  // namespace documents
