#include "model/config_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace model {

bool ConfigImage::Open(Mode mode, const std::string& path) {
    if (IsOpen()) file_.Close();
    failed_ = false;
    writing_ = mode != Mode::Read;
    return file_.Open(path, mode);
}

bool ConfigImage::OpenNewBeside(const std::string& path) {
    if (IsOpen()) file_.Close();
    failed_ = false;
    writing_ = true;
    return file_.OpenTemporaryBeside(path);
}

bool ConfigImage::Sync() {
    if (!IsOpen() || !file_.Sync()) failed_ = true;
    return !failed_;
}

bool ConfigImage::Close() {
    if (IsOpen() && writing_) Sync();
    if (IsOpen() && !file_.Close()) failed_ = true;
    return !failed_;
}

bool ConfigImage::ReadAt(uint64_t offset, void* out, size_t count) {
    auto* bytes = static_cast<uint8_t*>(out);
    if (!IsOpen()) {
        std::fill_n(bytes, count, kErased);
        failed_ = true;
        return false;
    }
    // Nothing to read may come with no buffer at all (the data of an empty vector).
    if (count == 0) return true;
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

}  // namespace model
