#pragma once
// A second process holding a file open, as another copy of the tool would, so that tests
// can check that this process keeps out and leaves the content whole.

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/file.h"

namespace testsupport {

class ForkedHolder {
  public:
    // Returns once the child has tried to open path for reading; Held() says whether it did.
    explicit ForkedHolder(const std::string& path) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            platform::BinaryFile holder;
            const char ok = holder.Open(path, platform::BinaryFile::Mode::Read) ? 'y' : 'n';
            (void)!::write(ready_[1], &ok, 1);
            char go;
            (void)!::read(release_[0], &go, 1);
            ::_exit(0);
        }
        char ok = 0;
        held_ = pid_ > 0 && ::read(ready_[0], &ok, 1) == 1 && ok == 'y';
    }
    ~ForkedHolder() {
        Release();
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    ForkedHolder(const ForkedHolder&) = delete;
    ForkedHolder& operator=(const ForkedHolder&) = delete;

    bool Held() const { return held_; }

    // Lets the child close the file and end; returns after it has.
    void Release() {
        if (pid_ <= 0) return;
        (void)!::write(release_[1], "g", 1);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        held_ = false;
    }

  private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
