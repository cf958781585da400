// The handover document printed by a real browser: headless Chromium prints the page to
// PDF as a person's "print" would, and poppler reads the PDF back. Every part starts a
// page of its own under its title, table headings come back on every page of a long
// table, sample zone names are there, the paper is A4 portrait and no word reaches into
// the side margins. Skipped, saying so, where Chromium or poppler is missing.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "documents/handover_html.h"
#include "documents/image_fixture.h"
#include "platform/system/gbk.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using namespace imagetest;
namespace fs = std::filesystem;

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4WidthPt = 210 * kPointsPerMm;
constexpr double kA4HeightPt = 297 * kPointsPerMm;
// Glyph boxes may stand a little past the text's own advance.
constexpr double kTolerancePt = 1.0;
// A loaded 2-core machine prints the whole document in about a minute.
constexpr auto kPrintTimeout = std::chrono::seconds(240);

// The document's title, as its h1 prints it.
constexpr const char* kTitle = "交接文档";

const char* const kTools[] = {"chromium", "pdftotext", "pdfinfo"};

std::string MissingTool() {
    for (const char* tool : kTools) {
        if (testsupport::FindProgram(tool).empty()) return tool;
    }
    return "";
}

struct Word {
    double xMin, xMax;
    std::string text;
};

struct Printed {
    double width = 0, height = 0;
    int pages = 0;
    std::vector<std::string> pageTexts;  // pdftotext -layout, page by page
    std::vector<Word> words;             // every word of every page with its box
};

testsupport::Finished Run(const std::vector<std::string>& argv, const fs::path& outputs,
                          std::chrono::seconds timeout = std::chrono::seconds(60)) {
    testsupport::ProgramOptions options;
    options.outputs = outputs;
    return testsupport::RunToEnd(argv, options, timeout);
}

// The "Name: value" line of pdfinfo's output.
std::string InfoLine(const std::string& info, const std::string& name) {
    const size_t at = info.find(name + ":");
    if (at == std::string::npos) return "";
    const size_t end = info.find('\n', at);
    return info.substr(at + name.size() + 1, end - at - name.size() - 1);
}

double Attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? NAN : std::strtod(tag.c_str() + at + name.size() + 2, nullptr);
}

std::vector<Word> Words(const std::string& bbox) {
    std::vector<Word> words;
    for (size_t at = bbox.find("<word "); at != std::string::npos;
         at = bbox.find("<word ", at + 1)) {
        const size_t close = bbox.find('>', at);
        const size_t end = bbox.find("</word>", close);
        const std::string tag = bbox.substr(at, close - at);
        words.push_back({Attribute(tag, "xMin"), Attribute(tag, "xMax"),
                         bbox.substr(close + 1, end - close - 1)});
    }
    return words;
}

// The size the title was printed in against the size its style gives it: 1 unless the
// browser shrank the page to fit something too wide. A Chinese character is one em wide
// in every Chinese font, so the title's width in characters gives its size.
double TitleScale(const Printed& p, const std::string& title, double stylePt) {
    size_t characters = 0;
    for (unsigned char c : title) characters += (c & 0xC0) != 0x80;
    for (const Word& w : p.words) {
        if (w.text == title) return (w.xMax - w.xMin) / (static_cast<double>(characters) * stylePt);
    }
    return NAN;
}

// The font size a rule of the page's style gives, as "h1 { font-size: 16pt".
double StylePt(const std::string& html, const std::string& rule) {
    const size_t at = html.find(rule + " { font-size: ");
    return at == std::string::npos ? NAN
                                   : std::strtod(html.c_str() + at + rule.size() + 14, nullptr);
}

