// The command line's arguments, parsed in-process: what each accepted list means, and
// the reason each refused one gives.

#include "cli/options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/item_boxes.h"
#include "app/main_window_ids.h"

namespace {

using namespace cli;
using namespace app::mainwin;
using Args = std::vector<std::string>;

// Each argument gets a space in front and single quotes round it, so an empty argument or one with
// spaces can still be told apart in a failure message: {"write", "--com", "3"} becomes " 'write'
// '--com' '3'". An empty list gives empty text. Quotes inside an argument are not escaped, since
// the text is for reading and not for pasting into a shell.
std::string Joined(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += " '" + a + "'";
    return text;
}

// One accepted argument list with the options it must give. The rows fill the fields by position
// and leave off the tail, so a new field belongs at the end, or the values of the existing rows
// shift into the wrong fields. What a row leaves off keeps its empty default and is compared all
// the same: the "--help" row also demands no job, no items and no transport.
struct Accepted {
    Args args{};
    Command command{};
    std::optional<Job> job{};
    // The ids of the main window's check boxes, not the words typed after --items. The vectors are
    // compared element by element, so order counts as well as content.
    std::vector<int> items{};
    std::optional<int> com{};
    // The ports are kept as text, without leading zeros: "--dport 04017" must come out as "4017",
    // while a lone "0" stays "0".
    std::optional<std::string> deviceIp{}, destinationPort{}, sourcePort{};
    // Milliseconds, though the command line gives seconds: "--timeout 90" is expected as 90000.
    std::optional<int64_t> timeoutMs{};
    // Empty when the list has no --dir. Unlike the optional fields, it has no separate state for
    // "not given".
    std::string dir{};
    std::string dumpPath{};
    // Stands last, so a row with --port has to spell out every field before it: nullopt for the
    // unused optionals and "" for the two strings.
    std::optional<std::string> portDevice{};
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accepted. Without it a failing row would be shown as the raw bytes of the struct instead of the
// command line that was parsed.
void PrintTo(const Accepted& a, std::ostream* os) { *os << "panelcfg-cli" << Joined(a.args); }

class CliOptionsAcceptTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(CliOptionsAcceptTest, ParsesToTheOptions) {
    const Accepted& c = GetParam();
    const ParseResult r = ParseArguments(c.args);
    // Has to be an ASSERT: the options are dereferenced just below, and an empty optional must end
    // the test here, with the parser's reason in the message.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.error, "");
    const Options& o = *r.options;
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.job, c.job);
    EXPECT_EQ(o.items, c.items);
    EXPECT_EQ(o.com, c.com);
    EXPECT_EQ(o.deviceIp, c.deviceIp);
    EXPECT_EQ(o.destinationPort, c.destinationPort);
    EXPECT_EQ(o.sourcePort, c.sourcePort);
    EXPECT_EQ(o.timeoutMs, c.timeoutMs);
    EXPECT_EQ(o.dir, c.dir);
    EXPECT_EQ(o.dumpPath, c.dumpPath);
    EXPECT_EQ(o.portDevice, c.portDevice);
    // Accepted has no field for the confirmation, so it is derived from the command: among the
    // rows, --yes appears with defaults alone. A row that gives --yes to another command would
    // need this expectation looked at again.
    EXPECT_EQ(o.confirmed, c.command == Command::Defaults);
}

// GoogleTest names these cases by their index, so a row put in the middle renumbers those after
// it; a filter that picks a case by number then picks another. Between them the rows cover both
// ways to give a value ("--com 3" and "--com=8"), options before and after the command word, and
// 65534 as a port number that is still taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOptionsAcceptTest,
    ::testing::Values(
        Accepted{{"--help"}, Command::Help}, Accepted{{"-h"}, Command::Help},
        // Help ends the reading: what follows is not looked at.
        Accepted{{"write", "--help", "--frob"}, Command::Help}, Accepted{{"help"}, Command::Help},
        // So does the version, whatever stands around it.
        Accepted{{"--version"}, Command::Version},
        Accepted{{"export", "--version", "--frob"}, Command::Version},
        Accepted{{"write", "--all", "--com", "3"}, Command::Write, Job::All, {}, 3},
        Accepted{{"--com=8", "write", "--boot"}, Command::Write, Job::Boot, {}, 8},
        Accepted{{"write", "--names", "--udp", "10.0.0.190", "--dport", "04017", "--sport", "0"},
                 Command::Write,
                 Job::Names,
                 {},
                 std::nullopt,
                 "10.0.0.190",
                 "4017",
                 "0"},
        Accepted{{"write", "--voice", "--udp=127.0.0.1", "--dport=65534", "--sport=65534"},
                 Command::Write,
                 Job::Voice,
                 {},
                 std::nullopt,
                 "127.0.0.1",
                 "65534",
                 "65534"},
        // Items keep the order given and drop repeats.
        Accepted{{"write", "--items", "ip,passwords,ip,remote", "--com", "1"},
                 Command::Write,
                 Job::Items,
                 {kIpCheck, kPasswordsCheck, kRemoteCheck},
                 1},
        Accepted{{"--timeout", "90", "--dir", "site", "write", "--all", "--com", "1"},
                 Command::Write,
                 Job::All,
                 {},
                 1,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 90000,
                 "site"},
        Accepted{{"write", "--all", "--port", "/dev/ttyUSB0"},
                 Command::Write,
                 Job::All,
                 {},
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 "",
                 "",
                 "/dev/ttyUSB0"},
        Accepted{{"--port=/dev/serial/by-id/usb-FTDI-if00-port0", "write", "--boot"},
                 Command::Write,
                 Job::Boot,
                 {},
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 "",
                 "",
                 "/dev/serial/by-id/usb-FTDI-if00-port0"},
        Accepted{{"defaults", "--yes"}, Command::Defaults},
        Accepted{{"verify-dump", "panel.bin"},
                 Command::VerifyDump,
                 std::nullopt,
                 {},
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 "",
                 "panel.bin"}));

