// panelcfg: the configuration tool's window. Takes no arguments and keeps its files in
// the current directory.

#include <QApplication>

#include "app/application.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName("配置工具");
    platform::QtBackend backend;
    platform::InstallBackend(&backend);
    app::Application app;
    int code = app.InitInstance();
    platform::InstallBackend(nullptr);
    return code;
}