// Prints html to a PDF in dir and reads it back; nullopt (with the reason added to the
// test's failures) when the browser or poppler fails.
std::optional<Printed> Print(const std::string& html, const testsupport::TempDir& dir) {
    const std::string page = dir / "page.html";
    const std::string pdf = dir / "page.pdf";
    EXPECT_EQ(documents::SaveHandover(page, html), "");
    const fs::path out = dir.Path();
    const auto browser =
        Run({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--no-pdf-header-footer", "--user-data-dir=" + (dir / "profile"),
             "--print-to-pdf=" + pdf, "file://" + page},
            out, kPrintTimeout);
    if (browser.exitCode != 0 || !fs::exists(pdf)) {
        ADD_FAILURE() << "chromium did not print (exit " << browser.exitCode << "):\n"
                      << browser.err;
        return std::nullopt;
    }
    const auto info = Run({"pdfinfo", pdf}, out);
    const auto layout = Run({"pdftotext", "-layout", pdf, "-"}, out);
    const auto bbox = Run({"pdftotext", "-bbox", pdf, "-"}, out);
    if (info.exitCode != 0 || layout.exitCode != 0 || bbox.exitCode != 0) {
        ADD_FAILURE() << "poppler could not read the PDF: " << info.err << layout.err << bbox.err;
        return std::nullopt;
    }
    Printed p;
    const std::string size = InfoLine(info.out, "Page size");
    p.width = std::strtod(size.c_str(), nullptr);
    p.height = std::strtod(size.c_str() + size.find(" x ") + 3, nullptr);
    p.pages = std::atoi(InfoLine(info.out, "Pages").c_str());
    for (size_t from = 0; from < layout.out.size();) {
        const size_t ff = std::min(layout.out.find('\f', from), layout.out.size());
        p.pageTexts.push_back(layout.out.substr(from, ff - from));
        from = ff + 1;
    }
    p.words = Words(bbox.out);
    return p;
}

// The words that stand in a side margin of the page.
std::vector<Word> InMargins(const Printed& p) {
    const double margin = documents::kHandoverSideMarginMm * kPointsPerMm - kTolerancePt;
    std::vector<Word> out;
    for (const Word& w : p.words) {
        if (!(w.xMin >= margin && w.xMax <= p.width - margin)) out.push_back(w);
    }
    return out;
}

std::string FirstLine(const std::string& text) {
    const size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos) return "";
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The first page whose text holds what, or -1.
int PageWith(const Printed& p, const std::string& what) {
    for (size_t i = 0; i < p.pageTexts.size(); ++i) {
        if (p.pageTexts[i].find(what) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

struct Sample {
    int device, zone;
    const char* name;
};
// Names as installers type them, the widest Latin letters among them.
const Sample kSamples[] = {
    {0, 0, "东门主入口"}, {31, 5, "三楼机房"}, {90, 2, "WWWWWWWWWWWWWWW"}, {127, 7, "地下车库B2"}};

class HandoverBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string tool = MissingTool(); !tool.empty()) {
            GTEST_SKIP() << tool
                         << " is missing, so the handover document is not printed here "
                            "(scripts/setup.sh installs chromium and poppler-utils).";
        }
    }
    testsupport::TempDir dir_{"handover-print"};
};

TEST_F(HandoverBrowserTest, PrintsEveryPartOnA4WithinTheMargins) {
    Bytes image = FactoryImage();
    for (const Sample& s : kSamples) {
        Put(image, "ZONE-NAME", 0, ZoneCol(s.device, s.zone), Gbk(platform::Utf8ToGbk(s.name)));
    }
    Put(image, "ZDSB-NAME", 0, 90, Gbk("WWWWWWWWWWWWWWW"));
    documents::HandoverFacts facts;
    // A folder name without a place to break, longer than a line.
    facts.site = "/srv/sites/" + std::string(160, 'M');
    facts.panel = "udp 10.0.0.190:4017";
    facts.version = "3.0";
    const std::string html = documents::HandoverHtml(documents::ImageView(image), facts, false);
    const auto printed = Print(html, dir_);
    ASSERT_TRUE(printed);
    const Printed& p = *printed;

    EXPECT_NEAR(p.width, kA4WidthPt, 1.5);
    EXPECT_NEAR(p.height, kA4HeightPt, 1.5);
    ASSERT_EQ(p.pageTexts.size(), static_cast<size_t>(p.pages));

    const auto& parts = documents::HandoverParts();
    int previous = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int page = PageWith(p, parts[i].title);
        ASSERT_GT(page, previous) << parts[i].title << ": missing, or out of order";
        // The header shares the first page with the first part; the others open a page.
        if (i > 0) {
            EXPECT_EQ(FirstLine(p.pageTexts[page]), parts[i].title);
        }
        for (documents::Section s : parts[i].sections) {
            EXPECT_NE(p.pageTexts[page].find(documents::SectionName(s)), std::string::npos)
                << documents::SectionName(s);
        }
        previous = page;
    }

    // The devices' table runs over many pages; each of them repeats its headings.
    const int devicePages = PageWith(p, parts[1].title);
    ASSERT_GT(devicePages, 1);
    for (int page = 0; page < devicePages; ++page) {
        EXPECT_NE(p.pageTexts[page].find("联动3"), std::string::npos) << "page " << page + 1;
    }
    for (const Sample& s : kSamples) {
        const int page = PageWith(p, s.name);
        EXPECT_GE(page, 0) << s.name;
        EXPECT_LT(page, devicePages) << s.name;
    }

    // Nothing was too wide: the browser did not shrink the page to fit, and no word
    // stands in a margin.
    EXPECT_NEAR(TitleScale(p, kTitle, StylePt(html, "h1")), 1.0, 0.02);
    const std::vector<Word> outside = InMargins(p);
    EXPECT_TRUE(outside.empty()) << outside.size() << " words in the margins, the first \""
                                 << outside.front().text << "\" from " << outside.front().xMin
                                 << " to " << outside.front().xMax << " pt of " << p.width;
}

