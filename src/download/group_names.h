#pragma once
// What each download group is to an installer: the name of the item box that selects it
// ("IP参数设置" selects two), or the file the job sends. The window's item boxes, its
// status during a run, 站点总览, the report and the handover document all name a write's
// groups with these words, so none shows a group's number.

#include <string>

#include "download/download_group.h"

namespace download {

inline constexpr const char* kGroupNames[kGroupCount] = {
    "密码",         "打印机参数", "主机与中心通讯地址", "终端设备属性", "终端设备名称",
    "防区类型",     "防区名称",   "防区报警联动",       "键盘时间参数", "键盘跟随报警",
    "键盘设备分配", "IP参数设置", "IP参数设置",         "电话号码",     "接警中心参数",
    "电话远程操作", "引导文件",   "语音文件",
};

// The groups as an installer names them, in the order of the groups, each name once and
// joined by "、"; "所有配置" for what 写所有配置 writes, "无" for none.
std::string GroupsInWords(const GroupSet& groups);

}  // namespace download
