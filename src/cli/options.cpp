/*
 * Turns the command line into checked Options or a refusal, and writes the help from the same
 * tables. ParseArguments first collects the options and positional arguments, then finds the
 * command, refuses options that do not belong to it, applies the rest in order and leaves the
 * combinations to Finish. Appliers such as ApplyItems read the command, so it must be set before
 * they run. HelpText joins fixed texts with lines made from kUsageLines and kOptions. Fail prints
 * an error and keeps its text for LastFailure.
 */
#include "cli/options.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "app/site_copy.h"
#include "model/site_card.h"
#include "link/udp_channel.h"
#include "office/batch_write.h"
#include "platform/system/console.h"

namespace console = platform::console;

using namespace app;
using namespace model;
using namespace panel_link;

namespace cli {

namespace {

// Width of the left column in SectionHelp: usage text is padded to 22 characters and the
// explanation starts right after. The help texts are broken by hand to fit beside it, so a wider
// column makes longer lines.
constexpr size_t kHelpColumn = 22;
constexpr const char* kOneJob = "give exactly one job: --all, --names, --items, --boot or --voice";
constexpr const char* kOneTransport =
    "give exactly one transport: --com N, --port DEVICE or --udp IP";

// Ties each job option to the download job it starts. ApplyJob and InfoOf look a row up and
// dereference it without testing for the end, so an option applied by ApplyJob, and a Job passed
// to InfoOf, must have a row here.
constexpr JobInfo kJobs[] = {
    {Job::Names, "--names", download::Job::Names, "the device and zone names"},
    {Job::Items, "--items", download::Job::SelectedItems, "the selected items"},
    {Job::All, "--all", download::Job::AllParameters, "all parameters"},
    {Job::Boot, "--boot", download::Job::BootFile, "the boot file (the parameter map text)"},
    {Job::Voice, "--voice", download::Job::VoiceFile, "the voice file PanelAlarmAudio.wav"},
};

// What one parse has gathered so far. The first positional argument is the command word; the
// checkers count it too, so a command's own first argument is positional[1].
struct ParseState {
    Options o;
    std::vector<std::string> positional;
};

// Declared ahead because Given points to a row, while the row itself needs the Apply type that
// follows.
struct CliOption;
// An option as given: its row, its spelling and its value.
struct Given {
    // Points into the constant kOptions table, so it stays valid for the whole parse.
    const CliOption* entry;
    // Kept as typed without the value, so that a refusal of -o says -o and not --output, and so
    // that ApplyJob and ApplyPort can tell which option called them.
    std::string option;
    std::string value;
};

// What an option does with its value; an empty text, or why the arguments are refused.
using Apply = std::string (*)(ParseState& s, std::string_view option, const std::string& value);

// A Value option takes the part after '=' or else the next argument. A Flag is refused when it
// comes with '='.
enum class ArgKind { Flag, Value };
// Decides where the help shows the option. HelpText asks SectionHelp for Job, Transport and
// General, so Hidden options are parsed as usual but get no line of their own there; the fixed
// texts or the synopsis mention them.
enum class Section { Hidden, Job, Transport, General };

// The commands an option belongs to, one bit each.
using CommandSet = uint32_t;
// Sets one bit at each command's enumerator value: a command whose value is 3 adds 0x8. Being
// constexpr, the sets in kOptions are built at compile time.
constexpr CommandSet Of(std::initializer_list<Command> commands) {
    CommandSet set = 0;
    for (Command c : commands) set |= CommandSet{1} << static_cast<unsigned>(c);
    return set;
}
constexpr bool Holds(CommandSet set, Command c) { return (set >> static_cast<unsigned>(c)) & 1u; }
// A shift by 32 or more is undefined for a 32-bit set. The test looks at CopyFrom alone, so it
// guards the sets as long as no command has a larger value; a command added after it should take
// its place here.
static_assert(static_cast<unsigned>(Command::CopyFrom) < 32, "a command set holds 32");
// --help and --version: they end the reading wherever they stand.
constexpr CommandSet kEveryCommand = ~CommandSet{0};
constexpr CommandSet kWrite = Of({Command::Write});
// The options that describe the line to a panel. Write sends over it; forget-panel uses the same
// options merely to work out the panel's name.
constexpr CommandSet kLine = Of({Command::Write, Command::ForgetPanel});
// The commands that change a site: --force belongs to them, and a live lease of another
// process refuses them.
constexpr CommandSet kChangesSite = Of({Command::Write, Command::Defaults, Command::ImportZones,
                                        Command::ForgetPanel, Command::Restore, Command::Label,
                                        Command::CopyFrom});
// The commands that make a version of the site's history, whose author --technician names.
constexpr CommandSet kMakesVersions =
    Of({Command::Write, Command::Defaults, Command::ImportZones, Command::Restore,
        Command::SiteInfo, Command::CopyFrom});
// Every command that works on the site in the current directory.
constexpr CommandSet kInSite =
    Of({Command::Write, Command::Defaults, Command::ForgetPanel, Command::VerifyDump,
        Command::Export, Command::ImportZones, Command::Check, Command::History, Command::Restore,
        Command::Label, Command::SiteInfo, Command::CopyFrom});

// An option's row. Which commands take it is decided here and nowhere else: the parser
// refuses an option on any command its row does not name, before applying any, so a new
// option belongs to no command until its row says so.
struct CliOption {
    const char* name;
    const char* alias;  // another spelling, or nullptr
    ArgKind kind;
    // Runs after the command is known and the option has been accepted for it. It checks the value
    // by itself; rules that involve other options wait for Finish.
    Apply apply;
    CommandSet commands;
    Section section;
    // Also fixes the layout: when it does not fit the column with its indent, SectionHelp puts the
    // explanation on the next line. Hidden rows leave it empty.
    const char* usage;  // the option as the help shows it
    const char* help;   // lines of help, each further line starting at kHelpColumn
    bool listsItems;    // the help goes on with the item names
};

// Decimal digits only, no sign, at most max.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t max) {
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow
    // and the comparison with max is sound. Leading zeros are accepted but count towards the 18:
    // "007" gives 7.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Joined with commas and no spaces, the form --items itself takes, so a name or the whole list can
// be copied from the error message.
std::string ItemKeyList() {
    std::string list;
    for (const ItemBox& box : kItemBoxes) {
        if (!list.empty()) list += ",";
        list += box.cliKey;
    }
    return list;
}

// Replaces whatever command the line names. ParseArguments calls this while it is still reading
// and returns at once, so the command's own rules are not applied.
std::string ApplyHelp(ParseState& s, std::string_view, const std::string&) {
    s.o.command = Command::Help;
    return "";
}

std::string ApplyVersion(ParseState& s, std::string_view, const std::string&) {
    s.o.command = Command::Version;
    return "";
}

// Only an empty name is refused here; main checks that the directory can be listed. Given twice,
// the later one counts.
std::string ApplyDir(ParseState& s, std::string_view, const std::string& value) {
    if (value.empty()) return "--dir needs a directory";
    s.o.dir = value;
    return "";
}

// Converts to milliseconds: 90 is stored as 90000, and the upper limit as 1000000000. Zero is
// refused rather than taken as no limit, which is expressed by leaving the option out.
std::string ApplyTimeout(ParseState& s, std::string_view, const std::string& value) {
    auto seconds = ParseWholeNumber(value, 1000000);
    if (!seconds || *seconds == 0) {
        return "--timeout needs a whole number of seconds from 1 to 1000000";
    }
    s.o.timeoutMs = *seconds * 1000;
    return "";
}

// Shared by the job flags, and by ApplyItems for a write. A second job is refused even when it
// repeats the first.
std::string ApplyJob(ParseState& s, std::string_view option, const std::string&) {
    if (s.o.job) return kOneJob;
    // The option's text selects the row. The result is used without a test for the end, which
    // holds because the options that reach this function all stand in kJobs.
    s.o.job = std::find_if(std::begin(kJobs), std::end(kJobs), [&](const JobInfo& j) {
                  return option == j.option;
              })->job;
    return "";
}

// The option means two things. For copy-from the names are parsed by app::ParseItemList, which
// also knows 'all', and kept as keys. For write it is a job as well as a list, and the names
// become the control ids of the window's item boxes.
std::string ApplyItems(ParseState& s, std::string_view option, const std::string& value) {
    if (s.o.command == Command::CopyFrom) {
        if (!s.o.copyItems.empty()) return "--items given twice";
        std::string unknown;
        auto keys = app::ParseItemList(value, &unknown);
        if (!keys || value.empty()) {
            return "--items: unknown item '" + unknown + "'; the items are all or " + ItemKeyList();
        }
        s.o.copyItems = std::move(*keys);
        return "";
    }
    // Called first, so that --items beside another job is refused before its list is read.
    if (std::string error = ApplyJob(s, option, value); !error.empty()) return error;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        // On the last name comma is npos, and the oversized length makes substr stop at the end of
        // the text. For "a,b" the first pass takes "a" and moves start to 2; the second takes "b"
        // and returns. "a,,b" and "a," both produce an empty name, which is refused.
        const std::string key = value.substr(start, comma - start);
        if (key.empty())
            return "--items needs a comma-separated list of items from " + ItemKeyList();
        auto box = std::find_if(std::begin(kItemBoxes), std::end(kItemBoxes),
                                [&](const ItemBox& b) { return key == b.cliKey; });
        if (box == std::end(kItemBoxes)) {
            return "--items: unknown item '" + key + "'; the items are " + ItemKeyList();
        }
        std::vector<int>& items = s.o.items;
        // A name given twice adds its control once, and the list keeps the order of first mention.
        if (std::find(items.begin(), items.end(), box->controlId) == items.end()) {
            items.push_back(box->controlId);
        }
        if (comma == std::string::npos) return "";
        start = comma + 1;
    }
}

// The ports do not count as a transport on their own, which lets CheckWrite say that --dport and
// --sport need --udp.
bool HasTransport(const Options& o) { return o.com || o.portDevice || o.deviceIp; }

// The three transport options exclude one another through the same HasTransport test, so a second
// one is refused whatever their order, even when it repeats the first.
std::string ApplyCom(ParseState& s, std::string_view, const std::string& value) {
    if (HasTransport(s.o)) return kOneTransport;
    auto n = ParseWholeNumber(value, mainwin::kComPortCount);
    if (!n || *n == 0) return "--com needs a port number from 1 to 8 (COM1 to COM8)";
    s.o.com = static_cast<int>(*n);
    return "";
}

std::string ApplyDevice(ParseState& s, std::string_view, const std::string& value) {
    if (HasTransport(s.o)) return kOneTransport;
    if (value.empty()) return "--port needs a serial device such as /dev/ttyUSB0";
    s.o.portDevice = value;
    return "";
}

std::string ApplyUdp(ParseState& s, std::string_view, const std::string& value) {
    if (HasTransport(s.o)) return kOneTransport;
    // Checked here by the window's own rule, so a bad address is an argument error and
    // not a message box after the image has been touched.
    if (!ParseIpv4Text(value)) {
        return "--udp: '" + value + "' is not an IPv4 address such as 10.0.0.190";
    }
    // The address is kept as text; parsing it above served as the check.
    s.o.deviceIp = value;
    return "";
}

// Handles both port options. The reference picks the field to fill, so the test for a repeated
// option and the assignment below work on the same one.
std::string ApplyPort(ParseState& s, std::string_view option, const std::string& value) {
    const bool destination = option == "--dport";
    auto& slot = destination ? s.o.destinationPort : s.o.sourcePort;
    if (slot) return std::string(option) + " given twice";
    // Port 0 is no destination; 65535 is the value the window reads as an error.
    auto port = ParseWholeNumber(value, kPortTextError - 1);
    // Zero is refused for the destination alone; as a source port it asks the system for a free
    // one.
    if (!port || (destination && *port == 0)) {
        return std::string(option) + " needs a port number from " + (destination ? "1" : "0") +
               " to 65534";
    }
    // Stored again from the number, so "04017" becomes "4017" and later users see one spelling.
    slot = std::to_string(*port);
    return "";
}

// Does not choose a job. CheckWrite fills in Job::All when none was named, and CheckBatchWrite
// insists on this flag.
std::string ApplyChanged(ParseState& s, std::string_view, const std::string&) {
    s.o.changedOnly = true;
    return "";
}

std::string ApplyResume(ParseState& s, std::string_view, const std::string&) {
    s.o.resume = true;
    return "";
}

std::string ApplyTrace(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.tracePath) return "--trace given twice";
    if (value.empty()) return "--trace needs a FILE";
    s.o.tracePath = value;
    return "";
}