// An 8-zone job (one device of eight zones in use, the others off) fits on a few pages:
// only what is installed is listed, the rest counted. The figure is the printed count.
constexpr int kMostPagesOfAnEightZoneJob = 6;

TEST_F(HandoverBrowserTest, AnEightZoneJobFitsOnAFewPages) {
    Bytes image = FactoryImage();
    for (uint32_t d = 1; d < static_cast<uint32_t>(documents::kDeviceCount); ++d) {
        Put(image, "ZDSB-ATTR", 0, d, {0});  // 0：禁止
    }
    Put(image, "ZDSB-KEYPAD", 0, 0, {1});
    for (int z = 0; z < 8; ++z) {
        Put(image, "ZONE-NAME", 0, ZoneCol(0, z), Gbk(platform::Utf8ToGbk("前门" + std::to_string(z + 1))));
    }
    documents::HandoverFacts facts;
    facts.site = "/srv/sites/三号楼";
    facts.panel = "udp 10.0.0.190:4017";
    facts.version = "3.0";
    facts.card.Set(model::CardField::Customer, "华联超市");
    facts.factoryDifferences.assign(20, "设备 000 防区 1 名称: 防区1 → 前门1");
    const std::string html = documents::HandoverHtml(documents::ImageView(image), facts, false);
    ASSERT_NE(html.find(documents::LeftOutDevicesSentence(documents::kDeviceCount - 1)), std::string::npos);
    const auto printed = Print(html, dir_);
    ASSERT_TRUE(printed);
    RecordProperty("pages", printed->pages);
    std::printf("an 8-zone job's handover: %d A4 pages\n", printed->pages);
    EXPECT_LE(printed->pages, kMostPagesOfAnEightZoneJob);
    EXPECT_NE(printed->pageTexts[0].find("安装单位签字"), std::string::npos) << "signatures on page 1";
    EXPECT_NE(printed->pageTexts[0].find("华联超市"), std::string::npos);
    EXPECT_NE(PageWith(*printed, "前门8"), -1);
    EXPECT_TRUE(InMargins(*printed).empty());
}

// The check itself finds a table wider than the page, which the browser prints smaller.
TEST_F(HandoverBrowserTest, TheWidthCheckFindsATooWideTable) {
    const std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>@page { size: A4 portrait; "
        "margin: 14mm 12mm; } h1 { font-size: 16pt; }</style></head><body><h1>" +
        std::string(kTitle) +
        "</h1><table style=\"width: 260mm\"><tr><td>左</td><td style=\"text-align: right\">"
        "右边超出纸张</td></tr></table></body></html>";
    const auto printed = Print(html, dir_);
    ASSERT_TRUE(printed);
    EXPECT_LT(TitleScale(*printed, kTitle, StylePt(html, "h1")), 0.9);
}

}  // namespace
