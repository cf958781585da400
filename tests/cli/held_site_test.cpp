// panelcfg-cli against a site another process holds, as a write running in it holds its
// image and its panel record: every command says the site is in use and fails, and none
// changes a file of the site.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "documents/zone_table.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The panel the record is made for; the write case below names the same address and port.
constexpr const char* kPanel = "udp 127.0.0.1:4017";

enum class Held { Image, Record, Trace };

struct Case {
    const char* name;
    Held held;
    std::vector<std::string> args;  // after --dir SITE; SITE/ names a file of the site
    // Cases that leave this out expect the image's in-use message, even the one that holds the
    // record.
    std::string said = ImageStatusMessage(ImageStatus::InUse);
};
// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeldSiteTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ASSERT_EQ(CreateImageIfMissing(site_ / kImageFileName), ImageStatus::Ok);
        download::PanelRecord record;
        ASSERT_TRUE(record.OpenForPanel(Record(), kPanel));
        // Closed so that this process no longer has the record open when the holder takes it.
        record.Close();
        const std::string table = documents::ZoneTableHeader() + "\n001,,2,后门" +
                                  std::string(3 * documents::kLinksPerZone + 1, ',') + "\n";
        testsupport::WriteBytes(site_ / "zones.csv", Bytes(table.begin(), table.end()));
        // Made empty beforehand, so the holder has a file to hold and it is already in the first
        // snapshot.
        testsupport::WriteBytes(site_ / "trace.txt", Bytes());
    }

    std::string HeldPath(Held held) const {
        switch (held) {
            case Held::Image:
                return site_ / kImageFileName;
            case Held::Record:
                return Record();
            case Held::Trace:
                // Leaves the switch for the return below, which also gives the function a value on
                // every path.
                break;
        }
        return site_ / "trace.txt";
    }

    std::string Record() const { return download::PanelRecord::PathBeside(site_ / kImageFileName); }

    // Names and contents together, so an added, removed or renamed file shows as well as a changed
    // one. Directory order is unspecified; sorting makes two snapshots comparable.
    std::vector<std::pair<std::string, Bytes>> SiteFiles() const {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& e : fs::directory_iterator(site_.Path())) {
            files.emplace_back(e.path().filename().string(), testsupport::ReadBytes(e.path()));
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::TempDir site_{"held_site"};
    // Kept apart from the site, so the program's captured output never counts as a change to it.
    testsupport::TempDir out_{"held_site_out"};
};

TEST_P(HeldSiteTest, TheCommandSaysTheSiteIsInUseAndChangesNothing) {
    const Case& c = GetParam();
    const auto before = SiteFiles();
    testsupport::ForkedHolder holder(HeldPath(c.held));
    // Without a held file the command could simply succeed, and the case would prove nothing.
    ASSERT_TRUE(holder.Held());
    // diff names both sides itself and takes no --dir.
    std::vector<std::string> argv = {PANELCFG_CLI};
    if (c.args.front() != "diff") argv.insert(argv.end(), {"--dir", site_.Path().string()});
    for (std::string a : c.args) {
        // The prefix is five characters: SITE/zones.csv becomes zones.csv inside the temporary
        // site. The loop works on copies because the case itself is const.
        if (a.starts_with("SITE/")) a = site_ / a.substr(5);
        argv.push_back(a);
    }
    testsupport::ProgramOptions o;
    o.outputs = out_.Path();
    const testsupport::Finished f = testsupport::RunToEnd(argv, o);
    // The snapshot before was read ahead of the hold and the one after is read once it ends, so
    // this process never reads a held file.
    holder.Release();
    EXPECT_EQ(f.exitCode, 1) << f.out << f.err;
    EXPECT_NE(f.err.find(c.said), std::string::npos) << f.err;
    EXPECT_EQ(f.out.find("factory value"), std::string::npos) << f.out;
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of every file.
    EXPECT_TRUE(SiteFiles() == before) << "the site's files are unchanged";
}

const Case kCases[] = {
    {"Defaults", Held::Image, {"defaults", "--yes"}},
    {"ExportCsv", Held::Image, {"export", "--format", "csv"}},
    {"ExportText", Held::Image, {"export"}},
    {"ImportZones", Held::Image, {"import-zones", "SITE/zones.csv"}},
    {"Diff", Held::Image, {"diff", "SITE/zones.csv", "SITE/" + std::string(kImageFileName)}},
    {"ForgetPanel", Held::Record, {"forget-panel", "--yes"}},
    // A second batch over the same site: its write finds the first one's trace held.
    {"WriteWithTheTraceHeld",
     Held::Trace,
     {"--trace", "SITE/trace.txt", "write", "--all", "--udp", "127.0.0.1", "--dport", "4017",
      "--sport", "0"},
     "通讯记录文件正被其他程序使用"},
};

INSTANTIATE_TEST_SUITE_P(Commands, HeldSiteTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique, so a new case needs a name of that kind.
                             return std::string(info.param.name);
                         });

}  // namespace
