// 历史 and 站点信息 in real Qt windows: laid out without clipping or overlap, with the
// versions of a site that was saved, labelled, written and restored, and a screenshot of
// each under the build tree.

#include <filesystem>
#include <gtest/gtest.h>

#include "app/history_dialog.h"
#include "app/main_window_ids.h"
#include "app/site_info_dialog.h"
#include "documents/image_fixture.h"
#include "documents/site_versions.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window_image.h"
#include "platform/system/gbk.h"
#include "support/qt_backend_test.h"

namespace fs = std::filesystem;

namespace {

using namespace app;

// Two real dialogs are built over a small prepared site, checked for layout faults and saved as
// pictures. The fixture holds a temporary site folder, and its helpers edit the image there and
// inspect a dialog. The test first puts four versions into the history, changing the image before
// each recorded save, and only then creates the dialogs, so that they have real rows to lay out.
constexpr int64_t kT0 = 1798989784000;
documents::VersionContext At(int minutes, const char* who) {
    // Counts 60000 to the minute, so times are in milliseconds: At(30, ...) lies 1800000 after
    // kT0. Fixed times keep the rows the same from run to run.
    return {{"wang", "OFFICE-PC", who}, kT0 + minutes * 60000};
}

class HistoryDialogQtTest : public testsupport::QtBackendTest {
  protected:
    void Check(platform::Dialog& dlg, const std::string& name) {
        // Each layout problem is a failure of its own that does not stop the test, so the
        // screenshot is still attempted for a faulty dialog.
        for (const auto& p : backend_->LayoutProblems(dlg)) ADD_FAILURE() << name << ": " << p;
        const std::string png = (fs::absolute(platform::ScreenshotDir()) / (name + ".png")).string();
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
        EXPECT_GT(fs::file_size(png), 1000u);
    }
    void Name(uint32_t zone, const char* name) {
        imagetest::Bytes image = testsupport::ReadBytes(site.Image());
        // The text is converted to GBK before it goes into the image, as the literals here are
        // UTF-8.
        imagetest::Put(image, "ZONE-NAME", 0, zone, imagetest::Gbk(platform::Utf8ToGbk(name)));
        testsupport::WriteBytes(site.Image(), image);
    }
    testsupport::TempDir dir{"history-qt"};
    // Declared after dir, whose path it takes when it is constructed.
    model::Site site{dir.Path().string()};
};

TEST_F(HistoryDialogQtTest, TheListAndTheCardAreTidy) {
    testsupport::WriteBytes(site.Image(), imagetest::FactoryImage());
    documents::KeepCurrent(site, At(0, ""));
    Name(0, "东门主入口");
    Name(1, "财务室");
    documents::RecordVersion(site, EditorSaveWhat(mainwin::kZdsbButton), std::nullopt, At(30, "张工"));
    documents::NoteWrite(site, "udp 10.0.0.190:4017", "完成", At(40, "张工"));
    documents::LabelVersion(site, 2, "交接");
    Name(1, "财务室后门");
    documents::RecordVersion(site, documents::kImportWhat, std::nullopt, At(600, "李工"));
    documents::RestoreVersion(site, 2, At(700, "张工"));

    HistoryDialog history(site, false, [](int) { return false; });
    history.Create();
    ASSERT_EQ(4, history.ListRowCount(history_ids::kVersionsList));
    // Rows run newest first, so row 1 is version 3, the import.
    history.UserSelectRows(history_ids::kVersionsList, {1});
    Check(history, "history_dialog");

    model::SiteCard card;
    card.Set(model::CardField::Customer, "华联超市（北京路店）");
    card.Set(model::CardField::Address, "北京路 88 号");
    card.Set(model::CardField::Company, "安达安防工程有限公司");
    card.Set(model::CardField::Technician, "张工");
    SiteInfoDialog info(card, false);
    info.Create();
    Check(info, "site_info_dialog");
}

}  // namespace
