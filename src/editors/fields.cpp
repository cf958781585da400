/*
 * Carries parameter values between the image file and the controls of a dialog, driven by Field
 * records that name an item, an element and a control. A load goes through Locate, ReadElement and
 * ShowElement; a save goes through Locate, TakeElement and WriteElement, so ShowElement and
 * TakeElement must stay each other's inverse. LoadState ties the two together: SaveFields writes
 * nothing until a load has succeeded, and text still as it was loaded is not written again. A
 * value that cannot be stored is passed to Refusals while the other fields are still saved. Typed
 * combo text is matched to an item before it is used.
 */
#include "editors/fields.h"

#include <algorithm>
#include <string>

#include "editors/editor_dialog.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "model/text_rules.h"
#include "platform/system/gbk.h"

using namespace model;

namespace editors {

namespace {

constexpr size_t kIpBytes = 4;
// Numbers, flags and choices are unsigned big-endian values of one to four bytes.
constexpr size_t kMaxNumberBytes = 4;

// The first byte weighs most: 01 2C gives 1 * 256 + 44 = 300.
uint64_t DecodeNumber(std::span<const uint8_t> bytes) {
    uint64_t v = 0;
    for (uint8_t b : bytes) v = v * 256 + b;
    return v;
}

// Fills from the last byte back, so 300 in two bytes becomes 01 2C. A value too large for the
// width loses its high bytes without notice, which is why Number fields are checked against their
// limit first.
std::vector<uint8_t> EncodeNumber(uint64_t v, size_t width) {
    std::vector<uint8_t> out(width);
    for (size_t i = width; i-- > 0; v /= 256) out[i] = static_cast<uint8_t>(v % 256);
    return out;
}

// The item of the field, when the map has it and the field's element lies inside it with a
// size the field's kind can hold. Anything else is skipped: an editor never touches bytes
// outside the item it means.
std::optional<ParamItem> Locate(const Field& field) {
    const ParamItem item = ItemOf(field.item);
    if (field.row >= item.rows || field.col >= item.cols || item.elemSize == 0) {
        return std::nullopt;
    }
    // The four-byte cap also keeps the shift by 8 * elemSize in TakeElement within 64 bits. Text
    // has no size rule of its own.
    switch (field.kind) {
        case FieldKind::Ip:
            if (item.elemSize != kIpBytes) return std::nullopt;
            break;
        case FieldKind::Number:
        case FieldKind::Flag:
        case FieldKind::Choice:
            if (item.elemSize > kMaxNumberBytes) return std::nullopt;
            break;
        case FieldKind::Text:
            break;
    }
    return item;
}

// The result is a view into the argument, so the string behind it must stay alive while the view
// is used. Text of nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// A plain comparison works for the negative char values that UTF-8 bytes can have, where
// std::isdigit would be undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of digits, or nothing when it is empty or too long for any item's
// number (the lists' numbers have at most three digits; nine cannot overflow).
std::optional<uint32_t> DigitsValue(std::string_view digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    uint32_t v = 0;
    // Callers pass digits only; another character would be folded into the value unnoticed.
    for (char c : digits) v = v * 10 + static_cast<uint32_t>(c - '0');
    return v;
}

// Reads the number an item starts with: "12 abc" gives 12. An item that starts with anything else
// has an empty run and gives nothing.
std::optional<uint32_t> LeadingNumber(std::string_view item) {
    size_t n = 0;
    while (n < item.size() && IsDigit(item[n])) ++n;
    return DigitsValue(item.substr(0, n));
}

// A limit of 0 means the whole element may be filled; a larger limit is still cut to the element's
// size.
size_t TextMax(const Field& field, size_t elemSize) {
    return field.limit == 0 ? elemSize : std::min<size_t>(field.limit, elemSize);
}

// digitsAnd lists the characters allowed besides digits; null lets any text through.
bool TakesCharacters(const Field& field, std::string_view text) {
    // Nothing but spaces is no number: the factory's padding, which the edit shows empty.
    if (!field.digitsAnd || Trim(text).empty()) return true;
    const std::string_view others = field.digitsAnd;
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return IsDigit(c) || others.find(c) != std::string_view::npos;
    });
}

}  // namespace

