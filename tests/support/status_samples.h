#pragma once
// The longest texts 状态指示 shows, which the window's layout checks hold whole: the run's
// status with its words (the longest item name, in a group of several entries, at 100 %),
// the UDP link's start on the longest address, a selected write's end and the hint of
// 选择已修改项.

#include <cstdio>
#include <string>
#include <vector>

#include "app/item_boxes.h"
#include "download/download_group.h"

namespace testsupport {

inline std::vector<std::string> LongestStatuses() {
    std::string longestRun;
    for (int g = 0; g < download::kGroupCount; ++g) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%d-->100", g, download::kMaxGroupEntries - 1);
        const std::string shown =
            text + std::string(app::kStatusWordsGap) + app::RunStatusWords(text);
        if (shown.size() > longestRun.size()) longestRun = shown;
    }
    return {longestRun, "IP已启动 本机 192.168.100.200:65535",
            "写完毕! 发送 1024 帧，主机已有 1024 帧", app::kChangedOnlyHint};
}

}  // namespace testsupport