std::string ApplyProgress(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.progressJson) return "--progress given twice";
    if (value != "json") return "--progress takes json";
    s.o.progressJson = true;
    return "";
}

// Just marks the batch. The folders are ordinary positional arguments and are collected by
// CheckBatchWrite or CheckCopyFrom, once the command and the source are known.
std::string ApplySites(ParseState& s, std::string_view, const std::string&) {
    s.o.batch = true;
    return "";
}

// Leaves the field unset unless the option is given, so CheckWrite can refuse --parallel without
// --sites and CheckBatchWrite can supply the default.
std::string ApplyParallel(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.parallel) return "--parallel given twice";
    const auto n = ParseWholeNumber(value, static_cast<int64_t>(office::kMaxParallel));
    if (!n || *n == 0) {
        return "--parallel needs a number of sites from 1 to " +
               std::to_string(office::kMaxParallel);
    }
    s.o.parallel = static_cast<size_t>(*n);
    return "";
}

std::string ApplyDryRun(ParseState& s, std::string_view, const std::string&) {
    s.o.dryRun = true;
    return "";
}

// Records the confirmation. The checks of defaults, forget-panel and restore refuse to go on
// without it, each with a text that says what would be changed.
std::string ApplyYes(ParseState& s, std::string_view, const std::string&) {
    s.o.confirmed = true;
    return "";
}

std::string ApplyForce(ParseState& s, std::string_view, const std::string&) {
    s.o.force = true;
    return "";
}

// Accepts the four known words whatever the command, and the command's checker then refuses those
// it cannot print: 'sites --format html' passes here and fails in CheckSitesCommand. An absent
// option leaves the field unset, to be filled with Text there.
std::string ApplyFormat(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.format) return "--format given twice";
    if (value == "text") {
        s.o.format = Format::Text;
    } else if (value == "csv") {
        s.o.format = Format::Csv;
    } else if (value == "json") {
        s.o.format = Format::Json;
    } else if (value == "html") {
        // The two branches below word the refusal of an unknown format; history and site-info are
        // told of the two formats they print.
        s.o.format = Format::Html;
    } else if (s.o.command == Command::History || s.o.command == Command::SiteInfo) {
        return "--format needs text or json";
    } else {
        return "--format needs text, csv, json or html";
    }
    return "";
}

std::string ApplyOutput(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.outputPath) return "--output given twice";
    if (value.empty()) return "--output needs a FILE";
    s.o.outputPath = value;
    return "";
}

std::string ApplyTechnician(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.technician) return "--technician given twice";
    if (value.empty()) return "--technician needs a NAME";
    s.o.technician = value;
    return "";
}

// Splits at the first '=', so "notes=a=b" gives the key notes and the value "a=b". An empty value
// is accepted. Because unknown keys are refused here, RunSiteInfo can look the field up without a
// test.
std::string ApplySet(ParseState& s, std::string_view, const std::string& value) {
    const size_t equals = value.find('=');
    const std::string key = value.substr(0, equals);
    if (equals == std::string::npos || !CardFieldOfKey(key)) {
        std::string keys;
        for (const CardFieldInfo& info : kCardFields) keys += (keys.empty() ? "" : ", ") + std::string(info.key);
        return "--set needs KEY=VALUE, KEY one of " + keys;
    }
    // Counts the bytes after the '=': for "phone=123" that is 9 - 5 - 1 = 3. The limit is in UTF-8
    // bytes, so a Chinese character usually uses up three of them.
    if (value.size() - equals - 1 > kMaxCardFieldBytes) {
        return "--set: " + key + " takes at most " + std::to_string(kMaxCardFieldBytes) + " bytes";
    }
    // Repeated --set options add up, and RunSiteInfo applies them in this order under one version.
    s.o.cardSets.emplace_back(key, value.substr(equals + 1));
    return "";
}

// An empty text stands for no search given, which is why an empty value has to be refused.
std::string ApplySearch(ParseState& s, std::string_view, const std::string& value) {
    if (!s.o.search.empty()) return "--search given twice";
    if (value.empty()) return "--search needs a TEXT";
    s.o.search = value;
    return "";
}

// Whether the format is html cannot be judged yet, as --format may come later on the line;
// CheckImageCommand tests it.
std::string ApplySince(ParseState& s, std::string_view, const std::string& value) {
    if (s.o.since) return "--since given twice";
    if (value.empty()) return "--since needs a LABEL (or a version number)";
    s.o.since = value;
    return "";
}

// Appends, so the option may be repeated; an empty list is what remains when it was not given.
std::string ApplyAmong(ParseState& s, std::string_view, const std::string& value) {
    if (value.empty()) return "--among needs a ROOT folder";
    s.o.amongRoots.push_back(value);
    return "";
}

std::string ApplyShowPasswords(ParseState& s, std::string_view, const std::string&) {
    s.o.showPasswords = true;
    return "";
}

