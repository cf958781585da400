// The handover document as a page: outside text escaped, codes masked unless asked, every
// part and section there, each table as many rows as the image has things to show, the
// facts from the site's panel record, and nothing a printed page would need a network for.

#include "documents/handover_html.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "documents/image_fixture.h"
#include "download/frame_plan.h"
#include "download/group_names.h"
#include "link/trace_transport.h"
#include "platform/system/gbk.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "platform/system/wall_clock.h"

namespace {

using namespace imagetest;
using documents::HandoverFacts;
using documents::HandoverHtml;
using documents::HandoverParts;
using documents::ImageView;
using documents::Section;

// The search goes on one byte after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". The fixed tags counted below cannot overlap themselves, so there the figure is
// the plain number of occurrences.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The parts as the page has them, each from its "<section>" to its end.
std::vector<std::string> Parts(const std::string& html) {
    std::vector<std::string> parts;
    // The pieces come in page order, so piece i belongs to entry i of HandoverParts(), and tests
    // index both with one number. The header stands outside the sections and is in no piece. If a
    // section is not closed, the piece runs to the end of the page and the loop stops, because a
    // search from npos finds nothing.
    for (size_t at = html.find("<section>"); at != std::string::npos;) {
        const size_t end = html.find("</section>", at);
        parts.push_back(html.substr(at, end - at));
        at = html.find("<section>", end);
    }
    return parts;
}

// Gives the index of the part that holds the section, or the number of parts when none does.
// Callers use the result as an index straight away, so they must pass only a section that
// HandoverParts() places.
size_t PartIndexOf(Section section) {
    const auto& parts = HandoverParts();
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& s = parts[i].sections;
        if (std::find(s.begin(), s.end(), section) != s.end()) return i;
    }
    return parts.size();
}

// Works on its own copy, so the caller's image stays as it was and several names can be set by
// feeding the result back in. The name is given in UTF-8 and stored as GBK, the encoding the image
// keeps its text in.
Bytes WithName(Bytes image, const char* item, uint32_t col, const std::string& utf8) {
    Put(image, item, 0, col, Gbk(platform::Utf8ToGbk(utf8)));
    return image;
}

// lastWrite stays unset here: a test that wants a last write in the header fills it in, and one
// that wants a site never written has only the panel to clear.
HandoverFacts SomeFacts() {
    HandoverFacts f;
    f.site = "/sites/华南仓库";
    f.panel = "udp 10.0.0.190:4017";
    f.madeMs = 1'781'000'000'000;
    f.version = "9.8.7";
    return f;
}

// The view does not own the bytes, but the page comes back as a string of its own, so a temporary
// image may be passed.
std::string Page(const Bytes& image, bool showPasswords = false,
                 const HandoverFacts& facts = SomeFacts()) {
    return HandoverHtml(ImageView(image), facts, showPasswords);
}

// --- escaping -----------------------------------------------------------------------------

struct EscapeCase {
    // The name of the case, shown when it fails. The input may hold bytes that are not valid
    // UTF-8, which would be hard to read in a message.
    const char* what;
    std::string in;
    std::string out;
};
// GoogleTest finds this by the type of its argument and uses it in place of its own dump of the
// structure's bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.what; }

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, GivesTheSafeText) {
    EXPECT_EQ(documents::EscapeHtml(GetParam().in), GetParam().out);
}

// U+FFFD as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

