#pragma once
// The site card: who the panel belongs to, where it is and who installed it. Kept in the
// site folder (PanelCfgV20-site.txt), UTF-8, one "key=value" line a field, owner-only, and
// carried by the site's history like the image.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/site.h"

namespace model {

inline constexpr const char* kSiteCardFileName = "PanelCfgV20-site.txt";

enum class CardField { Customer, Address, Contact, Phone, Contract, Company, Technician, Notes };

struct CardFieldInfo {
    CardField field;
    const char* key;    // in the file and on the command line
    const char* label;  // in the window and the documents
};
inline constexpr std::array<CardFieldInfo, 8> kCardFields{{
    {CardField::Customer, "customer", "用户名称"},
    {CardField::Address, "address", "地址"},
    {CardField::Contact, "contact", "联系人"},
    {CardField::Phone, "phone", "联系电话"},
    {CardField::Contract, "contract", "合同号"},
    {CardField::Company, "company", "安装单位"},
    {CardField::Technician, "technician", "技术员"},
    {CardField::Notes, "notes", "备注"},
}};
// The field a key names.
std::optional<CardField> CardFieldOfKey(std::string_view key);
const CardFieldInfo& CardInfo(CardField field);
// A field's text is at most this many bytes of UTF-8 (the notes may hold several lines).
inline constexpr size_t kMaxCardFieldBytes = 2000;

struct SiteCard {
    std::array<std::string, kCardFields.size()> values;
    const std::string& Get(CardField f) const { return values[static_cast<size_t>(f)]; }
    void Set(CardField f, std::string value) { values[static_cast<size_t>(f)] = std::move(value); }
    bool Empty() const;
    bool operator==(const SiteCard&) const = default;
};

// The file's text and back. Line ends and backslashes in a value are written as \n and \\,
// so a value is one line; an unknown key or a line that is no "key=value" is passed over.
std::string EncodeCard(const SiteCard& card);
SiteCard DecodeCard(std::string_view text);

std::string CardPath(const Site& site);
// The card of the site; empty when it has none or it cannot be read.
SiteCard ReadCard(const Site& site);
// False (LastFileProblem says why) when the file could not be replaced.
bool WriteCard(const Site& site, const SiteCard& card);

}  // namespace model