// In the order the help lists them.
constexpr CliOption kOptions[] = {
    {"--all", nullptr, ArgKind::Flag, ApplyJob, kWrite, Section::Job, "--all",
     "all parameters (groups 0 to 15)", false},
    {"--names", nullptr, ArgKind::Flag, ApplyJob, kWrite, Section::Job, "--names",
     "the device names and the zone names", false},
    {"--items", nullptr, ArgKind::Value, ApplyItems, Of({Command::Write, Command::CopyFrom}),
     Section::Job, "--items LIST",
     "the items in LIST (at least one; an empty LIST is a bad\n"
     "argument), comma-separated, from:",
     true},
    {"--boot", nullptr, ArgKind::Flag, ApplyJob, kWrite, Section::Job, "--boot",
     "the boot file: the parameter map text", false},
    {"--voice", nullptr, ArgKind::Flag, ApplyJob, kWrite, Section::Job, "--voice",
     "the voice file PanelAlarmAudio.wav (at most 163840 bytes)", false},
    {"--changed", nullptr, ArgKind::Flag, ApplyChanged, kWrite, Section::Job, "--changed",
     "with a job (default --all): send only the frames whose bytes\n"
     "differ from what the panel record says the panel holds",
     false},
    {"--resume", nullptr, ArgKind::Flag, ApplyResume, kWrite, Section::Job, "--resume",
     "instead of a job: the last write that failed or was stopped,\n"
     "only the frames the panel did not accept",
     false},
    {"--sites", nullptr, ArgKind::Flag, ApplySites, Of({Command::Write, Command::CopyFrom}),
     Section::Job, "--sites",
     "with --changed, instead of a transport: write every site the\n"
     "folders after 'write' name (a site, or the sites below a\n"
     "folder) into the panel its record names, each as a run of its\n"
     "own in its folder (its record, trace and lock), several at once;\n"
     "copy-from: copy into every site the folders after SOURCE name",
     false},
    {"--parallel", nullptr, ArgKind::Value, ApplyParallel, kWrite, Section::Job, "--parallel N",
     "with --sites: at most N sites at once (default 4); serial sites\n"
     "on one device always one after another",
     false},
    {"--com", nullptr, ArgKind::Value, ApplyCom, kLine, Section::Transport, "--com N",
     "serial port COM N, N from 1 to 8, at 9600 baud. Its device is\n"
     "the path in the environment variable PANEL_COMN when set\n"
     "(e.g. PANEL_COM1=/dev/ttyUSB0), otherwise /dev/ttyS(N-1)\n"
     "(on Windows, COMN itself).",
     false},
    {"--port", nullptr, ArgKind::Value, ApplyDevice, kLine, Section::Transport, "--port DEVICE",
     "the serial device DEVICE (e.g. /dev/ttyUSB0 or a name under\n"
     "/dev/serial/by-id), at 9600 baud.",
     false},
    {"--udp", nullptr, ArgKind::Value, ApplyUdp, kLine, Section::Transport,
     "--udp IP --dport PORT --sport PORT",
     "UDP to the panel at IPv4 address IP, destination port PORT\n"
     "(1 to 65534), sent from local port PORT (0 to 65534; 0 lets\n"
     "the system pick a free one).",
     false},
    {"--dport", nullptr, ArgKind::Value, ApplyPort, kLine, Section::Hidden, "", "", false},
    {"--sport", nullptr, ArgKind::Value, ApplyPort, kLine, Section::Hidden, "", "", false},
    {"--yes", nullptr, ArgKind::Flag, ApplyYes,
     Of({Command::Defaults, Command::ForgetPanel, Command::Restore}), Section::Hidden, "", "", false},
    {"--format", nullptr, ArgKind::Value, ApplyFormat,
     Of({Command::Export, Command::Sites, Command::Check, Command::History, Command::SiteInfo}),
     Section::Hidden, "", "", false},
    {"--set", nullptr, ArgKind::Value, ApplySet, Of({Command::SiteInfo}), Section::Hidden, "", "", false},
    {"--since", nullptr, ArgKind::Value, ApplySince, Of({Command::Export}), Section::Hidden, "", "", false},
    {"--search", nullptr, ArgKind::Value, ApplySearch, Of({Command::Sites}), Section::Hidden, "", "", false},
    {"--show-passwords", nullptr, ArgKind::Flag, ApplyShowPasswords, Of({Command::Export}),
     Section::Hidden, "", "", false},
    {"--output", "-o", ArgKind::Value, ApplyOutput, Of({Command::Export}), Section::Hidden, "", "",
     false},
    {"--dry-run", nullptr, ArgKind::Flag, ApplyDryRun, Of({Command::CopyFrom}), Section::General,
     "--dry-run", "copy-from: list what would change and change nothing", false},
    {"--dir", nullptr, ArgKind::Value, ApplyDir, kInSite, Section::General, "--dir DIR",
     "work in DIR instead of the current directory", false},
    {"--trace", nullptr, ArgKind::Value, ApplyTrace, kWrite, Section::General, "--trace FILE",
     "write: append every frame sent and every answer to FILE, with\n"
     "a millisecond timestamp, the bytes and what they say",
     false},
    {"--progress", nullptr, ArgKind::Value, ApplyProgress, kWrite, Section::General,
     "--progress json",
     "write: print the run as JSON lines on stdout, one object a\n"
     "line as it goes (bytes and frames accepted of the totals,\n"
     "elapsed_ms, left_ms) and last its end (outcome, frames_sent,\n"
     "frames_held, message, reason); the other lines go to stderr",
     false},
    {"--force", nullptr, ArgKind::Flag, ApplyForce, kChangesSite, Section::General, "--force",
     "write, defaults, import-zones, forget-panel, copy-from:\n"
     "change the site even while a window has it open (its lease\n"
     "names who)",
     false},
    {"--technician", nullptr, ArgKind::Value, ApplyTechnician, kMakesVersions, Section::General,
     "--technician NAME",
     "write, defaults, import-zones, restore, site-info, copy-from:\n"
     "the versions of the site's history this command makes name\n"
     "NAME as technician",
     false},
    {"--among", nullptr, ArgKind::Value, ApplyAmong, Of({Command::Check}), Section::General,
     "--among ROOT",
     "check: look for other sites naming the site's panel below\n"
     "ROOT (may be given again) instead of the site's parent folder",
     false},
    {"--timeout", nullptr, ArgKind::Value, ApplyTimeout, kWrite, Section::General,
     "--timeout SECONDS",
     "give up a write that has not ended after SECONDS (default:\n"
     "wait as long as the run goes on, as the window does)",
     false},
    {"--help", "-h", ArgKind::Flag, ApplyHelp, kEveryCommand, Section::General, "-h, --help",
     "show this text", false},
    {"--version", nullptr, ArgKind::Flag, ApplyVersion, kEveryCommand, Section::General,
     "--version", "show the version", false},
};

// Compares whole names, without abbreviations. Null means the argument is no known option, which
// covers command words and file names as well as misspelt options.
const CliOption* FindOption(std::string_view name) {
    for (const CliOption& entry : kOptions) {
        if (name == entry.name || (entry.alias && name == entry.alias)) return &entry;
    }
    return nullptr;
}

// A result without options is how a refusal is told from success; main prints the text and ends
// with kExitUsage.
ParseResult Usage(std::string error) { return {std::nullopt, std::move(error)}; }

// Written by hand for the messages about a missing or unknown command, so a word added to
// kCommands has to be added here too.
constexpr const char* kCommandList =
    "write, defaults, forget-panel, verify-dump, diff, export, import-zones, sites, check, "
    "history, restore, label, site-info or copy-from";

// The words accepted as the first positional argument. Version has no word and is reached through
// its option alone. The order also sets the order in which Belonging lists commands.
constexpr CommandWord kCommands[] = {
    {"help", Command::Help},
    {"write", Command::Write},
    {"defaults", Command::Defaults},
    {"verify-dump", Command::VerifyDump},
    {"diff", Command::Diff},
    {"export", Command::Export},
    {"import-zones", Command::ImportZones},
    {"sites", Command::Sites},
    {"forget-panel", Command::ForgetPanel},
    {"check", Command::Check},
    {"history", Command::History},
    {"restore", Command::Restore},
    {"label", Command::Label},
    {"site-info", Command::SiteInfo},
    {"copy-from", Command::CopyFrom},
};

