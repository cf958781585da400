#pragma once
// A console of the test's own on Windows, read back cell by cell, and the C runtime's
// standard streams pointed at it (or anywhere else) for a test's length.

#include <cstdio>
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include <windows.h>

#include <fcntl.h>

#include "platform/system/console.h"

namespace testsupport {

using platform::console::Stream;

// Points the C runtime's descriptor of a stream at another descriptor for the test's
// length, and back again afterwards.
class Redirected {
  public:
    Redirected(Stream stream, int fd) : target_(stream == Stream::Out ? 1 : 2) {
        std::fflush(stream == Stream::Out ? stdout : stderr);
        saved_ = ::_dup(target_);
        ::_dup2(fd, target_);
        // A console an earlier test made and freed leaves the stream's error mark from the
        // writes that went nowhere; this test's writes are judged on their own.
        std::clearerr(stream == Stream::Out ? stdout : stderr);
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
    // The characters of every row up to the cursor's, each row's trailing blanks cut and
    // the rows joined with "\n".
    std::wstring AllShown() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen_, &info);
        std::wstring all;
        for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
            std::wstring cells(static_cast<size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(screen_, cells.data(), static_cast<DWORD>(cells.size()),
                                          COORD{0, row}, &read);
            cells.resize(read);
            cells.erase(cells.find_last_not_of(L' ') + 1);
            all += cells + L"\n";
        }
        return all;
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

}  // namespace testsupport
