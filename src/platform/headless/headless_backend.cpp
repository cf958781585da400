#include "platform/headless/headless_backend.h"

#include <chrono>
#include <limits>

#include "platform/dialog/dialog.h"
#include "platform/system/wait_readable.h"

namespace platform {

namespace {
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// realBase_ makes real time count from about 0 at construction, as the injected clock does.
HeadlessEventLoop::HeadlessEventLoop(Clock clock) : clock_(clock), realBase_(SteadyMs()) {}

int64_t HeadlessEventLoop::NowMs() const {
    return clock_ == Clock::Injected ? now_.load() : SteadyMs() - realBase_;
}

void HeadlessEventLoop::SetTimer(const void* owner, int id, unsigned periodMs,
                                 std::function<void()> onTick) {
    // Setting an existing owner and id replaces the entry: the period restarts from now, and the
    // new serial puts it behind timers already due at the same moment.
    timers_[{owner, id}] = Timer{periodMs, NowMs() + periodMs, ++serial_, std::move(onTick)};
}

void HeadlessEventLoop::KillTimer(const void* owner, int id) { timers_.erase({owner, id}); }

void HeadlessEventLoop::KillTimers(const void* owner) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        it = it->first.first == owner ? timers_.erase(it) : std::next(it);
    }
}

bool HeadlessEventLoop::HasTimer(const void* owner, int id) const {
    return timers_.count({owner, id}) != 0;
}

void HeadlessEventLoop::WatchReadable(int fd, std::function<void()> onReadable) {
    sockets_[fd] = std::move(onReadable);
}

void HeadlessEventLoop::Unwatch(int fd) { sockets_.erase(fd); }

// The map is ordered by owner address, so ties on due time are settled by serial: of two timers
// due at 300, the one set first wins. Empty when no timer is set.
std::optional<HeadlessEventLoop::Key> HeadlessEventLoop::NextDue() const {
    std::optional<Key> best;
    int64_t bestDue = std::numeric_limits<int64_t>::max();
    uint64_t bestSerial = 0;
    for (const auto& [key, t] : timers_) {
        if (t.due < bestDue || (t.due == bestDue && t.serial < bestSerial)) {
            best = key;
            bestDue = t.due;
            bestSerial = t.serial;
        }
    }
    return best;
}

// Reschedules first, because the handler may erase the entry and leave t dangling. A zero period
// counts as 1 ms; otherwise Advance would find the same timer due forever. On the real clock, a
// 100 ms timer due at 1000 but reached at 1350 moves to 1350, not 1100, so the missed ticks shrink
// to one.
void HeadlessEventLoop::Fire(const Key& key) {
    auto it = timers_.find(key);
    if (it == timers_.end()) return;
    Timer& t = it->second;
    // Repeats until killed; a real clock that fell behind does not fire a burst of
    // ticks to catch up, as window timers do not.
    t.due += t.period == 0 ? 1 : t.period;
    if (clock_ == Clock::Real) t.due = std::max(t.due, NowMs());
    auto onTick = t.onTick;  // the handler may replace or kill the timer
    onTick();
}

void HeadlessEventLoop::Advance(int64_t ms) {
    int64_t until = now_ + ms;
    for (;;) {
        auto key = NextDue();
        if (!key || timers_[*key].due > until) break;
        now_ = std::max(now_.load(), timers_[*key].due);
        Fire(*key);
    }
    now_ = until;
}

std::optional<int64_t> HeadlessEventLoop::NextTimerDueMs() const {
    const auto key = NextDue();
    if (!key) return std::nullopt;
    return timers_.at(*key).due;
}

bool HeadlessEventLoop::FireNextTimer() {
    auto key = NextDue();
    if (!key) return false;
    if (clock_ == Clock::Injected) now_ = std::max(now_.load(), timers_[*key].due);
    Fire(*key);
    return true;
}

int HeadlessEventLoop::PollSockets(int waitMs) {
    if (sockets_.empty()) return 0;
    // Polls a snapshot of the descriptors, since handlers may watch or unwatch while the results
    // are being walked.
    std::vector<int> fds;
    for (const auto& [fd, cb] : sockets_) fds.push_back(fd);
    int dispatched = 0;
    for (const int fd : WaitReadable(fds, waitMs)) {
        auto it = sockets_.find(fd);
        if (it == sockets_.end()) continue;  // an earlier handler closed it
        // A copy, so the handler can unwatch its own descriptor while running.
        auto cb = it->second;
        cb();
        ++dispatched;
    }
    return dispatched;
}

