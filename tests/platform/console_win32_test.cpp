// Console output on Windows, where it goes wrong: a console must show the characters of
// the program's UTF-8 text whatever code page it has (WriteConsoleW), and a file or a pipe
// must get the UTF-8 bytes. The console is one of the test's own, read back cell by cell.

#include "support/console_win32.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/console.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using platform::console::Stream;
using testsupport::ConsoleTest;
using testsupport::Redirected;

// First: a console made and freed under Wine leaves the C runtime's streams failing
// every write for the rest of the process.
TEST(ConsoleFileTest, AFileGetsTheUtf8Bytes) {
    testsupport::TempDir dir{"console"};
    for (const Stream stream : {Stream::Out, Stream::Err}) {
        const std::string path = dir / (stream == Stream::Out ? "out.txt" : "err.txt");
        const int fd = ::_wopen(testsupport::PathOfUtf8(path).c_str(),
                                _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        ASSERT_GE(fd, 0);
        {
            Redirected intoFile(stream, fd);
            EXPECT_FALSE(platform::console::IsConsole(stream));
            EXPECT_TRUE(platform::console::Print(stream, "%s %d\n", "写完成!", 270));
        }
        ::_close(fd);
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "写完成! 270\n");
    }
}

TEST_F(ConsoleTest, AConsoleShowsTheCharactersWhateverItsCodePage) {
    // The code page that made UTF-8 bytes come out mangled, and the OEM one of a
    // Chinese Windows: neither matters to what is shown.
    for (const UINT codePage : {UINT{CP_UTF8}, 936u, 437u}) {
        for (const Stream stream : {Stream::Out, Stream::Err}) {
            ::SetConsoleOutputCP(codePage);
            COORD home{0, 0};
            ::SetConsoleCursorPosition(screen_, home);
            const int fd = ScreenDescriptor();
            ASSERT_GE(fd, 0);
            {
                Redirected onScreen(stream, fd);
                EXPECT_TRUE(platform::console::IsConsole(stream));
                EXPECT_TRUE(platform::console::Write(stream, "写完成!"));
                EXPECT_TRUE(platform::console::Print(stream, " %d 帧", 270));
            }
            ::_close(fd);
            EXPECT_EQ(Shown(), L"\u5199\u5B8C\u6210! 270 \u5E27")
                << "code page " << codePage << ", stream " << static_cast<int>(stream);
        }
    }
}

}  // namespace
