#include <algorithm>
#include <chrono>
#include <climits>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/qt/qt_backend.h"

namespace platform {

namespace {
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Window timers raise shorter periods to 10 ms; a zero-period QTimer would spin.
constexpr unsigned kMinimumPeriodMs = 10;
}  // namespace

// The callbacks sit behind shared pointers so that one which replaces or kills its own
// timer (or watch) while it runs is not destroyed under its own feet.
struct QtEventLoop::Timer {
    QTimer* timer = nullptr;
    Callback onTick;
};

struct QtEventLoop::Watch {
    QSocketNotifier* notifier = nullptr;
    Callback onReadable;
};

QtEventLoop::QtEventLoop() : base_(SteadyMs()), parent_(std::make_unique<QObject>()) {}

// parent_ goes last and takes every timer and notifier with it.
QtEventLoop::~QtEventLoop() = default;

int64_t QtEventLoop::NowMs() const { return SteadyMs() - base_; }

void QtEventLoop::SetTimer(const void* owner, int id, unsigned periodMs,
                           std::function<void()> onTick) {
    const Key key{owner, id};
    std::unique_ptr<Timer>& slot = timers_[key];
    if (!slot) {
        slot = std::make_unique<Timer>();
        slot->timer = new QTimer(parent_.get());
        slot->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(slot->timer, &QTimer::timeout, slot->timer, [this, key] { Fire(key); });
    }
    slot->onTick = std::make_shared<std::function<void()>>(std::move(onTick));
    unsigned period = std::clamp<unsigned>(periodMs, kMinimumPeriodMs, INT_MAX);
    slot->timer->start(static_cast<int>(period));  // restarts a running timer
}

void QtEventLoop::Fire(const Key& key) {
    auto it = timers_.find(key);
    if (it == timers_.end()) return;
    Callback onTick = it->second->onTick;
    (*onTick)();
}

void QtEventLoop::KillTimer(const void* owner, int id) {
    auto it = timers_.find({owner, id});
    if (it == timers_.end()) return;
    it->second->timer->stop();
    it->second->timer->deleteLater();  // it may be the one emitting right now
    timers_.erase(it);
}

void QtEventLoop::KillTimers(const void* owner) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == owner) {
            it->second->timer->stop();
            it->second->timer->deleteLater();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool QtEventLoop::HasTimer(const void* owner, int id) const {
    return timers_.count({owner, id}) != 0;
}

int QtEventLoop::TimerPeriod(const void* owner, int id) const {
    auto it = timers_.find({owner, id});
    return it == timers_.end() ? -1 : it->second->timer->interval();
}

void QtEventLoop::WatchReadable(int fd, std::function<void()> onReadable) {
    std::unique_ptr<Watch>& slot = watches_[fd];
    if (!slot) {
        slot = std::make_unique<Watch>();
        slot->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, parent_.get());
        QObject::connect(slot->notifier, &QSocketNotifier::activated, slot->notifier,
                         [this, fd] { Readable(fd); });
    }
    slot->onReadable = std::make_shared<std::function<void()>>(std::move(onReadable));
    slot->notifier->setEnabled(true);
}

void QtEventLoop::Readable(int fd) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    Callback onReadable = it->second->onReadable;
    (*onReadable)();
}

void QtEventLoop::Unwatch(int fd) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    // Disabled at once: the descriptor is about to be closed and may be reused.
    it->second->notifier->setEnabled(false);
    it->second->notifier->deleteLater();
    watches_.erase(it);
}

}  // namespace platform
