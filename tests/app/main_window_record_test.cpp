// The main window's panel record controls against the simulated panel: the "已修改"
// markers, "选择已修改项" with "只写已修改部分", "继续写入", "比较", "导出报告" and the trace
// setting, as an installer uses them.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

#include "app/compare_dialog.h"
#include "app/item_boxes.h"
#include "app/record_actions.h"
#include "app/record_controls.h"
#include "app/site.h"
#include "documents/zone_table.h"
#include "download/e2e_fixture.h"
#include "download/group_names.h"
#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "link/scoped_env.h"
#include "link/trace_transport.h"
#include "office/site_table.h"
#include "platform/system/folders.h"
#include "support/job_counts.h"
#include "platform/system/wall_clock.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace {

using e2e::Bytes;
namespace fs = std::filesystem;

class RecordWindowTest : public e2e::MainWindowE2e {
  protected:
    void OpenOnPanel() {
        e2e::WritePatternImage();
        port_ = StartPanelUdp();
        OpenWindow();
        StartUdpLink(port_);
    }
    // The item boxes that show "已修改" now.
    std::vector<int> Marked() const {
        std::vector<int> marked;
        int i = 0;
        for (const app::ItemBox& box : app::kItemBoxes) {
            const std::string text = dlg->GetWindowText(e2e::kChangedMarkFirst + i++);
            EXPECT_TRUE(text.empty() || text == app::kChangedMark || text == app::kUnwrittenMark)
                << text;
            if (text == app::kChangedMark) marked.push_back(box.controlId);
        }
        return marked;
    }
    std::vector<int> Ticked() const {
        std::vector<int> ticked;
        for (const app::ItemBox& box : app::kItemBoxes) {
            if (dlg->GetCheck(box.controlId)) ticked.push_back(box.controlId);
        }
        return ticked;
    }
    static void Alter(uint32_t address, uint32_t count) {
        Bytes image = e2e::ReadFileBytes(kImageFileName);
        for (uint32_t k = 0; k < count; ++k) image[address + k] ^= 0x5A;
        e2e::WriteFileBytes(kImageFileName, image);
    }

    uint16_t port_ = 0;
};