// Converts before anything is measured, because width and maxText count GBK bytes: a Chinese
// character takes two there but usually three in UTF-8.
std::vector<uint8_t> EncodeGbkField(std::string_view utf8, size_t width, size_t maxText) {
    return EncodeGbkText(platform::Utf8ToGbk(utf8), width, maxText);
}

std::string DecodeGbkField(std::span<const uint8_t> field) {
    return platform::GbkToUtf8(DecodeTextField(field));
}

std::string ShownGbkField(std::span<const uint8_t> field) {
    std::string text = DecodeGbkField(field);
    // For text of spaces only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Checks characters, not form: "1..2" passes here while typing and is judged by the parse at save
// time.
bool IsAddressCharacters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; });
}

// Fill the combos before this call, since the tip of a Choice field lists the items its control
// holds at that moment.
void ApplyInputRules(platform::Dialog& dlg, std::span<const Field> fields) {
    for (const Field& field : fields) {
        if (!Locate(field)) continue;
        dlg.SetToolTip(field.control, ToolTipOf(dlg, field));
        if (field.kind == FieldKind::Ip) dlg.SetInputRule(field.control, IsAddressCharacters);
    }
}

Field FieldOf(Param param, int control, uint32_t row, uint32_t col) {
    const ParamRow& prow = ParamRowOf(param);
    FieldKind kind = FieldKind::Text;
    uint32_t limit = prow.limit;
    switch (prow.kind) {
        // A name's limit comes from its element size and replaces the row's own limit; the kind
        // stays Text, as initialised.
        case ValueKind::Name:
            limit = static_cast<uint32_t>(NameTextBytes(prow.elemSize));
            break;
        case ValueKind::Text:
        case ValueKind::Secret:
        case ValueKind::Link:
        case ValueKind::Record:
            kind = FieldKind::Text;
            break;
        case ValueKind::Number:
            kind = FieldKind::Number;
            break;
        case ValueKind::Flag:
            kind = FieldKind::Flag;
            break;
        case ValueKind::Choice:
            kind = FieldKind::Choice;
            break;
        case ValueKind::Ip:
            kind = FieldKind::Ip;
            break;
    }
    // Field keeps a bare pointer into this view, so the message must end in a zero byte and
    // outlive the field. An empty message becomes null.
    const std::string_view message = MessageOf(param, col);
    return {.kind = kind,
            .item = param,
            .row = row,
            .col = col,
            .control = control,
            .limit = limit,
            .message = message.empty() ? nullptr : message.data(),
            .choiceBase = prow.choiceBase,
            .zeroShowsFirst = prow.zeroShowsFirst};
}

// Loads and saves pass over a field that Locate rejects without a word, so this is the check that
// reveals one. An empty span fits.
bool FieldsFit(std::span<const Field> fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const Field& field) { return Locate(field).has_value(); });
}