// A broken sequence gives one U+FFFD for each byte, not one for the whole: the three bytes of the
// surrogate give three, the two of the cut character give two. The control character literal is
// split because "\x01b" would be read as the single byte 0x1B; its length of 5 counts a, 01, b, 7F
// and c. The NUL case needs its length of 3, or the string would end after the "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    ::testing::Values(
        EscapeCase{"markup characters", "<b>\"a\" & 'b'</b>",
                   "&lt;b&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/b&gt;"},
        EscapeCase{"an existing reference is text too", "&amp;", "&amp;amp;"},
        EscapeCase{"Chinese passes as it is", "前门 防区1", "前门 防区1"},
        EscapeCase{"four-byte characters pass", "\xF0\x9F\x94\x94", "\xF0\x9F\x94\x94"},
        EscapeCase{"tab and line end stay", "a\tb\nc", "a\tb\nc"},
        EscapeCase{"control characters",
                   std::string("a\x01"
                               "b\x7F"
                               "c",
                               5),
                   "a" + kReplacement + "b" + kReplacement + "c"},
        EscapeCase{"a NUL byte", std::string("a\0b", 3), "a" + kReplacement + "b"},
        EscapeCase{"GBK bytes (大)", "\xB4\xF3x", kReplacement + kReplacement + "x"},
        EscapeCase{"a sequence cut at the end", "a\xE5\x89", "a" + kReplacement + kReplacement},
        EscapeCase{"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
        EscapeCase{"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        EscapeCase{"past U+10FFFF", "\xF4\x90\x80\x80",
                   kReplacement + kReplacement + kReplacement + kReplacement},
        EscapeCase{"empty", "", ""}));

TEST(HandoverHtml, NamesSiteAndPanelFromOutsideAreEscaped) {
    // Zone names, device names, the site and the panel each reach the page by a way of their own,
    // so each gets its own markup characters and its own check.
    Bytes image = WithName(FactoryImage(), "ZONE-NAME", ZoneCol(2, 0), "<b>&'\"x");
    image = WithName(image, "ZDSB-NAME", 4, "<i>dev");
    HandoverFacts facts = SomeFacts();
    facts.site = "/tmp/<script>alert(1)</script>";
    facts.panel = "serial \"/dev/x\"";
    const std::string html = Page(image, false, facts);
    EXPECT_NE(html.find("<td>&lt;b&gt;&amp;&#39;&quot;x</td>"), std::string::npos);
    EXPECT_NE(html.find("&lt;i&gt;dev"), std::string::npos);
    EXPECT_NE(html.find("/tmp/&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("serial &quot;/dev/x&quot;"), std::string::npos);
    // The page uses none of these tags itself, so a single hit means that outside text came
    // through raw. The script tag is left open to match one with attributes as well.
    for (const char* raw : {"<b>", "<i>", "<script"}) {
        EXPECT_EQ(html.find(raw), std::string::npos) << raw;
    }
}

// --- passwords ----------------------------------------------------------------------------

struct Code {
    const char* item;
    uint32_t row, col;
    const char* value;
};
// Long values that differ from one another, so that a hit in the page is the code itself and not
// some other number. The last one sits away from row 0 and column 0, which also tests codes
// further inside a table.
const Code kCodes[] = {{"P-PWS", 0, 0, "246813"},
                       {"P-AL8X", 0, 0, "975310"},
                       {"P-PWP", 0, 0, "112358"},
                       {"P-PWU", 3, 1, "314159"}};

// The document lists only what is in use: here every keypad owns a device and every
// phone number is set, so that every parameter of the sections is listed.
Bytes AllInUse() {
    Bytes image = FactoryImage();
    // Row and column run together, so keypad kp gets device kp and no two keypads lean on the same
    // device.
    for (uint32_t kp = 0; kp < static_cast<uint32_t>(documents::kKeypadCount); ++kp) {
        Put(image, "ZDSB-KEYPAD", kp, kp, {1});
    }
    ParamItem numbers;
    // ASSERT_TRUE cannot stand here, since it returns without a value and this function has to
    // return an image.
    EXPECT_TRUE(LookupParam("TEL-NUM", numbers));
    for (uint32_t n = 0; n < numbers.cols; ++n) Put(image, "TEL-NUM", 0, n, Gbk("8800" + std::to_string(n)));
    return image;
}

Bytes WithCodes() {
    Bytes image = AllInUse();
    for (const Code& c : kCodes) Put(image, c.item, c.row, c.col, Gbk(c.value));
    return image;
}

size_t SecretCount(const Bytes& image) {
    // The expected number comes from the same description of the image that lists the parameters,
    // so a new secret parameter raises it without an edit here.
    const auto entries = documents::DescribeImage(ImageView(image));
    return static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [](const documents::ParamEntry& e) { return e.secret; }));
}

