// panelcfg.exe: the configuration tool's window on Windows. Takes a site (its folder,
// image or record) to open, as the Explorer gives it when a PanelCfgV20.pel is opened.
//
// For whoever works on the windows: `panelcfg.exe --screenshots DIR` opens each window of
// the tool in turn, writes its picture into DIR as a PNG file, lists every layout fault
// found (a text its control cannot show in full, controls on top of one another) on
// standard error and in DIR/layout-problems.txt, and exits 1 when there was any.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/application.h"
#include "app/compare_dialog.h"
#include "app/consistency_list.h"
#include "app/defaults_question.h"
#include "app/main_window.h"
#include "app/site.h"
#include "app/site_overview.h"
#include "app/zone_grid.h"
#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "model/config_image.h"
#include "office/batch_write.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/win32/win32_backend.h"

namespace {

int TakeScreenshots(platform::Win32Backend& backend, const std::string& dir) {
    // A start-up message (an image that cannot be made) must not hold the run up.
    backend.autoAcceptMessages = true;
    std::vector<std::string> problems;
    bool saved = true;
    auto shoot = [&](platform::Dialog& dlg, const std::string& name) {
        dlg.Create();
        for (const std::string& p : backend.LayoutProblems(dlg)) problems.push_back(p);
        const std::string path = dir + "/" + name + ".png";
        if (!backend.SaveScreenshot(dlg, path)) {
            problems.push_back("could not save " + path);
            saved = false;
        }
        dlg.EndDialog(platform::IDCANCEL);
    };
    app::MainWindow main;
    shoot(main, "main_window");
    {
        app::AboutBox about;
        shoot(about, "about_box");
    }
    {
        app::DefaultsQuestion question;
        shoot(question, "defaults_question");
    }
    {
        app::CompareDialog compare(model::kImageFileName, "", app::CurrentSite());
        shoot(compare, "compare_dialog");
    }
    {
        app::SiteOverview overview(app::CurrentSite(), office::kDefaultParallel, "");
        shoot(overview, "site_overview");
    }
    {
        editors::DeviceZoneEditor editor;
        shoot(editor, "zone_editor");
    }
    {
        editors::KeypadEditor editor;
        shoot(editor, "keypad_editor");
    }
    {
        editors::PhoneReportEditor editor;
        shoot(editor, "phone_editor");
    }
    {
        editors::PrinterEditor editor;
        shoot(editor, "printer_editor");
    }
    {
        editors::SystemEditor editor;
        shoot(editor, "system_editor");
    }
    {
        app::ZoneGrid grid;
        shoot(grid, "zone_grid");
    }
    {
        app::ConsistencyList list(
            true, [] { return app::CheckSite(model::Site(app::CurrentSite()), {}, {}, ""); }, {});
        shoot(list, "consistency_list");
    }

    std::string report;
    for (const std::string& p : problems) report += p + "\n";
    std::fputs(report.c_str(), stderr);
    platform::BinaryFile file;
    if (file.Open(dir + "/layout-problems.txt", platform::BinaryFile::Mode::Create)) {
        file.Write(report.data(), report.size());
        file.Close();
    }
    return problems.empty() && saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::process::Arguments(argc, argv);
    platform::Win32Backend backend;
    platform::InstallBackend(&backend);
    int code = 0;
    if (args.size() == 2 && args[0] == "--screenshots") {
        code = TakeScreenshots(backend, args[1]);
    } else {
        app::Application app;
        if (!args.empty()) app.OpenAtStart(args.front());
        code = app.InitInstance();
    }
    platform::InstallBackend(nullptr);
    return code;
}
