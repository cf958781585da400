#pragma once
// The write run: one step per call of the main window's timer handler (a tick of timer 1,
// or an answer of the panel that has arrived: a datagram, or a complete answer buffered by
// the serial port). It sends one data frame at a time and moves on only when the panel
// accepts it.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download/download_group.h"
#include "download/run_observer.h"
#include "link/download_frame.h"
#include "link/transport.h"
#include "model/config_image.h"
#include "platform/system/file.h"

namespace download {

// What the run needs of the main window.
class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual void SetRunTimer(unsigned periodMs) = 0;  // timer 1
    virtual void KillRunTimer() = 0;
    virtual void ShowStatus(const std::string& text) = 0;  // edit 1024
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void EnableMainControls(bool failed) = 0;
    virtual int SelectedComIndex() const = 0;  // the port box, -1 when none
    virtual int64_t NowMs() const = 0;
    // The line the main window has chosen now; a run keeps the one it started with.
    virtual panel_link::Transport& CurrentTransport() = 0;
};

// How the last run ended, so that callers need not read message texts.
enum class RunOutcome { None, Done, Failed, Stopped, NotStarted };

struct DownloadRunState {
    std::array<bool, kGroupCount> selected{};
    bool bootJob = false;
    bool voiceJob = false;
    uint32_t total[kGroupCount][kMaxGroupEntries] = {};
    uint32_t sent[kGroupCount][kMaxGroupEntries] = {};
    uint8_t group = 0;
    uint8_t entry = 0;
    uint32_t address = 0;
    uint32_t voiceLength = 0;
    bool running = false;
    bool awaitingAnswer = false;
    uint8_t retries = 0;
    uint8_t comPort = 0;
    std::vector<uint8_t> lastFrame;
    int64_t lastSentMs = 0;  // when anything last went out to the panel
    RunOutcome outcome = RunOutcome::None;

    // Send times of the sends (data frames, resends, reply frames) whose answer may
    // still come, oldest first: at most one entry a send, popped by each answer and
    // dropped once older than the horizon.
    std::deque<int64_t> inFlight;
    // A frame was accepted while sends of it were still in flight: the next frame waits
    // until they are answered or have aged past the horizon.
    bool draining = false;
    uint64_t sends = 0;         // everything sent to the panel in this run: frames and replies
    int64_t frameSentMs = 0;    // when the outstanding frame first went out
    bool frameSampled = false;  // its answer time has been taken
    std::vector<int64_t> answerTimes;  // the last kAnswerSamples answer times, oldest first
    bool replyPending = false;         // a refusal is waiting for its reply frame's step
    bool replyBusy = false;            // that refusal was a busy answer
    std::array<uint8_t, 2> replyTo{};  // bytes 0 and 1 of that refusal
    int64_t lastReplyMs = 0;
    bool replySent = false;  // a reply frame has gone out in this run

    // How far the run has come: bytes of the run's data (image slices, map text, voice
    // file and its trailer) that the panel has accepted, of all it is to get.
    uint64_t totalBytes = 0;
    uint64_t doneBytes = 0;
    uint32_t frameBytes = 0;  // data bytes of the outstanding frame
    int64_t startedMs = 0;    // when the run started (its first tick)
    int64_t endedMs = 0;      // when it ended; meaningful once it is not running
};

// What the window shows of a run: bytes accepted of the run's total, the time since its
// start, and the time left at the pace so far (nullopt until that pace is known).
struct RunProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    int64_t elapsedMs = 0;
    std::optional<int64_t> leftMs;
};

// The time the rest takes at the pace so far: (total - done) bytes at done bytes per
// elapsedMs. Unknown before kPaceMinElapsedMs have passed or anything was accepted: the
// first frames, with the start's wait in them, say little of the pace.
inline constexpr int64_t kPaceMinElapsedMs = 1000;
std::optional<int64_t> EstimateLeftMs(uint64_t done, uint64_t total, int64_t elapsedMs);

class DownloadRun {
  public:
    static constexpr unsigned kStartPeriodMs = 300;
    static constexpr unsigned kStepPeriodMs = 150;
    static constexpr unsigned kRetryPeriodMs = 500;
    static constexpr unsigned kBusyPeriodMs = 200;
    static constexpr int kMaxLooks = 10;
    static constexpr int kAnswerSamples = 8;
    static constexpr unsigned kMaxWaitMs = 3000;
    // An answer later than this after its send is taken as never coming.
    static constexpr int64_t kMinHorizonMs = 1000;
    static constexpr int64_t kRefusalLimitMs = 60000;