// An argument list that must be refused. There is no field for a command or a job, because a
// refused result carries no options to compare.
struct Refused {
    Args args;
    std::string error;  // the whole text
};

// An option the command does not take: where it belongs, then the command's usage.
std::string NotHere(const std::string& belongs, Command command) {
    // The usage is taken from UsageOf itself, so the rows fix the sentence and the join, not the
    // wording of the usage. For "--progress belongs to 'write'" with defaults, the result is that
    // sentence, a line break and the usage of defaults.
    return belongs + "\n" + UsageOf(command);
}
// The counterpart of the PrintTo for Accepted, needed because the overload is chosen by the row's
// type. The row with no arguments prints as the bare program name.
void PrintTo(const Refused& r, std::ostream* os) { *os << "panelcfg-cli" << Joined(r.args); }

// A fixture of its own, since a parameterized suite has one parameter type, and Accepted and
// Refused are different types.
class CliOptionsRefuseTest : public ::testing::TestWithParam<Refused> {};

TEST_P(CliOptionsRefuseTest, GivesTheReason) {
    const ParseResult r = ParseArguments(GetParam().args);
    // EXPECT is enough here, as nothing below reads the options. If a list is wrongly accepted,
    // the comparison of the text still runs and shows what the parser said.
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.error, GetParam().error);
}

