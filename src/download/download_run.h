#pragma once
// The write run: one step per call of OnTimer (a tick of the wake-up it asked its clock
// for, or an answer of the panel that has arrived: a datagram, or a complete answer
// buffered by the serial port). It sends one data frame at a time and moves on only when the panel
// accepts it. It is made of four parts: the job's cursor (which bytes go next and where),
// the frame exchange (the outstanding frame, the sends in flight, replies), the answer
// pace (how long an answer is given) and the progress meter.

#include <array>
#include <cstdint>
#include <string>

#include "download/answer_pace.h"
#include "download/download_group.h"
#include "download/frame_exchange.h"
#include "download/job_cursor.h"
#include "download/progress_meter.h"
#include "download/run_clock.h"
#include "download/run_events.h"
#include "download/run_observer.h"
#include "link/download_frame.h"
#include "model/config_image.h"

namespace download {

class DownloadRun {
  public:
    static constexpr unsigned kStartPeriodMs = 300;

    using Trigger = download::Trigger;
    using Job = download::Job;

    // The run keeps both for its life: its clock (time and its wake-ups) and whoever
    // hears of its frames and its end.
    DownloadRun(RunClock& clock, RunEvents& events)
        : clock_(clock), events_(events), exchange_(clock_, pace_) {}

    // Marks what the job writes, over line (which the run opens when it starts); groups
    // are what SelectedItems writes (the other jobs know their own). The run's first step
    // is the tick kStartPeriodMs later. The line must outlive the run.
    void MarkJob(Job job, const GroupSet& groups, panel_link::Transport& line);

    // One step.
    void OnTimer(Trigger trigger);

    // Ends a run that is going, or one that a job has marked but not yet started: timer
    // cancelled, files and line closed, RunEnded heard as Stopped. What the panel accepted
    // so far stays written. Does nothing when no run is going.
    void Stop();
    // A job is marked or a run is going.
    bool Busy() const { return running_ || pending_; }
    bool Running() const { return running_; }
    RunOutcome Outcome() const { return outcome_; }

    // The parts, for those who watch a run.
    const JobCursor& Cursor() const { return cursor_; }
    const FrameExchange& Exchange() const { return exchange_; }
    const AnswerPace& Pace() const { return pace_; }
    // The run going, or the last one as it ended; all zero before any run has started.
    RunProgress Progress() const { return meter_.At(clock_.NowMs()); }

    // Who keeps track of what the panel holds; nullptr for nobody. Not owned.
    void SetObserver(download::RunObserver* observer) { observer_ = observer; }

    // Where the run reads the job's bytes from: nullptr for the files at the paths below.
    // Not owned; a test puts in one whose reads fail.
    void SetJobFile(download::JobFile* file) { cursor_.SetFile(file); }

    // Where the run finds its files: the site's (the current directory's names unless set).
    std::string imagePath = model::kImageFileName;
    std::string voicePath = kVoiceFileName;

  private:
    bool Start();
    bool FailStart(RunFailure failure, const std::string& detail);
    // Sends the job's next frame, or ends the run when the job is through.
    void SendNext(Trigger trigger);
    void SendSlice(const Slice& slice, Trigger trigger);
    download::RunStart ObservedStart() const;
    // The one way every run ends, done, failed, stopped or refused at its start.
    void End(RunOutcome outcome, RunFailure failure = RunFailure::None,
             const std::string& detail = "");

    RunClock& clock_;
    RunEvents& events_;
    panel_link::Transport* line_ = nullptr;       // the line the job was marked for
    panel_link::Transport* transport_ = nullptr;  // the line of the run going, from its start
    panel_link::AccessCode code_{};
    JobCursor cursor_;
    // The slice of the frame going out or outstanding, its bytes in outstandingData_.
    std::array<uint8_t, panel_link::kMaxFrameData> outstandingData_{};
    download::FrameSlice outstanding_;
    AnswerPace pace_;
    FrameExchange exchange_;
    ProgressMeter meter_;
    bool running_ = false;
    bool pending_ = false;  // marked, first tick not yet come
    RunOutcome outcome_ = RunOutcome::None;
    download::RunObserver* observer_ = nullptr;
};

}  // namespace download
