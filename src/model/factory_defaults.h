#pragma once
// Factory values of every parameter the tool manages, and the start-up creation of a
// missing image.

#include <string>

#include "model/config_image.h"

enum class ImageStatus {
    Ok,
    OpenFailed,    // "打开文件失败!"
    CreateFailed,  // "创建文件失败!"
    IoFailed,      // a read or write failed after the open: "读写文件失败!"
};

// The message a caller shows for a status (empty for Ok).
const char* ImageStatusMessage(ImageStatus status);

// Writes every factory value into the existing image (write-in-place open).
ImageStatus WriteFactoryDefaults(const std::string& path = kImageFileName);

// Leaves a readable image untouched; otherwise creates it, fills 32768 bytes of 0xFF and
// writes the factory defaults. An existing file that cannot be opened for reading (no
// permission, held by another program) is never emptied: CreateFailed.
ImageStatus CreateImageIfMissing(const std::string& path = kImageFileName);