TEST(HandoverHtml, PasswordsAreMaskedUnlessAskedFor) {
    const Bytes image = WithCodes();
    const std::string masked = Page(image, false);
    const std::string shown = Page(image, true);
    const std::string maskCell = std::string("<td>") + documents::kMaskedPassword + "</td>";
    // The mask is counted together with its cell tags, so the same characters in running text do
    // not add to the number. Every secret entry has to have exactly one such cell, whether or not
    // a test code was put in it.
    EXPECT_EQ(Count(masked, maskCell), SecretCount(image));
    EXPECT_EQ(Count(shown, maskCell), 0u);
    for (const Code& c : kCodes) {
        // The code may stand nowhere in the masked page, not just outside its own cell. When
        // shown, it has to fill a whole cell.
        EXPECT_EQ(masked.find(c.value), std::string::npos) << c.item;
        EXPECT_NE(shown.find(std::string("<td>") + c.value + "</td>"), std::string::npos) << c.item;
    }
}

// --- parts, sections and rows -------------------------------------------------------------

TEST(HandoverHtml, EverySectionOfTheImageIsInOnePart) {
    // A multiset keeps repeats, so a section placed in two parts counts as 2 and fails below. The
    // described sections go into a plain set, because many entries share one section.
    std::multiset<Section> placed;
    for (const auto& part : HandoverParts())
        placed.insert(part.sections.begin(), part.sections.end());
    std::set<Section> described;
    for (const auto& e : documents::DescribeImage(ImageView(FactoryImage())))
        described.insert(e.section);
    for (Section s : described) {
        EXPECT_EQ(placed.count(s), 1u) << documents::SectionName(s);
    }
    // Once each described section is known to be placed exactly once, equal sizes leave no room
    // for another: one extra section would make placed larger by one.
    EXPECT_EQ(placed.size(), described.size()) << "a part shows a section the image lacks";
}

TEST(HandoverHtml, EachPartHasItsTitleAndEverySectionOfSeveralItsHeading) {
    const std::string html = Page(FactoryImage());
    const std::vector<std::string> parts = Parts(html);
    ASSERT_EQ(parts.size(), HandoverParts().size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& part = HandoverParts()[i];
        EXPECT_NE(parts[i].find("<h2>" + part.title + "</h2>"), std::string::npos) << part.title;
        for (Section s : part.sections) {
            EXPECT_NE(part.title.find(documents::SectionName(s)), std::string::npos) << part.title;
            // Devices and zones share one table, as rows of two kinds, so neither gets a heading.
            // Any other section has one only where its part holds several sections; the comparison
            // fails both for a missing heading and for a needless one.
            const bool ownTable = s != Section::Devices && s != Section::Zones;
            const std::string heading = std::string("<h3>") + documents::SectionName(s) + "</h3>";
            EXPECT_EQ(parts[i].find(heading) != std::string::npos,
                      ownTable && part.sections.size() > 1)
                << heading;
        }
    }
}

