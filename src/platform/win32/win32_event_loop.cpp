// The event loop on the thread's message queue. Timers are window timers of a hidden
// message-only window; a watched socket posts a message to that window when a datagram
// arrives (WSAAsyncSelect). Both are plain window messages, so they arrive inside any
// message loop the thread runs: a modal dialog's, a message box's, a menu's.
#include <algorithm>
#include <chrono>
#include <climits>
#include <io.h>

#include "platform/win32/win32_backend.h"

namespace platform {

namespace {

constexpr UINT kSocketMessage = WM_APP + 1;
constexpr UINT kPostedMessage = WM_APP + 2;
// Timer number 1 looks at the watched serial lines; the dialogs' timers count from 2.
constexpr UINT_PTR kLinePollTimer = 1;
// How long a byte on a watched serial line may wait before the loop sees it: the
// shortest period a window timer keeps.
constexpr UINT kLinePollMs = USER_TIMER_MINIMUM;
constexpr wchar_t kClassName[] = L"panelcfg.loop";

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SOCKET SocketOf(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

bool IsSocket(int fd) {
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(SocketOf(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                        &length) == 0;
}

// Bytes waiting on the line behind the descriptor, or a line that is gone: either way
// the reader has something to learn.
bool LineHasNews(int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return true;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(h, &errors, &status)) return true;
    return status.cbInQue > 0;
}

void RegisterClassOnce() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ::DefWindowProcW;  // replaced per window right after creation
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

}  // namespace

Win32EventLoop::Win32EventLoop() : base_(SteadyMs()), nextNumber_(kLinePollTimer + 1) {
    RegisterClassOnce();
    wnd_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (wnd_) {
        ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    }
}

Win32EventLoop::~Win32EventLoop() {
    for (const auto& [fd, watch] : watches_) {
        if (watch.socket) ::WSAAsyncSelect(SocketOf(fd), wnd_, 0, 0);
    }
    if (wnd_) {
        ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(wnd_);
    }
}

LRESULT CALLBACK Win32EventLoop::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<Win32EventLoop*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (loop) {
        switch (msg) {
            case WM_TIMER:
                if (wParam == kLinePollTimer) {
                    loop->PollLines();
                } else {
                    loop->Fire(wParam);
                }
                return 0;
            case kSocketMessage:
                // Errors are news for the reader as well: its receive call reports them.
                loop->Readable(static_cast<int>(wParam));
                return 0;
            case kPostedMessage:
                loop->RunPosted();
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(wnd, msg, wParam, lParam);
}

int64_t Win32EventLoop::NowMs() const { return SteadyMs() - base_; }

void Win32EventLoop::SetTimer(const void* owner, int id, unsigned periodMs,
                              std::function<void()> onTick) {
    const Key key{owner, id};
    Timer& timer = timers_[key];
    if (timer.number == 0) {
        timer.number = nextNumber_++;
        byNumber_[timer.number] = key;
    }
    // A callback that replaces its own timer keeps running on the old copy.
    timer.onTick = std::make_shared<std::function<void()>>(std::move(onTick));
    timer.period = std::clamp<unsigned>(periodMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    ::SetTimer(wnd_, timer.number, timer.period, nullptr);  // restarts a running one
}

void Win32EventLoop::Fire(UINT_PTR number) {
    auto key = byNumber_.find(number);
    if (key == byNumber_.end()) {
        ::KillTimer(wnd_, number);  // a WM_TIMER already queued for a killed timer
        return;
    }
    Callback onTick = timers_.at(key->second).onTick;
    (*onTick)();
}

void Win32EventLoop::KillTimer(const void* owner, int id) {
    auto it = timers_.find({owner, id});
    if (it == timers_.end()) return;
    ::KillTimer(wnd_, it->second.number);
    byNumber_.erase(it->second.number);
    timers_.erase(it);
}

void Win32EventLoop::KillTimers(const void* owner) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == owner) {
            ::KillTimer(wnd_, it->second.number);
            byNumber_.erase(it->second.number);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Win32EventLoop::HasTimer(const void* owner, int id) const {
    return timers_.count({owner, id}) != 0;
}

int Win32EventLoop::TimerPeriod(const void* owner, int id) const {
    auto it = timers_.find({owner, id});
    return it == timers_.end() ? -1 : static_cast<int>(it->second.period);
}

void Win32EventLoop::WatchReadable(int fd, std::function<void()> onReadable) {
    Watch& watch = watches_[fd];
    watch.onReadable = std::make_shared<std::function<void()>>(std::move(onReadable));
    watch.socket = IsSocket(fd);
    if (watch.socket) {
        ::WSAAsyncSelect(SocketOf(fd), wnd_, kSocketMessage, FD_READ);
    }
    UpdateLinePoll();
}

void Win32EventLoop::Unwatch(int fd) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    // The socket is about to be closed and its number may be reused: a notice already
    // queued for it finds no watch and is dropped.
    if (it->second.socket) ::WSAAsyncSelect(SocketOf(fd), wnd_, 0, 0);
    watches_.erase(it);
    UpdateLinePoll();
}

void Win32EventLoop::UpdateLinePoll() {
    const bool anyLine = std::any_of(watches_.begin(), watches_.end(),
                                     [](const auto& w) { return !w.second.socket; });
    if (anyLine) {
        ::SetTimer(wnd_, kLinePollTimer, kLinePollMs, nullptr);
    } else {
        ::KillTimer(wnd_, kLinePollTimer);
    }
}

void Win32EventLoop::Readable(int fd) {
    auto it = watches_.find(fd);
    if (it == watches_.end()) return;
    Callback onReadable = it->second.onReadable;
    (*onReadable)();
}

void Win32EventLoop::PollLines() {
    std::vector<int> ready;
    for (const auto& [fd, watch] : watches_) {
        if (!watch.socket && LineHasNews(fd)) ready.push_back(fd);
    }
    // A callback may unwatch another line: each is looked up again.
    for (int fd : ready) Readable(fd);
}

void Win32EventLoop::Post(std::function<void()> fn) {
    posted_.push_back(std::move(fn));
    ::PostMessageW(wnd_, kPostedMessage, 0, 0);
}

void Win32EventLoop::RunPosted() {
    if (posted_.empty()) return;
    std::function<void()> fn = std::move(posted_.front());
    posted_.pop_front();
    fn();
}

bool Win32EventLoop::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    const int64_t deadline = SteadyMs() + timeoutMs;
    while (!done()) {
        const int64_t left = deadline - SteadyMs();
        if (left <= 0) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
        MSG msg;
        while (!done() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

}  // namespace platform
