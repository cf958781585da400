#pragma once
// The write service: it owns the lines (the serial port and the UDP link), the write run
// and the panel record's keeper of one site, takes a request as values and tells what
// happens as values. Front ends turn their controls or options into a request and the
// events into their own words; nothing here knows a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "download/download_run.h"
#include "download/record_keeper.h"
#include "link/serial_port.h"
#include "link/serial_transport.h"
#include "link/trace_transport.h"
#include "link/udp_channel.h"
#include "link/udp_transport.h"
#include "model/site.h"

namespace platform {
class EventLoop;
}

namespace writer {

// A serial line: the device to open (as the system names it, or its stable name).
struct SerialLine {
    std::string device;
};
// The UDP link as PanelWriter::StartUdp started it (its panel's address and ports): a
// write over it while it is not started is refused by the line as it opens.
struct UdpLink {};
// The line a write goes over.
using WriteLine = std::variant<SerialLine, UdpLink>;

struct WriteRequest {
    WriteLine line;
    download::Job job = download::Job::AllParameters;
    download::GroupSet groups;  // what a SelectedItems job writes (the others know theirs)
    // Only the frames the site's record does not show the panel holding (a resume too).
    bool changedOnly = false;
};

// Whose panel a write over a line reaches, asked before it starts: the front end asks the
// installer (the window) or says it (the command line, whose line is explicit).
struct PanelCheck {
    panel_link::PanelId recorded;  // the site's panel by its record; empty: never written
    panel_link::PanelId next;      // the panel the line reaches; empty: it names none yet
    // Another site the index (or a recent site's record) gives this panel to; "" for none.
    std::string otherSite;
    // The site's record names another panel than the one the line reaches.
    bool AnotherPanel() const { return !next.Empty() && !recorded.Empty() && !(next == recorded); }
};

// How far the run going is, or where the last one ended.
struct WriteProgress {
    download::RunProgress figures;  // bytes done of the total, elapsed and left
    uint64_t frames = 0;            // frames accepted, and passed over as held
    uint64_t framesTotal = 0;       // frames of the job's plan
};

// How a write ended, in values: the run's end, and what the record relied on.
struct WriteEnd {
    download::RunEnd run;
    download::SelectionTally tally;  // frames sent, held, the check frame
    // The run's panel (its line's name), and the site's panel from its record before.
    panel_link::PanelId panel;
    panel_link::PanelId sitePanelBefore;
};

class WriteListener {
  public:
    virtual ~WriteListener() = default;
    // A frame goes out: the panel's own status code and where in the job it is.
    virtual void FrameGoing(const download::RunStatus& status) = 0;
    // A step of the run going has been taken (a tick or an answer): its figures moved.
    virtual void Stepped() {}
    // The run has ended, the line closed and the record kept.
    virtual void WriteEnded(const WriteEnd& end) = 0;
};

class PanelWriter final : download::RunClock, download::RunEvents {
  public:
    // The loop is asked for when first needed (a front end installs its backend after
    // making its window).
    using LoopSource = std::function<platform::EventLoop&()>;
    // The run's wake-ups are this service's timer on the loop.
    static constexpr int kRunTimer = 1;

    PanelWriter(LoopSource loop, WriteListener& listener);
    ~PanelWriter() override;
    PanelWriter(const PanelWriter&) = delete;
    PanelWriter& operator=(const PanelWriter&) = delete;

    // The site the next writes are of: its image, voice file and record.
    void UseSite(const model::Site& site);
    const model::Site& CurrentSite() const { return site_; }
    // Where the index of which site each panel was last written for lives ("" for none):
    // a write that a panel accepted a frame of names this site there.
    void UsePanelIndex(std::string folder) { panelIndexFolder_ = std::move(folder); }
    // Before a write over line: the site's panel, the line's, and another site's claim on
    // it (found in the index and in the records of recentSites).
    PanelCheck CheckPanel(const WriteLine& line, const std::vector<std::string>& recentSites) const;

    // --- the UDP link ---------------------------------------------------------------
    // Starts (or moves) the link to line. A start that fails leaves no link open: one left
    // open would still point at the panel started before.
    panel_link::UdpStartResult StartUdp(const panel_link::UdpLine& line);
    void CloseUdp();
    const panel_link::UdpLinkState& UdpState() const { return udp_.State(); }
    uint16_t UdpBoundPort() const { return udp_.BoundPort(); }
    // The panel the started link reaches, as its line names it ("" when not started).
    panel_link::PanelId UdpPanelName() const;

    // The panel a write over line would reach ("" when the line names none yet).
    panel_link::PanelId PanelOf(const WriteLine& line) const;

    // --- the trace ------------------------------------------------------------------
    // Traces every run into path from now on (appending); "" ends tracing. "" when done,
    // otherwise the message to show.
    std::string SetTracePath(const std::string& path);
    const std::string& TracePath() const { return tracePath_; }
    void CloseTrace() { trace_.Close(); }
    bool ReopenTrace() { return tracePath_.empty() || trace_.Open(tracePath_); }

    // --- the write ------------------------------------------------------------------
    // Marks request's job; its run starts at the first tick, kStartPeriodMs later.
    void Start(const WriteRequest& request);
    // Ends the run going (or marked): the panel keeps what it accepted.
    void Stop() { run_.Stop(); }
    // A step of the run: an answer that arrived (the UDP link and the serial line call it
    // themselves; tests may too).
    void Step(download::Trigger trigger);

    bool Busy() const { return run_.Busy(); }
    bool Running() const { return run_.Running(); }
    download::RunOutcome Outcome() const { return run_.Outcome(); }
    WriteProgress Progress() const;
    const download::DownloadRun& Run() const { return run_; }
    download::RecordKeeper& Keeper() { return keeper_; }
    const download::RecordKeeper& Keeper() const { return keeper_; }
    // Whether the run's wake-up is set (it is the service's own timer on the loop).
    bool WakeUpSet() const;

  private:
    // RunClock
    int64_t NowMs() const override;
    void WakeIn(unsigned ms) override;
    void Cancel() override;
    // RunEvents
    void FrameGoing(const download::RunStatus& status) override;
    void RunEnded(const download::RunEnd& end) override;

    panel_link::Transport& LineOf(const WriteLine& line);
    // After a run: the panel that accepted a frame of it was last written for this site.
    void NotePanelWritten(const download::RunEnd& end);
    // The line as a run goes over it: the trace around it while tracing.
    panel_link::Transport& Wrap(panel_link::Transport& line);

    LoopSource loop_;
    model::Site site_{"."};
    std::string panelIndexFolder_;
    WriteListener& listener_;
    panel_link::SerialPort serial_;
    panel_link::UdpChannel udp_;
    std::optional<panel_link::SerialTransport> serialTransport_;  // the last run's over it
    panel_link::UdpTransport udpTransport_{udp_};
    panel_link::TraceFile trace_;
    panel_link::TraceTransport traceTransport_{trace_};
    std::string tracePath_;
    download::DownloadRun run_;
    download::RecordKeeper keeper_;  // observes the run: declared after it, gone before it
    bool wakeUpSet_ = false;
};

}  // namespace writer