// Each name appears once, in the order of its first field. The views point at the text NameOf
// returned.
std::vector<std::string_view> ItemNames(std::span<const Field> fields) {
    std::vector<std::string_view> names;
    for (const Field& field : fields) {
        const std::string_view name = NameOf(field.item);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// Tries the strictest match first: the selection, the item's whole text, the word before its first
// space, then its leading number. Typing "5" finds "05 abc" only in the last step, as neither the
// text nor the word "05" equals "5". Within a step the first matching item wins, and empty text
// matches nothing.
std::optional<int> ResolveComboText(const platform::Dialog& dlg, int control) {
    const int selected = dlg.GetCurSel(control);
    if (selected >= 0) return selected;
    const std::string text = dlg.GetWindowText(control);
    const std::string_view typed = Trim(text);
    if (typed.empty()) return std::nullopt;
    const int count = dlg.GetCount(control);
    for (int i = 0; i < count; ++i) {
        if (Trim(dlg.GetItemText(control, i)) == typed) return i;
    }
    for (int i = 0; i < count; ++i) {
        const std::string item = dlg.GetItemText(control, i);
        const size_t space = item.find(' ');
        // This is what lets a bare number find an item that WithDeviceName has extended with a
        // name.
        if (space != std::string::npos && space > 0 && std::string_view(item).substr(0, space) == typed)
            return i;
    }
    if (!std::all_of(typed.begin(), typed.end(), IsDigit)) return std::nullopt;
    const std::optional<uint32_t> number = DigitsValue(typed);
    if (!number) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        // number holds a value here, so an item without a leading number, which yields an empty
        // optional, never compares equal.
        if (LeadingNumber(dlg.GetItemText(control, i)) == number) return i;
    }
    return std::nullopt;
}

// Makes the match visible: typed text becomes a real selection, so the combo shows the item that
// will be used. Text that matches nothing is left as typed.
std::optional<int> SettleCombo(platform::Dialog& dlg, int control) {
    const std::optional<int> index = ResolveComboText(dlg, control);
    if (index && dlg.GetCurSel(control) != *index) dlg.SetCurSel(control, *index);
    return index;
}

// The position in the result is the device number, so a device that still has its factory name
// gets an empty string rather than being left out. Without the converter or the image, the result
// is empty.
std::vector<std::string> GivenDeviceNames(const std::string& imagePath) {
    const ParamItem item = ItemOf(Param::ZdsbName);
    std::vector<std::string> names;
    if (!TextCodecAvailable()) return names;
    ConfigImage image;
    if (!image.OpenRead(imagePath)) return names;
    std::vector<uint8_t> bytes(item.elemSize);
    for (uint32_t d = 0; d < item.cols; ++d) {
        if (!image.ReadElement(item, 0, d, bytes)) {
            // The names read so far are dropped, so the list is either complete or empty.
            names.clear();
            break;
        }
        const std::string name(Trim(ShownGbkField(bytes)));
        // Both sides go through the same decoding and trimming, so a difference in padding alone
        // does not count as a given name.
        const std::string factory(Trim(ShownGbkField(FactoryDeviceName(0, d))));
        names.push_back(name == factory ? std::string() : name);
    }
    image.Close();
    return names;
}

std::string WithDeviceName(std::string numberText, const std::vector<std::string>& names,
                           int device) {
    // A number outside the list, or a device with an empty entry, keeps its plain number;
    // otherwise "5" becomes "5 abc". The space matters, because ResolveComboText splits the item
    // there.
    if (device >= 0 && static_cast<size_t>(device) < names.size() &&
        !names[static_cast<size_t>(device)].empty()) {
        numberText += " " + names[static_cast<size_t>(device)];
    }
    return numberText;
}

// Falls back to taking the typed number as the item's position, for lists whose items do not begin
// with digits: in a list of "设备00", "设备01" and so on, "5" matches no text and selects index 5. It
// fits only lists whose positions are their numbers.
std::optional<int> ResolveNumberedCombo(const platform::Dialog& dlg, int control) {
    if (const std::optional<int> index = ResolveComboText(dlg, control)) return index;
    const std::string text = dlg.GetWindowText(control);
    const std::string_view typed = Trim(text);
    if (typed.empty() || !std::all_of(typed.begin(), typed.end(), IsDigit)) return std::nullopt;
    const std::optional<uint32_t> number = DigitsValue(typed);
    // Positions run from 0 to the count less one, so in a list of 128 items 127 is accepted and
    // 128 is not.
    if (!number || *number >= static_cast<uint32_t>(dlg.GetCount(control))) return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<int> SettleNumberedCombo(platform::Dialog& dlg, int control) {
    const std::optional<int> index = ResolveNumberedCombo(dlg, control);
    if (index && dlg.GetCurSel(control) != *index) dlg.SetCurSel(control, *index);
    return index;
}

// The remembered texts are not cleared here; NoteShown replaces each one as its control is loaded.
void LoadState::MarkLoaded(int key) {
    loaded_ = true;
    key_ = key;
    refusal_ = nullptr;
}

// Only the pointer is kept, for SaveFields to show later, so the message must outlive this state.
// The remembered texts go too, so no emptied edit can count as still showing its loaded text.
void LoadState::MarkFailed(const char* message) {
    loaded_ = false;
    key_ = 0;
    refusal_ = message;
    shown_.clear();
}

// Keeps one entry per control. ShowsAsLoaded accepts any entry that matches, so a second one would
// let a text from an earlier load pass as unchanged and go unsaved.
void LoadState::NoteShown(int control, std::string text) {
    const auto at = std::find_if(shown_.begin(), shown_.end(),
                                 [control](const auto& entry) { return entry.first == control; });
    if (at != shown_.end()) {
        at->second = std::move(text);
    } else {
        shown_.emplace_back(control, std::move(text));
    }
}

bool LoadState::ShowsAsLoaded(int control, std::string_view text) const {
    return std::any_of(shown_.begin(), shown_.end(), [&](const auto& entry) {
        return entry.first == control && entry.second == text;
    });
}

void ShowElement(platform::Dialog& dlg, const Field& field, std::span<const uint8_t> element) {
    switch (field.kind) {
        case FieldKind::Text:
            dlg.SetWindowText(field.control, ShownGbkField(element));
            break;
        case FieldKind::Number: {
            std::string digits = std::to_string(DecodeNumber(element));
            // Pads with zeros on the left only: 7 with shownDigits 3 shows as "007", while a
            // longer number is shown whole.
            if (digits.size() < field.shownDigits) digits.insert(0, field.shownDigits - digits.size(), '0');
            dlg.SetWindowText(field.control, digits);
            break;
        }
        case FieldKind::Flag:
            dlg.SetCheck(field.control, DecodeNumber(element) == 1);
            break;
        case FieldKind::Choice: {
            int64_t value = static_cast<int64_t>(DecodeNumber(element));
            // With choiceBase 1, a stored 3 selects index 2. A stored 0 would give -1 and no
            // selection, unless zeroShowsFirst maps it to the first item. The arithmetic is signed
            // so that -1 can be recognised.
            int64_t index = value == 0 && field.zeroShowsFirst ? 0 : value - field.choiceBase;
            // A value outside the list leaves the combo without a selection.
            bool listed = index >= 0 && index < dlg.GetCount(field.control);
            dlg.SetCurSel(field.control, listed ? static_cast<int>(index) : -1);
            break;
        }
        case FieldKind::Ip:
            // The fixed-size span needs four bytes to be there; LoadField ensures it, because
            // Locate rejects an Ip item of another size.
            dlg.SetWindowText(field.control, FormatIpv4(std::span<const uint8_t, kIpBytes>(
                                                 element.data(), kIpBytes)));
            break;
    }
}

// A cleared check box looks the same as one loaded from 0, so the controls cannot show that a load
// failed. LoadState has to hold that and block the save.
void ClearField(platform::Dialog& dlg, const Field& field) {
    switch (field.kind) {
        case FieldKind::Flag:
            dlg.SetCheck(field.control, false);
            break;
        case FieldKind::Choice:
            dlg.SetCurSel(field.control, -1);
            break;
        case FieldKind::Text:
        case FieldKind::Number:
        case FieldKind::Ip:
            dlg.SetWindowText(field.control, "");
            break;
    }
}

// Returns exactly elemSize bytes for the numeric kinds, or nothing when the control's content
// cannot be stored. It changes neither the control nor the image, so the caller decides how to
// refuse.
std::optional<std::vector<uint8_t>> TakeElement(const platform::Dialog& dlg, const Field& field,
                                                size_t elemSize) {
    switch (field.kind) {
        case FieldKind::Text: {
            // The field holds bytes, not characters; without a limit it may be filled to
            // its last byte. A longer text is refused, never cut.
            const std::string text = dlg.GetWindowText(field.control);
            if (!TakesCharacters(field, text)) return std::nullopt;
            if (platform::Utf8ToGbk(text).size() > TextMax(field, elemSize)) return std::nullopt;
            return EncodeGbkField(text, elemSize, TextMax(field, elemSize));
        }
        case FieldKind::Number: {
            // The count of values the element can hold: 256 for one byte, 65536 for two. Four
            // bytes give 2^32, which needs the 64-bit type.
            uint64_t capacity = uint64_t{1} << (8 * elemSize);
            uint64_t limit =
                field.limit == 0 ? capacity : std::min<uint64_t>(field.limit, capacity);
            // The bound is clamped before the cast, because 2^32 cut to 32 bits would become 0.
            std::optional<uint32_t> value =
                ParseBoundedNumber(dlg.GetWindowText(field.control),
                                   static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX)));
            if (!value) return std::nullopt;
            return EncodeNumber(*value, elemSize);
        }
        case FieldKind::Flag:
            return EncodeNumber(dlg.GetCheck(field.control) ? 1 : 0, elemSize);
        case FieldKind::Choice: {
            // No item is no value: index -1 would store 0xFF (or 0 for position + 1).
            std::optional<int> index = ResolveComboText(dlg, field.control);
            if (!index) return std::nullopt;
            // Undoes the subtraction in ShowElement: index 2 with choiceBase 1 stores 3. A 0 that
            // zeroShowsFirst showed as the first item is therefore stored as choiceBase.
            return EncodeNumber(static_cast<uint64_t>(*index + field.choiceBase), elemSize);
        }
        case FieldKind::Ip: {
            std::optional<std::array<uint8_t, 4>> ip =
                ParseIpv4Text(dlg.GetWindowText(field.control));
            if (!ip) return std::nullopt;
            return std::vector<uint8_t>(ip->begin(), ip->end());
        }
    }
    return std::nullopt;
}

