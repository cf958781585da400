// panelcfg: the configuration tool's window. Takes a site (its folder, image or record)
// to open, as the file manager gives it; --version and --help print without opening a
// window (the manual page is made from them).

#include <cstring>

#include <QApplication>

#include "app/application.h"
#include "app/version.h"
#include "platform/qt/qt_backend.h"
#include "platform/system/console.h"
#include "platform/system/process.h"

namespace {

const char kHelp[] =
    "Usage: panelcfg [SITE | --help | --version]\n"
    "\n"
    "Opens the configuration tool's window (in Chinese) for the 1024-zone alarm control\n"
    "panel: five editors for every panel parameter, and the jobs that write them into\n"
    "the panel over a serial port or UDP.\n"
    "\n"
    "The parameters are kept in the configuration image PanelCfgV20.pel of the site\n"
    "folder: SITE when given (a site folder, its PanelCfgV20.pel or its panel record;\n"
    "an empty folder becomes a new site), otherwise the current folder when it holds\n"
    "an image, otherwise the last site used, otherwise the folder panelcfg in the\n"
    "user's documents folder with a new image of factory values. Each panel has a\n"
    "folder of its own; the window opens, copies and switches sites.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Without a display, panelcfg-cli runs the same writes from the command line.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        platform::console::Print(platform::console::Stream::Out, "panelcfg %s\n", app::kVersion);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        platform::console::Write(platform::console::Stream::Out, kHelp);
        return 0;
    }
    QApplication qt(argc, argv);
    // The desktop knows the window by these names: the X window class, and the desktop
    // entry (panelcfg.desktop) that carries its Chinese name and icon.
    QApplication::setApplicationName("panelcfg");
    QApplication::setApplicationVersion(app::kVersion);
    QApplication::setDesktopFileName("panelcfg");
    platform::QtBackend backend;
    platform::InstallBackend(&backend);
    app::Application app;
    // Qt has taken its own options (-platform, -style) out of argv by now.
    if (const auto args = platform::process::Arguments(argc, argv); !args.empty()) {
        app.OpenAtStart(args.front());
    }
    int code = app.InitInstance();
    platform::InstallBackend(nullptr);
    return code;
}
