// The arguments of the commands that read or edit the image (diff, export, import-zones):
// what each accepted list means, and why each refused one is refused.

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using namespace cli;
using Args = std::vector<std::string>;

// Quotes each argument, so an empty one or one with a space can still be told apart in a failure
// message. For example, diff and a.pel become " 'diff' 'a.pel'", with the leading space setting
// them off from the program name.
std::string Joined(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += " '" + a + "'";
    return text;
}

// Rows fill these fields by position, so a new field belongs at the end, or every longer row
// shifts. Fields a row leaves out keep the defaults here and are still compared, which proves that
// an option not given stays unset: diff, for instance, must leave format without a value.
struct Accepted {
    Args args;
    Command command;
    std::vector<std::string> diffPaths{};
    std::optional<Format> format{};
    bool showPasswords = false;
    std::string importPath{};
    std::string dir{};
    std::optional<std::string> outputPath{};
};
// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// Accepted. It makes a failing row show up as the command line that was parsed.
void PrintTo(const Accepted& a, std::ostream* os) { *os << "panelcfg-cli" << Joined(a.args); }

class ImageCommandAcceptTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(ImageCommandAcceptTest, ParsesToTheOptions) {
    const Accepted& c = GetParam();
    const ParseResult r = ParseArguments(c.args);
    // Stops the test when parsing was refused, since the lines below dereference the options; the
    // parser's reason is printed instead.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, c.command);
    EXPECT_EQ(r.options->diffPaths, c.diffPaths);
    EXPECT_EQ(r.options->format, c.format);
    EXPECT_EQ(r.options->showPasswords, c.showPasswords);
    EXPECT_EQ(r.options->importPath, c.importPath);
    EXPECT_EQ(r.options->dir, c.dir);
    EXPECT_EQ(r.options->outputPath, c.outputPath);
}

// The rows cover both spellings of a value, "--format csv" and "--format=json", and options placed
// before as well as after the command. The short -o and the long --output must fill the same
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCommandAcceptTest,
    ::testing::Values(
        Accepted{{"diff", "a.pel", "site"}, Command::Diff, {"a.pel", "site"}},
        // Text is the format when none is given.
        Accepted{{"export"}, Command::Export, {}, Format::Text},
        Accepted{{"export", "--format", "csv"}, Command::Export, {}, Format::Csv},
        Accepted{{"--dir", "site", "export", "--format=json", "--show-passwords"},
                 Command::Export,
                 {},
                 Format::Json,
                 true,
                 "",
                 "site"},
        Accepted{{"export", "--show-passwords", "--format", "text"},
                 Command::Export,
                 {},
                 Format::Text,
                 true},
        Accepted{{"export", "--format", "html"}, Command::Export, {}, Format::Html},
        Accepted{{"export", "--format=html", "--show-passwords", "-o", "handover.html"},
                 Command::Export,
                 {},
                 Format::Html,
                 true,
                 "",
                 "",
                 "handover.html"},
        Accepted{{"export", "--output=report.txt"},
                 Command::Export,
                 {},
                 Format::Text,
                 false,
                 "",
                 "",
                 "report.txt"},
        Accepted{{"import-zones", "zones.csv"}, Command::ImportZones, {}, {}, false, "zones.csv"}));

// The error is compared as a whole and not searched for a part, so any change to a message's
// wording has to be made here too.
struct Refused {
    Args args;
    std::string error;
};

// An option the command does not take: where it belongs, then the command's usage.
std::string NotHere(const std::string& belongs, Command command) {
    // The usage is taken from the parser's own UsageOf, so these rows follow a changed usage text
    // by themselves; only the sentence about where the option belongs is spelled out in them.
    return belongs + "\n" + UsageOf(command);
}
void PrintTo(const Refused& r, std::ostream* os) { *os << "panelcfg-cli" << Joined(r.args); }

class ImageCommandRefuseTest : public ::testing::TestWithParam<Refused> {};

// A refusal must leave the options empty as well as give the reason, so a caller can decide by the
// options alone.
TEST_P(ImageCommandRefuseTest, GivesTheReason) {
    const ParseResult r = ParseArguments(GetParam().args);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.error, GetParam().error);
}

// When several things could be said, the rows fix which message wins. A third diff operand is
// named itself, while too few bring up what diff needs. An -o followed by --output counts as the
// same option given twice. An empty "--output=" asks for a FILE, but a trailing -o with nothing
// after it needs a value. The misplaced --dir is refused both before diff and after sites, so its
// position makes no difference. The write row is otherwise complete, which leaves --show-passwords
// as the only thing to refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCommandRefuseTest,
    ::testing::Values(
        Refused{{"diff"}, "diff needs two images, site folders or panel records: A B"},
        Refused{{"diff", "a"}, "diff needs two images, site folders or panel records: A B"},
        Refused{{"diff", "a", "b", "c"}, "unexpected argument 'c'"},
        Refused{{"export", "--format", "xml"}, "--format needs text, csv, json or html"},
        Refused{{"export", "-o", "a.html", "--output", "b.html"}, "--output given twice"},
        Refused{{"export", "--output="}, "--output needs a FILE"},
        Refused{{"export", "--format", "html", "-o"}, "-o needs a value"},
        Refused{{"diff", "a", "b", "-o", "c.html"},
                NotHere("-o belongs to 'export'", Command::Diff)},
        Refused{{"export", "--format=csv", "--format=json"}, "--format given twice"},
        Refused{{"export", "extra"}, "unexpected argument 'extra'"},
        Refused{{"export", "--format"}, "--format needs a value"},
        Refused{{"import-zones"}, "import-zones needs the zone table FILE.csv"},
        Refused{{"import-zones", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
        Refused{{"import-zones", "a.csv", "--show-passwords"},
                NotHere("--show-passwords belongs to 'export'", Command::ImportZones)},
        Refused{{"diff", "a", "b", "--format", "csv"},
                NotHere("--format belongs to 'export', 'sites', 'check', 'history' and 'site-info'",
                        Command::Diff)},
        Refused{{"write", "--all", "--com", "1", "--show-passwords"},
                NotHere("--show-passwords belongs to 'export'", Command::Write)},
        Refused{{"export", "--yes"},
                NotHere("--yes belongs to 'defaults', 'forget-panel' and 'restore'", Command::Export)},
        Refused{{"export", "--all"}, NotHere("--all belongs to 'write'", Command::Export)},
        // Refused before its value is looked at: the option has no business here at all.
        Refused{{"export", "--items", "bogus"},
                NotHere("--items belongs to 'write' and 'copy-from'", Command::Export)},
        Refused{{"--dir", "site", "diff", "a", "b"},
                NotHere("--dir belongs to 'write', 'defaults', 'verify-dump', 'export', "
                        "'import-zones', 'forget-panel', 'check', 'history', 'restore', 'label', "
                        "'site-info' and 'copy-from'",
                        Command::Diff)},
        Refused{{"sites", "root", "--dir", "site"},
                NotHere("--dir belongs to 'write', 'defaults', 'verify-dump', 'export', "
                        "'import-zones', 'forget-panel', 'check', 'history', 'restore', 'label', "
                        "'site-info' and 'copy-from'",
                        Command::Sites)}));

}  // namespace