// The parameter's own hint wins; a text is built from kind and limit only when there is none.
std::string AllowedText(const Field& field) {
    const std::string_view hint = ParamRowOf(field.item).hint;
    if (!hint.empty()) return std::string(hint);
    const ParamItem item = ItemOf(field.item);
    switch (field.kind) {
        case FieldKind::Number: {
            // This path has not been through Locate, so the size is capped here to keep the shift
            // in range.
            const uint64_t capacity = uint64_t{1} << (8 * std::min<size_t>(item.elemSize, 4));
            const uint64_t limit =
                field.limit == 0 ? capacity : std::min<uint64_t>(field.limit, capacity);
            // The limit is one past the largest value: one byte without a limit reads "（0-255）".
            return "（0-" + std::to_string(limit - 1) + "）";
        }
        case FieldKind::Ip:
            return "（四段0-255的数字，如192.168.1.100）";
        case FieldKind::Text: {
            const size_t bytes = TextMax(field, item.elemSize);
            if (field.digitsAnd) {
                return "（最多" + std::to_string(bytes) + "位，数字和" + field.digitsAnd + "）";
            }
            if (ParamRowOf(field.item).kind == ValueKind::Name) {
                // A Chinese character takes two bytes in GBK, so 14 bytes read as 7 characters or
                // 14 letters.
                return "（最多" + std::to_string(bytes / 2) + "个汉字或" + std::to_string(bytes) +
                       "个字母、数字）";
            }
            return "（最多" + std::to_string(bytes) + "位）";
        }
        case FieldKind::Flag:
        case FieldKind::Choice:
            break;
    }
    return {};
}