TEST_F(RecordWindowTest, MarkersFollowTheRecordAndSelectChangedWritesOnlyThoseFrames) {
    OpenOnPanel();
    // Nothing written yet: the panel's contents are unknown, which is not "changed".
    EXPECT_TRUE(Marked().empty());
    for (size_t i = 0; i < std::size(app::kItemBoxes); ++i) {
        EXPECT_EQ(dlg->GetWindowText(e2e::kChangedMarkFirst + static_cast<int>(i)),
                  app::kUnwrittenMark);
    }
    EXPECT_EQ(dlg->GetWindowText(e2e::kRecordLabel), "主机: 未写入过");

    ASSERT_TRUE(dlg->UserClick(e2e::kPasswordsCheck));
    ASSERT_TRUE(dlg->UserClick(e2e::kZoneNamesCheck));
    ASSERT_TRUE(RunJob(e2e::kWriteSelectedButton));
    ASSERT_EQ(LastBox(), e2e::kDoneBox);
    std::vector<int> rest;
    for (const app::ItemBox& box : app::kItemBoxes) {
        if (box.controlId != e2e::kPasswordsCheck && box.controlId != e2e::kZoneNamesCheck)
            rest.push_back(box.controlId);
    }
    EXPECT_EQ(Marked(), rest);
    EXPECT_EQ(dlg->GetWindowText(e2e::kRecordLabel),
              "主机: udp 127.0.0.1:" + std::to_string(port_));

    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    EXPECT_TRUE(Marked().empty());

    Alter(4716 + 4, 2);         // a keypad's exit time
    Alter(15000 + 16 * 77, 3);  // a zone name
    ASSERT_TRUE(dlg->UserClick(e2e::kSelectChangedButton));
    EXPECT_EQ(Ticked(), (std::vector<int>{e2e::kZoneNamesCheck, e2e::kKeypadTimesCheck}));
    EXPECT_EQ(Marked(), Ticked());
    // The box is the installer's to tick, and the status says so; his click then ticks it
    // rather than taking back a tick he never gave, and only the changed frames go.
    EXPECT_FALSE(dlg->GetCheck(e2e::kChangedOnlyCheck));
    EXPECT_EQ(dlg->GetWindowText(e2e::kStatusEdit), app::kChangedOnlyHint);
    ASSERT_TRUE(dlg->UserClick(e2e::kChangedOnlyCheck));
    EXPECT_TRUE(dlg->GetCheck(e2e::kChangedOnlyCheck));
    ASSERT_TRUE(dlg->UserClick(e2e::kSelectChangedButton));
    EXPECT_TRUE(dlg->GetCheck(e2e::kChangedOnlyCheck)) << "a second 选择已修改项 keeps the tick";

    const uint64_t frames = sim->GetCounters().frames;
    ASSERT_TRUE(RunJob(e2e::kWriteSelectedButton));
    // Done, with what went and what the record spared.
    EXPECT_TRUE(LastBox().starts_with(std::string(e2e::kDoneBox) + "\n已发送 2 帧；依据 "))
        << LastBox();
    EXPECT_EQ(sim->GetCounters().frames - frames, 2u);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(RecordWindowTest, ResumeWithoutAnUnfinishedWriteSaysWhy) {
    OpenOnPanel();
    // A plain click, not RunJob, as no job is expected to start. With no write yet there is no
    // record at all.
    ASSERT_TRUE(dlg->UserClick(e2e::kResumeButton));
    EXPECT_EQ(LastBox(), app::kNoRecordMessage);
    // A finished job creates the record but leaves nothing unfinished, so the second refusal gives
    // a different reason.
    ASSERT_TRUE(RunJob(e2e::kWriteBootButton));
    ASSERT_TRUE(dlg->UserClick(e2e::kResumeButton));
    EXPECT_EQ(LastBox(), app::kNothingToResumeMessage);
    EXPECT_FALSE(dlg->WriteInProgress());
}

TEST_F(RecordWindowTest, CompareShowsTheDifferencesWithTheRecordAndAnotherSite) {
    OpenOnPanel();
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    std::vector<std::pair<std::string, std::string>> shown;  // summary, lines
    std::vector<std::string> sides;
    auto look = [&](platform::Dialog& d) {
        sides.push_back(d.GetWindowText(app::compare_ids::kSidesLabel));
        std::string lines;
        for (int row = 0; row < d.ListRowCount(app::compare_ids::kLinesList); ++row) {
            lines += d.ListCell(app::compare_ids::kLinesList, row, 0) + "\n";
        }
        shown.emplace_back(d.GetWindowText(app::compare_ids::kSummaryLabel), lines);
    };
    backend->ExpectModal(app::CompareDialog::kDialogId, look);
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));

    fs::create_directory("other");
    fs::copy_file(kImageFileName, "other/PanelCfgV20.pel");
    Alter(6000 + 3, 1);  // device 003's attribute, here only
    backend->ExpectModal(app::CompareDialog::kDialogId, look);
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
    backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(app::compare_ids::kOtherEdit, "other"));
        ASSERT_TRUE(d.UserClick(app::compare_ids::kRunButton));
        look(d);
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
    // Enter in the field compares, and the dialog stays open to show it.
    backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(app::compare_ids::kOtherEdit, "other"));
        ASSERT_TRUE(d.UserFocus(app::compare_ids::kOtherEdit));
        d.UserOk();
        EXPECT_TRUE(d.IsOpen());
        look(d);
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
    // The choosers fill the field and compare: a site's folder, or an image or record file.
    backend->ExpectFolder(fs::absolute("other").string());
    backend->ExpectFile(fs::absolute("PanelCfgV20.panel").string());
    backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
        ASSERT_TRUE(d.UserClick(app::compare_ids::kChooseSiteButton));
        EXPECT_EQ(d.GetWindowText(app::compare_ids::kOtherEdit), fs::absolute("other").string());
        look(d);
        ASSERT_TRUE(d.UserClick(app::compare_ids::kChooseFileButton));
        look(d);
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
    // The site chooser starts beside the site, the file chooser in it.
    ASSERT_GE(backend->Choosers().size(), 2u);
    const auto& site = backend->Choosers()[backend->Choosers().size() - 2];
    EXPECT_TRUE(site.folder);
    EXPECT_EQ(site.startDir, platform::folders::ParentFolder(app::CurrentSite()));
    EXPECT_EQ(backend->Choosers().back().startDir, app::CurrentSite());

    ASSERT_EQ(shown.size(), 6u);
    for (size_t i = 3; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], shown[2]) << "the same difference, however the other side was named";
    }
    EXPECT_EQ(shown[0].first, app::kSameAsRecordText);
    EXPECT_EQ(shown[0].second, "");
    EXPECT_EQ(shown[1].first, "共 1 项不同");
    EXPECT_TRUE(shown[1].second.starts_with("设备 003 ")) << shown[1].second;
    EXPECT_EQ(shown[2].first, "共 1 项不同");
    EXPECT_EQ(shown[2].second, shown[1].second);
    // Which side is which, by the sites' names: this site first, as each line reads.
    const std::string here = fs::path(app::CurrentSite()).filename().string();
    const std::string prefix = app::kSidesPrefix;
    ASSERT_EQ(sides.size(), shown.size());
    EXPECT_EQ(sides[0], prefix + here + " → " + app::kRecordSideName);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(sides[i], prefix + here + " → other") << i;
    EXPECT_EQ(sides[5], prefix + here + " → " + app::kRecordSideName + "（" + here + "）");
}

