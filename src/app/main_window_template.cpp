// The main window's template: editors and the defaults reset on the left, the item
// boxes in the middle, the transport on the right, the write jobs and the status below,
// then the run's progress and the site.
#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_controls.h"

namespace app {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using namespace mainwin;

void AddEditorsAndDefaults(DialogTemplate& d) {
    d.Group("选择需要配置的设备", {7, 7, 120, 150});
    const std::pair<int, const char*> editors[] = {{kZdsbButton, "终端设备"},
                                                   {kKeypadButton, "键盘配置及分区分配"},
                                                   {kTelButton, "电话设置"},
                                                   {kPrintButton, "打印参数"},
                                                   {kSystemButton, "系统设置"}};
    int row = 0;
    for (auto [id, text] : editors) {
        d.Add(ControlKind::PushButton, id, text, {17, 24 + row++ * 26, 100, 18});
    }
    d.Group("所有参数缺省", {7, 163, 120, 40});
    d.Add(ControlKind::PushButton, kDefaultsButton, "缺省设置", {17, 178, 100, 18});
}

// Two columns of eight, in the order of the item table.
void AddItemBoxes(DialogTemplate& d) {
    d.Group("选择需要写入主机的配置项", {135, 7, 220, 196});
    int i = 0;
    for (const ItemBox& box : kItemBoxes) {
        const int col = i / 8;
        const int row = i % 8;
        d.Add(ControlKind::CheckBox, box.controlId, box.label,
              {147 + col * 104, 24 + row * 21, 100, 10});
        ++i;
    }
}

void AddTransport(DialogTemplate& d) {
    d.Group("发送 串口/IP 选择及配置", {363, 7, 217, 196});
    d.Add(ControlKind::RadioButton, kSerialRadio, "串口发送", {375, 30, 62, 10},
          platform::kGroupStart);
    // The window fills the list: COM1 to COM8, then the devices it finds.
    d.Add(ControlKind::ComboBox, kComPortBox, "", {450, 28, 118, 120}, platform::kDropDown);
    d.Add(ControlKind::PushButton, kRefreshPortsButton, "刷新", {387, 43, 40, 14});
    d.Add(ControlKind::Static, kPortDeviceLabel, "", {450, 46, 118, 10});
    d.Add(ControlKind::RadioButton, kIpRadio, "IP发送", {375, 62, 62, 10});
    d.Label("设备的IP地址：", {371, 90, 75, 10}, platform::kAlignRight);
    d.Add(ControlKind::Edit, kDeviceIpEdit, "", {450, 88, 118, 14});
    d.Label("UDP目的端口：", {371, 116, 75, 10}, platform::kAlignRight);
    d.Add(ControlKind::Edit, kDestinationPortEdit, "", {450, 114, 60, 14}, platform::kDigitsOnly);
    d.Label("UDP源端口：", {371, 142, 75, 10}, platform::kAlignRight);
    d.Add(ControlKind::Edit, kSourcePortEdit, "", {450, 140, 60, 14}, platform::kDigitsOnly);
    d.Add(ControlKind::PushButton, kStartUdpButton, "启动IP", {450, 170, 60, 18});
}

void AddJobsAndStatus(DialogTemplate& d) {
    d.Group("写入主机操作选择", {7, 210, 452, 59});
    const std::pair<int, const char*> jobs[] = {{kWriteNamesButton, "写入汉字名称"},
                                                {kWriteSelectedButton, "写入选择的配置项"},
                                                {kWriteAllButton, "写所有配置"},
                                                {kWriteBootButton, "写引导文件"},
                                                {kWriteVoiceButton, "写语音文件"}};
    int column = 0;
    for (auto [id, text] : jobs) {
        d.Add(ControlKind::PushButton, id, text, {17 + column++ * 88, 231, 80, 20});
    }
    d.Group("状态指示", {466, 210, 114, 59});
    d.Add(ControlKind::Edit, kStatusEdit, "", {476, 233, 94, 16}, platform::kReadOnly);
}

// Under the status field: the whole run's bar, its times, and the stop.
void AddProgress(DialogTemplate& d) {
    d.Group("写入进度", {7, 275, 573, 38});
    d.Add(ControlKind::ProgressBar, kProgressBar, "", {17, 291, 330, 12});
    d.Add(ControlKind::Static, kElapsedLabel, "", {355, 292, 58, 10});
    d.Add(ControlKind::Static, kLeftLabel, "", {417, 292, 58, 10});
    d.Add(ControlKind::PushButton, kStopWriteButton, "停止写入", {490, 288, 80, 18});
}

void AddSite(DialogTemplate& d) {
    d.Group("站点", {7, 318, 573, 38});
    d.Add(ControlKind::PushButton, kOpenSiteButton, "打开站点", {17, 333, 70, 18});
    d.Add(ControlKind::PushButton, kSaveSiteAsButton, "另存站点为", {95, 333, 70, 18});
    d.Add(ControlKind::PushButton, kOverviewButton, "站点总览", {173, 333, 70, 18});
    d.Label("最近站点：", {251, 337, 50, 10}, platform::kAlignRight);
    d.Add(ControlKind::ComboBox, kRecentSitesBox, "", {306, 334, 264, 120});
}

}  // namespace

const DialogTemplate& MainWindowTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = MainWindow::kDialogId;
        d.caption = "配置工具v300";
        d.width = 587;
        d.height = 363;
        d.minimizeBox = true;
        AddEditorsAndDefaults(d);
        AddItemBoxes(d);
        AddTransport(d);
        AddJobsAndStatus(d);
        AddProgress(d);
        AddSite(d);
        AppendRecordControls(d);
        return d;
    }();
    return t;
}

}  // namespace app
