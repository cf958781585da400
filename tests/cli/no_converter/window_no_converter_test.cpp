// The window on a system without its GBK converter: this executable carries its own
// iconv_open (shim/no_gbk_converter.cpp), which refuses every conversion as the C library
// does when its modules cannot be loaded. The reset and every editor that shows text say
// why they cannot, and nothing is written.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/defaults_question.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "model/config_image.h"
#include "model/text_rules.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/gbk.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace app;
using namespace app::mainwin;

namespace {

using Bytes = std::vector<uint8_t>;

class WindowWithoutConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(platform::GbkAvailable()) << "the shim did not take the converter away";
        dir_.Enter();
        platform::InstallBackend(&backend_);
        // An image as a site has it; start-up needs no converter for an image that is there.
        Bytes image(model::kImageFillLength, model::kErased);
        testsupport::WriteBytes(model::kImageFileName, image);
        window_.Create();
        image_ = testsupport::ReadBytes(model::kImageFileName);
        backend_.ClearMessages();
    }
    void TearDown() override { platform::InstallBackend(nullptr); }

    testsupport::TempDir dir_{"window_no_converter"};
    platform::HeadlessBackend backend_;
    MainWindow window_;
    Bytes image_;
};

TEST_F(WindowWithoutConverterTest, TheResetSaysWhyAndLeavesTheImage) {
    backend_.ExpectModal(DefaultsQuestion::kDialogId,
                         [](platform::Dialog& d) { d.UserClick(platform::IDOK); });
    ASSERT_TRUE(window_.UserClick(kDefaultsButton));
    EXPECT_EQ(backend_.Messages(), std::vector<std::string>{model::kTextCodecMissingMessage});
    EXPECT_EQ(testsupport::ReadBytes(model::kImageFileName), image_);
}

TEST_F(WindowWithoutConverterTest, EveryEditorWithTextRefusesToLoadAndSave) {
    struct Case {
        const char* name;
        int button;
        int dialog;
        bool hasText;
    };
    const Case cases[] = {
        {"zones", kZdsbButton, editors::DeviceZoneEditor::kDialogId, true},
        {"keypads", kKeypadButton, editors::KeypadEditor::kDialogId, true},
        {"phone report", kTelButton, editors::PhoneReportEditor::kDialogId, true},
        {"system", kSystemButton, editors::SystemEditor::kDialogId, true},
        // Numbers and choices only: it needs no converter and works as ever.
        {"printer", kPrintButton, editors::PrinterEditor::kDialogId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_.ClearMessages();
        // 确定 saves what the editor holds, as a person would press it.
        backend_.ExpectModal(c.dialog, [](platform::Dialog& d) { d.UserClick(platform::IDOK); });
        ASSERT_TRUE(window_.UserClick(c.button));
        const std::vector<std::string>& said = backend_.Messages();
        const bool refused = !said.empty() && said.front() == model::kTextCodecMissingMessage;
        EXPECT_EQ(refused, c.hasText) << (said.empty() ? "(no message)" : said.front());
        EXPECT_EQ(testsupport::ReadBytes(model::kImageFileName), image_);
    }
}

}  // namespace
