/*
 * Turns a site card into text and back, and reads or writes it in the site's folder. Encoding
 * walks kCardFields in table order, while decoding takes the lines in whatever order they come and
 * finds each field by its key. Escaping keeps a value on one line, which the split at line ends in
 * DecodeCard depends on.
 */
#include "model/site_card.h"

#include "platform/system/folders.h"

namespace model {

namespace {

// Far more than eight fields of kMaxCardFieldBytes: a larger file is no card of ours.
constexpr size_t kMaxCardFileBytes = 64 * 1024;

std::string Escaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            // The \n that follows writes the escape, so "a\r\nb" is stored as a\nb with one
            // escape; a lone \r counts as a line end too.
            if (i + 1 < value.size() && value[i + 1] == '\n') continue;  // one line end
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            // Only n stands for something else; a backslash at the very end of the value is kept
            // as it is.
            out += value[i] == 'n' ? '\n' : value[i];
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

std::optional<CardField> CardFieldOfKey(std::string_view key) {
    for (const CardFieldInfo& info : kCardFields) {
        if (key == info.key) return info.field;
    }
    return std::nullopt;
}

// Indexes by the enum's value, so kCardFields must stay in the order of CardField.
const CardFieldInfo& CardInfo(CardField field) { return kCardFields[static_cast<size_t>(field)]; }

bool SiteCard::Empty() const {
    for (const std::string& v : values) {
        if (!v.empty()) return false;
    }
    return true;
}

std::string EncodeCard(const SiteCard& card) {
    std::string out;
    for (const CardFieldInfo& info : kCardFields) {
        out += info.key;
        out += '=';
        out += Escaped(card.Get(info.field));
        out += '\n';
    }
    return out;
}

SiteCard DecodeCard(std::string_view text) {
    SiteCard card;
    // A UTF-8 byte order mark would otherwise become part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first '=' splits the line, so a value may hold more of them; when a key repeats, the
        // last line wins.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (auto field = CardFieldOfKey(line.substr(0, eq))) {
            card.Set(*field, Unescaped(line.substr(eq + 1)));
        }
    }
    return card;
}

std::string CardPath(const Site& site) { return site.File(kSiteCardFileName); }

SiteCard ReadCard(const Site& site) {
    const auto text = platform::folders::ReadSmallFile(CardPath(site), kMaxCardFileBytes);
    return text ? DecodeCard(*text) : SiteCard{};
}

bool WriteCard(const Site& site, const SiteCard& card) {
    return platform::folders::WriteFileAtomically(CardPath(site), EncodeCard(card));
}

}  // namespace model