// Ticked differences copied in 比较 wait to be written: the item boxes' markers say so as
// the dialog closes.
TEST_F(RecordWindowTest, ACopyInCompareShowsAsChangedUnderItsItem) {
    OpenOnPanel();
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    ASSERT_TRUE(Marked().empty());
    fs::create_directory("other");
    fs::copy_file(kImageFileName, "other/PanelCfgV20.pel");
    {
        ConfigImage other;
        ASSERT_TRUE(other.OpenWrite("other/PanelCfgV20.pel"));
        ParamItem item;
        ASSERT_TRUE(LookupParam("EXIT-TIME", item));
        other.WriteElement(item, 1, 0, std::vector<uint8_t>{0, 99});
        ASSERT_TRUE(other.Close());
    }
    backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(app::compare_ids::kOtherEdit, "other"));
        ASSERT_TRUE(d.UserClick(app::compare_ids::kRunButton));
        ASSERT_EQ(d.ListRowCount(app::compare_ids::kLinesList), 1);
        ASSERT_TRUE(d.UserClick(app::compare_ids::kTickAllButton));
        ASSERT_TRUE(d.UserClick(app::compare_ids::kCopyButton));
        EXPECT_EQ(d.ListRowCount(app::compare_ids::kLinesList), 0);
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
    EXPECT_EQ(Marked(), std::vector<int>{app::mainwin::kKeypadTimesCheck});
}

// Every parameter of the map changed: more differences than the dialog lists. The list
// holds the first of them and a last row saying how many more the report has.
TEST_F(RecordWindowTest, CompareListsManyDifferencesAndSaysHowManyMore) {
    OpenOnPanel();
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    // Alters the full extent of each named parameter, to get far more differences than the list
    // can show.
    for (std::string_view name : ParamNames()) {
        ParamItem item;
        ASSERT_TRUE(LookupParam(name, item));
        Alter(item.address, TotalBytes(item));
    }
    backend->ExpectModal(app::CompareDialog::kDialogId, [&](platform::Dialog& d) {
        // The cast holds because this script is queued for CompareDialog's own id. Last() gives
        // the full result, while the list shows only a part of it.
        const auto& compare = static_cast<app::CompareDialog&>(d);
        const size_t differences = compare.Last().lines.size();
        // Without more differences than the limit there would be no closing row, and the checks
        // below would test nothing.
        ASSERT_GT(differences, app::kShownCompareLines);
        const int list = app::compare_ids::kLinesList;
        // One row more than the limit. With a limit of 200 and 1000 differences, say, there would
        // be 201 rows, and the last, at index 200, would speak of 800 more.
        ASSERT_EQ(d.ListRowCount(list), static_cast<int>(app::kShownCompareLines) + 1);
        EXPECT_EQ(d.ListCell(list, 0, 0), compare.Last().lines.front());
        EXPECT_EQ(
            d.ListCell(list, static_cast<int>(app::kShownCompareLines), 0),
            "……其余 " + std::to_string(differences - app::kShownCompareLines) + " 项见导出报告");
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kCompareButton));
}

