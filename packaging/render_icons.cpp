// Writes the application icon into an icon theme's folder layout, one PNG for each size
// the window's icon holds: DIR/hicolor/NxN/apps/panelcfg.png. The build runs it so that
// the installed icons are the very drawing the window shows.
#include <cstdio>
#include <filesystem>
#include <string>

#include <system_error>

#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    platform::EnsureQtApplication();
    for (int size : platform::kAppIconSizes) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder = fs::path(argv[1]) / "hicolor" / square / "apps";
        std::error_code ec;
        fs::create_directories(folder, ec);
        const fs::path png = folder / "panelcfg.png";
        if (!platform::SaveAppIconPng(size, png.string())) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], png.string().c_str());
            return 1;
        }
    }
    return 0;
}
