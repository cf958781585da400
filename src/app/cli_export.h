#pragma once
// export: the image of the working directory in the installer's terms, as a handover
// report, as the zone table (CSV, the columns import-zones reads), as JSON or as the
// printable handover document.

#include <optional>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/param_text.h"

namespace app::cli {

// A linkage whose property is the first item drives nothing, and reports leave it out.
bool LinkInUse(const LinkText& link);

// The zone table's header line, without its line end.
std::string ZoneTableHeader();
// One CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

// Devices with their present zones and the linkages in use, keypads, phone numbers,
// reporting, printer, system and network.
std::string ExportText(const ImageView& image, bool showPasswords);
// The header and one line per present zone, in UTF-8.
std::string ExportCsv(const ImageView& image);
// Every described parameter, grouped by section and subject.
std::string ExportJson(const ImageView& image, bool showPasswords);

// Prints the working directory's image, or writes it to output (owner-only); html goes to
// the site's handover file unless output names another. 1 when it cannot be read or written.
int RunExport(Format format, bool showPasswords, const std::optional<std::string>& output);

}  // namespace app::cli
