#pragma once
// The pieces every parameter editor is made of: a field binds one control to one element
// of one image item, and knows how to show the element's bytes and how to turn the
// control back into bytes, or into the field's own message when the installer's text
// cannot be stored. An editor is then a list of fields, loaded and saved in list order
// inside one open of the image.

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/config_image.h"
#include "model/params.h"
#include "platform/dialog/dialog.h"

namespace editors {

enum class FieldKind {
    Text,    // edit: text ending at the first NUL or at the element's end (passwords, numbers)
    Number,  // edit: big-endian unsigned number shown in decimal
    Flag,    // check box: 1 = ticked; any other byte reads as clear
    Choice,  // combo: stored value = index of the item it stands for + choiceBase
    Ip,      // edit: four bytes in dotted order, shown as 10.0.0.190
};

struct Field {
    FieldKind kind = FieldKind::Text;
    model::Param item = model::Param::PPws;
    uint32_t row = 0;
    uint32_t col = 0;
    int control = 0;
    // Number: the first value that is rejected (kThreeDigitLimit for a 0-999 field).
    // Text: the most bytes of GBK it holds (a name: all but its NUL); 0 for the element's
    // every byte.
    uint32_t limit = 0;
    // Number, Ip and Choice: shown when the control's text cannot be stored.
    const char* message = nullptr;
    // Choice: the stored value of the first item.
    int choiceBase = 0;
    // Choice: a stored 0 shows the first item instead of no selection.
    bool zeroShowsFirst = false;
    // Number: shown with leading zeros to this many digits (a four-digit ID keeps "0123").
    uint8_t shownDigits = 0;
    // Text: the characters it takes besides digits, or every character when null (a
    // phone number: digits, '*' and '#').
    const char* digitsAnd = nullptr;
};

// The field of column col of row row of param, bound to control: its kind, limit, message
// and choice are the parameter's row's (model/params.h).
Field FieldOf(model::Param param, int control, uint32_t row = 0, uint32_t col = 0);

// The text rules every editor goes through: the editors call each of them only from here.

// Number: the limit of the three-digit fields (times and intervals, 0 to 999).
inline constexpr uint32_t kThreeDigitLimit = model::kThreeDigitLimit;
// Number: the limit of a UDP port field, 0 to 65535.
inline constexpr uint32_t kPortLimit = model::kPortLimit;

// The installer's UTF-8 text as a GBK text field of width bytes holding at most maxText
// bytes of text, cut so that no half of a double-byte character is left at the end.
std::vector<uint8_t> EncodeGbkField(std::string_view utf8, size_t width, size_t maxText);

// A GBK text field (ending at the first NUL or at the field's end) as UTF-8.
std::string DecodeGbkField(std::span<const uint8_t> field);

// A GBK text field as its edit shows it: without the spaces that pad it at its end (the
// factory pads names to the full field), so that typing goes on where the visible text
// ends rather than past the field's last byte. Leading spaces are part of the text.
std::string ShownGbkField(std::span<const uint8_t> field);

// The names the installer gave the devices, by device number (0 to 127): empty where a
// device has none or still has its factory name ("05号设备" says no more than the number).
// Empty where the image cannot be read.
std::vector<std::string> GivenDeviceNames(const std::string& imagePath);

// A device's number as the lists show it, with its given name beside it: "设备05 前门",
// "05 前门" (numberText is "设备05" or "05").
std::string WithDeviceName(std::string numberText, const std::vector<std::string>& names,
                           int device);

// The item a combo stands for: its selected item, or else the item its typed text names:
// the text (trimmed) equal to an item's text or to its first word (its number before a
// device's name), or a number equal to the number an item
// begins with, so "5" and "05" both name the item "05" or "5:...". Nothing for any other
// text: a combo that stores an item never stores a guess.
std::optional<int> ResolveComboText(const platform::Dialog& dlg, int control);

// ResolveComboText, and a combo resolved from its text then selects that item, so what the
// installer sees is what is saved.
std::optional<int> SettleCombo(platform::Dialog& dlg, int control);

// For a combo whose item i stands for number i (the devices, 0 to 127, whatever their
// items say): ResolveComboText, or else typed digits n name item n, so "5" and "127" name
// device 5 and the panel's own zones.
std::optional<int> ResolveNumberedCombo(const platform::Dialog& dlg, int control);
std::optional<int> SettleNumberedCombo(platform::Dialog& dlg, int control);

// What the controls of an editor hold between a load and a save. Until a load has filled
// them, a save is refused: controls still showing another element set (or nothing) must
// never be written under the number the selector now shows.
class LoadState {
  public:
    // The image the fields are loaded from and saved to: the site's, as its editor was
    // given it.
    std::string imagePath = model::kImageFileName;

    bool Loaded() const { return loaded_; }
    // The selector's value (device, keypad) the controls were loaded for; 0 for editors
    // without one.
    int Key() const { return key_; }
    // The message a refused save shows: the one the failed load showed.
    const char* RefusalMessage() const { return refusal_; }

    // What the text fields showed is kept until the next failed load.
    void MarkLoaded(int key = 0);
    void MarkFailed(const char* message);
    // A text field shows its element without its padding (ShownGbkField), so its text
    // cannot give the element's bytes back; while the text stays as the load showed it,
    // the save leaves the element's bytes exactly as they were.
    void NoteShown(int control, std::string text);
    bool ShowsAsLoaded(int control, std::string_view text) const;