// done() is tested before the deadline, so a zero timeout still succeeds if the condition already
// holds. Each pass dispatches ready sockets or at most one timer, then tests again.
bool HeadlessEventLoop::RunUntil(const std::function<bool()>& done, int64_t timeoutMs,
                                 int graceMs) {
    int64_t deadline = NowMs() + timeoutMs;
    while (!done()) {
        if (NowMs() >= deadline) return false;
        if (clock_ == Clock::Injected) {
            if (PollSockets(graceMs) > 0) continue;
            auto key = NextDue();
            if (!key) {
                // With no timer and no socket nothing further can happen, so it gives up without
                // running the clock to the deadline.
                if (sockets_.empty()) return done();
                // Only a socket can end the wait: let the injected clock run on with the
                // real time spent waiting, so the deadline still comes.
                now_ += std::max(graceMs, 1);
                continue;
            }
            // With a deadline of 500 and a timer due at 600, the clock stops at 500 and the timer
            // stays pending; one due at exactly 500 still fires.
            if (timers_[*key].due > deadline) {
                now_ = deadline;
                return done();
            }
            FireNextTimer();
        } else {
            auto key = NextDue();
            // Caps a wait at 100 ms so that done() is tested regularly even with no timer near.
            int64_t wait = 100;
            if (key) wait = std::max<int64_t>(0, timers_[*key].due - NowMs());
            wait = std::min<int64_t>(wait, std::max<int64_t>(0, deadline - NowMs()));
            if (PollSockets(static_cast<int>(wait)) > 0) continue;
            // PollSockets returns at once when nothing is watched, so the wait has to be slept
            // here to avoid spinning.
            if (sockets_.empty() && wait > 0) {
                SleepMs(static_cast<int>(wait));
            }
            key = NextDue();
            if (key && timers_[*key].due <= NowMs()) Fire(*key);
        }
    }
    return true;
}

std::optional<unsigned> HeadlessEventLoop::TimerPeriod(const void* owner, int id) const {
    auto it = timers_.find({owner, id});
    if (it == timers_.end()) return std::nullopt;
    return it->second.period;
}

// In NowMs() time. Inside a timer's own handler this is already the next due time.
std::optional<int64_t> HeadlessEventLoop::TimerDue(const void* owner, int id) const {
    auto it = timers_.find({owner, id});
    if (it == timers_.end()) return std::nullopt;
    return it->second.due;
}

HeadlessBackend::HeadlessBackend(HeadlessEventLoop::Clock clock) : loop_(clock) {}

HeadlessBackend::~HeadlessBackend() {
    // Uninstalls itself only while it is the current backend, leaving another one installed in its
    // place alone.
    if (HasBackend() && &CurrentBackend() == this) InstallBackend(nullptr);
}

int HeadlessBackend::RunModal(Dialog& dlg) {
    modalLog_.push_back(dlg.Id());
    dlg.InitDialog();
    ModalScript script;
    // Takes the first script queued for this dialog and leaves the others: with 5, 7, 5 queued,
    // running 7 leaves 5, 5. It is removed before it runs, so it can queue scripts or open further
    // dialogs itself. It is used up even if InitDialog already closed the dialog.
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (it->first == dlg.Id()) {
            script = std::move(it->second);
            scripts_.erase(it);
            break;
        }
    }
    if (!script) script = defaultModal;
    if (script && dlg.IsOpen()) script(dlg);
    if (dlg.IsOpen()) dlg.EndDialog(IDCANCEL);
    return dlg.Result();
}

void HeadlessBackend::Show(Dialog& dlg) { dlg.InitDialog(); }

bool HeadlessBackend::WhileOpen(Dialog* owner, const std::string& text,
                                const std::function<void(const std::string&)>& hook) {
    if (!hook) return true;
    open_.push_back({owner, text});
    const size_t at = open_.size() - 1;
    hook(text);
    const bool closed = open_[at].closed;
    open_.resize(at);
    return !closed;
}

void HeadlessBackend::CloseMessageBox(Dialog* owner) {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->owner != owner || it->closed) continue;
        it->closed = true;
        closed_.push_back(it->text);
        return;
    }
}

void HeadlessBackend::MessageBox(Dialog* owner, const std::string& text) {
    messages_.push_back(text);
    WhileOpen(owner, text, onMessage);
}

bool HeadlessBackend::AskYesNo(Dialog* owner, const std::string& text) {
    questions_.push_back(text);
    if (!WhileOpen(owner, text, onQuestion)) return false;
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

std::string HeadlessBackend::ChooseFolder(Dialog* owner, const std::string& title,
                                         const std::string& startDir) {
    choosers_.push_back({true, title, startDir, {}, {}, false});
    if (folders_.empty()) return {};
    std::string path = std::move(folders_.front());
    folders_.pop_front();
    return path;
}

std::string HeadlessBackend::ChooseFile(Dialog* owner, const std::string& title,
                                       const std::string& startDir, const std::string& pattern) {
    choosers_.push_back({false, title, startDir, pattern, {}, false});
    if (files_.empty()) return {};
    std::string path = std::move(files_.front());
    files_.pop_front();
    return path;
}

std::string HeadlessBackend::ChooseSaveFile(Dialog* owner, const std::string& title,
                                           const std::string& startDir,
                                           const std::string& suggestedName,
                                           const std::string& pattern) {
    choosers_.push_back({false, title, startDir, pattern, suggestedName, true});
    if (files_.empty()) return {};
    std::string path = std::move(files_.front());
    files_.pop_front();
    return path;
}

SaveAnswer HeadlessBackend::AskSaveChanges(Dialog* owner, const std::string& text) {
    saveQuestions_.push_back(text);
    if (saveAnswers_.empty()) return SaveAnswer::Cancel;
    const SaveAnswer answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
}

void HeadlessBackend::ExpectModal(int dialogId, ModalScript script) {
    scripts_.emplace_back(dialogId, std::move(script));
}

}  // namespace platform