    explicit DownloadRun(RunHost& host) : host_(host) {}

    // What calls a step: a tick of timer 1, or an answer of the panel that has arrived.
    enum class Trigger { Tick, AnswerArrived };

    enum class Job { Names, SelectedItems, AllParameters, BootFile, VoiceFile };
    // Marks what the job writes; groups are what SelectedItems writes (the other jobs
    // know their own). The caller locks the controls and sets timer 1 to kStartPeriodMs.
    void MarkJob(Job job, const GroupSet& groups);

    // One step.
    void OnTimer(Trigger trigger);

    // How long a data frame gets to be answered before the tick after it counts as no
    // answer: three times the median of the recent answer times, within kStepPeriodMs
    // and kMaxWaitMs; kStepPeriodMs until an answer time is known.
    unsigned WaitMs() const;
    // The wait for the frame just sent: WaitMs(), and over the serial port never less
    // than a step more than the frame and its answer take on the line.
    unsigned LookMs() const;

    // Ends a run that is going, or one that a job has marked but not yet started: timer
    // killed, files and transport closed, controls unlocked. No message is shown; what
    // the panel accepted so far stays written. Does nothing when no run is going.
    void Stop();
    // A job is marked or a run is going.
    bool Busy() const { return s_.running || pending_; }

    const DownloadRunState& State() const { return s_; }
    // The run going, or the last one as it ended; all zero before any run has started.
    RunProgress Progress() const;

    // Who keeps track of what the panel holds; nullptr for nobody. Not owned.
    void SetObserver(download::RunObserver* observer) { observer_ = observer; }

    // Where the run finds its files (the current directory unless a test says otherwise).
    std::string imagePath = model::kImageFileName;
    std::string voicePath = kVoiceFileName;

  private:
    bool Start();
    // Opens what the job reads (the image, or the voice file) and sizes its entries; the
    // refusal to show when it cannot, or null.
    const char* OpenJobSource();
    // Moves past an entry with nothing (more) to send; past the last group the job is done.
    void StepPastFinishedEntry();
    // Where the current entry's bytes go in the panel's memory.
    uint32_t EntryAddress() const;
    bool FailStart(const std::string& message);
    enum class Read { Ignored, NoAnswer, Answer };
    // True when the answer accepted the outstanding frame.
    bool HandleAnswer(Trigger trigger);
    // What trigger brought; an answer's bytes land in answer.
    Read ReadAnswer(Trigger trigger, std::vector<uint8_t>& answer);
    // A tick that comes too soon for a look, or for a held-back reply frame: handled.
    bool TickTooEarly();
    void NoAnswer();
    // After an accepted frame: true while earlier sends may still draw an answer, with a
    // tick set for when the oldest of them ages past the horizon.
    bool Draining(Trigger trigger);
    int64_t HorizonMs() const;
    void Refused(std::span<const uint8_t> answer, Trigger trigger);
    void SendReply();
    // An answer that arrived while no frame was outstanding still draws from inFlight.
    void AnswerWhileStepping();
    void ExpireInFlight();
    void TakeAnswerTime();
    void ResetExchange();
    void AdvanceAndSend(Trigger trigger);
    // Moves to the next frame and sends it, or ends the run, or takes an empty step: true.
    // False when the observer passed over the frame and the run goes on to the next.
    bool SendNext(Trigger trigger);
    download::RunStart ObservedStart() const;
    // Sends lastFrame, a new frame, and starts its timing; SendAgain resends it.
    void SendFirst();
    void SendAgain();
    // Books a send that just went out: it may draw an answer.
    void NoteSend();
    unsigned ReplyPeriodMs() const;
    void Done();
    void Fail();
    void CloseFiles();
    bool TakeBytes(uint8_t* out, uint32_t count);

    RunHost& host_;
    panel_link::Transport* transport_ = nullptr;  // the line of the run going, from its start
    DownloadRunState s_;
    panel_link::AccessCode code_{};
    model::ConfigImage image_;
    platform::BinaryFile voice_;
    bool pending_ = false;  // marked, first tick not yet come
    download::RunObserver* observer_ = nullptr;
};

}  // namespace download