std::string ToolTipOf(const platform::Dialog& dlg, const Field& field) {
    std::string tip(LabelOf(field.item, field.col));
    // AllowedText knows nothing of a combo's items and returns only the hint for a Choice, so that
    // kind is put together below from the hint and the items.
    if (field.kind != FieldKind::Choice) return tip + AllowedText(field);
    tip += ParamRowOf(field.item).hint;
    const std::string items = ComboAllowed(dlg, field.control);
    return items.empty() ? tip : tip + "（可选：" + items + "）";
}

// Meant for a field TakeElement has just refused: it looks at the control's text again to find out
// why. The checks run from the plainest fault to the last one left, which gets the field's own
// message.
std::string RefusalText(const platform::Dialog& dlg, const Field& field, size_t elemSize) {
    const std::string own = field.message ? field.message : "";
    const std::string label(LabelOf(field.item, field.col));
    const std::string text = dlg.GetWindowText(field.control);
    const std::string_view typed = Trim(text);
    switch (field.kind) {
        case FieldKind::Number:
            if (typed.empty()) return label + "不能为空！";
            if (!std::all_of(typed.begin(), typed.end(), IsDigit)) return label + "只能是数字！";
            // Neither empty nor with a stray character, so what remains is a number out of range.
            return own;
        case FieldKind::Ip: {
            if (typed.empty()) return label + "不能为空！";
            // Four parts of one to three digits each, or the text is no address at all.
            bool wellFormed = std::count(typed.begin(), typed.end(), '.') == 3;
            std::string_view rest = typed;
            while (wellFormed) {
                const size_t dot = rest.find('.');
                const std::string_view part = rest.substr(0, dot);
                wellFormed = !part.empty() && part.size() <= 3 &&
                             std::all_of(part.begin(), part.end(), IsDigit);
                if (dot == std::string_view::npos) break;
                rest = rest.substr(dot + 1);
            }
            // A part over 255 is what the field's own "…超限！" says.
            if (!wellFormed) return label + "格式错误！" + AllowedText(field);
            return own;
        }
        case FieldKind::Text: {
            if (!TakesCharacters(field, text)) {
                return label + "只能含数字和" + std::string(field.digitsAnd) + "！";
            }
            // TakeElement refuses text for its characters or its length, and the characters have
            // just been ruled out.
            return label + "超长！" + AllowedText(field);
        }
        case FieldKind::Flag:
        case FieldKind::Choice:
            break;
    }
    (void)elemSize;
    return own;
}

