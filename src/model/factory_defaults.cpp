#include "model/factory_defaults.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/direct_file.h"
#include "platform/system/gbk.h"

namespace model {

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
        case ImageStatus::InUse:
            return "配置文件正被其他程序使用!";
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

// Writes one parameter element by element. Parameters the map does not know are passed
// over; every value is laid into exactly elemSize bytes (zeros after a shorter value).
class DefaultsWriter {
  public:
    explicit DefaultsWriter(ConfigImage& image) : image_(&image) {}
    // Into bytes, which grow (with zeros, as a file written past its end) to hold each
    // element.
    explicit DefaultsWriter(std::vector<uint8_t>& bytes) : bytes_(&bytes) {}

    template <typename ValueOf>
    void Each(const char* name, ValueOf valueOf) {
        ParamItem item;
        if (!LookupParam(name, item)) return;
        Bytes element(item.elemSize);
        for (uint32_t r = 0; r < item.rows; ++r) {
            for (uint32_t c = 0; c < item.cols; ++c) {
                const Bytes value = valueOf(r, c);
                std::fill(element.begin(), element.end(), uint8_t{0});
                std::copy_n(value.begin(), std::min(value.size(), element.size()), element.begin());
                Put(item, r, c, element);
            }
        }
    }

    void All(const char* name, const Bytes& value) {
        Each(name, [&](uint32_t, uint32_t) { return value; });
    }

    // Element 0 only; the other elements keep what they hold.
    void First(const char* name, const Bytes& value) {
        ParamItem item;
        if (!LookupParam(name, item)) return;
        Bytes element(item.elemSize, 0);
        std::copy_n(value.begin(), std::min(value.size(), element.size()), element.begin());
        Put(item, 0, 0, element);
    }

  private:
    void Put(const ParamItem& item, uint32_t r, uint32_t c, const Bytes& element) {
        if (image_) {
            image_->WriteElement(item, r, c, element);
            return;
        }
        const size_t at = ElementOffset(item, r, c);
        if (bytes_->size() < at + element.size()) bytes_->resize(at + element.size(), 0);
        std::copy(element.begin(), element.end(),
                  bytes_->begin() + static_cast<std::ptrdiff_t>(at));
    }