TEST(HandoverHtml, DeviceTableHasEveryDeviceAndExactlyItsPresentZones) {
    Bytes image = FactoryImage();
    // The view only looks at bytes it does not own: they must outlive it.
    const Bytes factoryBytes = FactoryImage();
    const ImageView factory(factoryBytes);
    Put(image, "ZDSB-ATTR", 0, 5, {0});                // 0：禁止: no zones at all
    // Zones count from 0 here, so index 3 is the fourth zone. The value there ends the device's
    // zones, which leaves indexes 0 to 2.
    Put(image, "ZONE-SORT", 0, ZoneCol(6, 3), {254});  // zones 1 to 3 of device 6 only
    const ImageView view(image);
    int present = 0;
    for (int d = 0; d < documents::kDeviceCount; ++d) present += documents::PresentZones(view, d);
    // The factory total loses all zones of device 5 and all but three of device 6: if device 6 had
    // 8, it loses 5. Without this check an edit that had no effect would go unnoticed, since the
    // row counts below are taken from the same view.
    ASSERT_EQ(present, [&] {
        int factoryZones = 0;
        for (int d = 0; d < documents::kDeviceCount; ++d)
            factoryZones += documents::PresentZones(factory, d);
        return factoryZones - documents::PresentZones(factory, 5) -
               (documents::PresentZones(factory, 6) - 3);
    }()) << "the edits take the zones the test means";

    // Only the devices in use are listed (on, with zones); the others are counted.
    size_t inUse = 0;
    for (int d = 0; d < documents::kDeviceCount; ++d) inUse += documents::DeviceInUse(view, d) ? 1 : 0;
    EXPECT_FALSE(documents::DeviceInUse(view, 5)) << "off";
    EXPECT_FALSE(documents::DeviceInUse(view, 60)) << "an output device has no zones";
    EXPECT_TRUE(documents::DeviceInUse(view, 6));
    const std::string devices = Parts(Page(image))[PartIndexOf(Section::Devices)];
    EXPECT_EQ(Count(devices, "<tr class=\"device\">"), inUse);
    EXPECT_EQ(Count(devices, "<tr class=\"zone\">"), static_cast<size_t>(present));
    // The zone rows of a device stand in the same table body as its device row, so there are as
    // many bodies as devices in use.
    EXPECT_EQ(Count(devices, "<tbody>"), inUse) << "a body a device keeps it on one page";
    EXPECT_NE(devices.find(documents::LeftOutDevicesSentence(
                  documents::kDeviceCount - static_cast<int>(inUse))),
              std::string::npos);
}

TEST(HandoverHtml, SettingsTablesHaveARowAParameterAndKeypadsACellEach) {
    const Bytes image = AllInUse();
    const auto entries = documents::DescribeImage(ImageView(image));
    const std::vector<std::string> parts = Parts(Page(image));
    for (const auto& part : HandoverParts()) {
        for (Section s : part.sections) {
            if (s == Section::Devices || s == Section::Zones) continue;
            // A parameter that several keypads have comes as several entries with one label. The
            // set folds them into one row while cells counts each: three entries under one label
            // make 1 row and 3 cells.
            std::set<std::string> labels;
            size_t cells = 0;
            for (const auto& e : entries) {
                if (e.section != s) continue;
                labels.insert(e.label);
                ++cells;
            }
            const std::string& html = parts[PartIndexOf(s)];
            const size_t from = part.sections.size() > 1
                                    ? html.find(std::string("<h3>") + documents::SectionName(s))
                                    : 0;
            // Cutting from npos would throw, so a missing heading has to end the test here. A
            // section alone in its part has no heading, and the cut then starts at the top of the
            // part.
            ASSERT_NE(from, std::string::npos);
            const std::string table = html.substr(from, html.find("</table>", from) - from);
            EXPECT_EQ(Count(table, "<tr class=\"param\">"), labels.size())
                << documents::SectionName(s);
            // Only cells opened without attributes are counted, and they have to be the value
            // cells alone: a label in such a cell would add one for every row.
            EXPECT_EQ(Count(table, "<td>"), cells) << documents::SectionName(s);
        }
    }
}

TEST(HandoverHtml, ZoneNamesTypesAndLinkagesShowInTheirRows) {
    struct Sample {
        int device, zone;
        const char* name;
    };
    const Sample samples[] = {
        {0, 0, "大门"}, {17, 4, "仓库后窗"}, {59, 7, "机房烟感"}, {127, 1, "Gate-B 2F"}};
    Bytes image = FactoryImage();
    for (const Sample& s : samples) {
        image = WithName(image, "ZONE-NAME", ZoneCol(s.device, s.zone), s.name);
    }
    const ImageView view(image);
    const std::string html = Page(image);
    for (const Sample& s : samples) {
        // A zone the device lacks has no row, so a sample there would fail for the wrong reason.
        ASSERT_LT(s.zone, documents::PresentZones(view, s.device)) << "a zone the device has";
        const documents::ZoneText zone = documents::DescribeZone(view, s.device, s.zone);
        // The number in the row is the index plus one: zone 4 of device 17 shows as 5. The type
        // and linkage texts come from DescribeZone, so this checks where they stand in the row,
        // not how they are read from the image. The text ends after the first linkage, and the row
        // may go on.
        const std::string row = "<tr class=\"zone\"><td>" + std::to_string(s.zone + 1) +
                                "</td><td>" + s.name + "</td><td>" + zone.type + "</td><td>设备" +
                                zone.links[0].device + " 点" + zone.links[0].point + " " +
                                zone.links[0].property + "</td>";
        EXPECT_NE(html.find(row), std::string::npos) << row;
    }
}

