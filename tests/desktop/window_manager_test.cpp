// The tool's window under a real X server and window manager (Xvfb and openbox), read back
// with the X tools a desktop's taskbar relies on: a normal, managed top-level window with
// its Chinese title, its icon, a minimise action and the class its desktop entry names;
// the About box, the editors and the questions dialogs kept over it, which go and come
// back with it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "app/about_box.h"
#include "app/defaults_question.h"
#include "app/main_window.h"
#include "editors/device_zone_editor.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FindProgram;
using testsupport::Finished;
using testsupport::ProgramOptions;
using testsupport::RunningProgram;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The hexadecimal window ids in an xprop answer ("... window id # 0x400006, 0x400015").
std::vector<std::string> WindowIds(const std::string& text) {
    std::vector<std::string> ids;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        while (!word.empty() && word.back() == ',') word.pop_back();
        if (word.rfind("0x", 0) == 0) ids.push_back(word);
    }
    return ids;
}

std::string DesktopEntryValue(const std::string& key) {
    std::ifstream in(PANELCFG_DESKTOP_ENTRY);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

class WindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"}) {
            if (FindProgram(tool).empty()) {
                GTEST_SKIP() << tool << " is missing: the window cannot be seen under a window "
                             << "manager here (Debian: xvfb, openbox, x11-utils, xdotool)";
            }
        }
        fs::create_directories(tmp.Path() / "log");
        fs::create_directories(tmp.Path() / "work");
        ASSERT_TRUE(StartServer()) << "Xvfb did not start:\n" << server.Err();
        ProgramOptions o = Options("wm");
        wm.Start({"openbox", "--sm-disable"}, o);
        ASSERT_TRUE(WaitFor(
            [&] { return Root("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
            std::chrono::seconds(15)))
            << "openbox did not take the screen:\n"
            << wm.Err();
    }

    // Xvfb on a display number it picks itself, so that tests running at once never meet.
    bool StartServer() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp"},
                     Options("xvfb", fds[1]));
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 15000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }

    ProgramOptions Options(const std::string& name, int keepFd = -1) {
        ProgramOptions o;
        // Settings of the test's own: the tool remembers its last site per user, and no
        // run here may start in another's site or leave its own to the next.
        o.env = {"DISPLAY=" + display, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                 "XDG_CONFIG_HOME=" + (tmp.Path() / "config").string(),
                 "XDG_DOCUMENTS_DIR=" + (tmp.Path() / "documents").string()};
        o.outputs = tmp.Path() / "log" / name;
        o.keepFd = keepFd;
        fs::create_directories(o.outputs);
        return o;
    }

    std::string Tool(const std::vector<std::string>& argv) {
        const Finished f = testsupport::RunToEnd(argv, Options("tools"), std::chrono::seconds(20));
        return f.out;
    }
    std::string Root(const std::string& property) { return Tool({"xprop", "-root", property}); }
    std::string Property(const std::string& id, const std::string& property) {
        return Tool({"xprop", "-id", id, property});
    }
    std::vector<std::string> Clients() { return WindowIds(Root("_NET_CLIENT_LIST")); }

    // The managed window whose _NET_WM_NAME starts with title (the site's folder follows), or
    // empty.
    std::string ClientNamed(const std::string& title) {
        for (const std::string& id : Clients()) {
            if (Property(id, "_NET_WM_NAME").find("\"" + title) != std::string::npos) return id;
        }
        return "";
    }

    // Starts the tool and waits for its window; the window's id.
    std::string StartTool() {
        ProgramOptions o = Options("panelcfg");
        o.dir = tmp.Path() / "work";
        o.env.push_back("QT_QPA_PLATFORM=xcb");
        window.Start({PANELCFG_GUI, o.dir.string()}, o);
        std::string id;
        WaitFor([&] { return !(id = ClientNamed(app::MainWindowTemplate().caption)).empty(); },
                std::chrono::seconds(20));
        return id;
    }

    // Presses keys in the active window until a window titled caption is managed; its id.
    std::string OpenByKeys(const std::string& owner, const std::vector<std::string>& keys,
                           const std::string& caption) {
        std::string id;
        WaitFor(
            [&] {
                Tool({"xdotool", "windowactivate", "--sync", owner});
                std::vector<std::string> argv = {"xdotool", "key", "--delay", "100"};
                argv.insert(argv.end(), keys.begin(), keys.end());
                Tool(argv);
                return WaitFor([&] { return !(id = ClientNamed(caption)).empty(); },
                               std::chrono::seconds(3));
            },
            std::chrono::seconds(20));
        return id;
    }

    bool StateBecomes(const std::string& id, const std::string& state) {
        return WaitFor([&] { return Property(id, "WM_STATE").find(state) != std::string::npos; },
                       std::chrono::seconds(10));
    }

    // The Motif hints a window asks its frame for (flags, functions, decorations), as
    // xprop prints them ("= 0x3, 0x26, 0x1e, 0x0, 0x0"); empty when it sets none.
    std::vector<unsigned long> MotifHints(const std::string& id) {
        std::vector<unsigned long> values;
        std::istringstream in(Property(id, "_MOTIF_WM_HINTS"));
        std::string word;
        while (in >> word) {
            while (!word.empty() && word.back() == ',') word.pop_back();
            if (word.rfind("0x", 0) == 0) values.push_back(std::stoul(word, nullptr, 16));
        }
        return values;
    }

    // A dialog's frame: the window asks for a title, a border and a close box, and for
    // neither a minimise nor a maximise box nor those functions. (Openbox keeps its own
    // iconify and maximise for every window whatever it is asked; what it does with them is
    // checked by going and coming back below.)
    void ExpectDialogFrame(const std::string& id) {
        constexpr unsigned long kHasFunctions = 0x1, kHasDecorations = 0x2;
        constexpr unsigned long kFunctionMinimize = 0x8, kFunctionMaximize = 0x10,
                                kFunctionClose = 0x20;
        constexpr unsigned long kDecorTitle = 0x8, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
        const std::vector<unsigned long> hints = MotifHints(id);
        ASSERT_GE(hints.size(), 3u) << Property(id, "_MOTIF_WM_HINTS");
        EXPECT_EQ(hints[0] & (kHasFunctions | kHasDecorations), kHasFunctions | kHasDecorations);
        EXPECT_EQ(hints[1] & (kFunctionMinimize | kFunctionMaximize), 0u);
        EXPECT_NE(hints[1] & kFunctionClose, 0u);
        EXPECT_EQ(hints[2] & (kDecorMinimize | kDecorMaximize), 0u);
        EXPECT_NE(hints[2] & kDecorTitle, 0u);
    }

    // A dialog kept over owner.
    void ExpectDialogOver(const std::string& id, const std::string& owner) {
        ExpectDialogFrame(id);
        EXPECT_NE(Property(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
                  std::string::npos);
        const std::vector<std::string> over = WindowIds(Property(id, "WM_TRANSIENT_FOR"));
        ASSERT_EQ(over.size(), 1u) << Property(id, "WM_TRANSIENT_FOR");
        EXPECT_EQ(over[0], owner);
    }

    testsupport::TempDir tmp{"wm"};
    std::string display = ":";
    RunningProgram server, wm, window;
};

