#include "model/config_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool ConfigImage::Open(Mode mode, const std::string& path) {
    if (IsOpen()) file_.Close();
    failed_ = false;
    return file_.Open(path, mode);
}

bool ConfigImage::OpenNewBeside(const std::string& path) {
    if (IsOpen()) file_.Close();
    failed_ = false;
    return file_.OpenTemporaryBeside(path);
}

bool ConfigImage::Sync() {
    if (!IsOpen() || !file_.Sync()) failed_ = true;
    return !failed_;
}

bool ConfigImage::Close() {
    if (IsOpen() && !file_.Close()) failed_ = true;
    return !failed_;
}

bool ConfigImage::ReadAt(uint64_t offset, void* out, size_t count) {
    auto* bytes = static_cast<uint8_t*>(out);
    if (!IsOpen()) {
        std::memset(bytes, kErased, count);
        failed_ = true;
        return false;
    }
    const uint64_t length = file_.Length();
    const size_t present =
        offset >= length ? 0 : static_cast<size_t>(std::min<uint64_t>(count, length - offset));
    size_t got = 0;
    if (present > 0 && file_.Seek(offset)) got = file_.Read(bytes, present);
    // What an older, shorter image lacks reads as erased memory, never as stale buffer bytes.
    std::memset(bytes + got, kErased, count - got);
    if (got != present) {
        failed_ = true;
        return false;
    }
    return true;
}

bool ConfigImage::WriteAt(uint64_t offset, const void* data, size_t count) {
    if (IsOpen() && file_.Seek(offset) && file_.Write(data, count)) return true;
    failed_ = true;
    return false;
}

namespace {

// An element outside the parameter's shape (or an item that was never looked up, whose
// shape is empty) is refused rather than read or written over a neighbour.
bool ValidElement(const ParamItem& item, uint32_t row, uint32_t col, size_t bytes) {
    return row < item.rows && col < item.cols && bytes == item.elemSize;
}

}  // namespace

bool ConfigImage::ReadElement(const ParamItem& item, uint32_t row, uint32_t col,
                              std::span<uint8_t> out) {
    if (!ValidElement(item, row, col, out.size())) {
        std::fill(out.begin(), out.end(), kErased);
        return false;
    }
    return ReadAt(ElementOffset(item, row, col), out.data(), out.size());
}

std::vector<uint8_t> ConfigImage::ReadElement(const ParamItem& item, uint32_t row, uint32_t col) {
    std::vector<uint8_t> bytes(item.elemSize, kErased);
    ReadElement(item, row, col, bytes);
    return bytes;
}

bool ConfigImage::WriteElement(const ParamItem& item, uint32_t row, uint32_t col,
                               std::span<const uint8_t> data) {
    if (!ValidElement(item, row, col, data.size())) return false;
    return WriteAt(ElementOffset(item, row, col), data.data(), data.size());
}

uint32_t ParseDecimalText(std::string_view text) {
    constexpr uint32_t kInvalid = 255;
    if (text.empty() || text.size() > 5) return kInvalid;
    uint32_t sum = 0;
    uint32_t place = 1;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c < '0' || c > '9') return kInvalid;
        sum += static_cast<uint32_t>(c - '0') * place;
        place *= 10;
    }
    return sum;
}

std::string DecodeTextField(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

std::vector<uint8_t> EncodeTextField(std::string_view text, size_t width, size_t maxText) {
    std::vector<uint8_t> field(width, 0);
    const size_t n = std::min({text.size(), maxText, width});
    std::copy_n(text.begin(), n, field.begin());
    return field;
}

std::string FormatIpText(std::span<const uint8_t, 4> bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}