TEST(HandoverHtml, ALinkageThatDrivesNothingLeavesItsCellEmpty) {
    Bytes image = FactoryImage();
    // Every linkage of the zone has to be switched off, as one that still drives something would
    // fill its cell. The name set below makes the row easy to find.
    for (uint32_t k = 0; k < documents::kLinksPerZone; ++k)
        Put(image, "LD-ATTR", k, ZoneCol(9, 2), {0});
    const std::string html = Page(WithName(image, "ZONE-NAME", ZoneCol(9, 2), "无联动"));
    EXPECT_NE(
        html.find("<td>无联动</td><td>" + documents::DescribeZone(ImageView(image), 9, 2).type +
                  "</td><td></td><td></td><td></td></tr>"),
        std::string::npos);
}

// --- the header ---------------------------------------------------------------------------

TEST(HandoverHtml, HeaderNamesSitePanelTimeVersionAndTheLastWrite) {
    HandoverFacts facts = SomeFacts();
    download::WriteEntry w;
    // An hour before the page was made, so the two times read differently and neither can pass for
    // the other.
    w.startMs = facts.madeMs - 3'600'000;
    // All parameter groups are set one by one, which has to read the same as AllParameterGroups()
    // in the expected text.
    for (int g = 0; g < download::kParamGroupCount; ++g) w.groups.set(static_cast<size_t>(g));
    w.framesAccepted = 270;
    w.outcome = download::WriteOutcome::Stopped;
    w.changedOnly = true;
    w.link = facts.panel;
    facts.lastWrite = w;
    const std::string html = Page(FactoryImage(), false, facts);
    // Only the text before the header's end is searched, so the same words further down the page
    // cannot satisfy the checks.
    const std::string header = html.substr(0, html.find("</header>"));
    const std::string made = platform::LocalTimeText(facts.madeMs, platform::TimeFormat::Second);
    const std::string started = platform::LocalTimeText(w.startMs, platform::TimeFormat::Second);
    for (const std::string& want :
         {"<td>" + facts.site + "</td>", "<td>" + facts.panel + "</td>", "<td>" + made + "</td>",
          std::string("<td>9.8.7</td>"),
          "<td>" + started + "　" + download::GroupsInWords(download::AllParameterGroups()) +
              "（只写已修改部分）　" + download::OutcomeText(w.outcome) + "　270 帧　" + w.link +
              "</td>"}) {
        EXPECT_NE(header.find(want), std::string::npos) << want;
    }
}

TEST(HandoverHtml, ASiteNeverWrittenSaysSo) {
    HandoverFacts facts = SomeFacts();
    // SomeFacts() names a panel, so it is emptied here; the last write is already unset. Each of
    // the two then shows the same words in its own row, hence the count of 2.
    facts.panel.clear();
    const std::string html = Page(FactoryImage(), false, facts);
    const std::string header = html.substr(0, html.find("</header>"));
    EXPECT_EQ(Count(header, "<td>未写入过</td>"), 2u) << "the panel and the last write";
}

TEST(HandoverHtml, TheFileJobsNameTheirFile) {
    struct Job {
        int group;
        const char* text;
    };
    for (const Job& job :
         {Job{download::kBootGroup, "引导文件"}, Job{download::kVoiceGroup, "语音文件"}}) {
        HandoverFacts facts = SomeFacts();
        download::WriteEntry w;
        // Just one group is set, so the name of the file job has to stand alone between the
        // separators, directly before the outcome.
        w.groups.set(static_cast<size_t>(job.group));
        w.outcome = download::WriteOutcome::Done;
        facts.lastWrite = w;
        const std::string html = Page(FactoryImage(), false, facts);
        EXPECT_NE(html.find(std::string("　") + job.text + "　完成"), std::string::npos)
            << job.text;
    }
}

