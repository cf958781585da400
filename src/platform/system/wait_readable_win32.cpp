// Windows side of the loop's wait. Sockets are waited for with select(); a serial line
// (a C runtime descriptor of a COM handle) cannot be, so while one is watched the wait
// goes in short slices and looks at the line's input queue between them.

#include <algorithm>
#include <chrono>
#include <io.h>
#include <windows.h>
#include <winsock2.h>

#include "platform/system/wait_readable.h"

namespace platform {
namespace {

// How long a byte on a watched serial line may wait before the loop sees it.
constexpr int kSerialSliceMs = 5;

bool IsSocket(int fd) {
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(static_cast<unsigned>(fd)), SOL_SOCKET, SO_TYPE,
                        reinterpret_cast<char*>(&type), &length) == 0;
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

std::vector<int> Poll(const std::vector<int>& sockets, const std::vector<int>& lines, int waitMs) {
    std::vector<int> ready;
    for (const int fd : lines) {
        if (LineHasNews(fd)) ready.push_back(fd);
    }
    if (!ready.empty()) waitMs = 0;
    if (sockets.empty()) {
        if (waitMs > 0) ::Sleep(static_cast<DWORD>(waitMs));
        return ready;
    }
    fd_set readable;
    FD_ZERO(&readable);
    for (const int fd : sockets) FD_SET(static_cast<SOCKET>(static_cast<unsigned>(fd)), &readable);
    timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &timeout) > 0) {
        for (const int fd : sockets) {
            if (FD_ISSET(static_cast<SOCKET>(static_cast<unsigned>(fd)), &readable)) {
                ready.push_back(fd);
            }
        }
    }
    return ready;
}

}  // namespace

std::vector<int> WaitReadable(const std::vector<int>& fds, int waitMs) {
    std::vector<int> sockets;
    std::vector<int> lines;
    for (const int fd : fds) (IsSocket(fd) ? sockets : lines).push_back(fd);
    // select() takes at most FD_SETSIZE sockets; the tool watches one or two.
    if (sockets.size() > FD_SETSIZE) sockets.resize(FD_SETSIZE);
    waitMs = std::max(waitMs, 0);
    if (lines.empty()) return Poll(sockets, lines, waitMs);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int slice = static_cast<int>(std::clamp<int64_t>(left.count(), 0, kSerialSliceMs));
        std::vector<int> ready = Poll(sockets, lines, slice);
        if (!ready.empty() || slice == 0) return ready;
    }
}

void SleepMs(int ms) { ::Sleep(static_cast<DWORD>(std::max(ms, 0))); }

}  // namespace platform
