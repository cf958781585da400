// The help as each reader gets it: in Chinese for a Chinese user, in English otherwise,
// and naming only the devices and the shell of the system it runs on.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cli/options.h"
#include "link/scoped_env.h"

namespace {

using cli::HelpReader;
using cli::HelpText;
using platform::console::System;

constexpr size_t kHelpColumn = 22;  // where an option's help starts, as the help lays it out

// The option help lines of an English help: the text after the column of each line
// that shows an option or goes on with its help.
std::vector<std::string> OptionHelpLines(const std::string& help) {
    std::vector<std::string> lines;
    const size_t options = help.find("\nOptions:\n");
    size_t at = 0;
    while (at < help.size()) {
        size_t end = help.find('\n', at);
        if (end == std::string::npos) end = help.size();
        const std::string line = help.substr(at, end - at);
        at = end + 1;
        const bool inOptionPart =
            line.starts_with("    ") || (at > options && line.starts_with("  -"));
        // A usage too long for its column has its help on the lines after it.
        if (!inOptionPart || line.size() <= kHelpColumn || line[kHelpColumn - 1] != ' ') continue;
        const std::string text = line.substr(kHelpColumn);
        // The item names are the same words in every language.
        if (text.starts_with("  ")) continue;
        lines.push_back(text);
    }
    return lines;
}

TEST(HelpText, EachSystemsHelpNamesItsOwnDevicesAndNothingOfTheOther) {
    struct Case {
        System system;
        std::vector<std::string> named;
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {System::Posix,
         {"/dev/ttyUSB0", "/dev/ttyS(N-1)", "panelsim --udp", "kill %1; wait"},
         {"COM12", "Device Manager", "设备管理器"}},
        {System::Windows,
         {"COM N", "COMN", "COM12", "--com 3"},
         {"/dev/", "panelsim", "kill %1", "&\n", "by-id"}},
    };
    for (const Case& c : cases) {
        for (bool chinese : {false, true}) {
            const std::string help = HelpText(HelpReader{chinese, c.system});
            SCOPED_TRACE(help);
            for (const std::string& word : c.named) {
                // Device names and commands are the same in both languages.
                if (word == "Device Manager") continue;
                EXPECT_NE(help.find(word), std::string::npos) << word;
            }
            for (const std::string& word : c.never) {
                EXPECT_EQ(help.find(word), std::string::npos) << word;
            }
        }
    }
}

TEST(HelpText, TheChineseHelpHasEveryOptionsHelpInChinese) {
    for (System system : {System::Posix, System::Windows}) {
        const std::string english = HelpText(HelpReader{false, system});
        const std::string chinese = HelpText(HelpReader{true, system});
        const std::vector<std::string> lines = OptionHelpLines(english);
        ASSERT_FALSE(lines.empty()) << "the English help's option lines were found";
        for (const std::string& line : lines) {
            EXPECT_EQ(chinese.find(line), std::string::npos) << "left in English: " << line;
        }
        for (const char* heading :
             {"\nOptions:\n", "\nEnvironment:\n", "Exit status", "Writes the "}) {
            EXPECT_EQ(chinese.find(heading), std::string::npos) << heading;
        }
        for (const char* heading :
             {"\n选项：\n", "\n环境变量：\n", "退出状态", "用法：panelcfg-cli"}) {
            EXPECT_NE(chinese.find(heading), std::string::npos) << heading;
        }
        // The commands and options themselves stay as they are typed.
        for (const char* word : {"write --changed --sites", "import-zones FILE.csv", "--dir DIR"}) {
            EXPECT_NE(chinese.find(word), std::string::npos) << word;
        }
    }
}

// help2man reads the English synopsis; the manual pages are made with LANG=C.
TEST(HelpText, TheReaderFollowsTheUsersLanguage) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool chinese;
    };
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", true},
        {nullptr, nullptr, "zh_TW.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "zh_CN.UTF-8", false},  // LC_ALL=C, as help2man's run has it
        {nullptr, "zh_CN.GBK", "en_US.UTF-8", true},
        {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", false},
        {nullptr, nullptr, "zh", true},
    };
    if (platform::console::ThisSystem() == System::Windows) {
        GTEST_SKIP() << "Windows takes the user's UI language, not the environment";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " +
                     (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        ScopedEnv all("LC_ALL", value(c.lcAll));
        ScopedEnv messages("LC_MESSAGES", value(c.lcMessages));
        ScopedEnv lang("LANG", value(c.lang));
        EXPECT_EQ(c.chinese, cli::ThisReader().chinese);
        EXPECT_EQ(c.chinese, HelpText().starts_with("用法："));
    }
}

}  // namespace
