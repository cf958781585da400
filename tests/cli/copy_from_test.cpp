// panelcfg-cli diff against the factory values and copy-from, run as the program: what
// differs from the factory values, a copy of chosen items from a site, an image or the
// factory values (a trial changes nothing, a refused value is said with its field's
// message and keeps the site's bytes), the template each copy remembers, and a copy into
// many sites that refuses the ones another process holds.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/site_lease.h"
#include "app/site_copy.h"
#include "documents/diff.h"
#include "documents/site_versions.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "office/site_template.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The factory value of the main keypad's alarm time is 180; its field takes 0 to 999.
constexpr uint16_t kRefusedAlarmTime = 1500;

// Builds site folders under one temporary root, patches their images byte by byte, runs the real
// program on them, and judges the result from its exit status, its output and the files it leaves.
// A test sets up its sites first, since each Run is a separate process that sees only what is on
// disk. The files are then read back through the same document and office code the application
// uses, so the tests cover the stored history and templates as well as the printed text.
class CopyFromTest : public ::testing::Test {
  protected:
    // A site with the factory image, under root.
    fs::path MakeSite(const std::string& name) {
        // The name may hold a slash, as in sites/a, so the parent folders are made too.
        const fs::path folder = root_.Path() / name;
        fs::create_directories(folder);
        EXPECT_EQ(model::ImageStatus::Ok,
                  model::CreateImageIfMissing((folder / model::kImageFileName).string()));
        return folder;
    }
    // Writes straight into the image file and so passes by the range checks a copy applies; that
    // is how a template can hold a value that a site must refuse. It also adds no version to the
    // history. A failed ASSERT leaves only this function, not the calling test.
    static void Put(const fs::path& site, const char* name, uint32_t row, Bytes value) {
        model::ParamItem item;
        ASSERT_TRUE(model::LookupParam(name, item));
        Bytes image = testsupport::ReadBytes(site / model::kImageFileName);
        // The value is cut or filled with zeros to the element's full size, so no bytes of the old
        // value remain behind a shorter one.
        value.resize(item.elemSize, 0);
        std::copy(value.begin(), value.end(), image.begin() + model::ElementOffset(item, row, 0));
        testsupport::WriteBytes(site / model::kImageFileName, image);
    }
    static Bytes Image(const fs::path& site) {
        return testsupport::ReadBytes(site / model::kImageFileName);
    }
    // The program runs with the root as its working directory. Its captured output goes to a
    // separate folder, so it adds no file to the tree that the sites command reads.
    testsupport::Finished Run(std::vector<std::string> args) {
        args.insert(args.begin(), PANELCFG_CLI);
        testsupport::ProgramOptions o;
        o.dir = root_.Path();
        o.outputs = outputs_.Path();
        return testsupport::RunToEnd(args, o);
    }
    // A template site with three changes in two items: the exit time (kp-times), the
    // panel's address (ip), and an alarm time no keypad editor can store.
    fs::path MakeTemplate() {
        const fs::path t = MakeSite("template");
        Put(t, "EXIT-TIME", 0, {0, 20});
        Put(t, "IP-ADDR", 0, {10, 0, 0, 5});
        // The high byte goes first: 1500 is 5 * 256 + 220, so the bytes are 5 and 220. Both are
        // constants that fit a byte, which is why the braces accept them without a cast.
        Put(t, "ALARM-TIME", 0, {kRefusedAlarmTime >> 8, kRefusedAlarmTime & 0xFF});
        return t;
    }

    testsupport::TempDir root_{"copy_from"};
    testsupport::TempDir outputs_{"copy_from_out"};
};

