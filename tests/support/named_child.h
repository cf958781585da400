#pragma once
// A second process with a name of its own ("/proc/<pid>/comm"), that does one thing (opens
// a device, holds a lock) and then stays alive until released, so tests can look for it
// the way the tool looks for another program holding a port.

#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class NamedChild {
  public:
    // Returns once the child has run setUp; Ready() says whether setUp returned true.
    template <typename SetUp>
    NamedChild(const std::string& name, SetUp setUp) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            const char ok = setUp() ? 'y' : 'n';
            (void)!::write(ready_[1], &ok, 1);
            char go;
            (void)!::read(release_[0], &go, 1);
            ::_exit(0);
        }
        char ok = 0;
        readyOk_ = pid_ > 0 && ::read(ready_[0], &ok, 1) == 1 && ok == 'y';
    }
    ~NamedChild() {
        Release();
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    NamedChild(const NamedChild&) = delete;
    NamedChild& operator=(const NamedChild&) = delete;

    bool Ready() const { return readyOk_; }
    pid_t Pid() const { return pid_; }

    // Lets the child end; returns after it has been reaped, so its pid names no process.
    void Release() {
        if (pid_ <= 0) return;
        (void)!::write(release_[1], "g", 1);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool readyOk_ = false;
};

}  // namespace testsupport
