#pragma once
// The write run: one step per call of the main window's timer handler (trigger 1 from
// timer 1, trigger 2 from a datagram of the panel). It sends one data frame at a time
// and moves on only when the panel accepts it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "download/download_group.h"
#include "link/download_frame.h"
#include "model/config_image.h"
#include "platform/file.h"

// What the run needs of the main window.
class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual void SetRunTimer(unsigned periodMs) = 0;  // timer 1
    virtual void KillRunTimer() = 0;
    virtual void ShowStatus(const std::string& text) = 0;  // edit 1024
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void EnableMainControls(bool failed) = 0;
    virtual int SelectedComIndex() const = 0;  // port box 1000, -1 when none
    virtual int64_t NowMs() const = 0;
};

// The serial channel, as the run uses it.
class SerialLine {
  public:
    virtual ~SerialLine() = default;
    virtual bool Open(int port, int baud) = 0;
    virtual bool Close() = 0;
    virtual int Write(const uint8_t* data, int count) = 0;
    virtual int Read(uint8_t* buffer, int limit) = 0;
};

// The UDP channel, as the run uses it.
class UdpLink {
  public:
    virtual ~UdpLink() = default;
    virtual bool IsTransport() const = 0;  // once started, every run goes over UDP
    virtual bool IsStarted() const = 0;
    virtual Ipv4Octets LocalAddress() const = 0;
    virtual void Send(std::span<const uint8_t> datagram) = 0;
    // The datagram the panel sent last, exactly the bytes that arrived; taking it empties
    // the buffer so a later, shorter datagram never shows bytes of this one.
    virtual std::vector<uint8_t> TakeDatagram() = 0;
    // A run is starting: forget which port the last run's answers came from.
    virtual void BeginRun() = 0;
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
    std::vector<uint8_t> lastDatagram;
    int64_t lastSentMs = 0;  // when the outstanding frame last went out
    RunOutcome outcome = RunOutcome::None;
};

class DownloadRun {
  public:
    static constexpr unsigned kStartPeriodMs = 300;
    static constexpr unsigned kStepPeriodMs = 150;
    static constexpr unsigned kRetryPeriodMs = 500;
    static constexpr unsigned kBusyPeriodMs = 200;
    static constexpr int kMaxLooks = 10;
    static constexpr int kSerialAnswerLimit = 15;
    static constexpr int kSerialDrainLimit = 200;
    static constexpr int kBaud = 9600;

    DownloadRun(RunHost& host, SerialLine& serial, UdpLink& udp)
        : host_(host), serial_(serial), udp_(udp) {}

    enum class Job { Names, SelectedItems, AllParameters, BootFile, VoiceFile };
    // Marks what the job writes; checkedBoxes are the main-window check boxes ticked now.
    // The caller locks the controls and sets timer 1 to kStartPeriodMs.
    void MarkJob(Job job, std::span<const int> checkedBoxes);

    // One step. trigger 1: timer 1; trigger 2: a datagram from the panel.
    void OnTimer(int trigger);

    // Ends a run that is going, or one that a job has marked but not yet started: timer
    // killed, files and serial port closed, controls unlocked. No message is shown; what
    // the panel accepted so far stays written. Does nothing when no run is going.
    void Stop();
    // A job is marked or a run is going.
    bool Busy() const { return s_.running || pending_; }

    const DownloadRunState& State() const { return s_; }

    // Where the run finds its files (the current directory unless a test says otherwise).
    std::string imagePath = kImageFileName;
    std::string voicePath = kVoiceFileName;

  private:
    bool Start();
    bool FailStart(const std::string& message);
    // True when the answer accepted the outstanding frame.
    bool HandleAnswer(int trigger);
    void AdvanceAndSend(int trigger);
    void Send(std::span<const uint8_t> frame);
    void SendAgain();
    void Done();
    void Fail();
    void CloseFiles();
    bool IsUdp() const { return udp_.IsTransport(); }
    bool TakeBytes(uint8_t* out, uint32_t count);

    RunHost& host_;
    SerialLine& serial_;
    UdpLink& udp_;
    DownloadRunState s_;
    AccessCode code_{};
    ConfigImage image_;
    platform::BinaryFile voice_;
    bool pending_ = false;  // marked, first tick not yet come
};
