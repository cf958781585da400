#pragma once
// The image in the installer's terms as a handover report (text) or as JSON, and the
// report file the window's 导出报告 writes: the image, what the panel record knows of the
// panel and its writes, and the image compared with the record.

#include <cstdint>
#include <optional>
#include <string>

#include "documents/param_text.h"

namespace documents {

// text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// A linkage whose property is the first item drives nothing, and reports leave it out.
bool LinkInUse(const LinkText& link);

// Devices with their present zones and the linkages in use, keypads, phone numbers,
// reporting, printer, system and network.
std::string ExportText(const ImageView& image, bool showPasswords);
// Every described parameter, grouped by section and subject.
std::string ExportJson(const ImageView& image, bool showPasswords);
// text as a JSON string, quotes included; UTF-8 passes as it is.
std::string JsonString(const std::string& text);

// What the report of a site is made from, and when.
struct ReportSource {
    std::string imagePath;   // the site's image; its folder names the site
    std::string recordPath;  // the site's panel record, which names its panel
    std::string version;     // the tool's
    int64_t wallMs = 0;      // when, by the wall clock
    bool showPasswords = false;
};
// What the header says of a site whose record names no panel.
inline constexpr const char* kNeverWritten = "未写入过";

enum class ReportFormat { Text };

// The handover report, beginning with the site's folder, the panel, the time and the
// version; then the image, what the record knows of the panel and its writes, and the
// image compared with the record. Text is UTF-8 with a byte-order mark. Nothing when the
// image cannot be read.
std::optional<std::string> MakeReport(const ReportSource& source, ReportFormat format);
// The report written to path. "" when written, otherwise the message to show.
std::string WriteReport(const ReportSource& source, const std::string& path,
                        ReportFormat format = ReportFormat::Text);

}  // namespace documents
