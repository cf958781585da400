/*
 * Starts the program: ignores SIGPIPE, so that writing to a closed socket fails instead of ending
 * the process, then runs the main window.
 */
#include "app/config_tool_app.h"

#include <csignal>

#include "app/config_tool_dlg.h"
#include "platform/backend.h"

bool StartSocketLayer() { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }

int CConfigToolApp::InitInstance() {
    if (!StartSocketLayer()) {
        platform::CurrentBackend().MessageBox(nullptr, "Windows 通信端口初始化失败。");
        return 1;
    }
    CConfigToolDlg dlg;
    dlg.DoModal();
    return 0;
}
