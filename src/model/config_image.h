#pragma once
// The configuration image PanelCfgV20.pel: a flat byte image addressed by parameter
// address. Every access is one element: exactly elemSize bytes at
// address + (row * cols + col) * elemSize.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/param_map.h"
#include "platform/system/file.h"

namespace model {

inline constexpr const char* kImageFileName = "PanelCfgV20.pel";
inline constexpr uint32_t kImageFillLength = 32768;  // bytes of 0xFF a new image starts with
inline constexpr uint8_t kErased = 0xFF;             // what the panel and a new image hold
inline constexpr uint8_t kAbsentZoneType = 254;      // ZONE-SORT of a zone its device lacks

class ConfigImage {
  public:
    using Mode = platform::BinaryFile::Mode;

    bool Open(Mode mode, const std::string& path = kImageFileName);
    bool OpenRead(const std::string& path = kImageFileName) { return Open(Mode::Read, path); }
    bool OpenWrite(const std::string& path = kImageFileName) {
        return Open(Mode::WriteInPlace, path);
    }
    bool OpenCreate(const std::string& path = kImageFileName) { return Open(Mode::Create, path); }
    // Opens a new, empty file beside path, for an image that is to appear under path only
    // once it is complete (platform::PublishNewFile). Path() names the file.
    bool OpenNewBeside(const std::string& path = kImageFileName);
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Path() const { return file_.Path(); }
    platform::BinaryFile::OpenError LastOpenError() const { return file_.LastOpenError(); }
    // False when a read or write failed since the open (or the close itself failed). A file
    // opened for writing is put on the disk first (Sync), so that whoever reports a save,
    // an import or a reset as done reports it of bytes a power cut cannot take back.
    bool Close();
    // Puts everything written on the disk. False when it, or any read or write since the
    // open, failed.
    bool Sync();
    bool Failed() const { return failed_; }
    uint64_t Length() const { return file_.Length(); }

    // Reads count bytes from offset. Bytes past the end of the file read as kErased, so
    // an older, shorter image gives defined bytes. False on an I/O failure.
    bool ReadAt(uint64_t offset, void* out, size_t count);
    bool WriteAt(uint64_t offset, const void* data, size_t count);

    // Element access; out / data must hold exactly item.elemSize bytes.
    bool ReadElement(const ParamItem& item, uint32_t row, uint32_t col, std::span<uint8_t> out);
    std::vector<uint8_t> ReadElement(const ParamItem& item, uint32_t row, uint32_t col);
    bool WriteElement(const ParamItem& item, uint32_t row, uint32_t col,
                      std::span<const uint8_t> data);

  private:
    platform::BinaryFile file_;
    bool writing_ = false;
    bool failed_ = false;
};

// --- element encodings ------------------------------------------------------------------
// Text fields are encoded by the text rules (model/text_rules.h).

inline uint16_t DecodeBe16(std::span<const uint8_t> b) {
    return static_cast<uint16_t>(b[0] * 256 + b[1]);
}
inline std::vector<uint8_t> EncodeBe16(uint32_t v) {
    return {static_cast<uint8_t>((v / 256) & 0xFF), static_cast<uint8_t>(v % 256)};
}

}  // namespace model