// The help's synopsis, line by line, each with the command it shows; a refused option is
// answered with its command's lines.
struct UsageLine {
    Command command;
    const char* text;  // after the program's name
};
// A command may have several rows, and they need not be adjacent: write has three. Synopsis keeps
// this order, and UsageOf picks out one command's rows.
constexpr UsageLine kUsageLines[] = {
    {Command::Write,
     "[--dir DIR] [--timeout SECONDS] [--trace FILE] write [--changed] JOB TRANSPORT"},
    {Command::Write, "[--dir DIR] [--timeout SECONDS] [--trace FILE] write --resume TRANSPORT"},
    {Command::Defaults, "[--dir DIR] defaults --yes"},
    {Command::ForgetPanel, "[--dir DIR] forget-panel --yes [TRANSPORT]"},
    {Command::VerifyDump, "[--dir DIR] verify-dump FILE"},
    {Command::Diff, "diff A B"},
    {Command::Export,
     "[--dir DIR] export [--format text|csv|json|html] [--since LABEL] [--show-passwords] [-o FILE]"},
    {Command::ImportZones, "[--dir DIR] import-zones FILE.csv"},
    {Command::Sites, "sites ROOT [--format text|csv|json] [--search TEXT]"},
    {Command::Check, "[--dir DIR] check [--format text|json] [--among ROOT]"},
    {Command::Write, "write --changed --sites ROOT|DIR... [--parallel N]"},
    {Command::History, "[--dir DIR] history [--format text|json]"},
    {Command::Restore, "[--dir DIR] restore N --yes"},
    {Command::Label, "[--dir DIR] label N TEXT"},
    {Command::SiteInfo, "[--dir DIR] site-info [--set KEY=VALUE]... [--format text|json]"},
    {Command::CopyFrom, "[--dir DIR] copy-from SOURCE --items LIST [--dry-run]"},
    {Command::CopyFrom, "copy-from SOURCE --items LIST --sites ROOT|DIR... [--dry-run]"},
    {Command::Help, "--help"},
    {Command::Version, "--version"},
};

// "Usage:" and "or:" as GNU programs write them, from which the manual page's synopsis is
// made; only command's lines, or all of them.
std::string Synopsis(std::optional<Command> command) {
    // The first line that passes the filter finds the text still empty and gets "Usage: "; later
    // ones get "  or:  ". Testing the text and not the row's position keeps this right when a
    // command's first row stands far down the table.
    std::string text;
    for (const UsageLine& line : kUsageLines) {
        if (command && line.command != *command) continue;
        text +=
            (text.empty() ? "Usage: " : "  or:  ") + std::string(kProgram) + " " + line.text + "\n";
    }
    return text;
}

// "--yes belongs to 'defaults' and 'forget-panel'", from the option's row.
std::string Belonging(std::string_view option, CommandSet commands) {
    // Words are gathered first because the last separator depends on their number. For --yes there
    // are three: the second is joined with a comma and the third with " and ", giving 'defaults',
    // 'forget-panel' and 'restore'.
    std::vector<std::string> words;
    for (const CommandWord& c : kCommands) {
        if (Holds(commands, c.command) && c.command != Command::Help) {
            words.push_back("'" + std::string(c.word) + "'");
        }
    }
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return std::string(option) + (words.empty() ? " belongs to no command" : " belongs to " + list);
}

// write --changed --sites FOLDER...: no transport or job of its own, each site's own.
ParseResult CheckBatchWrite(const ParseState& s) {
    // Works on a copy, since the state is const and the folders and the default still have to be
    // filled in.
    Options o = s.o;
    if (!o.changedOnly) return Usage("--sites writes only what each panel lacks: add --changed");
    // A job is refused even beside --changed. The ports are named separately because HasTransport
    // does not see them.
    if (o.job || o.resume || HasTransport(o) || o.destinationPort || o.sourcePort || o.tracePath) {
        return Usage(
            "--sites takes no job, transport or --trace: each site goes to the panel its record "
            "names, traced into its own folder");
    }
    if (!o.dir.empty()) return Usage("--sites names its folders itself: leave out --dir");
    if (o.progressJson) return Usage("--progress json reports the write of one site");
    // The word 'write' is itself the first positional argument, so two are needed for one folder,
    // and the list below starts at the second.
    if (s.positional.size() < 2) return Usage("--sites needs at least one FOLDER after 'write'");
    o.siteFolders.assign(s.positional.begin() + 1, s.positional.end());
    // main dereferences this value without a test, so it must be filled before the batch is
    // returned.
    if (!o.parallel) o.parallel = office::kDefaultParallel;
    return {o, ""};
}

// Sorts out which forms of write are allowed, from the broadest rule to the narrowest, so the
// message names the first thing to put right. The checks on ports rely on the transport check
// before them.
ParseResult CheckWrite(const ParseState& s) {
    const Options& o = s.o;
    if (o.batch) return CheckBatchWrite(s);
    if (o.parallel) return Usage("--parallel belongs to --sites");
    if (s.positional.size() > 1) return Usage("unexpected argument '" + s.positional[1] + "'");
    // A resumed write takes what to send from the last unfinished one, so a job or --changed would
    // contradict it.
    if (o.resume && (o.job || o.changedOnly)) {
        return Usage("--resume repeats the last unfinished write: give no job and no --changed");
    }
    // Passes with a job, with --resume, or with --changed alone, for which the job is filled in at
    // the end.
    if (!o.job && !o.resume && !o.changedOnly) {
        return Usage(
            "write needs a job: --all, --names, --items LIST, --boot, --voice or --resume");
    }
    if (!HasTransport(o)) {
        if (o.destinationPort || o.sourcePort) return Usage("--dport and --sport need --udp IP");
        return Usage(
            "write needs a transport: --com N, --port DEVICE or --udp IP --dport PORT --sport "
            "PORT");
    }
    // A transport is certain here, so without an address it must be --com or --port, and the
    // message can name the one that was given.
    if (!o.deviceIp && (o.destinationPort || o.sourcePort)) {
        return Usage(std::string("--dport and --sport belong to --udp, not ") +
                     (o.com ? "--com" : "--port"));
    }
    // Both ports must be stated for UDP. An unset source port is refused while "0" is accepted, so
    // a free port has to be asked for openly.
    if (o.deviceIp && !o.destinationPort) return Usage("--udp needs --dport PORT");
    if (o.deviceIp && !o.sourcePort) return Usage("--udp needs --sport PORT (0 for any free port)");
    Options checked = o;
    // --changed without a job means all parameters. An explicit job stays as given, so '--changed
    // --names' compares just the names.
    if (checked.changedOnly && !checked.job) checked.job = Job::All;
    return {checked, ""};
}

// forget-panel: the site's panel, or the one a transport option names (the source port
// plays no part in a panel's name).
ParseResult CheckForgetPanel(const ParseState& s) {
    // No transport at all is fine: RunForgetPanel then takes the panel's name from the site's
    // record. A source port is accepted with --udp but does not affect the result.
    const Options& o = s.o;
    if (s.positional.size() > 1) return Usage("unexpected argument '" + s.positional[1] + "'");
    if (o.deviceIp && !o.destinationPort) return Usage("--udp needs --dport PORT");
    if (!o.deviceIp && (o.destinationPort || o.sourcePort)) {
        return Usage("--dport and --sport need --udp IP");
    }
    // Tested last, so a line with a wrong argument is told of that before it is asked to confirm.
    if (!o.confirmed) {
        return Usage(
            "forget-panel makes the panel record know nothing of the panel; add --yes "
            "to confirm");
    }
    return {o, ""};
}

// The commands that only read or edit the image: their file arguments and options.
ParseResult CheckImageCommand(ParseState& s) {
    Options& o = s.o;
    const std::vector<std::string>& p = s.positional;
    // The counts include the command word: 3 for diff, 2 for import-zones and 1 for export.
    const size_t wanted = o.command == Command::Diff          ? 3
                          : o.command == Command::ImportZones ? 2
                                                              : 1;
    // The message needs two cases alone: export wants just the command word, which is present by
    // now, so it cannot fall short.
    if (p.size() < wanted) {
        return Usage(o.command == Command::Diff
                         ? "diff needs two images, site folders or panel records: A B"
                         : "import-zones needs the zone table FILE.csv");
    }
    if (p.size() > wanted) return Usage("unexpected argument '" + p[wanted] + "'");
    if (o.command == Command::Diff) o.diffPaths = {p[1], p[2]};
    if (o.command == Command::ImportZones) o.importPath = p[1];
    // main dereferences the format for export, and the --since test below relies on it too: with
    // no --format it has become Text, so --since is refused.
    if (o.command == Command::Export && !o.format) o.format = Format::Text;
    if (o.since && o.format != Format::Html) return Usage("--since needs --format html");
    return {o, ""};
}

ParseResult CheckSitesCommand(ParseState& s) {
    if (s.positional.size() < 2) return Usage("sites needs the ROOT folder to look in");
    if (s.positional.size() > 2) return Usage("unexpected argument '" + s.positional[2] + "'");
    // An unset format compares unequal to Html, so it passes this test and becomes Text below, as
    // main needs a value.
    if (s.o.format == Format::Html) return Usage("sites prints text, csv or json");
    s.o.sitesRoot = s.positional[1];
    if (!s.o.format) s.o.format = Format::Text;
    return {s.o, ""};
}

