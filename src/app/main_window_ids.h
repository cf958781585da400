#pragma once
// Control numbers of the main window, as its template gives them.

namespace app::mainwin {

// Editors and the defaults reset.
inline constexpr int kZdsbButton = 1006;
inline constexpr int kKeypadButton = 1007;
inline constexpr int kTelButton = 1008;
inline constexpr int kPrintButton = 1009;
inline constexpr int kSystemButton = 1010;
inline constexpr int kDefaultsButton = 1134;
// 防区总表, the grid of every zone, and 配置检查, the consistency list.
inline constexpr int kZoneGridButton = 1175;
inline constexpr int kCheckButton = 1176;

// The items "写入选择的配置项" writes, one check box each (1024 is the status edit).
inline constexpr int kPasswordsCheck = 1011;
inline constexpr int kPrinterCheck = 1012;
inline constexpr int kCommAddressCheck = 1013;
inline constexpr int kDeviceAttrCheck = 1014;
inline constexpr int kDeviceNamesCheck = 1015;
inline constexpr int kZoneTypesCheck = 1016;
inline constexpr int kZoneNamesCheck = 1017;
inline constexpr int kZoneLinksCheck = 1018;
inline constexpr int kKeypadTimesCheck = 1019;
inline constexpr int kKeypadFollowCheck = 1020;
inline constexpr int kKeypadDevicesCheck = 1021;
inline constexpr int kPhonesCheck = 1022;
inline constexpr int kCentreCheck = 1023;
inline constexpr int kRemoteCheck = 1025;
inline constexpr int kIpCheck = 1026;

// Write jobs.
inline constexpr int kWriteNamesButton = 1002;
inline constexpr int kWriteSelectedButton = 1003;
inline constexpr int kWriteAllButton = 1004;
inline constexpr int kWriteBootButton = 1005;
inline constexpr int kWriteVoiceButton = 1143;

// Transport.
inline constexpr int kSerialRadio = 1151;
inline constexpr int kComPortBox = 1000;
// Lists the machine's serial devices again, after an adapter was plugged in.
inline constexpr int kRefreshPortsButton = 1157;
// The device the port box's choice opens.
inline constexpr int kPortDeviceLabel = 1158;
// Beside 启动IP: whether the UDP link is open now.
inline constexpr int kUdpLinkLabel = 1159;
// COM1 to COM8 come first in the port box; the devices found on the machine follow.
inline constexpr int kComPortCount = 8;
inline constexpr int kIpRadio = 1152;
inline constexpr int kDeviceIpEdit = 1156;
inline constexpr int kDestinationPortEdit = 1153;
inline constexpr int kSourcePortEdit = 1154;
inline constexpr int kStartUdpButton = 1155;

inline constexpr int kStatusEdit = 1024;

// The run's progress under the status field, and the button that stops it.
inline constexpr int kProgressBar = 1160;
inline constexpr int kElapsedLabel = 1161;
inline constexpr int kLeftLabel = 1162;
inline constexpr int kStopWriteButton = 1163;

// Sites: the folder of one panel's files.
inline constexpr int kOpenSiteButton = 1170;
inline constexpr int kSaveSiteAsButton = 1171;
// The recent sites, the current one first; choosing one opens it.
inline constexpr int kRecentSitesBox = 1172;
// "站点总览": every site below a folder, and several written at once.
inline constexpr int kOverviewButton = 1173;

// The site's history (历史) and its card (站点信息).
inline constexpr int kHistoryButton = 1177;
inline constexpr int kSiteInfoButton = 1178;

// Opens the About box, which the system menu also offers.
inline constexpr int kAboutButton = 1174;
// "导出防区表": the zone table as CSV, as the command line's export writes it.
inline constexpr int kExportZonesButton = 1179;

inline constexpr int kIconId = 128;
// Fires once the window is on the screen, for what start-up has to say over it.
inline constexpr int kStartMessagesTimer = 2;

}  // namespace app::mainwin

// The panel record: what differs from the panel, writes of only that, resumed writes,
// comparison, the report and the trace.
namespace app::mainwin {

// "已修改" beside each item box, in the order of the item table: kChangedMarkFirst + index.
inline constexpr int kChangedMarkFirst = 1200;
inline constexpr int kSelectChangedButton = 1230;  // "选择已修改项"
inline constexpr int kChangedOnlyCheck = 1231;     // writes send only what differs
inline constexpr int kResumeButton = 1232;         // "继续写入"
inline constexpr int kCompareButton = 1233;        // "比较"
inline constexpr int kReportButton = 1234;         // "导出报告"
inline constexpr int kTraceCheck = 1235;           // trace every run into a file
inline constexpr int kRecordLabel = 1236;          // the panel the record describes
inline constexpr int kHandoverButton = 1237;       // "导出交接文档"
inline constexpr int kForgetPanelButton = 1238;    // "忘记主机记录": the panel was reset or replaced

}  // namespace app::mainwin
