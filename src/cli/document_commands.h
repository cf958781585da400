#pragma once
// The commands that print or read the site's documents: diff, export and import-zones.
// What they show is the documents library's; here is only where it goes and the exit
// status.

#include <optional>
#include <string>

#include "cli/options.h"
#include "model/site.h"

namespace cli {

// diff A B: prints the lines; 0 when equal, 1 when different, 2 when a side is unreadable.
int RunDiff(const std::string& before, const std::string& after);

// Prints the working directory's image, or writes it to output (owner-only); html goes to
// the site's handover file unless output names another. 1 when it cannot be read or written.
// since: the handover adds the changes since that version (a label or a number).
int RunExport(const model::Site& site, Format format, bool showPasswords,
              const std::optional<std::string>& output,
              const std::optional<std::string>& since = std::nullopt);

// import-zones FILE into the working directory's image: 0 when written, 1 otherwise.
int RunImportZones(const model::Site& site, const std::string& path);

}  // namespace cli