// history, restore N, label N TEXT, site-info.
ParseResult CheckHistoryCommand(ParseState& s) {
    Options& o = s.o;
    const std::vector<std::string>& p = s.positional;
    // Counts the command word too: restore takes a number, label a number and a text, and history
    // and site-info nothing more.
    const size_t wanted = o.command == Command::Restore ? 2 : o.command == Command::Label ? 3 : 1;
    if (p.size() < wanted) {
        return Usage(o.command == Command::Restore ? "restore needs the version N to restore"
                                                   : "label needs the version N and the label TEXT");
    }
    if (p.size() > wanted) return Usage("unexpected argument '" + p[wanted] + "'");
    if (o.command == Command::Restore || o.command == Command::Label) {
        // The limit of 1000000000 fits an int, so the cast below loses nothing. Zero is refused
        // because versions count from 1.
        const auto n = ParseWholeNumber(p[1], 1000000000);
        if (!n || *n == 0) return Usage("'" + p[1] + "' is no version number (1, 2, ...)");
        o.version = static_cast<int>(*n);
    }
    if (o.command == Command::Label) {
        if (p[2].empty()) return Usage("label needs a TEXT that is not empty");
        o.labelText = p[2];
    }
    // Comes after the number has been checked, so the text can safely name the version that would
    // replace the image.
    if (o.command == Command::Restore && !o.confirmed) {
        return Usage("restore replaces the image with version " + p[1] +
                     " (what stands now stays in the history); add --yes to confirm");
    }
    if (o.format == Format::Csv || o.format == Format::Html) {
        return Usage(std::string(o.command == Command::History ? "history" : "site-info") +
                     " prints text or json");
    }
    if (o.format && o.command != Command::History && o.command != Command::SiteInfo) {
        return Usage("--format belongs to history and site-info");
    }
    // Set for the four commands alike, although main reads it for history and site-info.
    if (!o.format) o.format = Format::Text;
    return {o, ""};
}

ParseResult CheckCheckCommand(ParseState& s) {
    if (s.positional.size() > 1) return Usage("unexpected argument '" + s.positional[1] + "'");
    if (s.o.format == Format::Csv || s.o.format == Format::Html) {
        return Usage("check prints text or json");
    }
    if (!s.o.format) s.o.format = Format::Text;
    return {s.o, ""};
}

// copy-from SOURCE --items LIST: into the site, or with --sites into every site named.
ParseResult CheckCopyFrom(ParseState& s) {
    Options& o = s.o;
    const std::vector<std::string>& p = s.positional;
    // The positional arguments are the word copy-from, then SOURCE, then folders when --sites is
    // given. SOURCE is kept as typed; what it names is found out when the copy runs.
    if (p.size() < 2) return Usage("copy-from needs the SOURCE: a site, an image or factory");
    if (o.copyItems.empty()) return Usage("copy-from needs --items LIST (or --items all)");
    o.copySource = p[1];
    if (o.batch) {
        if (!o.dir.empty()) return Usage("--sites names its folders itself: leave out --dir");
        if (p.size() < 3) return Usage("--sites needs at least one FOLDER after SOURCE");
        // Skips the word and SOURCE. The size test above guarantees at least one folder.
        o.siteFolders.assign(p.begin() + 2, p.end());
        return {o, ""};
    }
    if (p.size() > 2) return Usage("unexpected argument '" + p[2] + "'");
    return {o, ""};
}

ParseResult CheckDumpCommand(ParseState& s) {
    if (s.positional.size() < 2) return Usage("verify-dump needs the dump FILE");
    if (s.positional.size() > 2) return Usage("unexpected argument '" + s.positional[2] + "'");
    // Still as typed: main makes it absolute before the command runs.
    s.o.dumpPath = s.positional[1];
    return {s.o, ""};
}

// What the command makes of its options and arguments, once every option has been read.
ParseResult Finish(ParseState& s) {
    // Cross-checks that need the whole line are made from here, since options may come in any
    // order. Appliers see one option at a time and cannot make them.
    Options& o = s.o;
    // A batch decides per site whose lease counts; --force is for one site the caller names.
    if (o.force && o.batch) return Usage("--force belongs to 'write' of one site, not to --sites");
    switch (o.command) {
        // Reached by the word 'help'; the option returns from ParseArguments before this.
        case Command::Help:
            return {o, ""};
        case Command::Write:
            return CheckWrite(s);
        case Command::ForgetPanel:
            return CheckForgetPanel(s);
        case Command::Defaults:
            if (s.positional.size() > 1) {
                return Usage("unexpected argument '" + s.positional[1] + "'");
            }
            if (!o.confirmed) {
                return Usage(
                    "defaults resets every parameter of PanelCfgV20.pel to its factory value; "
                    "add --yes to confirm");
            }
            return {o, ""};
        case Command::VerifyDump:
            return CheckDumpCommand(s);
        case Command::Sites:
            return CheckSitesCommand(s);
        case Command::Check:
            return CheckCheckCommand(s);
        case Command::History:
        case Command::Restore:
        case Command::Label:
        case Command::SiteInfo:
            return CheckHistoryCommand(s);
        case Command::CopyFrom:
            return CheckCopyFrom(s);
        // Diff, export and import-zones. A new command without a case of its own would land here
        // and be treated as one that takes no arguments.
        default:
            return CheckImageCommand(s);
    }
}

// The item names in rows of five, each but the last in a row padded to twelve.
std::string ItemGrid(const std::string& indent) {
    std::string grid;
    constexpr size_t kPerRow = 5;
    constexpr size_t kWidth = 12;
    const size_t count = std::size(kItemBoxes);
    for (size_t i = 0; i < count; ++i) {
        const std::string key = kItemBoxes[i].cliKey;
        if (i % kPerRow == 0) grid += indent;
        // A row ends at every fifth name and at the very last one. With seven names, index 4 ends
        // the first row and index 6 the second, so the grid closes with a line break.
        const bool rowEnds = i % kPerRow == kPerRow - 1 || i + 1 == count;
        // A padded name must not be longer than kWidth, because the unsigned subtraction would
        // wrap to a huge length. A name of exactly twelve characters would touch the next.
        grid += rowEnds ? key + "\n" : key + std::string(kWidth - key.size(), ' ');
    }
    return grid;
}

// The option help in other words than the row's own (English, as on Linux): Chinese,
// and what names the system's devices. An option without a Chinese text shows its
// English one; the help test finds it.
struct TranslatedHelp {
    const char* name;
    const char* chinese;
};
// Looked up by the option's main name, so the order is free. Lines are broken by hand to fit
// beside the column, as in kOptions. An option renamed there must be renamed here, or its text
// falls back to English.
constexpr TranslatedHelp kChineseHelp[] = {
    {"--all", "全部参数（第 0 至 15 组）"},
    {"--names", "设备名称和防区名称"},
    {"--items",
     "LIST 中的各项（至少一项；LIST 为空是错误的参数），以逗号\n"
     "分隔，可选："},
    {"--boot", "引导文件：参数映射文本"},
    {"--voice", "语音文件 PanelAlarmAudio.wav（至多 163840 字节）"},
    {"--changed",
     "与任务同用（默认 --all）：只发送与主机记录中主机已有内容\n"
     "不同的帧"},
    {"--resume", "代替任务：上次失败或停止的写入，只发送主机未接受的帧"},
    {"--sites",
     "与 --changed 同用，代替传输方式：把 write 之后的文件夹\n"
     "（一个站点，或某文件夹下的各站点）各自写入其记录所指的\n"
     "主机，每个站点在自己的文件夹中单独运行（自己的记录、跟踪\n"
     "和锁），可同时写多个；copy-from：复制到 SOURCE 之后的文件夹\n"
     "所指的每个站点"},
    {"--parallel",
     "与 --sites 同用：至多同时写 N 个站点（默认 4）；同一串口\n"
     "设备上的站点总是依次写入"},
    {"--com",
     "串口 COM N，N 为 1 至 8，9600 波特。设置了环境变量\n"
     "PANEL_COMN 时其设备为该变量给出的路径\n"
     "（如 PANEL_COM1=/dev/ttyUSB0），否则为 /dev/ttyS(N-1)。"},
    {"--port",
     "串口设备 DEVICE（如 /dev/ttyUSB0 或 /dev/serial/by-id 下的\n"
     "名称），9600 波特。"},
    {"--udp",
     "经 UDP 发往 IPv4 地址为 IP 的主机，目的端口 PORT（1 至\n"
     "65534），从本机端口 PORT 发出（0 至 65534；0 由系统选一个\n"
     "空闲端口）。"},
    {"--dir", "在 DIR 中工作，而不是当前目录"},
    {"--trace",
     "write：把发出的每一帧和每个应答追加到 FILE，带毫秒时间戳、\n"
     "字节和含义"},
    {"--progress",
     "write：在标准输出上以 JSON 行报告写入过程，进行中每行一个\n"
     "对象（已接受的字节数和帧数及总数、elapsed_ms、left_ms），\n"
     "最后一行是结果（outcome、frames_sent、frames_held、message、\n"
     "reason）；其他内容输出到标准错误"},
    {"--dry-run", "copy-from：列出会改变什么，不做任何改变"},
    {"--force",
     "write、defaults、import-zones、forget-panel、copy-from：即使\n"
     "有窗口打开着该站点（其租约写明是谁）也修改站点"},
    {"--among",
     "check：在 ROOT 下（可多次给出）而不是站点的上级文件夹中\n"
     "查找记录着同一台主机的其他站点"},
    {"--technician",
     "write、defaults、import-zones、restore、site-info、copy-from：\n"
     "本命令在站点历史中建立的版本以 NAME 为技术员"},
    {"--timeout",
     "写入 SECONDS 秒后仍未结束即放弃（默认：与窗口一样，\n"
     "运行多久就等多久）"},
    {"--help", "显示本说明"},
    {"--version", "显示版本"},
};

