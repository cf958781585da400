// Console output on Windows, where it goes wrong: a console must show the characters of
// the program's UTF-8 text whatever code page it has (WriteConsoleW), and a file or a pipe
// must get the UTF-8 bytes. The console is one of the test's own, read back cell by cell.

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

// Points the C runtime's descriptor of a stream at another descriptor for the test's
// length, and back again afterwards.
class Redirected {
  public:
    Redirected(Stream stream, int fd) : target_(stream == Stream::Out ? 1 : 2) {
        std::fflush(stream == Stream::Out ? stdout : stderr);
        saved_ = ::_dup(target_);
        ::_dup2(fd, target_);
    }
    ~Redirected() {
        std::fflush(target_ == 1 ? stdout : stderr);
        ::_dup2(saved_, target_);
        ::_close(saved_);
    }
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

  private:
    int target_;
    int saved_;
};

// A console of the test's own: the process's console, made afresh.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::FreeConsole();
        if (!::AllocConsole()) {
            GTEST_SKIP() << "no console could be made here (under Wine it needs a display)";
        }
        screen_ =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (screen_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(screen_, &mode)) {
            GTEST_SKIP() << "the console made has no screen to write to";
        }
    }
    void TearDown() override {
        if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
        ::FreeConsole();
    }
    // The characters of the console's first row, up to the cursor.
    std::wstring Shown() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen_, &info);
        std::wstring cells(static_cast<size_t>(info.dwCursorPosition.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen_, cells.data(), static_cast<DWORD>(cells.size()),
                                      COORD{0, 0}, &read);
        cells.resize(read);
        return cells;
    }
    // A C runtime descriptor on the console's screen.
    int ScreenDescriptor() {
        HANDLE copy = INVALID_HANDLE_VALUE;
        ::DuplicateHandle(::GetCurrentProcess(), screen_, ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        return ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_TEXT);
    }

    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleTest, AConsoleShowsTheCharactersWhateverItsCodePage) {
    // The code page that made UTF-8 bytes come out mangled, and the OEM one of a
    // Chinese Windows: neither matters to what is shown.
    for (const UINT codePage : {CP_UTF8, 936u, 437u}) {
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

}  // namespace
