#pragma once
// The pieces every parameter editor is made of: a field binds one control to one element
// of one image item, and knows how to show the element's bytes and how to turn the
// control back into bytes, or into the field's own message when the installer's text
// cannot be stored. An editor is then a list of fields, loaded and saved in list order
// inside one open of the image.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace editors {

enum class FieldKind {
    Text,    // edit: text ending at the first NUL or at the element's end (passwords, numbers)
    Number,  // edit: big-endian unsigned number shown in decimal
    Flag,    // check box: 1 = ticked; any other byte reads as clear
    Choice,  // combo: stored value = selected index + choiceBase
    Ip,      // edit: four bytes in dotted order, shown as 010.000.000.190
};

struct Field {
    FieldKind kind = FieldKind::Text;
    std::string_view item;  // parameter map name
    uint32_t row = 0;
    uint32_t col = 0;
    int control = 0;
    // Number: the first value that is rejected (1000 for a 0-999 field).
    uint32_t limit = 0;
    // Number and Ip: shown when the control's text cannot be stored.
    const char* message = nullptr;
    // Choice: the stored value of the first item. A list stored as its position writes
    // 0xFF with nothing selected; a list stored as position + 1 writes 0.
    int choiceBase = 0;
    // Choice: a stored 0 shows the first item instead of no selection.
    bool zeroShowsFirst = false;
};

// Text of one to five ASCII digits whose value is below limit; nothing otherwise. Stricter
// than ParseDecimalText, which turns every malformed text into 255 and so lets an empty
// edit through any range that admits 255.
std::optional<uint32_t> ParseBoundedNumber(std::string_view text, uint32_t limit);

// Dotted IPv4 text: exactly three dots, each part one to five ASCII digits (leading zeros
// allowed) with a value of at most 255. Inverse of FormatIpText.
std::optional<std::array<uint8_t, 4>> ParseIpText(std::string_view text);

// Puts the element's bytes into the field's control.
void ShowElement(platform::Dialog& dlg, const Field& field, std::span<const uint8_t> element);

// The bytes a save writes for the field (elemSize of them), or nullopt when the control's
// text is rejected; the caller then shows field.message and keeps the element as it is.
std::optional<std::vector<uint8_t>> TakeElement(const platform::Dialog& dlg, const Field& field,
                                                size_t elemSize);

// Loads the fields in order from the image, which is opened for the call only. A field
// whose item the map lacks, or whose element lies outside the item, is skipped silently.
// A failed open shows the open message and leaves every control as it was; a failed read
// shows the I/O message and stops the load there.
void LoadFields(platform::Dialog& dlg, std::span<const Field> fields);

// Saves the fields in order. A rejected field shows its message (in order, while the save
// goes on) and keeps its bytes in the image; everything else is written. A failed open
// writes nothing and never creates the image.
void SaveFields(platform::Dialog& dlg, std::span<const Field> fields);

}  // namespace editors