// Works out from the bytes alone what a load and a save would leave in the image, with items
// standing for the combo's list. Nothing is returned for a value the save would refuse. Its rules
// must follow ShowElement and TakeElement when those change.
std::optional<std::vector<uint8_t>> StoredElement(const Field& field,
                                                  std::span<const uint8_t> value,
                                                  std::span<const std::string> items) {
    // Long text overflows here without harm: unsigned arithmetic wraps, and the Text and Ip cases
    // do not use the number.
    const uint64_t number = DecodeNumber(value);
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::Ip:
            // Bytes the edit shows and gives back as they are.
            return std::vector<uint8_t>(value.begin(), value.end());
        case FieldKind::Number: {
            // The edit's text is the decimal number, which the save parses against the limit.
            const uint64_t capacity = uint64_t{1} << (8 * value.size());
            const uint64_t limit =
                field.limit == 0 ? capacity : std::min<uint64_t>(field.limit, capacity);
            if (number >= limit) return std::nullopt;
            return EncodeNumber(number, value.size());
        }
        case FieldKind::Flag:
            // A check box shows ticked for 1 only, and a save stores what it shows.
            return EncodeNumber(number == 1 ? 1 : 0, value.size());
        case FieldKind::Choice: {
            const int64_t v = static_cast<int64_t>(number);
            const int64_t index = v == 0 && field.zeroShowsFirst ? 0 : v - field.choiceBase;
            if (index < 0 || index >= static_cast<int64_t>(items.size())) return std::nullopt;
            // The result can differ from the input: with choiceBase 1 and zeroShowsFirst, a stored
            // 0 comes back as 1.
            return EncodeNumber(static_cast<uint64_t>(index + field.choiceBase), value.size());
        }
    }
    return std::nullopt;
}