TEST_F(RecordWindowTest, ReportAndTraceAreFilesBesideTheImage) {
    OpenOnPanel();
    ASSERT_TRUE(dlg->UserClick(e2e::kTraceCheck));
    const std::string trace = fs::absolute(app::kTraceFileName).string();
    EXPECT_EQ(LastBox(), "通讯过程记录到 " + trace);
    ASSERT_TRUE(RunJob(e2e::kWriteBootButton));
    ASSERT_TRUE(dlg->UserClick(e2e::kTraceCheck));  // off again
    ASSERT_TRUE(RunJob(e2e::kWriteBootButton));

    const Bytes traced = e2e::ReadFileBytes(trace);
    const std::string text(traced.begin(), traced.end());
    size_t sends = 0;
    for (size_t at = text.find(" send "); at != std::string::npos; at = text.find(" send ", at + 1))
        ++sends;
    EXPECT_EQ(sends, testsupport::BootFrames())
        << "only the run while the setting was on: the map text's frames";

    // Saved where the installer says, the chooser offering today's report in the site.
    const std::string report = (fs::absolute("handover") / "site-report.txt").string();
    fs::create_directory("handover");
    backend->ExpectFile(report);
    ASSERT_TRUE(dlg->UserClick(e2e::kReportButton));
    ASSERT_FALSE(backend->Choosers().empty());
    const auto& chooser = backend->Choosers().back();
    EXPECT_TRUE(chooser.save);
    EXPECT_EQ(chooser.startDir, app::CurrentSite());
    EXPECT_EQ(chooser.suggestedName, app::DatedReportFileName(app::TodayText()));
    EXPECT_EQ(LastBox(), "报告已保存到 " + report);
    const Bytes bytes = e2e::ReadFileBytes(report);
    const std::string written(bytes.begin(), bytes.end());
    for (const std::string& part :
         {std::string("【主机记录】"), "主机: udp 127.0.0.1:" + std::to_string(port_),
          std::string(download::kGroupNames[download::kBootGroup]) + "  " +
              std::to_string(testsupport::BootFrames()) + " 帧  完成",
          std::string("【与主机记录比较】")}) {
        EXPECT_NE(written.find(part), std::string::npos) << part;
    }
}

// Dated as the report is: the local date, so a report of each day has a name of its own.
TEST(ReportName, CarriesTheDate) {
    EXPECT_EQ(app::DatedReportFileName("2026-12-16"), "PanelCfgV20-report-2026-12-16.txt");
    // Noon, so the date is the same in every time zone of a working day.
    constexpr int64_t kNoonUtc = 1781611200000;  // 2026-06-16 12:00:00 UTC
    int64_t now = kNoonUtc;
    const platform::ScopedWallClock clock([&now] { return now; });
    EXPECT_EQ(app::TodayText().substr(0, 8), "2026-06-") << app::TodayText();
    EXPECT_EQ(app::TodayText(), platform::LocalTimeText(kNoonUtc, platform::TimeFormat::Date));
    now += 24 * 3600 * 1000;
    EXPECT_EQ(app::TodayText(), platform::LocalTimeText(now, platform::TimeFormat::Date))
        << "read from the clock at every call";
}

