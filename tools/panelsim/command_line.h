#pragma once
// The panelsim command line, parsed without side effects so that its rules can be tested.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "panelsim/panel_sim.h"

namespace panelsim {

inline constexpr char kAccessCodeEnvironment[] = "PANEL_ACCESS_CODE";

struct CommandLine {
    enum class Transport { kNone, kUdp, kPty };

    bool help = false;
    Transport transport = Transport::kNone;
    std::string udpAddress;
    uint16_t udpPort = 0;
    std::string dumpPath;
    std::string logPath;
    SimOptions sim;
};

struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    std::string error;  // set when commandLine is empty
};

// args excludes the program name. environmentCode is the value of PANEL_ACCESS_CODE, or
// null when it is not set; --code wins over it.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   const char* environmentCode);

std::string HelpText();

// Writes the whole panel memory to path; false with the reason in *error.
bool WriteMemoryDump(const std::string& path, std::span<const uint8_t> memory, std::string* error);

}  // namespace panelsim