// Windows has no /dev: its serial ports are COMn, and PANEL_COMn names another of them.
struct SystemHelp {
    const char* name;
    console::System system;
    const char* english;
    const char* chinese;
};
// A row here replaces the general text in both languages on its system, so it must carry both.
// Systems without a row keep the texts of kOptions and kChineseHelp.
constexpr SystemHelp kSystemHelp[] = {
    {"--com", console::System::Windows,
     "serial port COM N, N from 1 to 8, at 9600 baud. The port\n"
     "opened is COMN itself, or the one the environment variable\n"
     "PANEL_COMN names when set (e.g. PANEL_COM1=COM12).",
     "串口 COM N，N 为 1 至 8，9600 波特。打开的就是 COMN，\n"
     "设置了环境变量 PANEL_COMN 时为它指定的端口\n"
     "（如 PANEL_COM1=COM12）。"},
    {"--port", console::System::Windows,
     "the serial port DEVICE (e.g. COM12, as the Device Manager\n"
     "names it under Ports), at 9600 baud.",
     "串口 DEVICE（如 COM12，即设备管理器“端口”下的名称），\n"
     "9600 波特。"},
};

// Tries the system's own text first, then the Chinese one, then the row's English. The names are
// compared as string_view because comparing two char pointers would compare addresses. The views
// point at constant texts, so they outlive the call.
std::string_view OptionHelp(const CliOption& entry, const HelpReader& reader) {
    for (const SystemHelp& h : kSystemHelp) {
        if (entry.name == std::string_view(h.name) && h.system == reader.system) {
            return reader.chinese ? h.chinese : h.english;
        }
    }
    if (reader.chinese) {
        for (const TranslatedHelp& h : kChineseHelp) {
            if (entry.name == std::string_view(h.name)) return h.chinese;
        }
    }
    return entry.help;
}

// The help lines of one section, the options indented by indent.
std::string SectionHelp(Section section, size_t indent, const HelpReader& reader) {
    const std::string column(kHelpColumn, ' ');
    std::string text;
    for (const CliOption& entry : kOptions) {
        if (entry.section != section) continue;
        std::string head = std::string(indent, ' ') + entry.usage;
        // At least one space must remain before the explanation. "--udp IP --dport PORT --sport
        // PORT" is 34 characters, 38 with the indent of 4, so it gets its own line; "--port
        // DEVICE" needs 17 and stays beside its text.
        if (head.size() + 1 > kHelpColumn) {
            text += head + "\n";
            head = column;
        }
        // Pads a short head to the full column. After the branch above it is already that wide and
        // stays unchanged.
        head.resize(kHelpColumn, ' ');
        std::string_view help = OptionHelp(entry, reader);
        // Cuts the text at its line breaks, putting the head before the first line and blanks
        // before the others. For "ab\ncd" it prints "ab", drops three characters, prints "cd" and
        // ends.
        for (size_t line = 0; !help.empty(); ++line) {
            const size_t end = std::min(help.find('\n'), help.size());
            text += (line == 0 ? head : column) + std::string(help.substr(0, end)) + "\n";
            // On the last line there is no break to drop, and end + 1 would pass the end of the
            // view; remove_prefix must not be given more than its size.
            help.remove_prefix(std::min(end + 1, help.size()));
        }
        if (entry.listsItems) text += ItemGrid(column + "  ");
    }
    return text;
}

}  // namespace

// Lets main decide from the option table whether another process's lease matters, so the lease
// rule and the commands that take --force cannot drift apart.
bool ChangesSite(Command command) { return Holds(kChangesSite, command); }

const JobInfo& InfoOf(Job job) {
    return *std::find_if(std::begin(kJobs), std::end(kJobs),
                         [&](const JobInfo& j) { return j.job == job; });
}

// Reads in two passes because options may stand before the command word, as in '--dir DIR write'.
// The first pass finds options, values and positional arguments and applies nothing but --help and
// --version; the second judges and applies the collected options for the command found.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseState s;
    std::vector<Given> given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        // Only a long option is split at '='. A file named a=b.csv stays whole, and -o takes its
        // value from the next argument.
        if (option.starts_with("--")) {
            if (size_t equals = option.find('='); equals != std::string::npos) {
                // The value is copied before the name is cut. An empty one, as in '--dir=', still
                // counts as given and goes to the option's own check.
                value = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        const CliOption* entry = FindOption(option);
        if (entry && entry->kind == ArgKind::Value) {
            if (!value && i + 1 >= args.size()) return Usage(option + " needs a value");
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // loop steps over it.
            if (!value) value = args[++i];
        } else if (value) {
            return Usage(option + " takes no value");
        }
        if (!entry) {
            // A single dash is refused here too, and '--' does not end the options, so a file
            // whose name starts with a dash has to be given as ./-name.
            if (option.starts_with("-")) return Usage("unknown option '" + option + "'");
            s.positional.push_back(option);
            continue;
        }
        // --help and --version return at once and the rest of the line is not read. A mistake that
        // stands before them has already been reported.
        if (entry->commands == kEveryCommand) {
            entry->apply(s, option, value.value_or(""));
            return {s.o, ""};
        }
        given.push_back({entry, option, value.value_or("")});
    }

    // Tested before the first positional argument is referenced below.
    if (s.positional.empty()) return Usage(std::string("no command given: ") + kCommandList);
    const std::string& word = s.positional[0];
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const CommandWord& c) { return word == c.word; });
    if (found == std::end(kCommands)) {
        return Usage("unknown command '" + word + "': use " + kCommandList);
    }
    // Set before anything is applied: ApplyItems and ApplyFormat behave differently from command
    // to command.
    s.o.command = found->command;
    // The whole line is checked for belonging before the first option is applied, so a misplaced
    // option is reported ahead of a bad value. The refusal adds the command's own usage lines.
    for (const Given& g : given) {
        if (!Holds(g.entry->commands, s.o.command)) {
            return Usage(Belonging(g.option, g.entry->commands) + "\n" + UsageOf(s.o.command));
        }
    }
    // Applied in the order given, which matters where options exclude one another or a repeated
    // one is refused.
    for (const Given& g : given) {
        if (std::string error = g.entry->apply(s, g.option, g.value); !error.empty()) {
            return Usage(error);
        }
    }
    return Finish(s);
}

std::span<const CommandWord> CommandWords() { return kCommands; }

// An alias is listed as a spelling of its own, with the same need for a value as the main name:
// --output and -o both come out as taking one.
std::vector<OptionSpelling> OptionSpellings() {
    std::vector<OptionSpelling> spellings;
    for (const CliOption& entry : kOptions) {
        const bool value = entry.kind == ArgKind::Value;
        spellings.push_back({entry.name, value});
        if (entry.alias) spellings.push_back({entry.alias, value});
    }
    return spellings;
}

// False for an unknown spelling too. Aliases are accepted, as FindOption looks at both.
bool OptionBelongsTo(std::string_view option, Command command) {
    const CliOption* entry = FindOption(option);
    return entry && Holds(entry->commands, command);
}

// Drops the last line break because main ends the message itself. The test for empty matters:
// pop_back on an empty string is undefined, and a command without a row in kUsageLines gives one.
std::string UsageOf(Command command) {
    std::string lines = Synopsis(command);
    if (!lines.empty()) lines.pop_back();
    return lines;
}

namespace {

// The help's fixed texts, around the synopsis and the option lines the tables write.
constexpr const char* kHelpHead = R"(
Writes the configuration image PanelCfgV20.pel (and the voice file
PanelAlarmAudio.wav) of the current directory into the alarm panel, exactly as the
configuration tool's window does, for machines without a display. When the image is
missing it is created with the factory values first, as the window does at start-up.

write JOB TRANSPORT
  Writes one job into the panel. The status line shows group.entry-->percent of the
  entry being written (a progress bar with bytes and time left on a terminal); each
  message the window would show in a box is printed on stderr. Every frame the panel
  accepts goes into the panel record PanelCfgV20.panel beside the image.