TEST_F(RecordWindowTest, TheZoneEditorImportsTheZoneTableItsChooserPicks) {
    OpenWindow();  // makes the factory image
    const Bytes factory = e2e::ReadFileBytes(kImageFileName);
    std::string table = documents::ExportCsv(documents::ImageView(factory));
    const std::string before = "000设备防区1";
    const size_t at = table.find(before);
    ASSERT_NE(at, std::string::npos);
    const size_t field = table.rfind(',', at) + 1;  // the name's cell, as the table has it
    const std::string expected = table.substr(field, at - field) + "前门";
    table.replace(at, before.size(), "前门");
    fs::create_directory("tables");
    const std::string tablePath = fs::absolute("tables/zones.csv").string();
    e2e::WriteFileBytes(tablePath, Bytes(table.begin(), table.end()));

    // A chooser that is cancelled imports nothing and says nothing.
    const size_t boxes = Boxes().size();
    backend->ExpectModal(editors::DeviceZoneEditor::kDialogId, [](platform::Dialog& editor) {
        ASSERT_TRUE(editor.UserClick(editors::device_zone_ids::kImportButton));
    });
    ASSERT_TRUE(dlg->UserClick(e2e::kZdsbButton));
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(e2e::ReadFileBytes(kImageFileName), factory);
    ASSERT_FALSE(backend->Choosers().empty());
    const auto chooser = backend->Choosers().back();
    EXPECT_FALSE(chooser.folder);
    EXPECT_EQ(chooser.startDir, app::CurrentSite());
    EXPECT_NE(chooser.pattern.find("*.csv"), std::string::npos) << chooser.pattern;

    std::string shown;
    auto importAndLook = [&](platform::Dialog& editor) {
        ASSERT_TRUE(editor.UserClick(editors::device_zone_ids::kImportButton));
        shown = editor.GetWindowText(editors::device_zone_ids::kZoneNameFirst);
    };
    backend->ExpectFile(tablePath);
    backend->ExpectModal(editors::DeviceZoneEditor::kDialogId, importAndLook);
    ASSERT_TRUE(dlg->UserClick(e2e::kZdsbButton));
    EXPECT_EQ(shown, expected) << "the editor shows the device again after the import";
    // How many zones came in (every row of the table), from where, and where the image
    // before them is kept (the first version: nothing was saved in the editor before).
    const auto rows = std::count(table.begin(), table.end(), '\n') - 1;
    EXPECT_EQ(LastBox(), "已导入 " + std::to_string(rows) + " 个防区到 " +
                             dlg->Records().Keeper().imagePath + "。\n" + tablePath +
                             "\n导入前的配置保存在站点历史第 1 版，可在“历史”中恢复。");
    const Bytes imported = e2e::ReadFileBytes(kImageFileName);
    EXPECT_NE(imported, factory);

    // A table with a bad row changes nothing and says, in Chinese, which line and why.
    const std::string bad = table + "999,9,x,y\n";
    e2e::WriteFileBytes(tablePath, Bytes(bad.begin(), bad.end()));
    backend->ExpectFile(tablePath);
    backend->ExpectModal(editors::DeviceZoneEditor::kDialogId, importAndLook);
    ASSERT_TRUE(dlg->UserClick(e2e::kZdsbButton));
    EXPECT_TRUE(LastBox().starts_with("防区表没有导入")) << LastBox();
    EXPECT_NE(LastBox().find("行：有 4 列，应为 "), std::string::npos) << LastBox();
    EXPECT_EQ(LastBox().find("line"), std::string::npos) << LastBox();
    EXPECT_EQ(e2e::ReadFileBytes(kImageFileName), imported);
}

