// panelcfg: the configuration tool's window. Keeps its files in the current directory;
// its one argument, --version, prints the version without opening a window.

#include <cstdio>
#include <cstring>

#include <QApplication>

#include "app/application.h"
#include "app/version.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("panelcfg %s\n", app::kVersion);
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
    int code = app.InitInstance();
    platform::InstallBackend(nullptr);
    return code;
}
