/*
 * Holds the fixed texts that describe the panel's parameters. One constant table pairs parameter
 * names and columns with labels, and the lookups scan it from the top. The choice lists stand
 * apart from that table: each is a function-local static, built on the first call and then handed
 * out by reference. Callers work by position in those lists, so moving or removing an item changes
 * what an already stored value shows.
 */
#include "model/param_labels.h"

#include <algorithm>
#include <cstdio>

namespace model {

namespace {

// Data: one row per parameter (or per column where the columns read differently).
const ParamLabel kLabels[] = {
    {"P-PWS", kEveryColumn, "管理员密码"},
    {"P-PWP", kEveryColumn, "编程密码"},
    {"P-PWU", 0, "操作密码1"},
    {"P-PWU", 1, "操作密码2"},
    {"P-AL8X", kEveryColumn, "小主机统一撤布防密码"},
    {"ALARM-TIME", kEveryColumn, "报警时间"},
    {"EXIT-TIME", kEveryColumn, "退出延时"},
    {"ENTER-TIME", kEveryColumn, "进入延时"},
    {"FOLLOW-ALARM", kEveryColumn, "键盘跟随报警允许"},
    {"FOLLOW-OPT", kEveryColumn, "键盘跟随操作允许"},
    {"ZDSB-KEYPAD", kEveryColumn, "含有的设备"},
    {"ZDSB-ATTR", kEveryColumn, "属性"},
    {"TEL-NUM", 0, "中心号码1"},
    {"TEL-NUM", 1, "中心号码2"},
    {"TEL-NUM", 2, "中心号码3"},
    {"TEL-NUM", 3, "用户号码1"},
    {"TEL-NUM", 4, "用户号码2"},
    {"TEL-NUM", 5, "用户号码3"},
    {"TEL-NUM", 6, "用户号码4"},
    {"TEL-NUM", 7, "用户号码5"},
    {"TEL-NUM", 8, "用户号码6"},
    {"TEL-NUM", 9, "用户号码7"},
    {"TEL-NUM", 10, "用户号码8"},
    {"TEL-RING-NUM", kEveryColumn, "远程操作振铃次数"},
    {"TEL-ARM-REPORT", kEveryColumn, "撤布防上报允许"},
    {"TEL-TEST-TIME", kEveryColumn, "在线上报中心3时间间隔"},
    {"TEL-ALARM-ID", kEveryColumn, "中心ID号"},
    {"TEL-ALARM-ATTR", kEveryColumn, "报警上报到中心"},
    {"TEL-ARM-ATTR", kEveryColumn, "撤布防上报到中心"},
    {"IP-ADDR", kEveryColumn, "主机IP地址"},
    {"GATE-ADDR", kEveryColumn, "网关"},
    {"UDP-S-PORT", kEveryColumn, "UDP源端口"},
    {"UDP-PORT", kEveryColumn, ""},  // the source port's bytes under an older name
    {"UDP-D-PORT", kEveryColumn, "UDP目的端口"},
    {"CENTER-IP-ADDR", kEveryColumn, ""},  // both centres' addresses, each shown on its own
    {"CENTER1-IP-ADDR", kEveryColumn, "监控中心1 IP地址"},
    {"CENTER2-IP-ADDR", kEveryColumn, "监控中心2 IP地址"},
    {"IP-MASK", kEveryColumn, "子网掩码"},
    {"COMM-ADDR", kEveryColumn, "通讯机地址"},
    {"PRN-ENABLE", kEveryColumn, "打印机允许"},
    {"PRN-ALARM-EN", kEveryColumn, "报警打印允许"},
    {"PRN-TRL-EN", kEveryColumn, "故障打印允许"},
    {"PRN-OPT-EN", kEveryColumn, "操作打印允许"},
    {"PRN-TEST-TIME", kEveryColumn, "测试时间间隔"},
    {"PWU-DISARM-EN", kEveryColumn, "操作密码撤防允许"},
    {"IP-CEN-SPEC", 0, "中心1 通讯协议"},
    {"IP-CEN-SPEC", 1, "中心2 通讯协议"},
    {"RS232-SPEC", kEveryColumn, "RS232通讯协议"},
    {"BAT-TRL-EN", kEveryColumn, "电池故障允许提醒"},
    {"ALARM-RECORD", kEveryColumn, ""},  // the panel's own event records
    {"OPT-RECORD", kEveryColumn, ""},
    {"ZONE-NAME", kEveryColumn, "名称"},
    {"ZDSB-NAME", kEveryColumn, "名称"},
    {"ZONE-SORT", kEveryColumn, "类型"},
    {"ZONE-LD", kEveryColumn, "联动"},
    {"LD-ATTR", kEveryColumn, "属性"},
};

// Both ends are included, and a first above last gives an empty list. The format goes straight to
// snprintf with one int, so it must hold exactly one int conversion.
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
    // The position is the stored type. Zone 1 gets ten items, with 禁止 at index 5 and the empty one
    // at index 9; zone 3 gets nine, with 警情发布 at index 5.
    std::vector<std::string> items = {"屏蔽", "立即", "24小时",
                                      "火警", "求助", zone < 3 ? "禁止" : "警情发布",
                                      "延时", "布防", "撤防"};
    if (zone == 1 || zone == 2) items.emplace_back("");
    return items;
}

}  // namespace

