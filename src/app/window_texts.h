#pragma once
// The window's words for what the write service reports: each of its values has its text
// here, once. The command line prints the same system texts, taking them from here too.

#include <cstdint>
#include <string>
#include <vector>

#include "download/run_events.h"

namespace app {
class RecordActions;
}

namespace app::texts {

// The status after 启动IP: from which of the PC's addresses and ports the link goes out.
std::string UdpStartedStatus(const std::string& localAddress, uint16_t port);

// Beside 启动IP, whether the UDP link is open.
inline constexpr const char* kUdpLinkOpen = "IP已启动";
inline constexpr const char* kUdpLinkClosed = "IP未启动";

// The status of a run that ended well, and its closing message.
inline constexpr const char* kStatusDone = "写完毕!";
inline constexpr const char* kMessageDone = "写完成!";
// The panel stopped answering.
inline constexpr const char* kStatusFailed = "通讯失败!";
inline constexpr const char* kMessageFailed =
    "通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!";
// 停止写入, and a close during a write.
inline constexpr const char* kStatusStopped = "已停止";
inline constexpr const char* kMessageStopped = "写入已停止，主机中只有部分配置被写入。";
// After it, how the rest goes in: the window's button, the command line's option.
inline constexpr const char* kResumeHintWindow = "按“继续写入”可写完其余部分。";
inline constexpr const char* kResumeHintCommandLine = "用 write --resume 可写完其余部分。";
// A job stopped before its first tick has sent nothing.
inline constexpr const char* kMessageStoppedBeforeStart = "写入已停止，尚未向主机写入任何数据。";

// The sockets could not be started (Windows only): neither program can reach a panel.
inline constexpr const char* kSocketLayerFailedMessage = "Windows 通信端口初始化失败。";
// The site card could not be written, before the file's reason.
std::string CardNotSavedMessage(const std::string& cardPath);

// The status a run's end leaves ("" for one that leaves the status as it was).
std::string RunEndStatus(const download::RunEnd& end);
// The message a run's end shows ("" for none: a stop says its own words).
std::string RunEndMessage(const download::RunEnd& end);

// What the end of a write says after its status, text being its message (RunEndMessage):
// the statuses to show in turn, then the message. A start that was refused puts its first
// line into the status; a run that chose its frames by the record says what it sent and
// relied on; a failed run into another panel says that the site's panel stayed.
struct EndWords {
    std::vector<std::string> statuses;
    std::string message;
};
EndWords RunMessageWords(download::RunOutcome outcome, const std::string& text,
                         const RecordActions& records);

}  // namespace app::texts
