/*
 * Supplies the display texts for parameter choices as lists whose position carries the meaning: a
 * stored byte less the row's choiceBase is the index of its item. Each list is a function-local
 * static, built on the first call and returned by reference, so callers share one copy. Reordering
 * or inserting items changes which stored value a text stands for.
 */
#include "model/param_labels.h"

#include <algorithm>
#include <cstdio>

#include "model/params.h"

namespace model {

namespace {

// Both ends are included, so 0 to 127 gives 128 items. The format must consume exactly one int.
std::vector<std::string> NumberedItems(const char* format, int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, format, i);
        items.emplace_back(buf);
    }
    return items;
}

// Item 5 names a different type in the first three zones of a device; zones 2 and 3 also
// carry an empty tenth item, which is what a stored type byte of 9 selects there.
std::vector<std::string> MakeZoneTypeItems(int zone) {
    std::vector<std::string> items = {"屏蔽", "立即", "24小时",
                                      "火警", "求助", zone < 3 ? "禁止" : "警情发布",
                                      "延时", "布防", "撤防"};
    if (zone == 1 || zone == 2) items.emplace_back("");
    return items;
}

}  // namespace

// A column without a label yields the colon alone.
std::string FieldLabel(Param p, uint32_t col) { return std::string(LabelOf(p, col)) + "："; }

const std::vector<std::string>& DeviceAttributeItems() {
    static const std::vector<std::string> items = {"0：禁止",     "1：模块",     "2：主机",
                                                   "3：总线红外", "4：电子围栏", "5：输出设备",
                                                   "6：音频设备", "7：温湿度"};
    return items;
}

const std::vector<std::string>& ZoneTypeItems(int zone) {
    static const std::vector<std::vector<std::string>> items = [] {
        std::vector<std::vector<std::string>> all;
        for (int z = 0; z < 8; ++z) all.push_back(MakeZoneTypeItems(z));
        return all;
    }();
    // Clamping keeps the index in range but does not wrap: 10 gives the list of zone 7, not of
    // zone 2, so a panel-wide zone index must be reduced modulo 8 first.
    return items[static_cast<size_t>(std::clamp(zone, 0, 7))];
}

const std::vector<std::string>& LinkDeviceItems() {
    static const std::vector<std::string> items = NumberedItems("%02d", 0, 127);
    return items;
}

const std::vector<std::string>& LinkPointItems() {
    // Index 0 holds "01", so the stored point is the index plus 1.
    static const std::vector<std::string> items = NumberedItems("%02d", 1, 64);
    return items;
}

const std::vector<std::string>& LinkPropertyItems() {
    static const std::vector<std::string> items = {
        "0:禁止联动",       "1:报警合",         "2:报警合布防断开", "3:报警合撤防断开",
        "4:布防合撤防断开", "5:异常合正常断开", "6:异常断开",       "7:异常取反",
    };
    return items;
}

const std::vector<std::string>& KeypadNames() {
    static const std::vector<std::string> items = {"主键盘",  "从键盘1", "从键盘2", "从键盘3",
                                                   "从键盘4", "从键盘5", "从键盘6", "从键盘7"};
    return items;
}

const std::vector<std::string>& RingCountItems() {
    static const std::vector<std::string> items = NumberedItems("%d", 0, 9);
    return items;
}

const std::vector<std::string>& ReportTargetItems() {
    // With choiceBase 1, the factory byte 4 of TEL-ALARM-ATTR selects index 3, the text starting
    // "4:".
    static const std::vector<std::string> items = {
        "1:仅上报到中心1", "2:仅上报到中心2", "3:上报到中心1和中心2", "4:上报到中心1，中心2备用",
        "5:上报到中心2，中心1备用"};
    return items;
}

const std::vector<std::string>& Rs232ProtocolItems() {
    static const std::vector<std::string> items = {"1:RX7100", "2:公开协议", "3:685协议",
                                                   "4:SK协议"};
    return items;
}

const std::vector<std::string>& CentreProtocolItems() {
    // Shared by both centre columns; their factory byte 2 selects index 1.
    static const std::vector<std::string> items = {"1:RX7100", "2:公开协议", "3:NVC310",
                                                   "4:NL4100-1", "5:NL4100-8"};
    return items;
}

}  // namespace model
