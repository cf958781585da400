#pragma once
// A program started by this one and watched without blocking: what it prints is read as
// it comes, its end is noticed when it is asked about, and it can be asked to stop as
// Ctrl-C asks. The program is started directly with its arguments, never through a shell,
// so no argument (a folder's name, say) can change what is run.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

class ChildProcess {
  public:
    ChildProcess();
    // A child still running is ended and waited for: no child outlives its owner.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path) with args; its standard output and error both come to
    // ReadAvailable, its standard input is empty. It gets a process group of its own, so
    // a Ctrl-C at this program's terminal reaches only this program, which decides
    // what its children are told. False when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& args);
    bool Started() const { return started_; }

    // What the child printed since the last call; never waits.
    std::string ReadAvailable();
    // The child's exit status once it has ended (128 + the signal for a child a signal
    // ended), nullopt while it runs. Never waits.
    std::optional<int> Poll();
    // Asks the child to stop its work as Ctrl-C would (it may finish its step first).
    void Interrupt();
    // Ends the child at once.
    void Kill();

  private:
    struct System;  // the system's handles, in each system's own file
    std::unique_ptr<System> system_;
    bool started_ = false;
    std::optional<int> exitCode_;
};

// The path of the running program, to start a program installed beside it; empty when
// the system does not say.
std::string OwnProgramPath();
// The program called name (without the system's suffix for programs) in the folder of
// the running program; empty when the running program's path is unknown.
std::string ProgramBeside(const std::string& name);

}  // namespace platform::process
