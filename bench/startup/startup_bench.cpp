// Starts the main window as panelcfg does and reports how long after the process began
// the window was up and running its modal loop, and the resident memory at that moment.
// Run from an empty directory to include creating the image, or a directory holding one.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>

#include <QApplication>
#include <unistd.h>

#include "app/main_window.h"
#include "platform/qt/qt_backend.h"

namespace {

// Milliseconds since the process started, from the kernel's start time of this process.
double MsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(content.substr(content.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 22) startTicks = std::stoull(field);
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double startMs = 1000.0 * startTicks / sysconf(_SC_CLK_TCK);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startMs;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    platform::QtBackend backend;
    platform::InstallBackend(&backend);
    double shownMs = -1;
    long rssKiB = -1;
    backend.onModalShown = [&](platform::Dialog& dlg) {
        qt.processEvents();  // let the first paint happen
        shownMs = MsSinceProcessStart();
        rssKiB = ResidentKiB();
        dlg.EndDialog(platform::IDCANCEL);
    };
    {
        app::MainWindow window;
        window.DoModal();
    }
    platform::InstallBackend(nullptr);
    std::printf("main window shown after %.0f ms (clock resolution %ld ms), resident %.1f MB\n",
                shownMs, 1000 / sysconf(_SC_CLK_TCK), rssKiB / 1024.0);
    return shownMs < 0 ? 1 : 0;
}