    ConfigImage* image_ = nullptr;
    std::vector<uint8_t>* bytes_ = nullptr;
};

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Converts a formatted UTF-8 name to GBK and keeps the first 16 bytes of the work
// buffer: the 15 bytes of text and the NUL behind it.
Bytes GbkName(const char* utf8) {
    const std::string gbk = platform::Utf8ToGbk(utf8);
    Bytes buffer(kNameBytes, 0);
    std::copy_n(gbk.begin(), std::min<size_t>(gbk.size(), kNameBytes - 1), buffer.begin());
    return buffer;
}

Bytes DeviceName(uint32_t d) {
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

Bytes ZoneName(uint32_t zoneIndex) {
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
Bytes Linkage(uint32_t slot, uint32_t zoneIndex) {
    const uint32_t d = zoneIndex / kZonesPerDevice;
    if (slot >= 2) return {static_cast<uint8_t>(d), 1};
    const uint8_t firstBoard = slot == 0 ? 60 : 62;
    if (d <= 63) return {firstBoard, static_cast<uint8_t>(d + 1)};
    return {static_cast<uint8_t>(firstBoard + 1), static_cast<uint8_t>(d - 63)};
}

void WriteAllDefaults(DefaultsWriter& w) {
    w.All("P-PWS", Text("735982"));
    w.All("P-PWP", Text("482917"));
    static const char* const kUserPasswords[] = {"639148", "751836", "826473", "917365",
                                                 "284751", "395162", "395162", "395162"};
    w.Each("P-PWU", [](uint32_t, uint32_t slot) { return Text(kUserPasswords[slot % 8]); });
    w.All("P-AL8X", Text("000000"));
    w.First("PWU-DISARM-EN", {0});
    w.All("ALARM-TIME", EncodeBe16(180));
    w.All("EXIT-TIME", EncodeBe16(10));
    w.All("ENTER-TIME", EncodeBe16(30));
    w.Each("FOLLOW-ALARM", [](uint32_t keypad, uint32_t) {
        return Bytes{static_cast<uint8_t>(keypad == 0 ? 1 : 0)};
    });
    w.All("FOLLOW-OPT", {0});
    w.All("ZDSB-KEYPAD", {0});
    w.Each("ZDSB-ATTR", [](uint32_t, uint32_t d) {
        return Bytes{static_cast<uint8_t>(d >= 60 && d <= 63 ? 5 : 1)};
    });
    w.All("TEL-NUM", Bytes(15, ' '));
    w.All("TEL-RING-NUM", {5});
    w.All("TEL-ARM-REPORT", {0});
    w.All("TEL-TEST-TIME", EncodeBe16(0));
    w.All("TEL-ALARM-ID", EncodeBe16(1000));
    w.All("TEL-ALARM-ATTR", {4});
    w.All("TEL-ARM-ATTR", {5});
    w.All("IP-ADDR", {0, 0, 0, 0});
    w.All("GATE-ADDR", {0, 0, 0, 0});
    w.All("UDP-S-PORT", EncodeBe16(4015));
    w.All("UDP-D-PORT", EncodeBe16(4015));
    w.All("CENTER1-IP-ADDR", {0, 0, 0, 0});
    w.All("CENTER2-IP-ADDR", {0, 0, 0, 0});
    w.All("IP-CEN-SPEC", {2});
    w.All("IP-MASK", {255, 255, 255, 0});
    w.All("COMM-ADDR", {0});
    w.All("RS232-SPEC", {1});
    w.All("BAT-TRL-EN", {0});
    w.All("PRN-ENABLE", {0});
    w.All("PRN-ALARM-EN", {1});
    w.All("PRN-TRL-EN", {0});
    w.All("PRN-OPT-EN", {0});
    w.All("PRN-TEST-TIME", EncodeBe16(24));
    w.Each("ZDSB-NAME", [](uint32_t, uint32_t d) { return DeviceName(d); });
    w.Each("ZONE-NAME", [](uint32_t, uint32_t i) { return ZoneName(i); });
    w.All("ZONE-SORT", {1});
    w.Each("ZONE-LD", Linkage);
    static const uint8_t kLinkageAttr[] = {5, 4, 3};
    w.Each("LD-ATTR", [](uint32_t slot, uint32_t) { return Bytes{kLinkageAttr[slot % 3]}; });
}

}  // namespace

namespace {

using OpenError = platform::BinaryFile::OpenError;

// What an open that failed on a file that is there comes to: held by another, or otherwise.
ImageStatus OpenFailure(const ConfigImage& image, ImageStatus otherwise) {
    return image.LastOpenError() == OpenError::InUse ? ImageStatus::InUse : otherwise;
}

// Start-up's view of an image that may be there: usable as it is, or why not.
ImageStatus UseExisting(const std::string& path) {
    ConfigImage image;
    if (!image.OpenRead(path)) return OpenFailure(image, ImageStatus::CreateFailed);
    image.Close();
    return ImageStatus::Ok;
}

}  // namespace

ImageStatus WriteFactoryDefaults(const std::string& path) {
    if (!TextCodecAvailable()) return ImageStatus::CodecMissing;
    ConfigImage old;
    if (!old.OpenRead(path)) return OpenFailure(old, ImageStatus::OpenFailed);
    std::vector<uint8_t> bytes(static_cast<size_t>(old.Length()));
    if (!old.ReadAt(0, bytes.data(), bytes.size())) return ImageStatus::IoFailed;

    // The old image is only read: whatever happens to the new one (a full disk, a cut), the
    // name keeps naming the old image until the new one is whole on the disk.
    ConfigImage image;
    if (!image.OpenNewBeside(path)) return ImageStatus::IoFailed;
    const std::string temporary = image.Path();
    image.WriteAt(0, bytes.data(), bytes.size());
    DefaultsWriter writer(image);
    WriteAllDefaults(writer);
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
    DefaultsWriter writer(bytes);
    WriteAllDefaults(writer);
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
    DefaultsWriter writer(image);
    WriteAllDefaults(writer);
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