namespace {

void FailLoad(platform::Dialog& dlg, std::span<const Field> fields, LoadState& state,
              ImageStatus status) {
    // Emptied, the controls cannot pass one element set's values off as another's.
    for (const Field& field : fields) ClearField(dlg, field);
    // The state is marked before the message box opens, so it already counts as failed while the
    // box waits.
    state.MarkFailed(ImageStatusMessage(status));
    dlg.MessageBox(ImageStatusMessage(status));
}

}  // namespace

// False means the read failed. A field that Locate rejects counts as done, so it does not stop the
// others.
bool LoadField(platform::Dialog& dlg, const Field& field, ConfigImage& image, LoadState& state) {
    std::optional<ParamItem> item = Locate(field);
    if (!item) return true;
    std::vector<uint8_t> element(item->elemSize);
    if (!image.ReadElement(*item, field.row, field.col, element)) return false;
    ShowElement(dlg, field, element);
    if (field.kind == FieldKind::Text) {
        // Read back from the control rather than taken from the decoded bytes, because SaveField
        // compares with what the control returns.
        state.NoteShown(field.control, dlg.GetWindowText(field.control));
    }
    return true;
}

void LoadFields(platform::Dialog& dlg, std::span<const Field> fields, LoadState& state, int key) {
    // Text fields show GBK names: without the converter they would show '?' and save it.
    const bool text = std::any_of(fields.begin(), fields.end(),
                                  [](const Field& f) { return f.kind == FieldKind::Text; });
    if (text && !TextCodecAvailable()) {
        FailLoad(dlg, fields, state, ImageStatus::CodecMissing);
        return;
    }
    ConfigImage image;
    if (!image.OpenRead(state.imagePath)) {
        const bool held = image.LastOpenError() == platform::BinaryFile::OpenError::InUse;
        FailLoad(dlg, fields, state, held ? ImageStatus::InUse : ImageStatus::OpenFailed);
        return;
    }
    // Set before the fields are read; a failure further down goes through FailLoad, which takes it
    // back and empties every control, including those already filled.
    state.MarkLoaded(key);
    for (const Field& field : fields) {
        if (!LoadField(dlg, field, image, state)) {
            image.Close();
            FailLoad(dlg, fields, state, ImageStatus::IoFailed);
            return;
        }
    }
    if (!image.Close()) FailLoad(dlg, fields, state, ImageStatus::IoFailed);
}

std::optional<int> Refusals::Take(int control, std::string_view message) {
    const std::optional<int> index = SettleCombo(dlg_, control);
    if (!index) Refuse(control, message);
    return index;
}

void Refusals::Refuse(int control, std::string_view message) {
    // A disabled control is not counted at all: no message, no focus, and Any stays as it was.
    if (!dlg_.IsWindowEnabled(control)) return;
    const bool first = !any_;
    any_ = true;
    // With placeOf_ set, refusals are collected for Summary and Report. Without it each distinct
    // message is shown at once, and only the first time.
    if (placeOf_) {
        RefusalPlace place = placeOf_(control);
        auto line = std::find_if(lines_.begin(), lines_.end(),
                                 [&](const Line& l) { return l.message == message; });
        if (line == lines_.end()) {
            lines_.push_back({std::string(message), {}, std::move(place.allowed)});
            // push_back may move the lines in memory, so the iterator is taken again.
            line = lines_.end() - 1;
        }
        // Refusals with the same message share one line, which names each place once and keeps the
        // allowed values of the first.
        if (!place.where.empty() &&
            std::find(line->places.begin(), line->places.end(), place.where) == line->places.end())
            line->places.push_back(std::move(place.where));
        if (!place.kept.empty()) kept_.push_back(std::move(place.kept));
    } else if (!message.empty() &&
               std::find(shown_.begin(), shown_.end(), message) == shown_.end()) {
        shown_.emplace_back(message);
        dlg_.MessageBox(std::string(message));
    }
    // Only the first refusal moves the focus, so the installer ends up at the earliest field to
    // correct.
    if (first) dlg_.SetFocus(control);
}

