#include "app/application.h"

#include "app/main_window.h"
#include "platform/backend.h"
#include "platform/process.h"

namespace app {

bool StartSocketLayer() { return platform::process::IgnoreBrokenPipe(); }

int Application::InitInstance() {
    if (!StartSocketLayer()) {
        platform::CurrentBackend().MessageBox(nullptr, "Windows 通信端口初始化失败。");
        return 1;
    }
    MainWindow window;
    window.DoModal();
    return 0;
}

}  // namespace app
