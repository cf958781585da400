// The main window.
#include "platform/resources/resources.h"

namespace platform::resources {

// The template is filled once, on the first call, and later calls return the same object. Controls
// are added group by group, and each group box goes in before the controls that lie inside its
// rectangle.
const DialogTemplate& MainDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 102;
        d.caption = "配置工具v300";
        d.width = 587;
        d.height = 276;
        d.minimizeBox = true;
        using K = ControlKind;

        d.Group("选择需要配置的设备", {7, 7, 120, 150});
        const char* editors[] = {"终端设备", "键盘配置及分区分配", "电话设置", "打印参数",
                                 "系统设置"};
        // The id and the position both follow from the place in the array, so reordering the
        // captions would give a button another caption's id. Caption 2 becomes button 1008 at y =
        // 24 + 2 * 26 = 76.
        for (int i = 0; i < 5; ++i) {
            d.Add(K::PushButton, 1006 + i, editors[i], {17, 24 + i * 26, 100, 18});
        }

        d.Group("所有参数缺省", {7, 163, 120, 40});
        d.Add(K::PushButton, 1134, "缺省设置", {17, 178, 100, 18});

        d.Group("选择需要写入主机的配置项", {135, 7, 220, 196});
        const char* items[] = {"密码",         "打印机参数",   "主机与中心通讯地址", "终端设备属性",
                               "终端设备名称", "防区类型",     "防区名称",           "防区报警联动",
                               "键盘时间参数", "键盘跟随报警", "键盘设备分配",       "电话号码",
                               "接警中心参数"};
        // Two columns in number order, 1025 and 1026 closing the second.
        struct Box {
            int id;
            const char* text;
        };
        std::vector<Box> boxes;
        // The 13 captions take 1011 to 1023. Number 1024 belongs to the read-only status field
        // below, so the last two boxes are appended with their own ids.
        for (int i = 0; i < 13; ++i) boxes.push_back({1011 + i, items[i]});
        boxes.push_back({1025, "电话远程操作"});
        boxes.push_back({1026, "IP参数设置"});
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Eight boxes fill the left column and the other seven the right one. Box 1025 has
            // index 13, so it gets column 1 and row 5, which is x = 147 + 104 = 251 and y = 24 + 5
            // * 21 = 129.
            int col = i < 8 ? 0 : 1;
            int row = static_cast<int>(i % 8);
            d.Add(K::CheckBox, boxes[i].id, boxes[i].text,
                  {147 + col * 104, 24 + row * 21, 100, 10});
        }

        d.Group("发送 串口/IP 选择及配置", {363, 7, 217, 196});
        d.Add(K::RadioButton, 1151, "串口发送", {375, 30, 62, 10}, kGroupStart);
        // The list holds nine entries: COM1 to COM8 at indices 0 to 7 and a blank one at index 8.
        d.Add(K::ComboBox, 1000, "", {450, 28, 70, 120}, kDropDown,
              {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", ""});
        d.Add(K::RadioButton, 1152, "IP发送", {375, 62, 62, 10});
        d.Label("设备的IP地址：", {371, 90, 75, 10}, kAlignRight);
        d.Add(K::Edit, 1156, "", {450, 88, 118, 14});
        d.Label("UDP目的端口：", {371, 116, 75, 10}, kAlignRight);
        d.Add(K::Edit, 1153, "", {450, 114, 60, 14}, kDigitsOnly);
        d.Label("UDP源端口：", {371, 142, 75, 10}, kAlignRight);
        d.Add(K::Edit, 1154, "", {450, 140, 60, 14}, kDigitsOnly);
        d.Add(K::PushButton, 1155, "启动IP", {450, 170, 60, 18});

        d.Group("写入主机操作选择", {7, 210, 452, 59});
        const char* writes[] = {"写入汉字名称", "写入选择的配置项", "写所有配置", "写引导文件",
                                "写语音文件"};
        // The fifth id does not continue the run from 1002 to 1005, so the ids are listed instead
        // of computed. This array and the captions are read with the same index and must keep the
        // same order and length.
        const int writeIds[] = {1002, 1003, 1004, 1005, 1143};
        for (int i = 0; i < 5; ++i) {
            d.Add(K::PushButton, writeIds[i], writes[i], {17 + i * 88, 231, 80, 20});
        }

        d.Group("状态指示", {466, 210, 114, 59});
        d.Add(K::Edit, 1024, "", {476, 233, 94, 16}, kReadOnly);
        return d;
    }();
    return t;
}

}  // namespace platform::resources
