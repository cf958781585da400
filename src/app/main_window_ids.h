#pragma once
// Control numbers of the main window (dialog 102), as its template gives them.

namespace mainwin {

// Editors and the defaults reset.
inline constexpr int kZdsbButton = 1006;
inline constexpr int kKeypadButton = 1007;
inline constexpr int kTelButton = 1008;
inline constexpr int kPrintButton = 1009;
inline constexpr int kSystemButton = 1010;
inline constexpr int kDefaultsButton = 1134;

// Write jobs.
inline constexpr int kWriteNamesButton = 1002;
inline constexpr int kWriteSelectedButton = 1003;
inline constexpr int kWriteAllButton = 1004;
inline constexpr int kWriteBootButton = 1005;
inline constexpr int kWriteVoiceButton = 1143;

// Transport.
inline constexpr int kSerialRadio = 1151;
inline constexpr int kComPortBox = 1000;
inline constexpr int kIpRadio = 1152;
inline constexpr int kDeviceIpEdit = 1156;
inline constexpr int kDestinationPortEdit = 1153;
inline constexpr int kSourcePortEdit = 1154;
inline constexpr int kStartUdpButton = 1155;

inline constexpr int kStatusEdit = 1024;

inline constexpr int kIconId = 128;
// The window's run timer.
inline constexpr int kRunTimer = 1;

}  // namespace mainwin