// Several rows hold more than one mistake and so fix which is reported first. {"--timeout",
// "1000001", "write"} has neither job nor transport, yet the number, one above the limit, is what
// it hears about. Two --sport are reported before the missing --dport. A repeated --port counts as
// a second transport, so it gets the "exactly one transport" sentence and not "given twice". A
// value left out ("--dir" at the end) and an empty one ("--dir=") have different texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOptionsRefuseTest,
    ::testing::Values(
        Refused{{},
                "no command given: write, defaults, forget-panel, verify-dump, diff, export, "
                "import-zones, sites, check, history, restore, label, site-info or copy-from"},
        Refused{{"-h=1"}, "unknown option '-h=1'"}, Refused{{"--help=1"}, "--help takes no value"},
        Refused{{"--frob=1", "write"}, "--frob takes no value"},
        Refused{{"write", "--dir"}, "--dir needs a value"},
        Refused{{"--dir=", "defaults", "--yes"}, "--dir needs a directory"},
        Refused{{"--timeout", "1000001", "write"},
                "--timeout needs a whole number of seconds from 1 to 1000000"},
        Refused{{"--timeout", "+5", "write"},
                "--timeout needs a whole number of seconds from 1 to 1000000"},
        Refused{{"write", "--items", "ip", "--all"},
                "give exactly one job: --all, --names, --items, --boot or --voice"},
        Refused{{"write", "--items", "ip,,remote"},
                "--items needs a comma-separated list of items from passwords,printer,comm,"
                "dev-attr,dev-names,zone-types,zone-names,zone-links,kp-times,kp-follow,"
                "kp-devices,phones,centre,remote,ip"},
        Refused{{"write", "--all", "--udp", "1.2.3.4", "--com", "1"},
                "give exactly one transport: --com N, --port DEVICE or --udp IP"},
        Refused{{"write", "--all", "--com", "1", "--port", "/dev/ttyUSB0"},
                "give exactly one transport: --com N, --port DEVICE or --udp IP"},
        Refused{{"write", "--all", "--port", "/dev/ttyUSB0", "--udp", "1.2.3.4"},
                "give exactly one transport: --com N, --port DEVICE or --udp IP"},
        Refused{{"write", "--all", "--port", "/dev/ttyS0", "--port", "/dev/ttyS1"},
                "give exactly one transport: --com N, --port DEVICE or --udp IP"},
        Refused{{"write", "--all", "--port="}, "--port needs a serial device such as /dev/ttyUSB0"},
        Refused{{"write", "--all", "--port"}, "--port needs a value"},
        Refused{{"write", "--all", "--port", "/dev/ttyUSB0", "--dport", "1"},
                "--dport and --sport belong to --udp, not --port"},
        Refused{{"write", "--all"},
                "write needs a transport: --com N, --port DEVICE or --udp IP --dport PORT --sport "
                "PORT"},
        Refused{{"defaults", "--yes", "--port", "/dev/ttyUSB0"},
                NotHere("--port belongs to 'write' and 'forget-panel'", Command::Defaults)},
        Refused{{"write", "--all", "--udp", "1.2.3", "--dport", "1", "--sport", "1"},
                "--udp: '1.2.3' is not an IPv4 address such as 10.0.0.190"},
        Refused{{"write", "--all", "--udp", "1.2.3.4", "--sport", "1", "--sport", "2"},
                "--sport given twice"},
        Refused{{"write", "--all", "--dport", "1"}, "--dport and --sport need --udp IP"},
        Refused{{"write", "--all", "--com", "1", "--progress", "text"}, "--progress takes json"},
        Refused{{"write", "--all", "--com", "1", "--progress", "json", "--progress", "json"},
                "--progress given twice"},
        Refused{{"write", "--changed", "--sites", "/s", "--progress", "json"},
                "--progress json reports the write of one site"},
        Refused{{"defaults", "--yes", "--progress", "json"},
                NotHere("--progress belongs to 'write'", Command::Defaults)},
        Refused{{"write", "--all", "--com", "1", "--sport", "1"},
                "--dport and --sport belong to --udp, not --com"},
        Refused{{"write", "--all", "--udp", "1.2.3.4", "--dport", "1"},
                "--udp needs --sport PORT (0 for any free port)"},
        Refused{{"verify-dump", "a", "b"}, "unexpected argument 'b'"},
        Refused{{"defaults", "--yes", "extra"}, "unexpected argument 'extra'"},
        Refused{{"verify-dump", "a", "--timeout", "5"},
                NotHere("--timeout belongs to 'write'", Command::VerifyDump)},
        Refused{{"defaults"},
                "defaults resets every parameter of PanelCfgV20.pel to its factory value; add "
                "--yes to confirm"},
        Refused{{"verify-dump", "--yes", "a"},
                NotHere("--yes belongs to 'defaults', 'forget-panel' and 'restore'", Command::VerifyDump)},
        // The options read before the command word are refused by it all the same.
        Refused{{"--com=1", "--format", "csv", "forget-panel", "--yes"},
                NotHere("--format belongs to 'export', 'sites', 'check', 'history' and 'site-info'",
                        Command::ForgetPanel)},
        Refused{{"erase"},
                "unknown command 'erase': use write, defaults, forget-panel, verify-dump, diff, "
                "export, import-zones, sites, check, history, restore, label, site-info or "
                "copy-from"}));

