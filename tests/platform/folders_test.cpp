// The user's folders: where the documents folder is (the XDG rules on POSIX, the known
// folder on Windows), and which folders take a file.

#include "platform/system/folders.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "link/scoped_env.h"
#include "platform/system/console.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using platform::folders::IsWritableFolder;
using platform::folders::UserDocumentsDir;

namespace {

// Each case sets or clears all three variables the lookup depends on, so the settings of the user
// who runs the tests do not reach the result. The home folder is never made on disk, so the
// expected names are worked out from text, not from folders found.
TEST(UserDocumentsDirTest, TheVariableElseUserDirsElseHomeDocuments) {
    if (platform::console::ThisSystem() == platform::console::System::Windows) {
        GTEST_SKIP() << "Windows names the folder itself (FOLDERID_Documents), not the environment";
    }
    testsupport::TempDir root{"documents"};
    const std::string home = (root.Path() / "home").string();
    const std::string config = (root.Path() / "config").string();
    // An output stream makes no missing folder, so this has to exist before a case writes
    // user-dirs.dirs into it.
    fs::create_directories(config);
    struct Case {
        const char* what;
        // std::nullopt runs the case with the variable unset.
        std::optional<std::string> variable;  // XDG_DOCUMENTS_DIR
        // std::nullopt leaves no user-dirs.dirs in the configuration folder.
        std::optional<std::string> userDirs;  // the text of user-dirs.dirs
        std::string expected;
    };
    const Case cases[] = {
        {"nothing set: ~/Documents", std::nullopt, std::nullopt, home + "/Documents"},
        {"the variable", "/srv/文档", std::nullopt, "/srv/文档"},
        {"a relative variable is ignored", "docs", std::nullopt, home + "/Documents"},
        {"user-dirs.dirs from $HOME", std::nullopt,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         home + "/文档"},
        {"user-dirs.dirs absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n",
         "/data/docs"},
        {"the variable wins over the file", "/srv/docs", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         "/srv/docs"},
        {"turned off (the home folder itself): ~/Documents", std::nullopt,
         "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home + "/Documents"},
        {"a value of neither kind is ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"docs\"\n",
         home + "/Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file from the case before would otherwise decide this one. Removing a file that is not
        // there is no error, which the first case relies on.
        fs::remove(fs::path(config) / "user-dirs.dirs");
        // The stream is a temporary, destroyed at the end of the statement, so the text is on disk
        // before UserDocumentsDir reads it.
        if (c.userDirs) std::ofstream(fs::path(config) / "user-dirs.dirs") << *c.userDirs;
        ScopedEnv homeVar("HOME", home);
        ScopedEnv configVar("XDG_CONFIG_HOME", config);
        ScopedEnv documentsVar("XDG_DOCUMENTS_DIR", c.variable);
        EXPECT_EQ(c.expected, UserDocumentsDir());
    }
    // The last case's user-dirs.dirs is still on disk, but with HOME and XDG_CONFIG_HOME both
    // unset nothing leads to it.
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv noDocuments("XDG_DOCUMENTS_DIR", std::nullopt);
    EXPECT_EQ("", UserDocumentsDir()) << "no home, no documents folder";
}

TEST(UserDocumentsDirTest, OnWindowsTheKnownFolderIsThere) {
    if (platform::console::ThisSystem() != platform::console::System::Windows) {
        GTEST_SKIP() << "the known folders are Windows'";
    }
    const std::string documents = UserDocumentsDir();
    // Fatal, because the two checks below need a name to ask about.
    ASSERT_FALSE(documents.empty());
    EXPECT_TRUE(platform::folders::IsDirectory(documents)) << documents;
    EXPECT_TRUE(IsWritableFolder(documents)) << documents;
}

TEST(IsWritableFolderTest, TriesAFileAndLeavesNothing) {
    testsupport::TempDir root{"writable"};
    EXPECT_TRUE(IsWritableFolder(root.Path().string()));
    // This has to come before the test writes its own file into the folder below.
    EXPECT_TRUE(fs::is_empty(root.Path())) << "the probe is gone again";
    EXPECT_FALSE(IsWritableFolder((root.Path() / "missing").string()));
    std::ofstream(root.Path() / "file") << "x";
    EXPECT_FALSE(IsWritableFolder((root.Path() / "file").string())) << "a file is no folder";
    // A folder no one can write whatever the process's rights, where the system has one.
    if (fs::is_directory("/proc")) EXPECT_FALSE(IsWritableFolder("/proc"));
}

}  // namespace
