/*
 * Both waits rest on poll(): one watches descriptors for input, the other watches none and just
 * times out.
 */
#include <poll.h>

#include "platform/system/wait_readable.h"

namespace platform {

std::vector<int> WaitReadable(const std::vector<int>& fds, int waitMs) {
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (const int fd : fds) polled.push_back({fd, POLLIN, 0});
    std::vector<int> ready;
    // A negative timeout would block poll() forever, so it becomes 0; a signal ends the wait early
    // with an empty result.
    if (::poll(polled.data(), polled.size(), waitMs < 0 ? 0 : waitMs) <= 0) return ready;
    for (const pollfd& p : polled) {
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) ready.push_back(p.fd);
    }
    return ready;
}

// A signal can cut this sleep short.
void SleepMs(int ms) { ::poll(nullptr, 0, ms < 0 ? 0 : ms); }

}  // namespace platform