// 导出防区表: the command line's CSV, saved where the chooser says, offered in the site.
TEST_F(RecordWindowTest, TheWindowExportsTheZoneTable) {
    OpenWindow();
    const std::string table = (fs::absolute("tables") / "zones.csv").string();
    fs::create_directory("tables");
    backend->ExpectFile(table);
    ASSERT_TRUE(dlg->UserClick(e2e::kExportZonesButton));
    ASSERT_FALSE(backend->Choosers().empty());
    const auto& chooser = backend->Choosers().back();
    EXPECT_TRUE(chooser.save);
    EXPECT_EQ(chooser.startDir, app::CurrentSite());
    EXPECT_NE(chooser.pattern.find("*.csv"), std::string::npos);
    EXPECT_EQ(LastBox(), "防区表已保存到 " + table);
    const Bytes saved = e2e::ReadFileBytes(table);
    const Bytes image = e2e::ReadFileBytes(kImageFileName);
    std::string text(saved.begin(), saved.end());
    std::erase(text, '\r');
    EXPECT_EQ(text, documents::ExportCsv(documents::ImageView(image)));
    EXPECT_TRUE(text.find(documents::ZoneTableHeader()) != std::string::npos);
    // Locked while a write runs, with the other record controls.
    dlg->DisableMainControls();
    EXPECT_FALSE(dlg->IsWindowEnabled(e2e::kExportZonesButton));
}

