#pragma once
// The command line's own words around a write, in one place (the system's texts it shares
// with the window come from app/window_texts.h).

#include <string>

#include "cli/options.h"

namespace cli::texts {

// "Writing the selected items: passwords, only what differs from the panel record over UDP
// to 10.0.0.190 port 4017\n": what a write is about to do, and over which line.
std::string WriteAnnouncement(const Options& o);
// The same for a resumed write.
std::string ResumeAnnouncement(const Options& o);
// After `defaults --yes`.
std::string DefaultsDone(const std::string& image);
// --timeout ran out with the run still going.
std::string GaveUp(int64_t timeoutMs);

}  // namespace cli::texts
