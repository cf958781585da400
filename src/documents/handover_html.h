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
#include "model/site_card.h"
#include "model/site_history.h"

namespace documents {

// The page the document is laid out for: A4 portrait, this margin at either side.
inline constexpr int kHandoverSideMarginMm = 12;

// Beside the image, where the command line puts it unless told otherwise.
inline constexpr const char* kHandoverFileName = model::kSiteHandoverFileName;

// What the panel holds as far as the tool knows, said at the top of the document.
enum class PanelAgreement {
    NeverWritten,  // "注意：主机尚未写入本文档中的配置"
    Same,          // "主机中的配置与本文档一致（依据 … 的写入记录）"
    Differs,       // "注意：主机中的配置与本文档不一致（共 N 项）", the items at the end
};

// The changes since a labelled version, for --since and the window's choice of a label.
struct ChangesSince {
    std::string name;  // as asked: a label or a number
    int number = 0;    // the version it names
    std::vector<model::HistoryVersion> later;  // the versions after it, oldest first
};

// What the document says about where the image comes from, above its tables.
struct HandoverFacts {
    std::string site;     // the site's folder
    std::string panel;    // the panel its record describes; empty when never written
    int64_t madeMs = 0;   // wall clock, ms since 1970
    std::string version;  // the tool's
    std::optional<download::WriteEntry> lastWrite;
    model::SiteCard card;
    // The site's version the document shows (0 when its history holds none that equals the
    // image) and that version's labels.
    int siteVersion = 0;
    std::vector<std::string> versionLabels;
    PanelAgreement agreement = PanelAgreement::NeverWritten;
    std::vector<std::string> panelDifferences;  // the record against the image
    // The image against a fresh factory image, in the installer's words; empty and not
    // shown when unknown.
    std::vector<std::string> factoryDifferences;
    std::optional<ChangesSince> since;
};

// The sentences of the panel's agreement.
std::string AgreementSentence(const HandoverFacts& facts);
// "另有 119 个未使用的设备未列出".
std::string LeftOutDevicesSentence(int count);
// A device is listed when it is in use: its attribute is not 禁止 and it has zones.
bool DeviceInUse(const ImageView& image, int device);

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

// The facts of the site in folder as its panel record, its card and its history have them
// now, made at nowMs by the tool of that version; with since (a label or a version
// number), the changes after the version it names. nullopt for a since the history does
// not have.
HandoverFacts SiteFacts(const std::string& folder, int64_t nowMs, const std::string& version);
std::optional<HandoverFacts> SiteFacts(const std::string& folder, int64_t nowMs,
                                       const std::string& version, const std::string& since);

// Replaces path with bytes, readable by its owner only (they may carry the panel's codes),
// never seen half-written. False when it cannot be written.
bool SaveOwnerOnly(const std::string& path, const std::string& bytes);
// SaveOwnerOnly for the window: "" when written, otherwise the message to show.
std::string SaveHandover(const std::string& path, const std::string& html);

}  // namespace documents
