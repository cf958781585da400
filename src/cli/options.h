#pragma once
// The command line's arguments: a table of options, each with its argument kind, what it
// does to the parsed options and its line of help. Parsing touches nothing: a bad
// argument list is refused before the image or the panel is reached.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "download/job_cursor.h"
#include "office/exit_codes.h"
#include "platform/system/console.h"

namespace cli {

inline constexpr const char* kProgram = "panelcfg-cli";

// The exit statuses, as the batch of writes reads them back (office/exit_codes.h).
inline constexpr int kExitOk = office::kExitOk;
inline constexpr int kExitFailed = office::kExitFailed;
inline constexpr int kExitUsage = office::kExitUsage;
inline constexpr int kExitInterrupted = office::kExitInterrupted;

enum class Command {
    Help,
    Version,
    Write,
    Defaults,
    VerifyDump,
    Diff,
    Export,
    ImportZones,
    Sites,
    ForgetPanel,
    Check,
    History,
    Restore,
    Label,
    SiteInfo,
    CopyFrom
};
enum class Format { Text, Csv, Json, Html };
enum class Job { Names, Items, All, Boot, Voice };

// A job: its option, the run's job it starts and how the output names it.
struct JobInfo {
    Job job;
    const char* option;
    download::Job run;
    const char* description;
};
const JobInfo& InfoOf(Job job);

struct Options {
    Command command = Command::Help;
    std::string dir;
    std::optional<int64_t> timeoutMs;
    // write
    std::optional<Job> job;
    std::vector<int> items;  // item check boxes, in the order given, no repeats
    std::optional<int> com;
    std::optional<std::string> portDevice;  // a serial device by its path
    std::optional<std::string> deviceIp;
    std::optional<std::string> destinationPort;  // as a plain decimal number
    std::optional<std::string> sourcePort;
    // Only the frames whose bytes the panel record does not show the panel holding.
    bool changedOnly = false;
    // The last unfinished write again, only what the panel did not accept.
    bool resume = false;
    std::optional<std::string> tracePath;  // every frame and answer into this file
    // The run's figures and its end as JSON lines on stdout (office/write_events.h)
    // instead of the lines and the bar a person reads.
    bool progressJson = false;
    // write --sites: the sites (or folders of sites) written together, each into its own
    // panel, at most parallel at once
    bool batch = false;
    std::vector<std::string> siteFolders;
    std::optional<size_t> parallel;
    // defaults, forget-panel
    bool confirmed = false;
    // defaults, import-zones, forget-panel, write: change the site although another
    // process (a window) holds its lease
    bool force = false;
    // verify-dump
    std::string dumpPath;
    // diff: the two images, site folders or panel records
    std::vector<std::string> diffPaths;
    // export
    std::optional<Format> format;
    bool showPasswords = false;
    // Where export writes, owner-only; html goes to the site's handover file without it.
    std::optional<std::string> outputPath;
    // import-zones
    std::string importPath;
    // sites: the folder whose sites are listed, and the text a listed site's cells hold
    std::string sitesRoot;
    std::string search;
    // Who the versions this command makes name as technician (the site history).
    std::optional<std::string> technician;
    // restore, label: the version; label: its label
    int version = 0;
    std::string labelText;
    // site-info --set KEY=VALUE, in the order given
    std::vector<std::pair<std::string, std::string>> cardSets;
    // export --format html: the changes since the newest version with this label
    std::optional<std::string> since;
    // check: the folders below which other sites naming the site's panel are looked for
    std::vector<std::string> amongRoots;
    // copy-from: where the values come from (a site, an image or "factory"), the items
    // (their command-line names), and whether only to list what would change; with
    // --sites (batch), the sites or folders of sites in siteFolders
    std::string copySource;
    std::vector<std::string> copyItems;
    bool dryRun = false;
};

// The commands that change a site (its image or its record), which refuse a site that
// another process has open, unless --force.
bool ChangesSite(Command command);

// Either the options or the reason they are refused.
struct ParseResult {
    std::optional<Options> options;
    std::string error;
};

// args without the program name. An option given to a command its row in the option table
// does not name is refused before any option is applied, with the command's usage lines.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The words that name a command ("write", "forget-panel" …), as the parser reads them.
struct CommandWord {
    const char* word;
    Command command;
};
std::span<const CommandWord> CommandWords();

// Every spelling of every option in the table ("--output" and "-o" both), and whether it
// takes a value.
struct OptionSpelling {
    std::string name;
    bool takesValue;
};
std::vector<OptionSpelling> OptionSpellings();

// Whether the option table lets command take option (any of its spellings).
bool OptionBelongsTo(std::string_view option, Command command);

// The help's usage lines of command ("Usage: panelcfg-cli …", then "  or:  …" on lines of
// their own), with no newline after the last.
std::string UsageOf(Command command);

// Who reads the help: in which language, and on which system (whose devices and shell
// it names).
struct HelpReader {
    bool chinese = false;
    platform::console::System system = platform::console::System::Posix;
};
// This process's reader: Chinese when the user's language is, this system.
HelpReader ThisReader();

std::string HelpText(const HelpReader& reader);
// For ThisReader().
std::string HelpText();

// Prints "panelcfg-cli: text" on stderr; returns kExitFailed.
int Fail(const std::string& text);
// The text of the last Fail, for the end a JSON report gives when no run said why.
const std::string& LastFailure();

}  // namespace cli