// --- a page for paper, needing nothing else -----------------------------------------------

TEST(HandoverHtml, IsOneSelfContainedUtf8PageLaidOutForA4) {
    const std::string html = Page(WithName(FactoryImage(), "ZONE-NAME", 0, "前门"));
    // Searching backwards from position 0 can match only at the very start, so nothing may come
    // before the doctype, not even a byte order mark.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<td>前门</td>"), std::string::npos) << "UTF-8, not GBK";
    // Escaping a valid page's text changes no character into U+FFFD.
    EXPECT_EQ(Count(documents::EscapeHtml(html), kReplacement), Count(html, kReplacement));
    for (const char* outside :
         {"http:", "https:", "<script", "<link", " src=", "url(", "@import", "<img", "<iframe"}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    // The rules are matched as text, spaces included, so reformatting the style sheet means
    // changing this list too. Their effect on paper shows only in the browser test.
    for (const char* rule :
         {"size: A4 portrait", "thead { display: table-header-group; }", "break-before: page",
          "table-layout: fixed", "overflow-wrap: anywhere"}) {
        EXPECT_NE(html.find(rule), std::string::npos) << rule;
    }
}

// --- facts from the site and the file -----------------------------------------------------

TEST(HandoverFile, SiteFactsComeFromThePanelRecord) {
    testsupport::TempDir dir("handover-facts");
    const std::string site = testsupport::Utf8(dir.Path());
    // The folder is still empty: without a panel record the panel is an empty string and there is
    // no last write, while the site, time and version are passed through.
    const documents::HandoverFacts none = documents::SiteFacts(site, 5, "1.0");
    EXPECT_EQ(none.site, site);
    EXPECT_EQ(none.panel, "");
    EXPECT_FALSE(none.lastWrite);
    EXPECT_EQ(none.madeMs, 5);
    EXPECT_EQ(none.version, "1.0");

    download::PanelRecord record;
    const std::string path = download::PanelRecord::PathBeside(dir / kImageFileName);
    ASSERT_TRUE(record.OpenForPanel(path, "udp 10.0.0.9:4017"));
    // The failed write comes second, so taking the first entry, or the last one that succeeded,
    // would give Done and be noticed.
    for (auto outcome : {download::WriteOutcome::Done, download::WriteOutcome::Failed}) {
        download::WriteEntry w;
        w.startMs = 1000;
        w.link = "udp 10.0.0.9:4017";
        record.BeginWrite(w);
        record.EndWrite(outcome, 2000);
    }
    // The record is closed first, so the facts below come from what was stored beside the image,
    // not from this object.
    record.Close();
    const documents::HandoverFacts facts = documents::SiteFacts(site, 5, "1.0");
    EXPECT_EQ(facts.panel, "udp 10.0.0.9:4017");
    ASSERT_TRUE(facts.lastWrite);
    EXPECT_EQ(facts.lastWrite->outcome, download::WriteOutcome::Failed) << "the last one";
}

TEST(HandoverFile, ReplacesTheFileWholeOrSaysWhy) {
    testsupport::TempDir dir("handover-file");
    const std::string path = dir / documents::kHandoverFileName;
    // The first text is longer on purpose: 18 bytes against 6. Writing over it without cutting the
    // file would leave 12 old bytes behind the new ones.
    EXPECT_EQ(documents::SaveHandover(path, "first, longer text"), "");
    EXPECT_EQ(documents::SaveHandover(path, "second"), "");
    const Bytes bytes = testsupport::ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "no temporary file left";
    // The folder in this path does not exist and is not created. The message is then the path
    // alone, with no reason in brackets after it as there is for a refused link.
    const std::string nowhere = dir / (std::string("missing/") + documents::kHandoverFileName);
    EXPECT_EQ(documents::SaveHandover(nowhere, "x"), "交接文档无法写入: " + nowhere);
}

}  // namespace
