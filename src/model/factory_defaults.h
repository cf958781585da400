#pragma once
// Factory values of every parameter the tool manages, and the start-up creation of a
// missing image.

#include <cstdint>
#include <string>
#include <vector>

#include "model/config_image.h"
#include "model/text_rules.h"

namespace model {

enum class ImageStatus {
    Ok,
    OpenFailed,    // "打开文件失败!"
    CreateFailed,  // "创建文件失败!"
    IoFailed,      // a read or write failed after the open: "读写文件失败!"
    InUse,         // the image is there but another object or program holds it:
                   // "配置文件正被其他程序使用!"
    CodecMissing,  // the names cannot be converted to GBK: kTextCodecMissingMessage
};

// The message a caller shows for a status (empty for Ok).
const char* ImageStatusMessage(ImageStatus status);

// The words every layer's sentences about an image use: a site's problem in the table, a
// compare or report that could not read it, a document not made for it.
inline constexpr const char* kImageUnreadableWords = "配置文件无法读取";
inline constexpr const char* kImageInUseWords = "配置文件正被其他程序使用";
// "配置文件无法读取: PATH": a compare, a report or a summary that could not read it.
std::string ImageUnreadableSentence(const std::string& path);

// Every byte of an image, or why not.
struct WholeImage {
    ImageStatus status = ImageStatus::Ok;
    std::vector<uint8_t> bytes;  // empty unless Ok
};

// The whole image at path, read through one open held for the call only: OpenFailed when it
// is missing or cannot be opened (a folder, a link, no permission), InUse when another
// holder has it, IoFailed when a read or the close fails. The one reading of a whole image
// for every caller that compares, counts or describes it.
WholeImage ReadWholeImage(const std::string& path);

// Puts every factory value into the existing image, all or nothing: the new image is the
// old one's bytes with the factory values over them, written into a file of its own beside
// path, put on the disk and renamed over the old one (whose mode it takes), while the old
// one is held. Any failure leaves the old image exactly as it was and no other file:
// OpenFailed when it is missing or cannot be opened, InUse when another holder has it,
// IoFailed when it cannot be read or the new one cannot be written, CodecMissing (before
// anything is opened) when the names cannot be converted.
ImageStatus WriteFactoryDefaults(const std::string& path = kImageFileName);

// Leaves a readable image untouched; otherwise creates it: 32768 bytes of 0xFF with the
// factory defaults written over them. The new image is built in a file of its own beside
// path and appears under path only complete and on the disk, so a failure part-way leaves
// no image (and no other file) behind: IoFailed. When another program publishes its image
// first, that one is kept and used as an existing one. An existing file is never emptied:
// InUse when another holder has it, CreateFailed when it cannot be read for another reason.
// CodecMissing when a missing image would have to be made without the converter.
ImageStatus CreateImageIfMissing(const std::string& path = kImageFileName);

// The image CreateImageIfMissing makes, as bytes: what every comparison with the factory
// values compares with.
std::vector<uint8_t> FactoryImageBytes();

}  // namespace model
