// The file objects on Windows in a folder someone else may write: a reparse point (a
// symbolic link) at a name is refused by every open, replace and append rather than
// followed, a folder at a name is no file, and temporary names are random and new.

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using platform::DirectFile;
using platform::FileProblem;

const std::vector<uint8_t> kKeep = {'k'};

struct Use {
    const char* what;
    std::function<bool(const std::string& path)> run;
};

const std::vector<Use>& Uses() {
    static const std::vector<Use> uses = {
        {"binary file, read",
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::Read);
         }},
        {"binary file, written in place",
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::WriteInPlace) && f.Write("new", 3) && f.Close();
         }},
        {"binary file, created",
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::Create) && f.Write("new", 3) && f.Close();
         }},
        {"direct file, updated",
         [](const std::string& p) {
             DirectFile f;
             return f.Open(p, DirectFile::Mode::Update) && f.WriteAt(0, "new", 3);
         }},
        {"direct file, created",
         [](const std::string& p) {
             DirectFile f;
             return f.Open(p, DirectFile::Mode::CreateNew) && f.WriteAt(0, "new", 3);
         }},
        {"direct file, appended to",
         [](const std::string& p) {
             DirectFile f;
             return f.Open(p, DirectFile::Mode::Append) && f.WriteAt(f.Length(), "new", 3);
         }},
        {"whole-file write",
         [](const std::string& p) { return platform::folders::WriteFileAtomically(p, "new"); }},
    };
    return uses;
}

TEST(FileWin32Test, ASymbolicLinkAtANameIsNeverFollowed) {
    testsupport::TempDir dir("file_win32");
    const std::string target = dir / "target";
    testsupport::WriteBytes(target, kKeep);
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.what);
        const std::string name = dir / (std::string("link-") + std::to_string(&use - &Uses()[0]));
        const std::wstring wideName = std::filesystem::u8path(name).wstring();
        const std::wstring wideTarget = std::filesystem::u8path(target).wstring();
        // Unprivileged creation needs developer mode on Windows 10 and later.
        // Some systems (Wine among them) say yes and make nothing: the name must be a
        // reparse point afterwards.
        if (!::CreateSymbolicLinkW(wideName.c_str(), wideTarget.c_str(), 0x2)) {
            ::CreateSymbolicLinkW(wideName.c_str(), wideTarget.c_str(), 0);
        }
        const DWORD attributes = ::GetFileAttributesW(wideName.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            GTEST_SKIP() << "this system makes no symbolic links for this user";
        }
        EXPECT_FALSE(use.run(name));
        EXPECT_EQ(platform::LastFileProblem(), FileProblem::Link);
        EXPECT_EQ(testsupport::ReadBytes(target), kKeep);
    }
}

TEST(FileWin32Test, AFolderAtANameIsNoFile) {
    testsupport::TempDir dir("file_win32");
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.what);
        const std::string name = dir / (std::string("folder-") + std::to_string(&use - &Uses()[0]));
        std::filesystem::create_directory(std::filesystem::u8path(name));
        EXPECT_FALSE(use.run(name));
        EXPECT_EQ(platform::LastFileProblem(), FileProblem::NotRegular);
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(name)));
    }
}

TEST(FileWin32Test, TemporaryNamesAreRandomAndNew) {
    testsupport::TempDir dir("file_win32");
    const std::string final = dir / "PanelCfgV20.panel";
    DirectFile a;
    DirectFile b;
    ASSERT_TRUE(a.OpenTemporaryBeside(final));
    ASSERT_TRUE(b.OpenTemporaryBeside(final));
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_TRUE(platform::IsTemporaryName(a.Path()));
    // A temporary file whose write failed goes with its close; one that was written stays
    // for its rename.
    ASSERT_TRUE(a.WriteAt(0, "x", 1));
    const std::string kept = a.Path();
    ASSERT_TRUE(a.Close());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(kept)));
    EXPECT_TRUE(platform::RenameFile(kept, final));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(kept)));
}

}  // namespace
