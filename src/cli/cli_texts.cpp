/*
 * Builds the sentences the command line prints around a write. Both announcements end with the
 * same line description, which also supplies the line end, while the time-out text has none.
 */
#include "cli/cli_texts.h"

#include <algorithm>

#include "app/item_boxes.h"
#include "link/serial_port.h"

namespace cli::texts {

namespace {

// " over ..." and the line end.
std::string OverTheLine(const Options& o) {
    // A COM number wins over a device name, and UDP is what remains, so without either of them
    // both the IP and the port must be set.
    if (o.com) {
        return " over COM" + std::to_string(*o.com) + " (" +
               panel_link::SerialPort::DeviceName(*o.com) + ")\n";
    }
    if (o.portDevice) return " over " + *o.portDevice + "\n";
    return " over UDP to " + *o.deviceIp + " port " + *o.destinationPort + "\n";
}

}  // namespace

// The job must be set. Items are named in the order of kItemBoxes, not as they were given: the
// first follows ": ", the later ones ", ".
std::string WriteAnnouncement(const Options& o) {
    std::string text = std::string("Writing ") + InfoOf(*o.job).description;
    if (*o.job == Job::Items) {
        const char* separator = ": ";
        for (const app::ItemBox& box : app::kItemBoxes) {
            if (std::find(o.items.begin(), o.items.end(), box.controlId) == o.items.end()) continue;
            text += separator;
            text += box.cliKey;
            separator = ", ";
        }
    }
    if (o.changedOnly) text += ", only what differs from the panel record";
    return text + OverTheLine(o);
}

std::string ResumeAnnouncement(const Options& o) {
    return "Resuming the last unfinished write, only what the panel did not accept," +
           OverTheLine(o);
}

std::string DefaultsDone(const std::string& image) {
    return "Every parameter of " + image + " is at its factory value.\n";
}

// Whole seconds, rounded down: 90500 ms reads as 90 s.
std::string GaveUp(int64_t timeoutMs) {
    return "gave up after " + std::to_string(timeoutMs / 1000) + " s: the run had not ended";
}

}  // namespace cli::texts
