#pragma once
// Several sites written into their panels in one go, only what each panel lacks. Each
// site's write is the command line given that site (--dir), as a process of its own: it
// holds the site's image, record and trace while it writes, and its run goes through a
// window of its own, so a process per site keeps one site's run from ever touching
// another's files, line or panel, and a site that fails (or crashes) ends only its own
// process. Each child reports through a machine-readable
// channel, the JSON lines of `write --progress json` (write_events.h), and ends with one of
// the command line's exit statuses (exit_codes.h); no line a person reads is taken apart.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/site_table.h"
#include "office/write_events.h"
#include "platform/system/child_process.h"

namespace office {

inline constexpr size_t kDefaultParallel = 4;
inline constexpr size_t kMaxParallel = 64;

// How the command line reaches a site's panel, from the panel its record names: a UDP
// panel by its address and port (sent from any free local port, so that writes running
// together never share a socket), a serial one by its device.
struct PanelLine {
    bool udp = false;
    std::string address;  // udp
    std::string port;     // udp, decimal
    std::string device;   // serial
};
std::optional<PanelLine> LineOfPanel(const std::string& panel);

// The command line's arguments that write folder's changes into the panel on line, its
// trace appended to traceName in the folder, its progress and end as JSON lines.
std::vector<std::string> WriteArguments(const std::string& folder, const PanelLine& line,
                                        const std::string& traceName);

// A site's trace that another process holds, most often the window with the site open.
inline constexpr const char* kTraceHeldMessage =
    "通讯记录文件正被其他程序使用：该站点可能已在配置工具的窗口中打开并勾选了“记录通讯过程”，"
    "请在该窗口中取消勾选或打开其他站点后再写入。";

enum class SiteRunState { Waiting, Running, Done, Failed, Stopped };
// "等待", "写入中", "完成", "失败", "已停止".
const char* StateText(SiteRunState state);

struct SiteRun {
    std::string folder;
    std::string panel;
    PanelLine line;
    SiteRunState state = SiteRunState::Waiting;
    // What the site's run last said: its figures ("45%"), the closing words of its end
    // (its reason when it said one), or why it could not start.
    std::string status;
    std::string output;  // everything it printed
    std::optional<WriteProgressEvent> progress;  // the last figures its run reported
    std::optional<WriteEndEvent> end;            // how its run said it ended
    std::optional<int> exitCode;
    int64_t startMs = 0;
    int64_t endMs = 0;
};

struct BatchPlan {
    std::vector<SiteRun> runs;
    // Sites whose record names no panel they could be written to: the batch is refused
    // while there are any, before anything starts.
    std::vector<std::string> refused;
};
BatchPlan PlanBatch(const std::vector<SiteStatus>& sites);

class BatchWrite {
  public:
    // program: the command line; parallel: how many sites write at once (serial sites
    // on one device always one after another).
    BatchWrite(std::string program, std::vector<SiteRun> runs, size_t parallel,
               std::string traceName);

    // Takes in what the running sites printed, notices the ones that ended and starts
    // waiting ones while there is room. nowMs: the wall clock.
    void Poll(int64_t nowMs);
    // No more sites start; every running one is asked to stop as Ctrl-C asks and ends
    // cleanly (its record saying what its panel took). Waiting ones end as stopped.
    void Stop(int64_t nowMs);
    bool Finished() const;
    bool Stopping() const { return stopping_; }
    const std::vector<SiteRun>& Runs() const { return runs_; }
    size_t RunningCount() const;
    // Called for each site as it ends, with its index in Runs().
    std::function<void(size_t)> onEnded;

  private:
    bool MayStart(size_t index) const;
    bool TraceHeld(const SiteRun& run) const;
    void StartSite(size_t index, int64_t nowMs);
    void Collect(size_t index, int64_t nowMs);
    static void TakeEvents(SiteRun& run, size_t from);
    void End(size_t index, SiteRunState state, int64_t nowMs);

    std::string program_;
    std::vector<SiteRun> runs_;
    std::vector<std::unique_ptr<platform::process::ChildProcess>> children_;
    size_t parallel_;
    std::string traceName_;
    bool stopping_ = false;
};

// The state a site's run ended in, from its exit status (the command line's own codes).
SiteRunState StateOfExit(int exitCode);
// The status of a site whose run reported these figures: the share of its bytes the panel
// has ("45%").
std::string ProgressStatus(const WriteProgressEvent& progress);
// The status of a site whose run reported its end: its closing words, or the reason it
// gave when it has none, on one line.
std::string EndStatus(const WriteEndEvent& end);

}  // namespace office