  JOB, exactly one of:
)";
// Opens with a line break, which leaves a blank line after the transport options, and ends with
// the heading that the General options follow. The token {dump-source} is replaced in HelpText and
// must be spelt exactly so.
constexpr const char* kHelpCommands = R"(
defaults --yes
  Resets every parameter of the image to its factory value, as the window's
  defaults button does after its confirmation. --yes is that confirmation.

forget-panel --yes [TRANSPORT]
  For a panel that was reset or replaced: the site's record of the panel (the
  site's own panel, or the one --com, --port or --udp IP --dport PORT names)
  forgets what it knew of the panel's memory, so the next 'write --changed' or
  '--resume' into it sends everything. Other panels' records are untouched.

verify-dump FILE
  Compares a dump of the panel memory ({dump-source}) with the
  image over every parameter that 'write --all' writes, and reports the first
  difference. Also says whether the rest of the dump is still erased (0xFF).

diff A B
  Lists every parameter that differs between two images, each an image file, a
  site folder (its PanelCfgV20.pel) or a panel record (PanelCfgV20.panel: what the
  panel holds as far as known), one line each in the window's terms:
  "设备 003 防区 2 名称: 前门 → 后门". Passwords show only that they changed. A
  parameter the record does not know shows as 未知. Either side may be factory:
  the factory values (a folder of that name is ./factory).
  Exit status 0 when equal, 1 when different, 2 when a side cannot be read.

export [--format text|csv|json|html] [--since LABEL] [--show-passwords] [--output FILE]
  Prints the image: text (default) is a handover report; csv the zone table
  (device, zone, name, type and the three linkages' device, point and property),
  in UTF-8; json every parameter grouped. html is the handover document, one page
  to print on A4 (site, panel, last write, then every table); it goes to
  PanelCfgV20-handover.html in the site unless --output names a file. Passwords
  show as ****** unless --show-passwords is given. --output (-o) FILE writes any
  format to FILE instead, readable by its owner only. With html, --since LABEL
  adds the changes since the newest version with that label (or version LABEL).

import-zones FILE.csv
  Reads a zone table in the columns export writes (UTF-8, or GBK when it is not
  valid UTF-8) into the image. The file is checked whole first: any bad row refuses
  the import, every error is listed with its line and nothing is written. An empty
  type or linkage cell keeps what the image holds.

sites ROOT [--format text|csv|json] [--search TEXT]
  Lists every site below ROOT (a folder holding PanelCfgV20.pel, at most 4 levels
  down; links to folders are not followed): its panel, its last write (when, what,
  how it ended), how many frames a changed-only write of all parameters would send
  (未写入过 when never written), whether another program holds its image, the
  customer of its site card and its last change (when, who). --search TEXT lists
  only the sites one of whose columns holds TEXT. Reads
  only; a site that cannot be read is listed with the reason. Exit status 1 when a
  site has changes its panel lacks, a last write that did not complete, or a part
  that could not be read; otherwise 0.

check [--format text|json] [--among ROOT]
  Lists what a write would carry into the panel other than meant, as the window's
  配置检查 does: a linkage to a device that is not there or to a point it lacks,
  keypads left without a device while others have theirs, a gateway outside the
  panel's subnet, zone types on zones the device does not have, and other sites
  whose record names the same panel (below the site's parent folder, or each
  --among ROOT). Reads only. Exit status 0 when nothing is found, 1 when something
  is (or the image cannot be read).

write --changed --sites ROOT|DIR... [--parallel N]
  Writes every site named (or found below a folder) into the panel its record
  names, only what that panel lacks. Sites without a known panel refuse the whole
  batch before anything starts. One line per site as it ends, a table at the end;
  exit status 0 only when every site completed. Ctrl-C stops every site cleanly.

history [--format text|json]
  Lists the site's history (PanelCfgV20-history.dat), newest first: each version's
  number, time, who, what was done, the parameters it changed, its labels and the
  panels it was written into. diff takes a version wherever it takes a site:
  DIR@N, or DIR@LABEL for the newest version with that label.

restore N --yes
  Puts version N's image and site card back; the restore is a new version, and
  what stood before it is kept as one.

label N TEXT
  Gives version N the label TEXT (such as 交接 or 验收).

site-info [--set KEY=VALUE]... [--format text|json]
  Shows the site card, or sets its fields first (a change is a version): customer,
  address, contact, phone, contract, company, technician, notes.

copy-from SOURCE --items LIST [--dry-run] [--sites ROOT|DIR...]
  Copies the parameters of the items in LIST (the names --items takes, or all)
  from SOURCE (a site folder, an image, or factory: the factory values) into the
  site's image, each value through the rule of the editor field that shows it: a
  value the site cannot store is refused with that field's message, the rest is
  copied. Prints each parameter that changes, in diff's words; --dry-run prints
  them and changes nothing. A site SOURCE (or factory) is remembered as the
  site's template for those items, which 'sites' compares it with. With --sites,
  into every site named or found below a folder (SOURCE itself left out), a line
  per site; a site another process holds is refused. Nothing goes to a panel.
  Each copy is a version of the site's history; SOURCE may be a version, DIR@N.
  Exit status 0 when something changed or nothing had to, 1 when a value was
  refused or a site could not be changed, 2 for bad arguments.

Options:
)";
// Closes the help. {example} stands for the system's sample commands, which bring their own
// leading line break.
constexpr const char* kHelpTail = R"(
Environment:
  PANEL_ACCESS_CODE   the six-character access code the panel expects (default CFG300)
  PANEL_COMn          the device of serial port COMn

Exit status: 0 when the job ended with "写完成!" (or the command succeeded),
1 when the run or the command failed, 2 for bad arguments (nothing is touched then),
130 when interrupted.

{example})";

// The same in Chinese, for a user whose language is.
constexpr const char* kChineseHead = R"(
把当前目录中的配置文件 PanelCfgV20.pel（以及语音文件 PanelAlarmAudio.wav）写入
报警主机，与配置工具窗口的做法完全相同，供没有显示器的机器使用。配置文件不存在时，
先按出厂设置建立，与窗口启动时一样。

write JOB TRANSPORT
  把一个任务写入主机。状态行显示正在写的条目：组.条目-->百分比（在终端上为带字节数
  和剩余时间的进度条）；窗口会在对话框中显示的每条消息都打印到标准错误。主机接受的
  每一帧都记入配置文件旁的主机记录 PanelCfgV20.panel。

  JOB（任务），以下之一：
)";
// Must stay in step with kHelpCommands by hand, including the {dump-source} token, since HelpText
// fills in either text the same way.
constexpr const char* kChineseCommands = R"(
defaults --yes
  把配置文件的每个参数恢复为出厂值，与窗口的“缺省设置”按钮确认后的做法相同。
  --yes 就是这一确认。

forget-panel --yes [TRANSPORT]
  用于已复位或更换的主机：站点的主机记录（站点自己的主机，或 --com、--port、
  --udp IP --dport PORT 所指的主机）忘记所知的主机内存内容，于是下一次
  'write --changed' 或 '--resume' 把全部内容发给它。其他主机的记录不变。

verify-dump FILE
  把主机内存的转储（{dump-source}）与配置文件在 'write --all' 所写的每个
  参数上比较，报告第一处不同，并说明转储的其余部分是否仍为擦除状态（0xFF）。

diff A B
  列出两个配置之间不同的每个参数，每一方可以是配置文件、站点文件夹（其中的
  PanelCfgV20.pel）或主机记录（PanelCfgV20.panel：已知的主机内容），每项一行，
  用窗口中的说法："设备 003 防区 2 名称: 前门 → 后门"。密码只显示已改变。
  记录不知道的参数显示为 未知。任一方可以是 factory：出厂值（同名文件夹写作
  ./factory）。
  相同时退出状态为 0，不同时为 1，某一方无法读取时为 2。

export [--format text|csv|json|html] [--since LABEL] [--show-passwords] [--output FILE]
  输出配置：text（默认）为交接报告；csv 为防区表（设备、防区、名称、类型以及三个
  联动的设备、点和属性），UTF-8 编码；json 为按组排列的全部参数。html 为交接文档，
  按 A4 打印的一个页面（站点、主机、最后一次写入，然后是每张表）；除非 --output
  指定文件，它写到站点中的 PanelCfgV20-handover.html。除非给出 --show-passwords，
  密码显示为 ******。--output (-o) FILE 把任一格式写到 FILE，只有其所有者可读。
  html 加 --since LABEL 时附上自带该标签的最新版本（或第 LABEL 版）以来的修改。