  private:
    bool loaded_ = false;
    int key_ = 0;
    const char* refusal_ = nullptr;
    std::vector<std::pair<int, std::string>> shown_;
};

// Puts the element's bytes into the field's control. A text shows without its padding
// spaces (ShownGbkField), so a text of nothing but spaces shows as empty: in a digit-only
// edit the installer's digits would otherwise land behind them, past the end of the field.
void ShowElement(platform::Dialog& dlg, const Field& field, std::span<const uint8_t> element);

// Leaves the field's control empty: no text, no tick, no selection.
void ClearField(platform::Dialog& dlg, const Field& field);

// The bytes a save writes for the field (elemSize of them), or nullopt when the control's
// text is rejected (a combo that resolves to no item included); the caller then shows
// field.message and keeps the element as it is.
std::optional<std::vector<uint8_t>> TakeElement(const platform::Dialog& dlg, const Field& field,
                                                size_t elemSize);

// Why the save refuses the control's text, as the installer reads it: an empty field, a
// number with other characters, an address that is no address or has a part over 255, a
// text longer than the field (with its limit), a character the field does not take; else
// the field's own message (a number over its limit, a choice naming no item).
std::string RefusalText(const platform::Dialog& dlg, const Field& field, size_t elemSize);

// What a field takes, as its tooltip and a refusal say it: its hint, or the range or the
// limit its row gives.
std::string AllowedText(const Field& field);

// The bytes a save stores for the field when its control is given value, an element another
// image holds (a copy from another site), or nullopt where the control could not show it
// and the save would refuse it with field.message: a number at or over the field's limit,
// a choice no one of the combo's items stands for. items are the combo's, from its template.
std::optional<std::vector<uint8_t>> StoredElement(const Field& field,
                                                  std::span<const uint8_t> value,
                                                  std::span<const std::string> items);

// What typing may leave in the fields' edits: an address field only digits and dots. A text
// is never cut while typed or pasted: a text longer than its field is refused by the save,
// which says the limit, so the installer sees everything typed and chooses what to drop.
// Each field's control also takes its tooltip (ToolTipOf).
void ApplyInputRules(platform::Dialog& dlg, std::span<const Field> fields);

// The tooltip of a field's control: its label, then what it takes (AllowedText, or a
// combo's items), from the parameter's row.
std::string ToolTipOf(const platform::Dialog& dlg, const Field& field);

// Whether every field's element lies inside its parameter with a size its kind can hold:
// a field that does not is never loaded or saved, so each editor's test asks this.
bool FieldsFit(std::span<const Field> fields);

// The distinct parameter names of fields, in list order.
std::vector<std::string_view> ItemNames(std::span<const Field> fields);

// Loads the fields in order from the image, which is opened for the call only, and marks
// state loaded for key. A field whose element lies outside its parameter, or whose kind
// cannot hold the element (FieldsFit says which), is skipped. A failed open or read shows its
// message, empties every field's control and marks state failed.
void LoadFields(platform::Dialog& dlg, std::span<const Field> fields, LoadState& state,
                int key = 0);

// Where a refused control stands, for an editor that says every refusal of a save in one
// box: the place ("防区6", "防区5 2号联动"), what keeps its stored value ("防区6类型") and
// what the control would take ("屏蔽、立即、…", "00-127").
struct RefusalPlace {
    std::string where;
    std::string kept;
    std::string allowed;
};

// The save policy every editor shares: a control whose text cannot be stored is refused
// with its field's message, each message once however many fields share it (the 24
// linkage slots of an erased device would otherwise bring 24 boxes), a disabled control
// never (it cannot have been typed into: it shows what the load found), and the first
// refused control gets the focus, so the installer goes on from there.
//
// Made with placeOf, it shows nothing while the save goes on: Report then says every
// refusal in one box, a line per message beginning with it and naming each place and what
// is allowed, and a last line with what was stored and what was kept.
class Refusals {
  public:
    explicit Refusals(platform::Dialog& dlg) : dlg_(dlg) {}
    Refusals(platform::Dialog& dlg, std::function<RefusalPlace(int control)> placeOf)
        : dlg_(dlg), placeOf_(std::move(placeOf)) {}

    // The item the combo stands for, or nothing once the combo has been refused.
    std::optional<int> Take(int control, std::string_view message);
    void Refuse(int control, std::string_view message);
    bool Any() const { return any_; }

    // The one box's text (empty when nothing was refused); stored names what the save
    // wrote ("设备05的其余设置").
    std::string Summary(std::string_view stored) const;
    // Shows Summary in one box when anything was refused.
    void Report(std::string_view stored);

  private:
    struct Line {
        std::string message;
        std::vector<std::string> places;
        std::string allowed;
    };
    platform::Dialog& dlg_;
    std::function<RefusalPlace(int control)> placeOf_;
    std::vector<std::string> shown_;
    std::vector<Line> lines_;
    std::vector<std::string> kept_;
    bool any_ = false;
};

// What a combo would take, for a refusal: its items (those with text), or the first and
// the last where there are more than a reader takes in at once.
std::string ComboAllowed(const platform::Dialog& dlg, int control);

// Saves one field into the open image under the shared policy. False only when the image
// could not be written (the caller stops and says so); a refused field keeps its bytes.
bool SaveField(platform::Dialog& dlg, const Field& field, const LoadState& state,
               model::ConfigImage& image, Refusals& refusals);

// Reads one field's element from the open image and shows it (a text noted as shown, so
// that a save leaves its padding). True when the element was read or lies outside its
// parameter; false when the read failed.
bool LoadField(platform::Dialog& dlg, const Field& field, model::ConfigImage& image,
               LoadState& state);

// Saves the fields in order. Refused, with the failed load's message, while state is not
// loaded. A rejected field is refused as Refusals says (its message, in order, while the
// save goes on) and keeps its bytes in the image; everything else is written. A failed open writes
// nothing and never creates the image. True when every field was stored.
bool SaveFields(platform::Dialog& dlg, std::span<const Field> fields, const LoadState& state);

}  // namespace editors