// The first operand stands left of the arrow, so swapping the operands swaps the values. The exit
// status is 0 with no difference and 1 with any, and equal sites print nothing at all.
TEST_F(CopyFromTest, DiffAgainstTheFactoryValuesListsWhatDiffersOnEitherSide) {
    const fs::path site = MakeSite("a");
    const testsupport::Finished same = Run({"diff", "factory", site.string()});
    EXPECT_EQ(0, same.exitCode) << same.err;
    EXPECT_EQ("", same.out);

    Put(site, "EXIT-TIME", 0, {0, 20});
    const testsupport::Finished before = Run({"diff", "factory", site.string()});
    EXPECT_EQ(1, before.exitCode) << before.err;
    EXPECT_EQ("键盘 主键盘 退出延时: 10 → 20\n", before.out);
    const testsupport::Finished after = Run({"diff", site.string(), "factory"});
    EXPECT_EQ(1, after.exitCode);
    EXPECT_EQ("键盘 主键盘 退出延时: 20 → 10\n", after.out);
}

TEST_F(CopyFromTest, ATrialListsWhatWouldChangeAndChangesNothing) {
    const fs::path t = MakeTemplate();
    const fs::path site = MakeSite("b");
    const Bytes image = Image(site);
    const testsupport::Finished f = Run(
        {"--dir", site.string(), "copy-from", t.string(), "--items", "kp-times,ip", "--dry-run"});
    // The alarm time alone causes this status; the exit time and the address would be copied.
    EXPECT_EQ(1, f.exitCode) << "a value would be refused";
    EXPECT_NE(f.out.find("键盘 主键盘 退出延时: 10 → 20"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("网络 主机IP地址: 0.0.0.0 → 10.0.0.5"), std::string::npos) << f.out;
    EXPECT_NE(f.err.find("键盘 主键盘 报警时间: 报警时间超限！"), std::string::npos) << f.err;
    EXPECT_EQ(image, Image(site));
    EXPECT_FALSE(fs::exists(site / office::kTemplateFileName)) << "a trial remembers nothing";
}

// A refused value does not stop the copy. The other values of the same item are still written, and
// the exit status tells that something was left out.
TEST_F(CopyFromTest, ACopyTakesTheItemsValuesRefusesWhatTheSiteCannotStoreAndRemembersTheTemplate) {
    const fs::path t = MakeTemplate();
    Put(t, "PRN-TEST-TIME", 0, {0, 48});  // another item: not copied
    const fs::path site = MakeSite("b");
    const testsupport::Finished f =
        Run({"--dir", site.string(), "copy-from", t.string(), "--items", "kp-times,ip"});
    EXPECT_EQ(1, f.exitCode) << f.out << f.err;
    const testsupport::Finished left = Run({"diff", t.string(), site.string()});
    // Two lines remain: the refused alarm time, 1500 against the factory's 180, and the printer
    // interval, which was not asked for. The exit time and the address are missing from the list
    // because they now agree.
    EXPECT_EQ("键盘 主键盘 报警时间: 1500 → 180\n打印机 测试时间间隔: 48 → 24\n", left.out)
        << "the refused value keeps the site's bytes; other items are not touched";

    const std::vector<office::TemplateItem> remembered = office::ReadTemplate(site.string());
    // There is one entry for each item asked for, in the order of --items. kp-times is remembered
    // although one of its values was refused.
    ASSERT_EQ(2u, remembered.size());
    EXPECT_EQ("kp-times", remembered[0].item);
    EXPECT_EQ("ip", remembered[1].item);
    // The source is kept as an absolute, normalized path, so it does not depend on the folder the
    // program was started in.
    for (const auto& item : remembered)
        EXPECT_EQ(fs::absolute(t).lexically_normal().string(), item.source);
    // The comparison is for equality, so any permission for group or others fails it.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(site / office::kTemplateFileName).permissions());

    // Again: nothing left to change but the refusal.
    const testsupport::Finished again =
        Run({"--dir", site.string(), "copy-from", t.string(), "--items", "ip"});
    // Asking for ip alone keeps the refused alarm time out of this run, so the status is 0
    // although that value still differs.
    EXPECT_EQ(0, again.exitCode) << again.err;
    EXPECT_NE(again.out.find("0 parameters changed"), std::string::npos) << again.out;
}

TEST_F(CopyFromTest, TheFactoryValuesAndAnImageAreSourcesToo) {
    const fs::path site = MakeSite("b");
    Put(site, "IP-ADDR", 0, {10, 0, 0, 9});
    Put(site, "EXIT-TIME", 0, {0, 40});
    const testsupport::Finished f =
        Run({"--dir", site.string(), "copy-from", "factory", "--items", "ip"});
    EXPECT_EQ(0, f.exitCode) << f.err;
    // The address is back at its factory value, and the exit time of 40 stays because kp-times was
    // not named.
    EXPECT_EQ("键盘 主键盘 退出延时: 10 → 40\n", Run({"diff", "factory", site.string()}).out);
    ASSERT_EQ(1u, office::ReadTemplate(site.string()).size());
    // The factory values have no folder, so a fixed name is remembered in place of a path.
    EXPECT_EQ(office::kFactoryTemplate, office::ReadTemplate(site.string())[0].source);

    const fs::path t = MakeTemplate();
    const testsupport::Finished image =
        Run({"--dir", site.string(), "copy-from", (t / model::kImageFileName).string(), "--items",
             "ip"});
    EXPECT_EQ(0, image.exitCode) << image.err;
    EXPECT_NE(image.out.find("0.0.0.0 → 10.0.0.5"), std::string::npos) << image.out;
}

// sites shows the template a copy remembered and whether the site still matches it.
TEST_F(CopyFromTest, SitesShowsTheTemplateAndWhetherTheSiteStillMatches) {
    const fs::path t = MakeTemplate();
    const fs::path site = MakeSite("b");
    ASSERT_EQ(0, Run({"--dir", site.string(), "copy-from", t.string(), "--items", "ip"}).exitCode);
    // Runs the program anew at each call, so the result shows the files as they are at that
    // moment.
    auto json = [&] { return Run({"sites", root_.Path().string(), "--format", "json"}).out; };
    const std::string matching = json();
    EXPECT_NE(matching.find("\"site\": \"b\", "), std::string::npos) << matching;
    // The count is 0 although the template also differs in its exit and alarm times: only the
    // remembered items are compared. The template is shown by its folder name, not by the absolute
    // path that is stored.
    EXPECT_NE(matching.find("\"template\": \"template\", \"template_differences\": 0, "
                            "\"template_items\": [\"ip\"]"),
              std::string::npos)
        << matching;
    // null means that no template is remembered, which a reader must keep apart from 0, a site
    // that matches its template.
    EXPECT_NE(matching.find("\"template\": null, \"template_differences\": null, "
                            "\"template_items\": []"),
              std::string::npos)
        << "the template itself remembers none: " << matching;
    EXPECT_NE(Run({"sites", root_.Path().string()}).out.find(office::kMatchesTemplateText),
              std::string::npos);

    // The port is counted as a difference, so the ip item covers more than the address itself.
    Put(site, "UDP-D-PORT", 0, {0x10, 0x00});
    const std::string drifted = json();
    EXPECT_NE(drifted.find("\"template_differences\": 1, "), std::string::npos) << drifted;
    const std::string csv = Run({"sites", root_.Path().string(), "--format", "csv"}).out;
    EXPECT_NE(csv.find(",template,template_differences\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",template," + office::DiffersFromTemplateText(1) + "\n"), std::string::npos)
        << csv;
}

// A window's lease refuses a copy as it refuses a write, but not a trial, which only reads;
// and a site copied from itself does not become its own template.
TEST_F(CopyFromTest, ALeasedSiteTakesATrialOnlyAndASiteIsNoTemplateOfItsOwn) {
    const fs::path t = MakeTemplate();
    const fs::path site = MakeSite("b");
    using namespace std::chrono;
    // The lease takes its times in milliseconds since the epoch. Both are the present, so the
    // program meets a lease written just now.
    const int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::ofstream(site / app::kLeaseFileName, std::ios::binary)
        << app::LeaseText({"李工", "PC-机房", 4242, now, now});
    const std::vector<std::string> copy = {"--dir",    site.string(), "copy-from",
                                           t.string(), "--items",     "ip"};
    const testsupport::Finished refused = Run(copy);
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_NE(refused.err.find("李工"), std::string::npos) << refused.err;
    // The trial is the refused command with one option added, so the option alone explains the
    // different result.
    std::vector<std::string> trial = copy;
    trial.push_back("--dry-run");
    const testsupport::Finished counted = Run(trial);
    // The status is 0 even though a parameter would change. A trial reports failure for a value
    // that would be refused, and ip has none here.
    EXPECT_EQ(0, counted.exitCode) << counted.err;
    EXPECT_NE(counted.out.find("1 parameter would change"), std::string::npos) << counted.out;

    // The template site carries no lease, so this copy is allowed; it succeeds and merely has
    // nothing to remember.
    const testsupport::Finished itself =
        Run({"--dir", t.string(), "copy-from", t.string(), "--items", "ip"});
    EXPECT_EQ(0, itself.exitCode) << itself.err;
    EXPECT_TRUE(office::ReadTemplate(t.string()).empty());
}

// Each copy is a version of the site's history, the image before it kept as one; a version
// of another site (DIR@N) is a source as a site is, and one the history lacks is refused.
TEST_F(CopyFromTest, ACopyIsAVersionAndAVersionIsASource) {
    const fs::path a = MakeSite("a");
    // This change goes past the history, so the copy meets an image that no version holds yet and
    // must keep it before writing.
    Put(a, "IP-ADDR", 0, {10, 0, 0, 5});
    ASSERT_EQ(0, Run({"--dir", a.string(), "copy-from", "factory", "--items", "ip"}).exitCode);
    const documents::HistoryRead read = documents::ReadHistory(model::Site(a.string()));
    // A reference into read, which therefore has to stay a named variable for as long as versions
    // is used.
    const auto& versions = read.history.Versions();
    ASSERT_EQ(versions.size(), 2u) << "the image as it stood, then the copy";
    EXPECT_EQ(versions[1].what, app::CopiedFromWhat(documents::kFactoryText, 1));
    // The text is also spelled out, since the comparison above would still pass if the wording of
    // CopiedFromWhat changed.
    EXPECT_EQ(versions[1].what, "从 出厂值 复制 1 项");
    EXPECT_EQ(versions[1].changes,
              (std::vector<std::string>{"网络 主机IP地址: 10.0.0.5 → 0.0.0.0"}));
    // A trial and a copy that changes nothing make no version.
    ASSERT_EQ(0, Run({"--dir", a.string(), "copy-from", "factory", "--items", "ip"}).exitCode);
    // The address is already at its factory value, so the count stays at the two versions from
    // before.
    EXPECT_EQ(documents::ReadHistory(model::Site(a.string())).history.Versions().size(), 2u);

    const fs::path b = MakeSite("b");
    const std::string first = a.string() + "@1";
    const testsupport::Finished f = Run({"--dir", b.string(), "copy-from", first, "--items", "ip"});
    EXPECT_EQ(0, f.exitCode) << f.err;
    EXPECT_NE(f.out.find("0.0.0.0 → 10.0.0.5"), std::string::npos) << f.out;
    // Taken as a copy, because the history it is read from is gone at the end of this statement.
    const auto bVersions = documents::ReadHistory(model::Site(b.string())).history.Versions();
    ASSERT_FALSE(bVersions.empty());
    EXPECT_EQ(bVersions.back().what, app::CopiedFromWhat(first, 1));
    EXPECT_TRUE(office::ReadTemplate(b.string()).empty()) << "a version is no site to follow";
    // A version the history lacks ends with 2, the status of refused arguments, not with the 1 of
    // a copy that failed on a site.
    EXPECT_EQ(2, Run({"--dir", b.string(), "copy-from", a.string() + "@9", "--items", "ip"})
                     .exitCode);
}

TEST_F(CopyFromTest, ArgumentsAndSourcesItRefuses) {
    const fs::path site = MakeSite("b");
    const Bytes image = Image(site);
    std::ofstream(site / "PanelCfgV20.panel") << "not a record";
    const std::vector<std::vector<std::string>> refused = {
        {"copy-from", "factory"},                           // no items
        {"copy-from", "factory", "--items", "ip,nothing"},  // no such item
        {"copy-from", "--items", "ip"},                     // no source
        {"copy-from", (root_.Path() / "missing").string(), "--items", "ip"},
        {"copy-from", (site / "PanelCfgV20.panel").string(), "--items", "ip"},  // a record
        {"copy-from", "factory", "--items", "ip", "--all"},                     // write's option
    };
    for (std::vector<std::string> args : refused) {
        // With these two in front, args[3] is the word after copy-from, which the failure message
        // uses to name the case. The loop takes each case by value so that it can be extended.
        args.insert(args.begin(), {"--dir", site.string()});
        const testsupport::Finished f = Run(args);
        EXPECT_EQ(2, f.exitCode) << args[3] << " " << f.err;
    }
    // One comparison after the loop covers all the refused runs, since none of them may have
    // written to the image.
    EXPECT_EQ(image, Image(site));
}

TEST_F(CopyFromTest, ManySitesEachALineTheSourcePassedOverAndAHeldSiteRefused) {
    const fs::path t = MakeTemplate();
    const fs::path a = MakeSite("sites/a");
    const fs::path b = MakeSite("sites/b");
    const fs::path held = MakeSite("sites/c");
    // The template is moved in among its own targets, so the run has to recognise and skip it. The
    // folder sites exists by now because the targets were made first, and from here on only moved
    // is a valid path to the template.
    fs::rename(t, root_.Path() / "sites" / "template");
    const fs::path moved = root_.Path() / "sites" / "template";
    // Another PC's window has c open.
    using namespace std::chrono;
    const int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::ofstream(held / app::kLeaseFileName, std::ios::binary)
        << app::LeaseText({"李工", "PC-机房", 4242, now, now});
    const Bytes heldImage = Image(held);
    // And a write running in d holds its image.
    const fs::path writing = MakeSite("sites/d");
    // Read before the holder takes the image, to have the bytes to compare with after the run.
    const Bytes writingImage = Image(writing);
    testsupport::ForkedHolder holder((writing / model::kImageFileName).string());
    // Without the hold, d would be copied like a and b, so the test stops here if it was not
    // obtained.
    ASSERT_TRUE(holder.Held());

    const testsupport::Finished f = Run({"copy-from", moved.string(), "--items", "ip", "--sites",
                                         (root_.Path() / "sites").string()});
    // Released only once the program has ended, so d was held for the whole run.
    holder.Release();
    // Site d fails on its image being in use and is reported as not changed, with that reason.
    // Site c is turned away because of its lease and is reported as refused, with the name from
    // the lease.
    EXPECT_NE(f.out.find("d: not changed: " +
                         std::string(model::ImageStatusMessage(model::ImageStatus::InUse))),
              std::string::npos)
        << f.out;
    EXPECT_EQ(writingImage, Image(writing));
    // One site left out is enough for status 1, although a and b were copied in the same run.
    EXPECT_EQ(1, f.exitCode) << f.out << f.err;
    EXPECT_NE(f.out.find("a: 1 parameter changed"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("b: 1 parameter changed"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("c: refused: "), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("李工"), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find("template:"), std::string::npos) << "the source is no target";
    EXPECT_EQ(heldImage, Image(held));
    for (const fs::path& s : {a, b}) {
        const std::string left = Run({"diff", moved.string(), s.string()}).out;
        // Only the network lines must be gone. The diff still lists the exit and alarm times,
        // which were not copied, so it cannot be expected to be empty.
        EXPECT_EQ(left.find("网络"), std::string::npos) << s << left;
        EXPECT_EQ(1u, office::ReadTemplate(s.string()).size());
        const auto versions = documents::ReadHistory(model::Site(s.string())).history.Versions();
        ASSERT_FALSE(versions.empty()) << s;
        // Each target gets its own version, which names the source by its path and counts the one
        // item copied.
        EXPECT_EQ(versions.back().what, app::CopiedFromWhat(moved.string(), 1)) << s;
    }
}

}  // namespace
