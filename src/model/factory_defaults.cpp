#include "model/factory_defaults.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "model/params.h"
#include "platform/system/direct_file.h"
#include "platform/system/gbk.h"

namespace model {

std::string ImageUnreadableSentence(const std::string& path) {
    return std::string(kImageUnreadableWords) + ": " + path;
}

const char* ImageStatusMessage(ImageStatus status) {
    switch (status) {
        case ImageStatus::Ok:
            return "";
        case ImageStatus::OpenFailed:
            return "打开文件失败!";
        case ImageStatus::CreateFailed:
            return "创建文件失败!";
        case ImageStatus::IoFailed:
            return "读写文件失败!";
        case ImageStatus::InUse: {
            static const std::string message = std::string(kImageInUseWords) + "!";
            return message.c_str();
        }
        case ImageStatus::CodecMissing:
            return kTextCodecMissingMessage;
    }
    return "";
}

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNameBytes = 16;
constexpr uint32_t kOwnZonesDevice = 127;  // the panel's built-in zones
constexpr uint32_t kZonesPerDevice = 8;

// Lays value into exactly elemSize bytes (zeros after a shorter value).
Bytes Element(const ParamItem& item, std::span<const uint8_t> value) {
    Bytes element(item.elemSize, 0);
    std::copy_n(value.begin(), std::min(value.size(), element.size()), element.begin());
    return element;
}

// A formatted UTF-8 name as its field: the names fit their 15 bytes of GBK, and one that
// did not would be cut as the installer's are.
Bytes GbkName(const char* utf8) { return EncodeNameField(utf8, kNameBytes); }

// Every parameter's factory value as its row gives it, handed to put element by element in the
// map's order (a parameter naming others' bytes has none, so no two values land on one byte).
template <typename Put>
void LayAllDefaults(Put put) {
    for (const ParamRow& prow : Params()) {
        const ParamItem item = ItemOf(prow.id);
        const Factory& factory = prow.factory;
        const std::span<const uint8_t> fixed(factory.value.bytes.data(), factory.value.size);
        switch (factory.scope) {
            case Factory::Scope::None:
                break;
            case Factory::Scope::FirstElement:
                put(item, 0, 0, Element(item, fixed));
                break;
            case Factory::Scope::Every:
            case Factory::Scope::Computed:
                for (uint32_t r = 0; r < item.rows; ++r) {
                    for (uint32_t c = 0; c < item.cols; ++c) {
                        const Bytes value = factory.computed ? factory.computed(r, c)
                                                             : Bytes(fixed.begin(), fixed.end());
                        put(item, r, c, Element(item, value));
                    }
                }
                break;
        }
    }
}

void WriteAllDefaults(ConfigImage& image) {
    LayAllDefaults([&](const ParamItem& item, uint32_t r, uint32_t c, const Bytes& element) {
        image.WriteElement(item, r, c, element);
    });
}

// Into bytes, which grow (with zeros, as a file written past its end) to hold each element.
void WriteAllDefaults(Bytes& bytes) {
    LayAllDefaults([&](const ParamItem& item, uint32_t r, uint32_t c, const Bytes& element) {
        const size_t at = ElementOffset(item, r, c);
        if (bytes.size() < at + element.size()) bytes.resize(at + element.size(), 0);
        std::copy(element.begin(), element.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    });
}

}  // namespace

std::vector<uint8_t> FactoryUserPassword(uint32_t, uint32_t slot) {
    static const char* const kUserPasswords[] = {"639148", "751836", "826473", "917365",
                                                 "284751", "395162", "395162", "395162"};
    const char* text = kUserPasswords[slot % 8];
    return Bytes(text, text + std::strlen(text));
}

std::vector<uint8_t> FactoryFollowAlarm(uint32_t keypad, uint32_t) {
    return Bytes{static_cast<uint8_t>(keypad == 0 ? 1 : 0)};
}

std::vector<uint8_t> FactoryDeviceAttribute(uint32_t, uint32_t d) {
    return Bytes{static_cast<uint8_t>(d >= 60 && d <= 63 ? 5 : 1)};
}

std::vector<uint8_t> FactoryDeviceName(uint32_t, uint32_t d) {
    const int n = static_cast<int>(d);
    char utf8[64];
    if (d >= 60 && d <= 63) {
        std::snprintf(utf8, sizeof utf8, "%02d号指示灯板   ", n - 60);
    } else if (d < 100) {
        std::snprintf(utf8, sizeof utf8, "%02d号设备       ", n);
    } else if (d < kOwnZonesDevice) {
        std::snprintf(utf8, sizeof utf8, " %03d号设备     ", n);
    } else {
        std::snprintf(utf8, sizeof utf8, "主机本身       ");
    }
    return GbkName(utf8);
}

std::vector<uint8_t> FactoryZoneName(uint32_t, uint32_t zoneIndex) {
    const int d = static_cast<int>(zoneIndex / kZonesPerDevice);
    const int z = static_cast<int>(zoneIndex % kZonesPerDevice);
    char utf8[64];
    if (d < static_cast<int>(kOwnZonesDevice)) {
        std::snprintf(utf8, sizeof utf8, " %03d设备防区%d", d, z + 1);
    } else {
        std::snprintf(utf8, sizeof utf8, "主机自带的防区%d", z + 1);
    }
    return GbkName(utf8);
}

// Slots 0 and 1 drive one point a device on a pair of indicator boards (60/61 and 62/63).
// Devices 0 to 63 take points 1 to 64 of the first board, devices 64 to 127 points 1 to 64
// of the second, so every device, the panel's own included, gets a point the zone editor
// can show. Slot 2 drives point 1 of the zone's own device.
std::vector<uint8_t> FactoryLinkage(uint32_t slot, uint32_t zoneIndex) {
    const uint32_t d = zoneIndex / kZonesPerDevice;
    if (slot >= 2) return {static_cast<uint8_t>(d), 1};
    const uint8_t firstBoard = slot == 0 ? 60 : 62;
    if (d <= 63) return {firstBoard, static_cast<uint8_t>(d + 1)};
    return {static_cast<uint8_t>(firstBoard + 1), static_cast<uint8_t>(d - 63)};
}

std::vector<uint8_t> FactoryLinkProperty(uint32_t slot, uint32_t) {
    static const uint8_t kLinkageAttr[] = {5, 4, 3};
    return Bytes{kLinkageAttr[slot % 3]};
}

namespace {

using OpenError = platform::BinaryFile::OpenError;

// What an open that failed on a file that is there comes to: held by another, or otherwise.
ImageStatus OpenFailure(const ConfigImage& image, ImageStatus otherwise) {
    return image.LastOpenError() == OpenError::InUse ? ImageStatus::InUse : otherwise;
}

// Every byte of an open image.
bool ReadAll(ConfigImage& image, std::vector<uint8_t>& bytes) {
    bytes.assign(static_cast<size_t>(image.Length()), 0);
    return image.ReadAt(0, bytes.data(), bytes.size());
}

// Start-up's view of an image that may be there: usable as it is, or why not.
ImageStatus UseExisting(const std::string& path) {
    ConfigImage image;
    if (!image.OpenRead(path)) return OpenFailure(image, ImageStatus::CreateFailed);
    image.Close();
    return ImageStatus::Ok;
}

}  // namespace

WholeImage ReadWholeImage(const std::string& path) {
    ConfigImage image;
    if (!image.OpenRead(path)) return {OpenFailure(image, ImageStatus::OpenFailed), {}};
    WholeImage whole;
    const bool read = ReadAll(image, whole.bytes);
    if (!image.Close() || !read) return {ImageStatus::IoFailed, {}};
    return whole;
}

ImageStatus WriteFactoryDefaults(const std::string& path) {
    if (!TextCodecAvailable()) return ImageStatus::CodecMissing;
    ConfigImage old;
    if (!old.OpenRead(path)) return OpenFailure(old, ImageStatus::OpenFailed);
    std::vector<uint8_t> bytes;
    if (!ReadAll(old, bytes)) return ImageStatus::IoFailed;

    // The old image is only read: whatever happens to the new one (a full disk, a cut), the
    // name keeps naming the old image until the new one is whole on the disk.
    ConfigImage image;
    if (!image.OpenNewBeside(path)) return ImageStatus::IoFailed;
    const std::string temporary = image.Path();
    image.WriteAt(0, bytes.data(), bytes.size());
    WriteAllDefaults(image);
    const bool onDisk = image.Sync();
    if (!image.Close() || !onDisk) {
        platform::RemoveFile(temporary);
        return ImageStatus::IoFailed;
    }
    // Where the system lets a held file be replaced, the old image is replaced while held,
    // so that no other program writes into it in between and loses its writes to the
    // rename; where it does not (a file held on Windows), it is replaced right after.
    bool replaced = platform::RenameFile(temporary, path, platform::RenameFailure::KeepTemporary);
    old.Close();
    if (!replaced) replaced = platform::RenameFile(temporary, path);
    if (!replaced) {
        platform::RemoveFile(temporary);
        return ImageStatus::IoFailed;
    }
    return ImageStatus::Ok;
}

std::vector<uint8_t> FactoryImageBytes() {
    std::vector<uint8_t> bytes(kImageFillLength, kErased);
    WriteAllDefaults(bytes);
    return bytes;
}

ImageStatus CreateImageIfMissing(const std::string& path) {
    ConfigImage image;
    if (image.OpenRead(path)) {
        image.Close();
        return ImageStatus::Ok;
    }
    // A file that is there but could not be read (no permission, another holder, not a
    // file at all) keeps its content: only a missing image is made.
    if (image.LastOpenError() != OpenError::NotFound) {
        return OpenFailure(image, ImageStatus::CreateFailed);
    }

    if (!TextCodecAvailable()) return ImageStatus::CodecMissing;
    // Built whole under a name of its own, the image appears under path in one step: no
    // program ever opens it half written or half filled, and of two programs making it at
    // the same moment one publishes its image and the other uses that one.
    if (!image.OpenNewBeside(path)) return ImageStatus::CreateFailed;
    const std::string temporary = image.Path();
    const std::vector<uint8_t> fill(kImageFillLength, kErased);
    image.WriteAt(0, fill.data(), fill.size());
    WriteAllDefaults(image);
    const bool onDisk = image.Sync();
    if (!image.Close() || !onDisk) {
        platform::RemoveFile(temporary);
        return ImageStatus::IoFailed;
    }
    switch (platform::PublishNewFile(temporary, path)) {
        case platform::PublishResult::Published:
            return ImageStatus::Ok;
        case platform::PublishResult::AlreadyExists:
            return UseExisting(path);
        case platform::PublishResult::Failed:
            break;
    }
    return ImageStatus::CreateFailed;
}

}  // namespace model
