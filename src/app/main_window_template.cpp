// The main window's template: editors and the defaults reset on the left, the item
// boxes in the middle, the transport on the right, the write jobs and the status below,
// then the run's progress and the site.
#include <algorithm>
#include <iterator>

#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_controls.h"
#include "app/version.h"

namespace app {

namespace {

using platform::Anchor;
using platform::ControlKind;
using platform::DialogTemplate;
using namespace mainwin;

// A larger window gives its extra height to the three frames on top and moves the rows
// below down with the bottom edge; the extra width goes to the item boxes' frame, the
// status and the long fields, and the transport keeps to the right edge.
constexpr Anchor kTallFrame{0, 0, 0, 1};
constexpr Anchor kTallWideFrame{0, 0, 1, 1};
constexpr Anchor kRightTallFrame{1, 0, 1, 1};
constexpr Anchor kDown{0, 1, 0, 1};
constexpr Anchor kDownWide{0, 1, 1, 1};
constexpr Anchor kDownRight = platform::kKeepBottomRight;
constexpr Anchor kRight = platform::kKeepRight;

// The three frames on top are this tall; the rows below start under them. Rows are as close
// as their texts allow: the window fits a 1366 x 768 screen with its taskbar in a Chinese
// system's UI font too, whose lines are a third taller than the Western one's.
constexpr int kTopH = 175;
constexpr int kRowGap = 3;
constexpr int kRowsY = 7 + kTopH + kRowGap;
constexpr int kItemRowStep = 20;  // a box, and its mark under it

// A button of the window has its Alt+letter, as "(&X)" after its text, where its width
// has room for it.
void AddEditorsAndDefaults(DialogTemplate& d) {
    d.Group("选择需要配置的设备", {7, 7, 120, 118}).anchor = kTallFrame;
    // The editors that share their row keep their texts as they are: half a row has no
    // room for a letter in brackets.
    const std::pair<int, const char*> editors[] = {{kZdsbButton, "终端设备"},
                                                   {kKeypadButton, "键盘配置及分区分配(&K)"},
                                                   {kTelButton, "电话设置(&T)"},
                                                   {kPrintButton, "打印参数(&P)"},
                                                   {kSystemButton, "系统设置"}};
    // The grid of every zone beside the device editor, the consistency list beside the
    // last editor, each in half of that row, in the order Tab takes.
    const std::pair<int, std::pair<int, const char*>> besides[] = {
        {kZdsbButton, {kZoneGridButton, "防区总表"}}, {kSystemButton, {kCheckButton, "配置检查"}}};
    int row = 0;
    for (auto [id, text] : editors) {
        const int y = 19 + row++ * 21;
        const auto beside = std::find_if(std::begin(besides), std::end(besides),
                                         [id = id](const auto& b) { return b.first == id; });
        if (beside == std::end(besides)) {
            d.Add(ControlKind::PushButton, id, text, {17, y, 100, 18});
            continue;
        }
        d.Add(ControlKind::PushButton, id, text, {17, y, 48, 18});
        d.Add(ControlKind::PushButton, beside->second.first, beside->second.second, {69, y, 48, 18});
    }
    d.Group("所有参数缺省", {7, 138, 120, 44}).anchor = kDown;
    d.Add(ControlKind::PushButton, kDefaultsButton, "缺省设置(&F)", {17, 156, 100, 18}).anchor =
        kDown;
}

// Two columns of eight, in the order of the item table; each row leaves room under its
// box for the box's mark.
void AddItemBoxes(DialogTemplate& d) {
    d.Group("选择需要写入主机的配置项", {135, 7, 220, kTopH}).anchor = kTallWideFrame;
    int i = 0;
    for (const ItemBox& box : kItemBoxes) {
        const int col = i / 8;
        const int row = i % 8;
        d.Add(ControlKind::CheckBox, box.controlId, box.label,
              {147 + col * 104, 19 + row * kItemRowStep, 100, 10});
        ++i;
    }
}

void AddTransport(DialogTemplate& d) {
    d.Group("发送 串口/IP 选择及配置", {363, 7, 217, kTopH}).anchor = kRightTallFrame;
    d.Add(ControlKind::RadioButton, kSerialRadio, "串口发送", {375, 26, 62, 10},
          platform::kGroupStart)
        .anchor = kRight;
    // The window fills the list: COM1 to COM8, then the devices it finds.
    d.Add(ControlKind::ComboBox, kComPortBox, "", {450, 24, 118, 120}, platform::kDropDown).anchor =
        kRight;
    d.Add(ControlKind::PushButton, kRefreshPortsButton, "刷新(&R)", {381, 39, 52, 14}).anchor =
        kRight;
    d.Add(ControlKind::Static, kPortDeviceLabel, "", {450, 42, 118, 10}).anchor = kRight;
    d.Add(ControlKind::RadioButton, kIpRadio, "IP发送", {375, 56, 62, 10}).anchor = kRight;
    d.Label("设备的IP地址：", {371, 80, 75, 10}, platform::kAlignRight).anchor = kRight;
    d.Add(ControlKind::Edit, kDeviceIpEdit, "", {450, 78, 118, 14}).anchor = kRight;
    d.Label("UDP目的端口：", {371, 100, 75, 10}, platform::kAlignRight).anchor = kRight;
    d.Add(ControlKind::Edit, kDestinationPortEdit, "", {450, 98, 60, 14}, platform::kDigitsOnly)
        .anchor = kRight;
    d.Label("UDP源端口：", {371, 120, 75, 10}, platform::kAlignRight).anchor = kRight;
    d.Add(ControlKind::Edit, kSourcePortEdit, "", {450, 118, 60, 14}, platform::kDigitsOnly)
        .anchor = kRight;
    d.Add(ControlKind::PushButton, kStartUdpButton, "启动IP(&I)", {450, 142, 60, 18}).anchor =
        kRight;
    d.Add(ControlKind::Static, kUdpLinkLabel, "", {514, 146, 62, 10}).anchor = kRight;
}

// The job buttons are as wide as their texts, so that 状态指示 takes the rest of the row:
// the statuses ("IP已启动 本机 192.168.1.20:4017", "写完毕! 发送 1 帧，主机已有 127 帧",
// "06.0-->77  防区报警联动 2/2 77%") are read whole in the Chinese UI font at 96 to 144 dpi.
void AddJobsAndStatus(DialogTemplate& d) {
    const int y = kRowsY;
    struct Job {
        int id;
        const char* text;
        int width;
    };
    const Job jobs[] = {{kWriteNamesButton, "写入汉字名称(&N)", 70},
                        {kWriteSelectedButton, "写入选择的配置项(&W)", 86},
                        {kWriteAllButton, "写所有配置(&L)", 62},
                        {kWriteBootButton, "写引导文件(&B)", 62},
                        {kWriteVoiceButton, "写语音文件(&V)", 62}};
    int jobsRight = 17 - 4 + 10;
    for (const Job& job : jobs) jobsRight += job.width + 4;
    d.Group("写入主机操作选择", {7, y, jobsRight - 7, 30}).anchor = kDown;
    int x = 17;
    for (const Job& job : jobs) {
        d.Add(ControlKind::PushButton, job.id, job.text, {x, y + 11, job.width, 16}).anchor = kDown;
        x += job.width + 4;
    }
    const int statusX = jobsRight + 7;
    d.Group("状态指示", {statusX, y, 580 - statusX, 30}).anchor = kDownWide;
    d.Add(ControlKind::Edit, kStatusEdit, "", {statusX + 10, y + 12, 580 - statusX - 20, 14},
          platform::kReadOnly)
        .anchor = kDownWide;
}

// Under the status field: the whole run's bar, its times, and the stop.
void AddProgress(DialogTemplate& d) {
    const int y = kRowsY + 30 + kRowGap;
    d.Group("写入进度", {7, y, 573, 28}).anchor = kDownWide;
    d.Add(ControlKind::ProgressBar, kProgressBar, "", {17, y + 12, 330, 10}).anchor = kDownWide;
    d.Add(ControlKind::Static, kElapsedLabel, "", {355, y + 12, 58, 10}).anchor = kDownRight;
    d.Add(ControlKind::Static, kLeftLabel, "", {417, y + 12, 58, 10}).anchor = kDownRight;
    d.Add(ControlKind::PushButton, kStopWriteButton, "停止写入(&S)", {490, y + 10, 80, 15}).anchor =
        kDownRight;
}

// The site's row, and About at its end.
void AddSite(DialogTemplate& d) {
    const int y = kRowsY + 30 + kRowGap + 28 + kRowGap;
    d.Group("站点", {7, y, 505, 28}).anchor = kDownWide;
    d.Add(ControlKind::PushButton, kOpenSiteButton, "打开站点(&O)", {17, y + 10, 60, 15}).anchor =
        kDown;
    d.Add(ControlKind::PushButton, kSaveSiteAsButton, "另存站点为(&A)", {81, y + 10, 66, 15}).anchor =
        kDown;
    d.Add(ControlKind::PushButton, kOverviewButton, "站点总览(&Z)", {151, y + 10, 60, 15}).anchor =
        kDown;
    d.Add(ControlKind::PushButton, kSiteInfoButton, "站点信息(&X)", {215, y + 10, 60, 15}).anchor =
        kDown;
    d.Add(ControlKind::PushButton, kHistoryButton, "历史(&J)", {279, y + 10, 40, 15}).anchor = kDown;
    d.Label("最近站点：", {323, y + 12, 50, 10}, platform::kAlignRight).anchor = kDown;
    d.Add(ControlKind::ComboBox, kRecentSitesBox, "", {378, y + 10, 124, 120}).anchor = kDownWide;
    d.Add(ControlKind::PushButton, kAboutButton, "关于(&H)", {520, y + 10, 60, 15}).anchor = kDownRight;
}

// 导出防区表 at the end of the record's row, among the other documents the window saves.
void AddZoneTableExport(DialogTemplate& d) {
    for (const platform::ControlTemplate& c : d.controls) {
        if (c.id != kForgetPanelButton) continue;
        d.Add(ControlKind::PushButton, kExportZonesButton, "导出防区表",
              {c.rect.x + c.rect.w + 4, c.rect.y, 51, c.rect.h})
            .anchor = kDown;
        return;
    }
}

}  // namespace

const DialogTemplate& MainWindowTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = MainWindow::kDialogId;
        d.caption = std::string("配置工具 ") + kVersion;
        d.width = 587;
        d.height = kRowsY + 30 + kRowGap + 28 + kRowGap + 28 + kRowGap;
        d.minimizeBox = true;
        d.takesDroppedPaths = true;
        AddEditorsAndDefaults(d);
        AddItemBoxes(d);
        AddTransport(d);
        AddJobsAndStatus(d);
        AddProgress(d);
        AddSite(d);
        AppendRecordControls(d);
        AddZoneTableExport(d);
        return d;
    }();
    return t;
}

}  // namespace app
