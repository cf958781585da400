#include "editors/fields.h"

#include <algorithm>
#include <string>

#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/gbk.h"

namespace editors {

namespace {

constexpr size_t kIpBytes = 4;
// Numbers, flags and choices are unsigned big-endian values of one to four bytes.
constexpr size_t kMaxNumberBytes = 4;

uint64_t DecodeNumber(std::span<const uint8_t> bytes) {
    uint64_t v = 0;
    for (uint8_t b : bytes) v = v * 256 + b;
    return v;
}

std::vector<uint8_t> EncodeNumber(uint64_t v, size_t width) {
    std::vector<uint8_t> out(width);
    for (size_t i = width; i-- > 0; v /= 256) out[i] = static_cast<uint8_t>(v % 256);
    return out;
}

// The item of the field, when the map has it and the field's element lies inside it with a
// size the field's kind can hold. Anything else is skipped: an editor never touches bytes
// outside the item it means.
std::optional<ParamItem> Locate(const Field& field) {
    ParamItem item;
    if (!LookupParam(field.item, item)) return std::nullopt;
    if (field.row >= item.rows || field.col >= item.cols || item.elemSize == 0) {
        return std::nullopt;
    }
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

}  // namespace

std::optional<uint32_t> ParseBoundedNumber(std::string_view text, uint32_t limit) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint32_t value = ParseDecimalText(text);
    if (value >= limit) return std::nullopt;
    return value;
}

std::optional<std::array<uint8_t, 4>> ParseIpText(std::string_view text) {
    if (std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        size_t dot = text.find('.');
        std::optional<uint32_t> part = ParseBoundedNumber(text.substr(0, dot), 256);
        if (!part) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(*part);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return bytes;
}

void ShowElement(platform::Dialog& dlg, const Field& field, std::span<const uint8_t> element) {
    switch (field.kind) {
        case FieldKind::Text:
            dlg.SetWindowText(field.control, platform::GbkToUtf8(DecodeTextField(element)));
            break;
        case FieldKind::Number:
            dlg.SetWindowText(field.control, std::to_string(DecodeNumber(element)));
            break;
        case FieldKind::Flag:
            dlg.SetCheck(field.control, DecodeNumber(element) == 1);
            break;
        case FieldKind::Choice: {
            int64_t value = static_cast<int64_t>(DecodeNumber(element));
            int64_t index = value == 0 && field.zeroShowsFirst ? 0 : value - field.choiceBase;
            // A value outside the list leaves the combo without a selection.
            bool listed = index >= 0 && index < dlg.GetCount(field.control);
            dlg.SetCurSel(field.control, listed ? static_cast<int>(index) : -1);
            break;
        }
        case FieldKind::Ip:
            dlg.SetWindowText(field.control, FormatIpText(std::span<const uint8_t, kIpBytes>(
                                                 element.data(), kIpBytes)));
            break;
    }
}

std::optional<std::vector<uint8_t>> TakeElement(const platform::Dialog& dlg, const Field& field,
                                                size_t elemSize) {
    switch (field.kind) {
        case FieldKind::Text: {
            // The field holds bytes, not characters: cut the GBK text so that no half of a
            // double-byte character is left at the end.
            std::string gbk = platform::Utf8ToGbk(dlg.GetWindowText(field.control));
            return EncodeTextField(platform::CutGbk(gbk, elemSize), elemSize, elemSize);
        }
        case FieldKind::Number: {
            uint64_t capacity = uint64_t{1} << (8 * elemSize);
            uint64_t limit =
                field.limit == 0 ? capacity : std::min<uint64_t>(field.limit, capacity);
            std::optional<uint32_t> value =
                ParseBoundedNumber(dlg.GetWindowText(field.control),
                                   static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX)));
            if (!value) return std::nullopt;
            return EncodeNumber(*value, elemSize);
        }
        case FieldKind::Flag:
            return EncodeNumber(dlg.GetCheck(field.control) ? 1 : 0, elemSize);
        case FieldKind::Choice: {
            int sel = dlg.GetCurSel(field.control);
            uint64_t none = field.choiceBase == 0 ? 0xFF : 0;
            return EncodeNumber(sel < 0 ? none : static_cast<uint64_t>(sel + field.choiceBase),
                                elemSize);
        }
        case FieldKind::Ip: {
            std::optional<std::array<uint8_t, 4>> ip =
                ParseIpText(dlg.GetWindowText(field.control));
            if (!ip) return std::nullopt;
            return std::vector<uint8_t>(ip->begin(), ip->end());
        }
    }
    return std::nullopt;
}

void LoadFields(platform::Dialog& dlg, std::span<const Field> fields) {
    ConfigImage image;
    if (!image.OpenRead()) {
        dlg.MessageBox(ImageStatusMessage(ImageStatus::OpenFailed));
        return;
    }
    for (const Field& field : fields) {
        std::optional<ParamItem> item = Locate(field);
        if (!item) continue;
        std::vector<uint8_t> element(item->elemSize);
        if (!image.ReadElement(*item, field.row, field.col, element)) {
            image.Close();
            dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
            return;
        }
        ShowElement(dlg, field, element);
    }
    if (!image.Close()) dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
}

void SaveFields(platform::Dialog& dlg, std::span<const Field> fields) {
    ConfigImage image;
    if (!image.OpenWrite()) {
        dlg.MessageBox(ImageStatusMessage(ImageStatus::OpenFailed));
        return;
    }
    for (const Field& field : fields) {
        std::optional<ParamItem> item = Locate(field);
        if (!item) continue;
        std::optional<std::vector<uint8_t>> element = TakeElement(dlg, field, item->elemSize);
        if (!element) {
            if (field.message) dlg.MessageBox(field.message);
            continue;
        }
        if (!image.WriteElement(*item, field.row, field.col, *element)) {
            image.Close();
            dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
            return;
        }
    }
    // The file buffers its writes, so a full disk may only show when it is closed.
    if (!image.Close()) dlg.MessageBox(ImageStatusMessage(ImageStatus::IoFailed));
}

}  // namespace editors