// Which command takes which option, as the installer reads the usage: what the table must
// say. Every option of the table has its line, so a new one cannot go unnoticed here.
TEST(CliOptionTable, EachOptionBelongsToTheCommandsItsUsageShows) {
    const std::vector<std::string> write = {"write"};
    // The two commands that can be given a transport; the five options that describe one share
    // this list.
    const std::vector<std::string> line = {"write", "forget-panel"};
    // Every command word, for the options that go with all of them. A new command that takes
    // --help, -h and --version has to be added here, or those three options fail with it.
    const std::vector<std::string> every = {"help",         "write",   "defaults", "verify-dump",
                                            "diff",         "export",  "import-zones", "sites",
                                            "forget-panel", "check",   "history",  "restore",
                                            "label",        "site-info", "copy-from"};
    // Written out by hand and not built from the option table, as a list derived from the table
    // could only agree with it. The keys are spellings, so a short form such as -o needs an entry
    // beside --output.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"--all", write},
        {"--names", write},
        {"--items", {"write", "copy-from"}},
        {"--boot", write},
        {"--voice", write},
        {"--changed", write},
        {"--resume", write},
        {"--sites", {"write", "copy-from"}},
        {"--parallel", write},
        {"--trace", write},
        {"--timeout", write},
        {"--progress", write},
        {"--force",
         {"write", "defaults", "import-zones", "forget-panel", "restore", "label", "copy-from"}},
        {"--dry-run", {"copy-from"}},
        {"--technician", {"write", "defaults", "import-zones", "restore", "site-info", "copy-from"}},
        {"--set", {"site-info"}},
        {"--since", {"export"}},
        {"--search", {"sites"}},
        {"--com", line},
        {"--port", line},
        {"--udp", line},
        {"--dport", line},
        {"--sport", line},
        {"--yes", {"defaults", "forget-panel", "restore"}},
        {"--format", {"export", "sites", "check", "history", "site-info"}},
        {"--among", {"check"}},
        {"--show-passwords", {"export"}},
        {"--output", {"export"}},
        {"-o", {"export"}},
        {"--dir",
         {"write", "defaults", "verify-dump", "export", "import-zones", "forget-panel", "check",
          "history", "restore", "label", "site-info", "copy-from"}},
        {"--help", every},
        {"-h", every},
        {"--version", every},
    };
    for (const OptionSpelling& option : OptionSpellings()) {
        const auto it = expected.find(option.name);
        // An ASSERT, because the inner loop reads through the iterator, which must not be the end
        // of the map.
        ASSERT_NE(it, expected.end()) << option.name << " is in the table but not here";
        for (const CommandWord& command : CommandWords()) {
            const bool listed = std::find(it->second.begin(), it->second.end(),
                                          std::string(command.word)) != it->second.end();
            // The two truth values are compared, so the test fails both for a command that wrongly
            // takes an option and for one that lacks it. "--com" must be true with forget-panel
            // and false with export.
            EXPECT_EQ(OptionBelongsTo(option.name, command.command), listed)
                << option.name << " with " << command.word;
        }
    }
}

// The parser decides by the table alone: every command refuses every option the table does
// not give it, with where the option belongs and the command's usage, whatever its value;
// an option the table gives it is never refused for being there.
TEST(CliOptionTable, EveryCommandRefusesEachOptionTheTableDoesNotGiveIt) {
    for (const CommandWord& command : CommandWords()) {
        for (const OptionSpelling& option : OptionSpellings()) {
            // Nothing else is supplied, so even a pair the table allows may be refused for another
            // reason: "write --com x" has no job, for one.
            Args args = {command.word, option.name};
            // The value keeps the parser from stopping at "needs a value". As "x" is no number of
            // seconds, "export --timeout x" also shows that the question of belonging is settled
            // before the value is judged.
            if (option.takesValue) args.push_back("x");
            const ParseResult r = ParseArguments(args);
            const std::string pair = std::string(command.word) + " " + option.name;
            // Only the start of the sentence is common to all options; the commands named after it
            // differ. The refusals about ports without --udp say "--dport and --sport", so they do
            // not match this prefix.
            const std::string belongs = option.name + " belongs to ";
            if (OptionBelongsTo(option.name, command.command)) {
                // The pair may be accepted or refused here; only this one reason is ruled out. An
                // accepted pair such as "write --help" has an empty error, which passes.
                EXPECT_FALSE(r.error.starts_with(belongs)) << pair << ": " << r.error;
                continue;
            }
            EXPECT_FALSE(r.options) << pair;
            EXPECT_TRUE(r.error.starts_with(belongs)) << pair << ": " << r.error;
            // The line break is part of the check: the usage has to start on a line of its own and
            // end the text, with nothing after it.
            EXPECT_TRUE(r.error.ends_with("\n" + UsageOf(command.command)))
                << pair << ": " << r.error;
        }
    }
}