// The panel took the whole write and has since gone quiet (switched off, unplugged). A
// write of only what changed finds nothing to send: the frame it sends to check goes
// unanswered, so the write fails as any write does, never "主机已是最新", and the record
// and the overview say it failed; "继续写入" has it to resume.
TEST_F(RecordWindowTest, AChangedWriteIntoAPanelThatNoLongerAnswersFails) {
    e2e::WritePatternImage();
    panelsim::SimOptions quietAfterOneWrite;
    quietAfterOneWrite.silentAfter = testsupport::AllParameterFrames();
    port_ = StartPanelUdp(quietAfterOneWrite);
    OpenWindow();
    StartUdpLink(port_);
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    ASSERT_EQ(LastBox(), e2e::kDoneBox);
    PanelRecord before;
    ASSERT_TRUE(before.Load("PanelCfgV20.panel"));
    const uint32_t known = before.KnownCount(0, kPanelMemorySize);

    ASSERT_TRUE(dlg->UserClick(e2e::kChangedOnlyCheck));
    const size_t boxes = Boxes().size();
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    EXPECT_EQ(LastBox(), e2e::kFailedBox);
    EXPECT_EQ(Status(), "通讯失败!");
    for (size_t i = boxes; i < Boxes().size(); ++i) {
        EXPECT_FALSE(e2e::StartsWith(Boxes()[i], app::kUpToDate)) << Boxes()[i];
    }
    EXPECT_GT(sim->GetCounters().frames, testsupport::AllParameterFrames()) << "a frame went";
    EXPECT_EQ(sim->GetCounters().stored, testsupport::AllParameterFrames());

    PanelRecord after;
    ASSERT_TRUE(after.Load("PanelCfgV20.panel"));
    const WriteEntry& last = after.Writes().back();
    EXPECT_EQ(last.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(last.check);
    EXPECT_EQ(last.framesAccepted, 0u);
    // The frame repeated bytes the panel held: what the record knows stays true.
    EXPECT_EQ(after.KnownCount(0, kPanelMemorySize), known);
    const office::SiteStatus site = office::ReadSite(fs::current_path().string());
    ASSERT_TRUE(site.lastWrite);
    EXPECT_EQ(site.lastWrite->outcome, WriteOutcome::Failed);
    EXPECT_TRUE(office::NeedsAttention(site));
    EXPECT_TRUE(std::holds_alternative<app::ResumePlan>(dlg->Records().PlanResume()));
}

// The site was written over UDP; a write over a serial port with nothing that answers
// behind it sends frames and fails. The site keeps its panel ("主机:", the record byte for
// byte, the frames it lacks), no record appears for the serial line, and the failure
// says which panel took nothing and which the site still has.
TEST_F(RecordWindowTest, AWriteThatReachedNothingKeepsTheSitesPanel) {
    e2e::WritePatternImage();
    port_ = StartPanelUdp();
    panelsim::SimOptions nothing;
    nothing.silentAfter = 0;
    panelsim::PanelSimServer deaf(nothing);
    std::string error;
    const std::string device = deaf.StartPty(&error);
    if (device.empty()) GTEST_SKIP() << "No pseudo-terminal can be made here: " << error;
    ScopedEnv com1("PANEL_COM1", device);
    AlsoWatch(deaf);  // its ten tries pass on the window's clock
    OpenWindow();
    StartUdpLink(port_);
    ASSERT_TRUE(dlg->UserClick(e2e::kZoneNamesCheck));
    ASSERT_TRUE(RunJob(e2e::kWriteSelectedButton));
    ASSERT_EQ(LastBox(), e2e::kDoneBox);
    const std::string sitePanel = "udp 127.0.0.1:" + std::to_string(port_);
    ASSERT_EQ(dlg->GetWindowText(e2e::kRecordLabel), "主机: " + sitePanel);
    const Bytes record = e2e::ReadFileBytes("PanelCfgV20.panel");
    const auto lacking = office::ReadSite(fs::current_path().string()).pendingFrames;
    ASSERT_TRUE(lacking);

    ASSERT_TRUE(dlg->UserClick(e2e::kSerialRadio));
    ASSERT_TRUE(dlg->UserSelect(e2e::kComPortBox, 0));
    backend->ExpectAnswer(true);  // "此站点上次写入的是主机 …": yes, write
    ASSERT_TRUE(RunJob(e2e::kWriteSelectedButton));
    const std::string serialPanel = "serial " + device;
    EXPECT_EQ(LastBox(), std::string(e2e::kFailedBox) + "\n主机 " + serialPanel +
                             " 没有接受任何数据：此站点的主机仍是 " + sitePanel +
                             "，其记录和待写入的数据未改变。");
    EXPECT_GT(deaf.GetCounters().frames, 0u) << "frames went out on the line";
    EXPECT_EQ(dlg->GetWindowText(e2e::kRecordLabel), "主机: " + sitePanel);
    EXPECT_EQ(e2e::ReadFileBytes("PanelCfgV20.panel"), record);
    EXPECT_FALSE(fs::exists(PanelRecord::ArchivePath("PanelCfgV20.panel", serialPanel)));
    EXPECT_FALSE(fs::exists(PanelRecord::ArchivePath("PanelCfgV20.panel", sitePanel)));
    EXPECT_EQ(office::ReadSite(fs::current_path().string()).pendingFrames, lacking);
    deaf.Stop();
}

// A record cut short where no write can use it: the window sets it aside as it opens the
// site, says so, and the next write starts a new record that a changed-only write relies on.
TEST_F(RecordWindowTest, ADamagedRecordIsSetAsideSaidAndANewOneBegins) {
    e2e::WritePatternImage();
    port_ = StartPanelUdp();
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel("PanelCfgV20.panel", "udp 127.0.0.1:1"));
        r.BeginWrite(WriteEntry{});
        r.Accepted(15000, Bytes{1}, 0);
        r.EndWrite(WriteOutcome::Done, 1);
    }
    fs::resize_file("PanelCfgV20.panel", record_layout::kWritesOffset - 1);
    const Bytes damaged = e2e::ReadFileBytes("PanelCfgV20.panel");
    OpenWindow();
    std::string kept;
    for (const std::string& box : Boxes()) {
        const std::string start = "主机记录已损坏，已另存为 ";
        if (box.rfind(start, 0) == 0) kept = box.substr(start.size(), box.find("；") - start.size());
    }
    ASSERT_FALSE(kept.empty()) << LastBox();
    EXPECT_EQ(Boxes().back(), download::DamagedRecordSentence(kept));
    EXPECT_EQ(e2e::ReadFileBytes(kept), damaged);
    EXPECT_EQ(dlg->GetWindowText(e2e::kRecordLabel), "主机: 未写入过");

    StartUdpLink(port_);
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    ASSERT_EQ(LastBox(), e2e::kDoneBox);
    ASSERT_TRUE(dlg->UserClick(e2e::kChangedOnlyCheck));
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    EXPECT_TRUE(e2e::StartsWith(LastBox(), app::kUpToDate)) << LastBox();
    EXPECT_EQ(LastBox().find("1970"), std::string::npos) << LastBox();
}

}  // namespace