std::string Refusals::Summary(std::string_view stored) const {
    if (lines_.empty()) return {};
    // The 24 linkage slots of an erased device would make a line no box shows whole.
    constexpr size_t kNamedPlaces = 6;
    auto join = [](const std::vector<std::string>& parts) {
        std::string out;
        for (size_t i = 0; i < parts.size() && i < kNamedPlaces; ++i) {
            if (!out.empty()) out += "、";
            out += parts[i];
        }
        // The count is of all the places, not of those left out: 24 places give the first six and
        // then "等24处".
        if (parts.size() > kNamedPlaces) out += "等" + std::to_string(parts.size()) + "处";
        return out;
    };
    std::string text;
    for (const Line& line : lines_) {
        text += line.message;
        if (!line.places.empty()) text += " " + join(line.places);
        if (!line.allowed.empty()) text += "（可选：" + line.allowed + "）";
        text += "\n";
    }
    text += "已保存：" + std::string(stored) + "；保留原值：" + join(kept_) + "。";
    return text;
}

void Refusals::Report(std::string_view stored) {
    // Without placeOf_ no lines are collected, so nothing is shown a second time here.
    if (!lines_.empty()) dlg_.MessageBox(Summary(stored));
}

std::string ComboAllowed(const platform::Dialog& dlg, int control) {
    // Past this many, the first and last item say the range better than a list does.
    constexpr int kListedItems = 10;
    std::vector<std::string> items;
    for (int i = 0; i < dlg.GetCount(control); ++i) {
        std::string item = dlg.GetItemText(control, i);
        if (!Trim(item).empty()) items.push_back(std::move(item));
    }
    if (items.empty()) return {};
    // Ten items are still listed; eleven or more become "first-last", which reads as a range only
    // when the list is in order.
    if (static_cast<int>(items.size()) > kListedItems) return items.front() + "-" + items.back();
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : "、") + item;
    return out;
}

// False means the write failed. A refused value returns true, so the fields after it are still
// saved, and the refusal is found in refusals.
bool SaveField(platform::Dialog& dlg, const Field& field, const LoadState& state,
               ConfigImage& image, Refusals& refusals) {
    std::optional<ParamItem> item = Locate(field);
    if (!item) return true;
    // Left as the load showed it: the padding stays exactly as the image holds it.
    if (field.kind == FieldKind::Text &&
        state.ShowsAsLoaded(field.control, dlg.GetWindowText(field.control))) {
        return true;
    }
    // Settled before the value is taken, so the combo ends up showing the item that is stored even
    // when its number was typed.
    if (field.kind == FieldKind::Choice) SettleCombo(dlg, field.control);
    std::optional<std::vector<uint8_t>> element = TakeElement(dlg, field, item->elemSize);
    if (!element) {
        refusals.Refuse(field.control, RefusalText(dlg, field, item->elemSize));
        return true;
    }
    return image.WriteElement(*item, field.row, field.col, *element);
}

bool SaveFields(platform::Dialog& dlg, std::span<const Field> fields, const LoadState& state) {
    // After a failed load the controls are empty, and saving them would overwrite good values with
    // blanks and zeros.
    if (!state.Loaded()) {
        const char* refusal = state.RefusalMessage();
        dlg.MessageBox(refusal ? refusal : ImageStatusMessage(ImageStatus::OpenFailed));
        return false;
    }
    ConfigImage image;
    if (!image.OpenWrite(state.imagePath)) {
        dlg.MessageBox(ImageOpenFailure(image));
        return false;
    }
    Refusals refusals(dlg);
    for (const Field& field : fields) {
        if (!SaveField(dlg, field, state, image, refusals)) {
            image.Close();
            dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
            return false;
        }
    }
    // The file buffers its writes, so a full disk may only show when it is closed.
    if (!image.Close()) {
        dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
        return false;
    }
    // Accepted fields are in the image by now even when another was refused. False tells the
    // caller that not everything was stored.
    return !refusals.Any();
}

}  // namespace editors