// A refusal shows the command's lines of the help's synopsis.
TEST(CliOptionTable, UsageOfACommandIsItsLinesOfTheHelp) {
    const std::string help = HelpText(HelpReader{});
    // In the help this command stands on an "or:" line, as the last check of this test shows. On
    // its own it has to open with "Usage:" instead.
    EXPECT_EQ(UsageOf(Command::ForgetPanel),
              "Usage: panelcfg-cli [--dir DIR] forget-panel --yes [TRANSPORT]");
    // With several forms, the first line alone has "Usage:" and the others keep "  or:", joined by
    // line breaks and with none at the end.
    EXPECT_EQ(UsageOf(Command::Write),
              "Usage: panelcfg-cli [--dir DIR] [--timeout SECONDS] [--trace FILE] write "
              "[--changed] JOB TRANSPORT\n"
              "  or:  panelcfg-cli [--dir DIR] [--timeout SECONDS] [--trace FILE] write --resume "
              "TRANSPORT\n"
              "  or:  panelcfg-cli write --changed --sites ROOT|DIR... [--parallel N]");
    // The line breaks at both ends make this match a whole line of the help, so extra words after
    // TRANSPORT would fail it.
    EXPECT_NE(help.find("\n  or:  panelcfg-cli [--dir DIR] forget-panel --yes [TRANSPORT]\n"),
              std::string::npos);
}

TEST(CliOptionsJobs, EachJobStartsItsOwnRun) {
    struct Case {
        Job job;
        download::Job run;
    };
    // The command line's jobs and the download's are two enumerations with partly different names,
    // such as Items and SelectedItems, so each pair is written out. A new job needs its row here.
    const Case cases[] = {{Job::Names, download::Job::Names},
                          {Job::Items, download::Job::SelectedItems},
                          {Job::All, download::Job::AllParameters},
                          {Job::Boot, download::Job::BootFile},
                          {Job::Voice, download::Job::VoiceFile}};
    for (const Case& c : cases) {
        // Checks that the entry found is the one asked for; an entry of another job could
        // otherwise go unnoticed if its run happened to match.
        EXPECT_EQ(InfoOf(c.job).job, c.job);
        EXPECT_EQ(InfoOf(c.job).run, c.run) << InfoOf(c.job).option;
    }
}

// The help's lines come from the option table: its columns and the item names.
TEST(CliOptionsHelp, ListsTheOptionsInColumnsAndEveryItem) {
    const std::string help = HelpText(HelpReader{});
    // Each piece is matched with its spaces and line breaks, so a shifted column fails. The piece
    // for --items runs on into "--boot", which leaves no room for anything between the item names
    // and the next option.
    for (const char* line : {
             "\n    --all             all parameters (groups 0 to 15)\n",
             "\n    --items LIST      the items in LIST (at least one; an empty LIST is a bad\n"
             "                      argument), comma-separated, from:\n"
             "                        passwords   printer     comm        dev-attr    dev-names\n"
             "                        zone-types  zone-names  zone-links  kp-times    kp-follow\n"
             "                        kp-devices  phones      centre      remote      ip\n"
             "    --boot ",
             "\n    --port DEVICE     the serial device DEVICE (e.g. /dev/ttyUSB0 or a name under\n"
             "                      /dev/serial/by-id), at 9600 baud.\n",
             "\n    --udp IP --dport PORT --sport PORT\n"
             "                      UDP to the panel at IPv4 address IP, destination port PORT\n",
             "\n  --timeout SECONDS   give up a write that has not ended after SECONDS (default:\n"
             "                      wait as long as the run goes on, as the window does)\n"
             "  -h, --help          show this text\n"
             "  --version           show the version\n\nEnvironment:\n",
         }) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    // Two spaces follow an option's name where it has a column entry of its own. In "--dport PORT"
    // there is just one, so the line of --udp does not match.
    EXPECT_EQ(help.find("--dport  "), std::string::npos) << "the ports belong to --udp's line";
    // Goes through the item boxes themselves, so an item added there and absent from the help is
    // caught even though the text above is fixed. The space in front makes the key begin a word: a
    // short one like "ip" is not met by letters inside a longer word.
    for (const app::ItemBox& box : app::kItemBoxes) {
        EXPECT_NE(help.find(std::string(" ") + box.cliKey), std::string::npos) << box.cliKey;
    }
}

}  // namespace