TEST_F(WindowManagerTest, MainWindowIsANormalManagedWindow) {
    ProgramOptions o = Options("panelcfg");
    o.dir = tmp.Path() / "work";
    o.env.push_back("QT_QPA_PLATFORM=xcb");
    window.Start({PANELCFG_GUI, o.dir.string()}, o);
    const std::string title = app::MainWindowTemplate().caption;
    std::string id;
    ASSERT_TRUE(WaitFor([&] { return !(id = ClientNamed(title)).empty() || !window.Running(); },
                        std::chrono::seconds(20)) &&
                !id.empty())
        << "no managed window titled " << title << "; the program said:\n"
        << window.Err();

    const std::string wmClass = DesktopEntryValue("StartupWMClass");
    ASSERT_FALSE(wmClass.empty()) << "the desktop entry names no window class";
    struct Expect {
        const char* property;
        std::string contains;
        std::vector<std::string> absent;
    };
    const Expect expectations[] = {
        {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", {"DIALOG", "UTILITY", "TOOLBAR"}},
        {"WM_TRANSIENT_FOR", "not found", {}},
        {"_NET_WM_STATE", "_NET_WM_STATE", {"MODAL", "SKIP_TASKBAR", "SKIP_PAGER"}},
        {"WM_NAME", " = \"" + title + " - work\"", {}},
        {"_NET_WM_NAME", " = \"" + title + " - work\"", {}},
        {"WM_CLASS", "= \"panelcfg\", \"" + wmClass + "\"", {}},
        {"_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE", {}},
        {"WM_STATE", "Normal", {}},
    };
    for (const Expect& e : expectations) {
        const std::string value = Property(id, e.property);
        EXPECT_NE(value.find(e.contains), std::string::npos) << e.property << ": " << value;
        for (const std::string& no : e.absent) {
            EXPECT_EQ(value.find(no), std::string::npos) << e.property << ": " << value;
        }
    }
    // The icon a taskbar shows: the first image's width and height.
    const std::string icon =
        Tool({"xprop", "-id", id, "-f", "_NET_WM_ICON", "32c", " = $0x$1\\n", "_NET_WM_ICON"});
    EXPECT_NE(icon.find(") = 16x16"), std::string::npos) << icon;

    // Minimised it leaves the screen, and the taskbar's click brings it back.
    Tool({"xdotool", "windowminimize", id});
    EXPECT_TRUE(
        WaitFor([&] { return Property(id, "WM_STATE").find("Iconic") != std::string::npos; },
                std::chrono::seconds(10)))
        << Property(id, "WM_STATE");
    Tool({"xdotool", "windowactivate", id});
    EXPECT_TRUE(
        WaitFor([&] { return Property(id, "WM_STATE").find("Normal") != std::string::npos; },
                std::chrono::seconds(10)))
        << Property(id, "WM_STATE");
}

TEST_F(WindowManagerTest, AboutBoxIsADialogOverTheMainWindow) {
    ProgramOptions o = Options("panelcfg");
    o.dir = tmp.Path() / "work";
    o.env.push_back("QT_QPA_PLATFORM=xcb");
    window.Start({PANELCFG_GUI, o.dir.string()}, o);
    std::string id;
    ASSERT_TRUE(
        WaitFor([&] { return !(id = ClientNamed(app::MainWindowTemplate().caption)).empty(); },
                std::chrono::seconds(20)))
        << window.Err();

    // The context menu opens on the window's own face (not on a control), in its bottom
    // left corner; the About entry is chosen by its key.
    const std::string geometry = Tool({"xwininfo", "-id", id});
    const size_t at = geometry.find("Height:");
    ASSERT_NE(at, std::string::npos) << geometry;
    const int height = std::stoi(geometry.substr(at + 7));
    const std::string caption = app::AboutBoxTemplate().caption;
    std::string about;
    // The first click can come before the window takes input: try again until it opens.
    WaitFor(
        [&] {
            Tool({"xdotool", "mousemove", "--window", id, "4", std::to_string(height - 4), "click",
                  "3"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Tool({"xdotool", "key", "a"});
            return WaitFor([&] { return !(about = ClientNamed(caption)).empty(); },
                           std::chrono::seconds(2));
        },
        std::chrono::seconds(15));
    ASSERT_FALSE(about.empty()) << "the About box did not open";

    EXPECT_NE(Property(about, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    const std::vector<std::string> owner = WindowIds(Property(about, "WM_TRANSIENT_FOR"));
    ASSERT_EQ(owner.size(), 1u) << Property(about, "WM_TRANSIENT_FOR");
    EXPECT_EQ(owner[0], id);
    EXPECT_NE(Property(about, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);
}

// The first control of the window, the zone editor's button, has the focus as the window
// opens; Enter presses it. The defaults button is seven Tabs further on (the four other
// editors, 防区总表 beside the zone editor and 配置检查 beside the system editor).
TEST_F(WindowManagerTest, EditorsAndQuestionsAreDialogsKeptOverTheWindow) {
    const std::string id = StartTool();
    ASSERT_FALSE(id.empty()) << window.Err();
    const std::string actions = Property(id, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_MAXIMIZE_HORZ"), std::string::npos)
        << "the window grows: it may be maximised\n"
        << actions;
    // The main window asks for both boxes: it is the one the taskbar brings back.
    const std::vector<unsigned long> hints = MotifHints(id);
    ASSERT_GE(hints.size(), 3u) << Property(id, "_MOTIF_WM_HINTS");
    EXPECT_NE(hints[1] & 0x8, 0u) << "no minimise function";
    EXPECT_NE(hints[2] & 0x20, 0u) << "no minimise box";

    const std::string editor =
        OpenByKeys(id, {"Return"}, editors::DeviceZoneEditorTemplate().caption);
    ASSERT_FALSE(editor.empty()) << "the zone editor did not open";
    ExpectDialogOver(editor, id);
    // The window minimised takes its editor along, and brings it back with it.
    Tool({"xdotool", "windowminimize", id});
    EXPECT_TRUE(StateBecomes(id, "Iconic")) << Property(id, "WM_STATE");
    Tool({"xdotool", "windowactivate", id});
    EXPECT_TRUE(StateBecomes(id, "Normal")) << Property(id, "WM_STATE");
    EXPECT_TRUE(StateBecomes(editor, "Normal")) << Property(editor, "WM_STATE");
    // An editor minimised by the window manager all the same (openbox offers it from the
    // title bar's menu) never leaves the application without a way back: activating the
    // main window from the taskbar shows both again.
    Tool({"xdotool", "windowminimize", editor});
    EXPECT_TRUE(StateBecomes(editor, "Iconic")) << Property(editor, "WM_STATE");
    Tool({"xdotool", "windowactivate", id});
    EXPECT_TRUE(StateBecomes(id, "Normal")) << Property(id, "WM_STATE");
    EXPECT_TRUE(StateBecomes(editor, "Normal")) << Property(editor, "WM_STATE");
    // Esc closes an editor with nothing changed.
    Tool({"xdotool", "windowactivate", "--sync", editor, "key", "Escape"});
    ASSERT_TRUE(
        WaitFor([&] { return ClientNamed(editors::DeviceZoneEditorTemplate().caption).empty(); },
                std::chrono::seconds(10)));

    const std::string question =
        OpenByKeys(id, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return"},
                                            app::DefaultsQuestionTemplate().caption);
    ASSERT_FALSE(question.empty()) << "the defaults question did not open";
    ExpectDialogOver(question, id);
}

}  // namespace