import-zones FILE.csv
  把 export 所写各列的防区表（UTF-8；不是有效 UTF-8 时按 GBK）读入配置文件。先检查
  整个文件：任何一行有错都拒绝导入，列出每个错误及其行号，不写入任何内容。类型或
  联动为空的单元格保留配置文件中原有的值。

sites ROOT [--format text|csv|json] [--search TEXT]
  列出 ROOT 下的每个站点（含有 PanelCfgV20.pel 的文件夹，至多向下 4 层；不跟随
  指向文件夹的链接）：其主机、最后一次写入（何时、写了什么、如何结束）、只写改变
  部分的全部参数写入要发送多少帧（从未写入时为 未写入过）、是否有其他程序占用
  其配置文件、站点信息中的用户名称和最后一次修改（何时、何人）。--search TEXT 只列出
  某一列含有 TEXT 的站点。只读；无法读取的站点连同原因列出。有站点存在主机缺少的
  改动、最后一次写入未完成或有部分无法读取时退出状态为 1，否则为 0。

check [--format text|json] [--among ROOT]
  列出写入后会使主机与本意不符之处，与窗口的“配置检查”相同：联动到不存在的设备或
  设备没有的点、其他键盘已含有设备而某些键盘不含任何设备、网关不在主机的子网内、
  设备没有的防区存有防区类型，以及记录着同一台主机的其他站点（在站点的上级文件夹
  下，或每个 --among ROOT 下）。只读。未发现问题时退出状态为 0，发现问题（或无法
  读取配置文件）时为 1。

write --changed --sites ROOT|DIR... [--parallel N]
  把给出的（或在文件夹下找到的）每个站点写入其记录所指的主机，只写该主机缺少的
  内容。有站点不知道其主机时，在开始前拒绝整批。每个站点结束时一行，最后一张表；
  只有每个站点都完成时退出状态为 0。Ctrl-C 使每个站点都干净地停止。

history [--format text|json]
  列出站点历史（PanelCfgV20-history.dat），最新的在前：每个版本的编号、时间、
  操作人、操作、修改的参数、标签以及写入过的主机。diff 在接受站点的地方也接受
  版本：DIR@N，或 DIR@标签（带该标签的最新版本）。

restore N --yes
  恢复第 N 版的配置和站点信息；恢复本身是一个新版本，恢复前的配置也保留为一个版本。

label N TEXT
  给第 N 版加上标签 TEXT（如 交接、验收）。

site-info [--set KEY=VALUE]... [--format text|json]
  显示站点信息，或先设置其中的项（修改即是一个版本）：customer（用户名称）、
  address（地址）、contact（联系人）、phone（联系电话）、contract（合同号）、
  company（安装单位）、technician（技术员）、notes（备注）。

copy-from SOURCE --items LIST [--dry-run] [--sites ROOT|DIR...]
  把 LIST 中各项（--items 所用的名称，或 all）的参数从 SOURCE（站点文件夹、配置文件，
  或 factory：出厂值）复制到站点的配置文件，每个值都经过显示它的编辑器字段的规则：
  站点无法存储的值以该字段的消息拒绝，其余照常复制。按 diff 的说法打印每个改变的
  参数；--dry-run 只打印，不做改变。站点 SOURCE（或 factory）被记为这些项的模板，
  'sites' 与之比较。带 --sites 时复制到给出的（或文件夹下找到的）每个站点（SOURCE
  本身除外），每个站点一行；其他进程占用的站点被拒绝。不向任何主机写入。
  每次复制都是站点历史中的一个版本；SOURCE 也可以是版本 DIR@N。
  有改变或无需改变时退出状态为 0，有值被拒绝或有站点无法修改时为 1，参数错误时为 2。

选项：
)";
// Here too {example} must be kept for HelpText to replace.
constexpr const char* kChineseTail = R"(
环境变量：
  PANEL_ACCESS_CODE   主机要求的六位访问码（默认 CFG300）
  PANEL_COMn          串口 COMn 的设备

退出状态：任务以“写完成!”结束（或命令成功）时为 0，运行或命令失败时为 1，参数错误时
为 2（此时不动任何文件），被中断时为 130。
{example})";

// What differs by system in the texts above: where a dump comes from (the simulated panel
// is a program of the Linux build), and the example's shell.
struct SystemTexts {
    console::System system;
    // Indexed by the language number HelpText computes: 0 is English and 1 is Chinese.
    const char* dumpSource[2];  // English, Chinese
    const char* example[2];
};
// HelpText searches this table and uses the row without testing for the end, so a system that a
// HelpReader can name needs a row here.
constexpr SystemTexts kSystemTexts[] = {
    {console::System::Posix,
     {"as 'panelsim --dump FILE' writes it", "如 'panelsim --dump FILE' 所写"},
     {R"(
Example, against the simulated panel:
  panelsim --udp 127.0.0.1:4017 --dump panel.bin &
  panelcfg-cli write --all --udp 127.0.0.1 --dport 4017 --sport 0
  kill %1; wait; panelcfg-cli verify-dump panel.bin
)",
      R"(
示例，对模拟主机：
  panelsim --udp 127.0.0.1:4017 --dump panel.bin &
  panelcfg-cli write --all --udp 127.0.0.1 --dport 4017 --sport 0
  kill %1; wait; panelcfg-cli verify-dump panel.bin
)"}},
    {console::System::Windows,
     {"as a panel's memory is read out for service", "如维修时读出的主机内存"},
     {R"(
Example, in the site D:\sites\north, into the panel on COM3, then its handover page:
  panelcfg-cli --dir D:\sites\north write --changed --all --com 3
  panelcfg-cli --dir D:\sites\north export --format html
)",
      R"(
示例，在站点 D:\sites\north 中，写入 COM3 上的主机，然后生成交接文档：
  panelcfg-cli --dir D:\sites\north write --changed --all --com 3
  panelcfg-cli --dir D:\sites\north export --format html
)"}},
};

// Searching goes on behind the inserted text, so a replacement that contains the token is not
// replaced again: "x" by "xx" in "axb" gives "axxb" and ends. The token must not be empty, as it
// would then be found at each step without end.
std::string Replaced(std::string text, std::string_view token, std::string_view by) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, token.size(), by);
        at += by.size();
    }
    return text;
}

// Chinese synopsis lines begin as the English do but in Chinese; help2man reads only the
// English ones (it runs the program with LANG=C).
std::string ChineseSynopsis() {
    // The two searched texts must match the prefixes Synopsis writes, spaces included; otherwise
    // the English words stay in the Chinese help without an error.
    std::string text = Synopsis(std::nullopt);
    text = Replaced(text, "Usage: ", "用法：");
    return Replaced(text, "  or:  ", "  或：  ");
}

}  // namespace

// Chinese is chosen only when the reported user language is exactly "zh"; other languages get the
// English help.
HelpReader ThisReader() { return {console::UserLanguage() == "zh", console::ThisSystem()}; }

std::string HelpText(const HelpReader& reader) {
    const SystemTexts& system =
        *std::find_if(std::begin(kSystemTexts), std::end(kSystemTexts),
                      [&](const SystemTexts& t) { return t.system == reader.system; });
    const int language = reader.chinese ? 1 : 0;
    // Joined in reading order. Job and transport options are indented by 4 because they belong to
    // the write section, the general ones by 2 under their own heading.
    const std::string text =
        (reader.chinese ? ChineseSynopsis() : Synopsis(std::nullopt)) +
        (reader.chinese ? kChineseHead : kHelpHead) + SectionHelp(Section::Job, 4, reader) +
        (reader.chinese ? "\n  TRANSPORT（传输方式），以下之一：\n"
                        : "\n  TRANSPORT, exactly one of:\n") +
        SectionHelp(Section::Transport, 4, reader) +
        (reader.chinese ? kChineseCommands : kHelpCommands) +
        SectionHelp(Section::General, 2, reader) + (reader.chinese ? kChineseTail : kHelpTail);
    // Filled in after joining, so one pair of calls serves both languages; a token absent from a
    // text changes nothing.
    return Replaced(Replaced(text, "{dump-source}", system.dumpSource[language]), "{example}",
                    system.example[language]);
}

std::string HelpText() { return HelpText(ThisReader()); }

namespace {
// One text for the whole process, created on first use, which spares it any dependence on the
// order in which globals are initialised.
std::string& LastFailureText() {
    static std::string text;
    return text;
}
}  // namespace

// Returns a reference to the shared text: empty until the first Fail, and changed by the next one.
// A caller that needs the message beyond that has to copy it.
const std::string& LastFailure() { return LastFailureText(); }

// Returns kExitFailed, so a command can end with 'return Fail(...)'. The text is passed as an
// argument and not as the format, so a percent sign in a path is printed as it stands.
int Fail(const std::string& text) {
    LastFailureText() = text;
    console::Print(console::Stream::Err, "%s: %s\n", kProgram, text.c_str());
    return kExitFailed;
}

}  // namespace cli
