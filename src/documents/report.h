#pragma once
// The image in the installer's terms as a handover report (text) or as JSON, and the
// report file the window's 导出报告 writes: the image, what the panel record knows of the
// panel and its writes, and the image compared with the record.

#include <string>

#include "documents/param_text.h"

namespace documents {

// A linkage whose property is the first item drives nothing, and reports leave it out.
bool LinkInUse(const LinkText& link);

// Devices with their present zones and the linkages in use, keypads, phone numbers,
// reporting, printer, system and network.
std::string ExportText(const ImageView& image, bool showPasswords);
// Every described parameter, grouped by section and subject.
std::string ExportJson(const ImageView& image, bool showPasswords);

// The report of the image at imagePath with the panel record at recordPath, written to
// path. "" when written, otherwise the message to show.
std::string WriteReport(const std::string& imagePath, const std::string& recordPath,
                        const std::string& path);

}  // namespace documents
