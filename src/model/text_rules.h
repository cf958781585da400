#pragma once
// How typed text becomes numbers and addresses, and how text sits in a field of the
// image: one home for each rule, shared by the editors, the link and the command line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// An IPv4 address as four octets in the order its dotted text writes them.
using Ipv4Octets = std::array<uint8_t, 4>;

// --- numbers ------------------------------------------------------------------------------
// The decimal-number rule underneath the others: one to five ASCII digits give their
// value (0 to 99999); nothing for any other text.
std::optional<uint32_t> ParseDecimalDigits(std::string_view text);
// The decimal rule as the image's number fields have it: any other text gives 255.
uint32_t ParseDecimalText(std::string_view text);
// The decimal rule with an upper bound: a value below limit, nothing otherwise. Stricter
// than ParseDecimalText, which turns every malformed text into 255 and so lets an empty
// edit through any range that admits 255.
std::optional<uint32_t> ParseBoundedNumber(std::string_view text, uint32_t limit);

// What the port rule gives for a text that is not one to five decimal digits.
inline constexpr uint32_t kPortTextError = 65535;
// The decimal rule as port fields have it: any other text gives kPortTextError. Values
// above 65535 are the caller's to refuse.
uint32_t ParsePortText(std::string_view text);

// --- IPv4 addresses ---------------------------------------------------------------------
// Exactly three dots; each of the four parts one to five decimal digits with a value of at
// most 255. Leading zeros are decimal: "010.000.000.190" is 10.0.0.190.
std::optional<Ipv4Octets> ParseIpv4Text(std::string_view text);
// Text an installer may have typed on the way to an address: digits and dots only, at
// most three dots, each part at most three digits with a value of at most 255 (a part may
// still be empty). Whole addresses pass ParseIpv4Text as well; the edits refuse the rest.
bool IsIpv4TextPrefix(std::string_view text);
// Plain decimal dotted text, no leading zeros ("10.0.0.190"): what goes on the network and
// what the editors show.
std::string FormatIpv4(std::span<const uint8_t, 4> octets);
// Three digits a part ("010.000.000.190"), for fixed-width lists.
std::string FormatIpv4Padded(std::span<const uint8_t, 4> octets);

// --- text fields of the image -----------------------------------------------------------
// Names and numbers of the image are GBK, everything the tool shows and reads is UTF-8:
// without the system's converter no name can be read, written or compared, and a command
// that would convert one refuses with this sentence before it writes anything, rather than
// store or show '?' for every character.
inline constexpr const char* kTextCodecMissingMessage =
    "系统缺少 GBK 编码转换组件，无法读写中文名称!";
bool TextCodecAvailable();

// Text fields (digit text 6, phone number 15, name 16) hold GBK bytes and end at the
// first NUL or the field.
std::string DecodeTextField(std::span<const uint8_t> field);
// A field of width bytes holding text cut to maxText bytes: a shorter text is followed by
// a NUL (zeros fill the rest); a text of exactly width bytes has none. Names pass
// maxText = 15 and their text through CutGbk first, so no half character is left.
std::vector<uint8_t> EncodeTextField(std::string_view text, size_t width, size_t maxText);

// GBK text as a field of width bytes holding at most maxText bytes of it, cut so that no
// first half of a double-byte character is left at the end (the panel would show it merged
// with what follows as garbage).
std::vector<uint8_t> EncodeGbkText(std::string_view gbk, size_t width, size_t maxText);

// A name field (a zone's, a device's: the editors, the zone table and the factory names
// alike) holds at most width - 1 bytes of GBK and the NUL that ends it.
constexpr size_t NameTextBytes(size_t width) { return width > 0 ? width - 1 : 0; }
// The installer's UTF-8 name as its field of width bytes: GBK, NameTextBytes(width) at
// most, no half character.
std::vector<uint8_t> EncodeNameField(std::string_view utf8, size_t width);

// --- values quoted in messages ----------------------------------------------------------
// A message names the value it refuses by its start only: a cell, an option or a line may
// be any length, and a megabyte echoed back helps nobody. Whole UTF-8 characters, at most
// kExcerptChars of them, with "…" when some were left off.
inline constexpr size_t kExcerptChars = 32;
std::string Excerpt(std::string_view utf8, size_t maxChars = kExcerptChars);

}  // namespace model
