#pragma once
// Every parameter of the panel, one row each, and the one place its name is written: where
// it lies (the map text, which is also the boot file, is made from these rows), how the
// installer reads it (its label, or its columns' labels, and its choice's items), its
// factory value, the download group that writes it, the section the documents read it
// under and how, and what an editor's field of it refuses. The map, the factory image,
// the groups, the editors' fields and the documents all take from here; code elsewhere
// names a parameter by its constant (Param::ZoneName), so a misspelt name does not compile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/param_labels.h"

namespace model {

// In the order of the map text: the boot file keeps what the panel knows, so a new
// parameter is added at the end, here and in kParams alike.
enum class Param : uint8_t {
    PPws,
    PPwp,
    PPwu,
    PAl8x,
    AlarmTime,
    ExitTime,
    EnterTime,
    FollowAlarm,
    FollowOpt,
    ZdsbKeypad,
    ZdsbAttr,
    TelNum,
    TelRingNum,
    TelArmReport,
    TelTestTime,
    TelAlarmId,
    TelAlarmAttr,
    TelArmAttr,
    IpAddr,
    GateAddr,
    UdpSPort,
    UdpPort,
    UdpDPort,
    CenterIpAddr,
    Center1IpAddr,
    Center2IpAddr,
    IpMask,
    CommAddr,
    PrnEnable,
    PrnAlarmEn,
    PrnTrlEn,
    PrnOptEn,
    PrnTestTime,
    PwuDisarmEn,
    IpCenProtocol,
    Rs232Protocol,
    BatTrlEn,
    AlarmRecord,
    OptRecord,
    ZoneName,
    ZdsbName,
    ZoneSort,
    ZoneLd,
    LdAttr,
};

// The parts of the site's documents (diff, export, the report), in their order.
enum class Section : uint8_t {
    Devices,
    Zones,
    Keypads,
    Phone,
    Reporting,
    Printer,
    System,
    Network
};

// How an element reads: what an editor's field does with it and how the documents show it.
enum class ValueKind : uint8_t {
    Text,    // GBK text up to the first NUL, filling the element at most (phone numbers)
    Name,    // GBK text of at most NameTextBytes(elemSize) bytes and its NUL
    Secret,  // a password: text, masked in the documents unless asked
    Number,  // big-endian unsigned number, shown in decimal
    Flag,    // 1 = yes; any other byte reads as no
    Choice,  // stored value = index of the item it stands for + choiceBase
    Ip,      // four bytes in dotted order
    Link,    // a linkage's output device and point (the zone editor's own)
    Record,  // the panel's own event records: never shown, never written by the tool
};

// Number fields: the limit of the three-digit fields (times and intervals, 0 to 999) and
// of a UDP port (0 to 65535): the first value that is refused.
inline constexpr uint32_t kThreeDigitLimit = 1000;
inline constexpr uint32_t kPortLimit = 65536;

// A factory value laid into every element of its parameter (zeros after a shorter value).
struct FixedBytes {
    uint8_t size = 0;
    std::array<uint8_t, 16> bytes{};
};
constexpr FixedBytes ByteValues(std::initializer_list<uint8_t> values) {
    FixedBytes out;
    for (uint8_t v : values) out.bytes[out.size++] = v;
    return out;
}
constexpr FixedBytes Be16(uint16_t v) {
    return ByteValues({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
}
constexpr FixedBytes Ascii(std::string_view text) {
    FixedBytes out;
    for (char c : text) out.bytes[out.size++] = static_cast<uint8_t>(c);
    return out;
}

// The factory value of element (row, col), where it differs from element to element.
using ComputedValue = std::vector<uint8_t> (*)(uint32_t row, uint32_t col);

struct Factory {
    enum class Scope : uint8_t {
        None,          // no factory value: why says why
        Every,         // value in every element
        FirstElement,  // value in element 0 only; the others keep what they hold
        Computed,      // computed(row, col) in every element
    };
    Scope scope = Scope::None;
    FixedBytes value{};
    ComputedValue computed = nullptr;
    std::string_view why{};
};
constexpr Factory Every(FixedBytes value) { return {Factory::Scope::Every, value, nullptr, {}}; }
constexpr Factory FirstElement(FixedBytes value) {
    return {Factory::Scope::FirstElement, value, nullptr, {}};
}
constexpr Factory Computed(ComputedValue computed) {
    return {Factory::Scope::Computed, {}, computed, {}};
}
constexpr Factory NoFactoryValue(std::string_view why) {
    return {Factory::Scope::None, {}, nullptr, why};
}

// The computed factory values (factory_defaults.cpp).
std::vector<uint8_t> FactoryUserPassword(uint32_t keypad, uint32_t slot);
std::vector<uint8_t> FactoryFollowAlarm(uint32_t keypad, uint32_t col);
std::vector<uint8_t> FactoryDeviceAttribute(uint32_t row, uint32_t device);
std::vector<uint8_t> FactoryDeviceName(uint32_t row, uint32_t device);
std::vector<uint8_t> FactoryZoneName(uint32_t row, uint32_t zoneIndex);
std::vector<uint8_t> FactoryLinkage(uint32_t slot, uint32_t zoneIndex);
std::vector<uint8_t> FactoryLinkProperty(uint32_t slot, uint32_t zoneIndex);

// The download group that writes the parameter, and its entry's place in the group (the
// order the frames go in).
struct GroupPlace {
    int group = -1;  // -1: no group writes it; why says why
    int entry = 0;
    std::string_view why{};
};
constexpr GroupPlace InGroup(int group, int entry) { return {group, entry, {}}; }
constexpr GroupPlace NoGroup(std::string_view why) { return {-1, 0, why}; }

// A column that reads differently from its neighbours: its label and what its field
// refuses with.
struct ParamColumn {
    std::string_view label;
    std::string_view message{};
};

using ChoiceItems = const std::vector<std::string>& (*)();

struct ParamRow {
    Param id;
    // The map entry: the name the panel knows and the bytes it covers.
    std::string_view name;
    uint32_t address = 0;
    uint8_t rows = 0;
    uint32_t cols = 0;
    uint8_t elemSize = 0;
    // The label of every column; empty for a parameter the installer never sees (the
    // panel's own event records, and names that cover other parameters' bytes).
    std::string_view label{};
    // Where columns read differently: one row per labelled column (the rest are unseen).
    std::span<const ParamColumn> columns{};
    Section section = Section::System;
    ValueKind kind = ValueKind::Number;
    // Choice: its items, the stored value of the first, and whether a stored 0 shows it.
    ChoiceItems items = nullptr;
    int choiceBase = 0;
    bool zeroShowsFirst = false;
    // An editor's field: Number refuses limit and above (0: what the bytes hold), and a
    // value that cannot be stored shows message; hint stands beside the field.
    uint32_t limit = 0;
    std::string_view message{};
    std::string_view hint{};
    Factory factory{};
    GroupPlace group{};
};

namespace param_columns {
inline constexpr ParamColumn kUserPasswords[] = {{"操作密码1"}, {"操作密码2"}};
inline constexpr ParamColumn kPhoneNumbers[] = {
    {"中心号码1"}, {"中心号码2"}, {"中心号码3"}, {"用户号码1"}, {"用户号码2"}, {"用户号码3"},
    {"用户号码4"}, {"用户号码5"}, {"用户号码6"}, {"用户号码7"}, {"用户号码8"},
};
inline constexpr ParamColumn kCentreProtocols[] = {
    {"中心1 通讯协议", "中心1 通讯协议错误!"},
    {"中心2 通讯协议", "中心2 通讯协议错误!"},
};
}  // namespace param_columns

namespace param_table {

using P = Param;
using S = Section;
using K = ValueKind;
namespace C = param_columns;

inline constexpr std::string_view kAlias = "names bytes of other parameters, which write them";
inline constexpr std::string_view kRecords = "the panel's own event records";

// Data: the map in its order. Every name here is the panel's; every text the installer's.
inline constexpr ParamRow kParams[] = {
    // clang-format off
    {.id = P::PPws, .name = "P-PWS", .address = 4000, .rows = 1, .cols = 1, .elemSize = 6,
     .label = "管理员密码", .section = S::System, .kind = K::Secret, .hint = "（最多6位数字）",
     .factory = Every(Ascii("735982")), .group = InGroup(0, 0)},
    {.id = P::PPwp, .name = "P-PWP", .address = 4010, .rows = 8, .cols = 1, .elemSize = 6,
     .label = "编程密码", .section = S::Keypads, .kind = K::Secret,
     .factory = Every(Ascii("482917")), .group = InGroup(0, 1)},
    {.id = P::PPwu, .name = "P-PWU", .address = 4100, .rows = 8, .cols = 8, .elemSize = 6,
     .columns = C::kUserPasswords, .section = S::Keypads, .kind = K::Secret,
     .factory = Computed(FactoryUserPassword), .group = InGroup(0, 2)},
    {.id = P::PAl8x, .name = "P-AL8X", .address = 4600, .rows = 1, .cols = 1, .elemSize = 6,
     .label = "小主机统一撤布防密码", .section = S::System, .kind = K::Secret,
     .hint = "（最多6位数字，数字全为0禁止）", .factory = Every(Ascii("000000")),
     .group = InGroup(0, 3)},
    {.id = P::AlarmTime, .name = "ALARM-TIME", .address = 4700, .rows = 8, .cols = 1, .elemSize = 2,
     .label = "报警时间", .section = S::Keypads, .kind = K::Number, .limit = kThreeDigitLimit,
     .message = "报警时间超限！", .hint = "(0-999秒)", .factory = Every(Be16(180)),
     .group = InGroup(8, 0)},
    {.id = P::ExitTime, .name = "EXIT-TIME", .address = 4716, .rows = 8, .cols = 1, .elemSize = 2,
     .label = "退出延时", .section = S::Keypads, .kind = K::Number, .limit = kThreeDigitLimit,
     .message = "退出时间超限！", .hint = "(0-999秒)", .factory = Every(Be16(10)),
     .group = InGroup(8, 1)},
    {.id = P::EnterTime, .name = "ENTER-TIME", .address = 4732, .rows = 8, .cols = 1, .elemSize = 2,
     .label = "进入延时", .section = S::Keypads, .kind = K::Number, .limit = kThreeDigitLimit,
     .message = "进入时间超限！", .hint = "(0-999秒)", .factory = Every(Be16(30)),
     .group = InGroup(8, 2)},
    {.id = P::FollowAlarm, .name = "FOLLOW-ALARM", .address = 4770, .rows = 8, .cols = 1,
     .elemSize = 1, .label = "键盘跟随报警允许", .section = S::Keypads, .kind = K::Flag,
     .factory = Computed(FactoryFollowAlarm), .group = InGroup(9, 0)},
    {.id = P::FollowOpt, .name = "FOLLOW-OPT", .address = 4780, .rows = 8, .cols = 1, .elemSize = 1,
     .label = "键盘跟随操作允许", .section = S::Keypads, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(9, 1)},
    {.id = P::ZdsbKeypad, .name = "ZDSB-KEYPAD", .address = 4900, .rows = 8, .cols = 128,
     .elemSize = 1, .label = "含有的设备", .section = S::Keypads, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(10, 0)},
    {.id = P::ZdsbAttr, .name = "ZDSB-ATTR", .address = 6000, .rows = 1, .cols = 128, .elemSize = 1,
     .label = "属性", .section = S::Devices, .kind = K::Choice, .items = DeviceAttributeItems,
     .message = "设备属性错误!", .factory = Computed(FactoryDeviceAttribute),
     .group = InGroup(3, 0)},
    {.id = P::TelNum, .name = "TEL-NUM", .address = 6200, .rows = 1, .cols = 11, .elemSize = 15,
     .columns = C::kPhoneNumbers, .section = S::Phone, .kind = K::Text,
     .factory = Every(Ascii("               ")), .group = InGroup(13, 0)},
    {.id = P::TelRingNum, .name = "TEL-RING-NUM", .address = 6501, .rows = 1, .cols = 1,
     .elemSize = 1, .label = "远程操作振铃次数", .section = S::Reporting, .kind = K::Choice,
     .items = RingCountItems, .message = "振铃次数错误!", .hint = "（0为禁止操作）",
     .factory = Every(ByteValues({5})), .group = InGroup(15, 0)},
    {.id = P::TelArmReport, .name = "TEL-ARM-REPORT", .address = 6502, .rows = 1, .cols = 1,
     .elemSize = 1, .label = "撤布防上报允许", .section = S::Reporting, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(14, 0)},
    {.id = P::TelTestTime, .name = "TEL-TEST-TIME", .address = 6503, .rows = 1, .cols = 1,
     .elemSize = 2, .label = "在线上报中心3时间间隔", .section = S::Reporting, .kind = K::Number,
     .limit = kThreeDigitLimit, .message = "在线上报中心3时间间隔超限！", .hint = "小时（0-999）",
     .factory = Every(Be16(0)), .group = InGroup(14, 1)},
    {.id = P::TelAlarmId, .name = "TEL-ALARM-ID", .address = 6505, .rows = 1, .cols = 1,
     .elemSize = 2, .label = "中心ID号", .section = S::Reporting, .kind = K::Number, .limit = 10000,
     .message = "中心ID号超限！", .factory = Every(Be16(1000)), .group = InGroup(14, 2)},
    {.id = P::TelAlarmAttr, .name = "TEL-ALARM-ATTR", .address = 6507, .rows = 1, .cols = 1,
     .elemSize = 1, .label = "报警上报到中心", .section = S::Reporting, .kind = K::Choice,
     .items = ReportTargetItems, .choiceBase = 1, .message = "报警上报中心错误!",
     .factory = Every(ByteValues({4})), .group = InGroup(14, 3)},
    {.id = P::TelArmAttr, .name = "TEL-ARM-ATTR", .address = 6508, .rows = 1, .cols = 1,
     .elemSize = 1, .label = "撤布防上报到中心", .section = S::Reporting, .kind = K::Choice,
     .items = ReportTargetItems, .choiceBase = 1, .message = "撤布防上报中心错误!",
     .factory = Every(ByteValues({5})), .group = InGroup(14, 4)},
    {.id = P::IpAddr, .name = "IP-ADDR", .address = 6510, .rows = 1, .cols = 1, .elemSize = 4,
     .label = "主机IP地址", .section = S::Network, .kind = K::Ip, .message = "主机IP地址超限！",
     .factory = Every(ByteValues({0, 0, 0, 0})), .group = InGroup(11, 0)},
    {.id = P::GateAddr, .name = "GATE-ADDR", .address = 6514, .rows = 1, .cols = 1, .elemSize = 4,
     .label = "网关", .section = S::Network, .kind = K::Ip, .message = "网关地址超限！",
     .factory = Every(ByteValues({0, 0, 0, 0})), .group = InGroup(11, 1)},
    {.id = P::UdpSPort, .name = "UDP-S-PORT", .address = 6518, .rows = 1, .cols = 1, .elemSize = 2,
     .label = "UDP源端口", .section = S::Network, .kind = K::Number, .limit = kPortLimit,
     .message = "UDP源端口超限！", .factory = Every(Be16(4015)), .group = InGroup(11, 2)},
    {.id = P::UdpPort, .name = "UDP-PORT", .address = 6518, .rows = 1, .cols = 1, .elemSize = 2,
     .factory = NoFactoryValue(kAlias), .group = NoGroup(kAlias)},
    {.id = P::UdpDPort, .name = "UDP-D-PORT", .address = 6520, .rows = 1, .cols = 1, .elemSize = 2,
     .label = "UDP目的端口", .section = S::Network, .kind = K::Number, .limit = kPortLimit,
     .message = "UDP目的端口超限！", .factory = Every(Be16(4015)), .group = InGroup(11, 3)},
    // Both centres' addresses at once; each is shown and set under its own name.
    {.id = P::CenterIpAddr, .name = "CENTER-IP-ADDR", .address = 6522, .rows = 1, .cols = 2,
     .elemSize = 4, .kind = K::Ip, .factory = NoFactoryValue(kAlias), .group = InGroup(12, 3)},
    {.id = P::Center1IpAddr, .name = "CENTER1-IP-ADDR", .address = 6522, .rows = 1, .cols = 1,
     .elemSize = 4, .label = "监控中心1 IP地址", .section = S::Network, .kind = K::Ip,
     .message = "中心1 IP地址超限！", .factory = Every(ByteValues({0, 0, 0, 0})),
     .group = InGroup(12, 0)},
    {.id = P::Center2IpAddr, .name = "CENTER2-IP-ADDR", .address = 6526, .rows = 1, .cols = 1,
     .elemSize = 4, .label = "监控中心2 IP地址", .section = S::Network, .kind = K::Ip,
     .message = "中心2 IP地址超限！", .factory = Every(ByteValues({0, 0, 0, 0})),
     .group = InGroup(12, 1)},
    {.id = P::IpMask, .name = "IP-MASK", .address = 6530, .rows = 1, .cols = 1, .elemSize = 4,
     .label = "子网掩码", .section = S::Network, .kind = K::Ip, .message = "掩码超限！",
     .factory = Every(ByteValues({255, 255, 255, 0})), .group = InGroup(12, 2)},
    {.id = P::CommAddr, .name = "COMM-ADDR", .address = 6534, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "通讯机地址", .section = S::System, .kind = K::Number, .limit = 240,
     .message = "通讯机地址超限！", .hint = "（0-239）", .factory = Every(ByteValues({0})),
     .group = InGroup(2, 0)},
    {.id = P::PrnEnable, .name = "PRN-ENABLE", .address = 6536, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "打印机允许", .section = S::Printer, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(1, 0)},
    {.id = P::PrnAlarmEn, .name = "PRN-ALARM-EN", .address = 6537, .rows = 1, .cols = 1,
     .elemSize = 1, .label = "报警打印允许", .section = S::Printer, .kind = K::Flag,
     .factory = Every(ByteValues({1})), .group = InGroup(1, 1)},
    {.id = P::PrnTrlEn, .name = "PRN-TRL-EN", .address = 6538, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "故障打印允许", .section = S::Printer, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(1, 2)},
    {.id = P::PrnOptEn, .name = "PRN-OPT-EN", .address = 6539, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "操作打印允许", .section = S::Printer, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(1, 3)},
    {.id = P::PrnTestTime, .name = "PRN-TEST-TIME", .address = 6540, .rows = 1, .cols = 1,
     .elemSize = 2, .label = "测试时间间隔", .section = S::Printer, .kind = K::Number,
     .limit = kThreeDigitLimit, .message = "打印测试时间超限！", .hint = "（0-999小时）",
     .factory = Every(Be16(24)), .group = InGroup(1, 4)},
    // Only the first of the eight slots is the tool's; the others keep their bytes.
    {.id = P::PwuDisarmEn, .name = "PWU-DISARM-EN", .address = 6542, .rows = 8, .cols = 1,
     .elemSize = 1, .label = "操作密码撤防允许", .section = S::System, .kind = K::Flag,
     .factory = FirstElement(ByteValues({0})), .group = InGroup(2, 1)},
    {.id = P::IpCenProtocol, .name = "IP-CEN-SPEC", .address = 6550, .rows = 1, .cols = 2,
     .elemSize = 1, .columns = C::kCentreProtocols, .section = S::Network, .kind = K::Choice,
     .items = CentreProtocolItems, .choiceBase = 1, .zeroShowsFirst = true,
     .factory = Every(ByteValues({2})), .group = InGroup(12, 4)},
    {.id = P::Rs232Protocol, .name = "RS232-SPEC", .address = 6552, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "RS232通讯协议", .section = S::System, .kind = K::Choice, .items = Rs232ProtocolItems,
     .choiceBase = 1, .zeroShowsFirst = true, .message = "RS232通讯协议错误!",
     .factory = Every(ByteValues({1})), .group = InGroup(0, 4)},
    {.id = P::BatTrlEn, .name = "BAT-TRL-EN", .address = 6553, .rows = 1, .cols = 1, .elemSize = 1,
     .label = "电池故障允许提醒", .section = S::System, .kind = K::Flag,
     .factory = Every(ByteValues({0})), .group = InGroup(2, 2)},
    {.id = P::AlarmRecord, .name = "ALARM-RECORD", .address = 7000, .rows = 1, .cols = 500,
     .elemSize = 8, .kind = K::Record, .factory = NoFactoryValue(kRecords),
     .group = NoGroup(kRecords)},
    {.id = P::OptRecord, .name = "OPT-RECORD", .address = 11000, .rows = 1, .cols = 500,
     .elemSize = 8, .kind = K::Record, .factory = NoFactoryValue(kRecords),
     .group = NoGroup(kRecords)},
    {.id = P::ZoneName, .name = "ZONE-NAME", .address = 15000, .rows = 1, .cols = 1024,
     .elemSize = 16, .label = "名称", .section = S::Zones, .kind = K::Name,
     .factory = Computed(FactoryZoneName), .group = InGroup(6, 0)},
    {.id = P::ZdsbName, .name = "ZDSB-NAME", .address = 32768, .rows = 1, .cols = 128,
     .elemSize = 16, .label = "名称", .section = S::Devices, .kind = K::Name,
     .factory = Computed(FactoryDeviceName), .group = InGroup(4, 0)},
    // The zone's type; its items depend on the zone (ZoneTypeItems).
    {.id = P::ZoneSort, .name = "ZONE-SORT", .address = 35000, .rows = 1, .cols = 1024,
     .elemSize = 1, .label = "类型", .section = S::Zones, .kind = K::Choice,
     .message = "防区类型错误!", .factory = Every(ByteValues({1})), .group = InGroup(5, 0)},
    {.id = P::ZoneLd, .name = "ZONE-LD", .address = 37000, .rows = 3, .cols = 1024, .elemSize = 2,
     .label = "联动", .section = S::Zones, .kind = K::Link, .factory = Computed(FactoryLinkage),
     .group = InGroup(7, 0)},
    {.id = P::LdAttr, .name = "LD-ATTR", .address = 44000, .rows = 3, .cols = 1024, .elemSize = 1,
     .label = "属性", .section = S::Zones, .kind = K::Choice, .items = LinkPropertyItems,
     .message = "联动属性错误!", .factory = Computed(FactoryLinkProperty), .group = InGroup(7, 1)},
    // clang-format on
};

constexpr bool RowsFollowTheEnum() {
    for (size_t i = 0; i < std::size(kParams); ++i) {
        if (static_cast<size_t>(kParams[i].id) != i) return false;
    }
    return true;
}
static_assert(RowsFollowTheEnum(), "kParams lists the parameters in the order of Param");

}  // namespace param_table

inline constexpr size_t kParamCount = std::size(param_table::kParams);

constexpr std::span<const ParamRow> Params() { return param_table::kParams; }
constexpr const ParamRow& ParamRowOf(Param p) {
    return param_table::kParams[static_cast<size_t>(p)];
}
constexpr std::string_view NameOf(Param p) { return ParamRowOf(p).name; }

// The row of a name as the panel spells it; nullptr for a name the map lacks (text from
// outside: a dump, a test).
const ParamRow* FindParam(std::string_view name);

// The label of column col of p, empty where the installer does not see it; and as an
// editor puts it before its field: "网关：".
constexpr std::string_view LabelOf(Param p, uint32_t col = 0) {
    const ParamRow& prow = ParamRowOf(p);
    if (prow.columns.empty()) return prow.label;
    return col < prow.columns.size() ? prow.columns[col].label : std::string_view{};
}
std::string FieldLabel(Param p, uint32_t col = 0);
// What a field of column col refuses a value with; empty when nothing is refused.
constexpr std::string_view MessageOf(Param p, uint32_t col = 0) {
    const ParamRow& prow = ParamRowOf(p);
    if (col < prow.columns.size() && !prow.columns[col].message.empty()) {
        return prow.columns[col].message;
    }
    return prow.message;
}
// The columns the installer sees: one per labelled column, or all of them.
constexpr uint32_t ShownColumns(Param p) {
    const ParamRow& prow = ParamRowOf(p);
    if (!prow.columns.empty()) return static_cast<uint32_t>(prow.columns.size());
    return prow.label.empty() ? 0 : prow.cols;
}

}  // namespace model
