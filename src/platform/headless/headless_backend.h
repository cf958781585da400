#pragma once
// Headless backend: controls held in memory by the dialogs themselves, message boxes
// recorded, modal dialogs answered by scripts, and an event loop whose clock is either
// injected (tests advance it) or real (the command-line front end).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/backend.h"
#include "platform/system/event_loop.h"

namespace platform {

class Dialog;

class HeadlessEventLoop : public EventLoop {
  public:
    enum class Clock { Injected, Real };
    explicit HeadlessEventLoop(Clock clock = Clock::Injected);

    int64_t NowMs() const override;
    void SetTimer(const void* owner, int id, unsigned periodMs,
                  std::function<void()> onTick) override;
    void KillTimer(const void* owner, int id) override;
    void KillTimers(const void* owner) override;
    bool HasTimer(const void* owner, int id) const override;
    void WatchReadable(int fd, std::function<void()> onReadable) override;
    void Unwatch(int fd) override;

    // Injected clock: moves time forward by ms, firing every timer that falls due on the
    // way, in time order, each seeing NowMs() at its due time.
    void Advance(int64_t ms);
    // Injected clock: jumps to the next due timer and fires it. False when none is set.
    bool FireNextTimer();
    // When the next timer falls due on the loop's clock; nullopt when none is set.
    std::optional<int64_t> NextTimerDueMs() const;
    // Waits up to waitMs of real time for a watched socket to become readable and
    // dispatches every one that is. Returns the number of notifications dispatched.
    int PollSockets(int waitMs);
    // Runs until done() holds or timeoutMs passes (of the loop's clock); false on timeout.
    // With the injected clock, each step first gives sockets up to graceMs of real time to
    // deliver (the peer may be another process), then jumps to the next due timer.
    bool RunUntil(const std::function<bool()>& done, int64_t timeoutMs, int graceMs = 20);

    std::optional<unsigned> TimerPeriod(const void* owner, int id) const;
    std::optional<int64_t> TimerDue(const void* owner, int id) const;
    size_t TimerCount() const { return timers_.size(); }

  private:
    struct Timer {
        unsigned period;
        int64_t due;
        uint64_t serial;  // bumps on every set, so a replaced timer is not fired twice
        std::function<void()> onTick;
    };
    using Key = std::pair<const void*, int>;
    std::optional<Key> NextDue() const;
    void Fire(const Key& key);

    Clock clock_;
    // Injected clock. Atomic because a simulated peer in another thread of the test may
    // read its time from it (NowMs), though only the loop's thread moves it.
    std::atomic<int64_t> now_ = 0;
    int64_t realBase_ = 0;
    uint64_t serial_ = 0;
    std::map<Key, Timer> timers_;
    std::map<int, std::function<void()>> sockets_;
};

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(HeadlessEventLoop::Clock clock = HeadlessEventLoop::Clock::Injected);
    ~HeadlessBackend() override;

    EventLoop& Loop() override { return loop_; }
    HeadlessEventLoop& Headless() { return loop_; }
    int RunModal(Dialog& dlg) override;
    void Show(Dialog& dlg) override;
    void Forget(Dialog& dlg) override {}
    void MessageBox(Dialog* owner, const std::string& text) override;
    bool AskYesNo(Dialog* owner, const std::string& text) override;
    SaveAnswer AskSaveChanges(Dialog* owner, const std::string& text) override;

    // Every message box shown, in order.
    const std::vector<std::string>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }
    // Called for each message box as it is shown (the command line prints it).
    std::function<void(const std::string&)> onMessage;

    // Every yes/no question asked, in order.
    const std::vector<std::string>& Questions() const { return questions_; }
    // The answer to the next question not yet answered by an earlier scripted answer.
    // A question with no scripted answer is answered no, as closing the box would.
    void ExpectAnswer(bool yes) { answers_.push_back(yes); }
    // Called for each question as it is asked, before it is answered (a test may let
    // time pass here, as a person reading the question does).
    std::function<void(const std::string&)> onQuestion;

    // A box or question is open while its onMessage or onQuestion hook runs; closing it
    // then (CloseMessageBox) makes the question answer "否" without taking a scripted
    // answer. The texts of the boxes and questions the program closed, in order.
    void CloseMessageBox(Dialog* owner) override;
    const std::vector<std::string>& ClosedBoxes() const { return closed_; }

    // Folder and file choosers: each answers with the next scripted path of its kind, or
    // cancels (an empty path) when none is left. Every chooser opened is logged.
    bool HasChoosers() const override { return choosers; }
    // False for a front end where nobody could answer a chooser (the command line).
    bool choosers = true;
    std::string ChooseFolder(Dialog* owner, const std::string& title,
                             const std::string& startDir) override;
    std::string ChooseFile(Dialog* owner, const std::string& title, const std::string& startDir,
                           const std::string& pattern) override;
    // The save chooser answers from the file answers, as the system's file dialog would.
    std::string ChooseSaveFile(Dialog* owner, const std::string& title,
                               const std::string& startDir, const std::string& suggestedName,
                               const std::string& pattern) override;
    void ExpectFolder(std::string path) { folders_.push_back(std::move(path)); }
    void ExpectFile(std::string path) { files_.push_back(std::move(path)); }
    struct Chooser {
        bool folder;
        std::string title;
        std::string startDir;
        std::string pattern;        // file choosers: the names offered
        std::string suggestedName;  // save choosers: the name filled in
        bool save = false;
    };
    const std::vector<Chooser>& Choosers() const { return choosers_; }
    // Every question whether to save changes, in order, and the answers to the next ones.
    // One with no scripted answer is answered "取消", as closing the box would.
    const std::vector<std::string>& SaveQuestions() const { return saveQuestions_; }
    void ExpectSaveAnswer(SaveAnswer answer) { saveAnswers_.push_back(answer); }

    // The next modal run of dialog dialogId runs script (after InitDialog) instead of
    // waiting; a modal dialog that no script ends is closed with IDCANCEL.
    using ModalScript = std::function<void(Dialog&)>;
    void ExpectModal(int dialogId, ModalScript script);
    // Used for every modal dialog that has no queued script.
    ModalScript defaultModal;
    // Dialog numbers of the modal runs so far, in order.
    const std::vector<int>& ModalLog() const { return modalLog_; }

  private:
    // The boxes whose hooks are running, innermost last: their texts and whether the
    // program has closed them.
    struct OpenBox {
        const Dialog* owner;
        std::string text;
        bool closed = false;
    };
    // Runs hook with the box open; false when the program closed it meanwhile.
    bool WhileOpen(Dialog* owner, const std::string& text,
                   const std::function<void(const std::string&)>& hook);

    HeadlessEventLoop loop_;
    std::vector<OpenBox> open_;
    std::vector<std::string> closed_;
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    std::deque<bool> answers_;
    std::deque<std::string> folders_;
    std::deque<std::string> files_;
    std::vector<Chooser> choosers_;
    std::vector<std::string> saveQuestions_;
    std::deque<SaveAnswer> saveAnswers_;
    std::deque<std::pair<int, ModalScript>> scripts_;
    std::vector<int> modalLog_;
};

}  // namespace platform
