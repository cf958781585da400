// panelcfg-cli export --format html and --output as a script runs them: where the document
// goes, that it and any other export written to a file stay readable by their owner only,
// and that the codes are in it only when asked for.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "documents/handover_html.h"
#include "documents/param_text.h"
#include "model/config_image.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program with args after its own path and waits at most 60 seconds for it. The
// folder for its outputs lasts only for this call, so callers use the returned exitCode, out and
// err.
testsupport::Finished Cli(std::vector<std::string> args) {
    args.insert(args.begin(), PANELCFG_CLI);
    testsupport::TempDir outputs("cli-out");
    testsupport::ProgramOptions options;
    options.outputs = outputs.Path();
    return testsupport::RunToEnd(args, options, std::chrono::seconds(60));
}

std::string Text(const fs::path& path) {
    const auto bytes = testsupport::ReadBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// Keeps the permission bits and drops the file type. A path that cannot be read gives 0, which no
// expectation here accepts, so a missing file fails the check.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class CliHandoverTest : public ::testing::Test {
  protected:
    // Enter comes first because the tests name their files relative to the working directory. The
    // site is filled with defaults so that export has an image to read; if that fails, the test
    // body does not run.
    void SetUp() override {
        dir_.Enter();
        fs::create_directory("site");
        ASSERT_EQ(Cli({"--dir", "site", "defaults", "--yes"}).exitCode, 0);
    }

  private:
    testsupport::TempDir dir_{"cli-handover"};
};

TEST_F(CliHandoverTest, HtmlGoesToTheSiteOwnerOnlyWithTheCodesMasked) {
    const auto o = Cli({"--dir", "site", "export", "--format", "html"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // The site was given as a relative path but is reported as an absolute one.
    const fs::path written = fs::absolute("site") / documents::kHandoverFileName;
    EXPECT_EQ(o.out, "written to " + written.string() + "\n");
    EXPECT_EQ(Mode(written), 0600u);
    const std::string html = Text(written);
    EXPECT_NE(html.find("<td>" + written.parent_path().string() + "</td>"), std::string::npos)
        << "the site in the header";
    EXPECT_NE(html.find(std::string("<td>") + documents::kMaskedPassword + "</td>"),
              std::string::npos);
}

TEST_F(CliHandoverTest, OutputIsWhereTheCommandWasGivenAndShowsCodesWhenAsked) {
    const auto o = Cli(
        {"--dir", "site", "export", "--format=html", "--show-passwords", "-o", "handover.html"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // A relative output path counts from the working directory, not from the folder given to
    // --dir.
    EXPECT_FALSE(fs::exists(fs::path("site") / "handover.html"));
    EXPECT_EQ(Mode("handover.html"), 0600u);
    // The default export is shown above to contain the mask, so its absence here means the option
    // took effect.
    EXPECT_EQ(Text("handover.html").find(documents::kMaskedPassword), std::string::npos);
}

TEST_F(CliHandoverTest, EveryFormatMakesAnOwnerOnlyFileAndKeepsOnlyANarrowerModeOfOneItReplaces) {
    for (const char* format : {"text", "csv", "json", "html"}) {
        const std::string made = std::string("export.") + format;
        auto o = Cli({"--dir", "site", "export", "--format", format, "--output", made});
        ASSERT_EQ(o.exitCode, 0) << format << ": " << o.err;
        EXPECT_EQ(Mode(made), 0600u) << format;
        EXPECT_GT(fs::file_size(made), 1u) << format;

        // A file of the user's own that was there keeps its mode only as far as it keeps
        // the codes his: a group's read is not passed on, an owner's read-only is.
        const struct {
            fs::perms before;
            unsigned after;
        } modes[] = {
            {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, 0600u},
            {fs::perms::owner_read, 0400u},
        };
        for (const auto& m : modes) {
            const std::string kept = std::string("shared.") + format;
            // The pass before left a file of this name with its own mode; removing it gives each
            // mode a new file. On the first pass there is nothing to remove, which is no error.
            fs::remove(kept);
            testsupport::WriteBytes(kept, {'x'});
            // Set after the bytes are written, since a read-only file could refuse them. This
            // replaces the whole mode, so the umask has no say: 0640 must end as 0600, and 0400
            // stays 0400.
            fs::permissions(kept, m.before);
            o = Cli({"--dir", "site", "export", "--format", format, "--output", kept});
            ASSERT_EQ(o.exitCode, 0) << format << ": " << o.err;
            EXPECT_EQ(Mode(kept), m.after) << format;
            // The old file held one byte, so a larger size shows that the export really replaced
            // it.
            EXPECT_GT(fs::file_size(kept), 1u) << format;
        }
    }
}

TEST_F(CliHandoverTest, AFileThatCannotBeWrittenFailsWithItsPath) {
    // The folder nowhere is never made, so the file cannot be created.
    const auto o = Cli({"--dir", "site", "export", "--format", "html", "-o", "nowhere/x.html"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("cannot write " + fs::absolute("nowhere/x.html").string()),
              std::string::npos)
        << o.err;
}

}  // namespace