// The span points at the static table itself, so it stays valid for the whole program.
std::span<const ParamLabel> ParamLabels() { return kLabels; }

// An empty result has two meanings: no row fits, or the row's label is empty on purpose.
// HasLabelRow tells them apart by name.
std::string_view LabelOf(std::string_view name, uint32_t col) {
    for (const ParamLabel& row : kLabels) {
        // The first row that fits wins, so a kEveryColumn row placed above a single-column row of
        // the same name would hide it. TEL-NUM with column 3 passes the rows for 0 to 2 and gives
        // 用户号码1; column 11 fits no row.
        if (row.name == name && (row.col == kEveryColumn || row.col == col)) return row.label;
    }
    return {};
}

// The colon is added even to an empty label, so a name without a label gives "：" alone.
std::string FieldLabel(std::string_view name, uint32_t col) {
    return std::string(LabelOf(name, col)) + "：";
}

// The column plays no part, and a row with an empty label counts too: UDP-PORT gives true.
bool HasLabelRow(std::string_view name) {
    return std::any_of(std::begin(kLabels), std::end(kLabels),
                       [&](const ParamLabel& row) { return row.name == name; });
}

const std::vector<std::string>& DeviceAttributeItems() {
    static const std::vector<std::string> items = {"0：禁止",     "1：模块",     "2：主机",
                                                   "3：总线红外", "4：电子围栏", "5：输出设备",
                                                   "6：音频设备", "7：温湿度"};
    return items;
}

const std::vector<std::string>& ZoneTypeItems(int zone) {
    // All eight lists are built in the first call and the outer vector never changes afterwards,
    // so references returned earlier stay valid.
    static const std::vector<std::vector<std::string>> items = [] {
        std::vector<std::vector<std::string>> all;
        for (int z = 0; z < 8; ++z) all.push_back(MakeZoneTypeItems(z));
        return all;
    }();
    // Without the clamp an odd zone number would index outside the eight lists; -1 reads list 0
    // and 12 reads list 7.
    return items[static_cast<size_t>(std::clamp(zone, 0, 7))];
}

const std::vector<std::string>& LinkDeviceItems() {
    // Index and number agree here. The width of two is only a minimum, so the texts run from "00"
    // to "127".
    static const std::vector<std::string> items = NumberedItems("%02d", 0, 127);
    return items;
}

const std::vector<std::string>& LinkPointItems() {
    // The numbers start at 1, so the index is one less than the number: index 0 is "01" and index
    // 63 is "64".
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
    // The printed numbers start at 1 but the positions at 0: the item marked 3 sits at index 2.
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
    // The first two items equal those of Rs232ProtocolItems, but the lists part from the third on,
    // so one cannot stand in for the other.
    static const std::vector<std::string> items = {"1:RX7100", "2:公开协议", "3:NVC310",
                                                   "4:NL4100-1", "5:NL4100-8"};
    return items;
}

}  // namespace model
