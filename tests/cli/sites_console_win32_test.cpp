// `sites` in a Chinese console: its table (headings, folder names, 未写入过) goes through
// the console layer, so the console shows the characters whatever its code page, as every
// other command's output does.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

#include "cli/options.h"
#include "cli/sites.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "support/console_win32.h"
#include "support/temp_dir.h"
#include "support/utf8_path.h"

namespace {

using platform::console::Stream;
using testsupport::ConsoleTest;
using testsupport::Redirected;

TEST_F(ConsoleTest, SitesShowsItsChineseTableInAChineseConsole) {
    testsupport::TempDir root{"sites-console"};
    const std::filesystem::path site = root.Path() / testsupport::PathOfUtf8("三号楼");
    std::filesystem::create_directories(site);
    ASSERT_EQ(model::ImageStatus::Ok,
              model::CreateImageIfMissing(testsupport::Utf8(site / model::kImageFileName)));
    ::SetConsoleOutputCP(936);
    const int fd = ScreenDescriptor();
    ASSERT_GE(fd, 0);
    {
        Redirected onScreen(Stream::Out, fd);
        cli::RunSites(testsupport::Utf8(root.Path()), cli::Format::Text);
    }
    ::_close(fd);
    const std::wstring shown = AllShown();
    for (const wchar_t* word :
         {L"\u7AD9\u70B9", L"\u4E09\u53F7\u697C", L"\u672A\u5199\u5165\u8FC7"}) {
        EXPECT_NE(shown.find(word), std::wstring::npos) << "站点, 三号楼, 未写入过";
    }
}

}  // namespace
