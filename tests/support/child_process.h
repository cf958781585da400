#pragma once
// Runs part of a test in a forked child, for what must not touch the test process itself
// (resource limits) or must come from a second process.

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Exit status of a child that ran body and ended with its result; -1 when no child could
// be started or it did not end normally, so that neither reads as a pass.
template <typename Body>
int ExitStatusInChild(Body body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(static_cast<int>(body()));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Like ExitStatusInChild, with files in the child unable to grow beyond limit bytes, as on
// a full disk: writes past it fail instead of raising a signal. 99 means the limit could
// not be set.
template <typename Body>
int ExitStatusUnderFileSizeLimit(rlim_t limit, Body body) {
    return ExitStatusInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) return 99;
        return static_cast<int>(body());
    });
}

}  // namespace testsupport
