// panelcfg-cli on a system without its GBK converter (the conversion library refuses every
// conversion, as when its modules cannot be loaded): every command that would read or
// write a name refuses with the sentence that says why, and leaves the site as it was.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "documents/zone_table.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/text_rules.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Case {
    const char* name;
    std::vector<std::string> args;  // after --dir SITE
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CodecMissingTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ASSERT_EQ(CreateImageIfMissing(site_ / kImageFileName), ImageStatus::Ok);
        // A name the defaults would reset, so a reset that happened shows.
        ConfigImage image;
        ParamItem item;
        ASSERT_TRUE(LookupParam("ZONE-NAME", item));
        ASSERT_TRUE(image.OpenWrite(site_ / kImageFileName));
        ASSERT_TRUE(image.WriteElement(item, 0, 9, EncodeTextField("door", item.elemSize, 15)));
        ASSERT_TRUE(image.Close());
        const std::string table = ZoneTableLine();
        testsupport::WriteBytes(site_ / "zones.csv", Bytes(table.begin(), table.end()));
        testsupport::WriteBytes(site_ / "other.pel",
                                testsupport::ReadBytes(site_ / kImageFileName));
    }

    static std::string ZoneTableLine() {
        return documents::ZoneTableHeader() + "\n001,,2,后门" +
               std::string(3 * documents::kLinksPerZone + 1, ',') + "\n";
    }

    // Every file of the site with its bytes.
    std::vector<std::pair<std::string, Bytes>> SiteFiles() const {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& e : fs::directory_iterator(site_.Path())) {
            files.emplace_back(e.path().filename().string(), testsupport::ReadBytes(e.path()));
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::Finished Run(const std::vector<std::string>& args, bool converter) {
        // diff names both sides itself and takes no --dir.
        std::vector<std::string> argv = {PANELCFG_CLI};
        if (args.front() != "diff") argv.insert(argv.end(), {"--dir", site_.Path().string()});
        for (std::string a : args) {
            if (a.starts_with("SITE/")) a = site_ / a.substr(5);
            argv.push_back(a);
        }
        testsupport::ProgramOptions o;
        o.outputs = out_.Path();
        if (!converter) {
            o.env = {std::string("LD_PRELOAD=") + PANELCFG_NO_GBK_CONVERTER};
        }
        return testsupport::RunToEnd(argv, o);
    }

    testsupport::TempDir site_{"codec_missing_site"};
    testsupport::TempDir out_{"codec_missing_out"};
};

TEST_P(CodecMissingTest, RefusesWithTheReasonAndLeavesTheSiteAsItWas) {
    const auto before = SiteFiles();
    const testsupport::Finished f = Run(GetParam().args, false);
    EXPECT_EQ(f.exitCode, 1) << f.err;
    EXPECT_NE(f.err.find(kTextCodecMissingMessage), std::string::npos) << f.err;
    EXPECT_EQ(f.out.find('?'), std::string::npos) << "nothing printed as '?': " << f.out;
    EXPECT_TRUE(SiteFiles() == before) << "the site's files are unchanged";
}

// The same commands with the converter succeed, so what the cases refuse is the missing
// converter and nothing else about them.
TEST_P(CodecMissingTest, WithTheConverterTheSameCommandDoesItsWork) {
    const testsupport::Finished f = Run(GetParam().args, true);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(f.err.find(kTextCodecMissingMessage), std::string::npos) << f.err;
}

const Case kCases[] = {
    {"Defaults", {"defaults", "--yes"}},
    {"ExportCsv", {"export", "--format", "csv"}},
    {"ExportJson", {"export", "--format", "json"}},
    {"ExportText", {"export", "--format", "text"}},
    {"ExportHtml", {"export", "--format", "html"}},
    {"ImportZones", {"import-zones", "SITE/zones.csv"}},
    {"Diff", {"diff", "SITE/other.pel", "SITE/" + std::string(kImageFileName)}},
};

INSTANTIATE_TEST_SUITE_P(Commands, CodecMissingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(CodecMissingStartUp, AMissingImageIsNotMadeWithQuestionMarksForNames) {
    testsupport::TempDir site("codec_missing_new");
    testsupport::TempDir out("codec_missing_new_out");
    testsupport::ProgramOptions o;
    o.outputs = out.Path();
    o.env = {std::string("LD_PRELOAD=") + PANELCFG_NO_GBK_CONVERTER};
    const testsupport::Finished f = testsupport::RunToEnd(
        {PANELCFG_CLI, "--dir", site.Path().string(), "defaults", "--yes"}, o);
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find(kTextCodecMissingMessage), std::string::npos) << f.err;
    EXPECT_TRUE(fs::is_empty(site.Path())) << "no image, and no temporary file, is left";
}

}  // namespace
