#pragma once
// What a command-line program asks of its process: signals, its terminal, its working
// directory. The program above this layer stays free of system calls.

#include <string>

namespace platform::process {

// A peer that goes away must not end the process with SIGPIPE: writes to it then fail
// with an error the caller sees. False when the disposition cannot be set.
bool IgnoreBrokenPipe();

// From now on SIGINT and SIGTERM only set a flag that InterruptRequested reads, so the
// program can finish its step and leave with its own status. Only the first does: a
// second one ends the process as usual.
void CatchInterrupts();
bool InterruptRequested();

// Standard output is a terminal (not a file or a pipe).
bool StdoutIsTerminal();

// The working directory, empty when it cannot be read.
std::string CurrentDirectory();
// False when the directory cannot be entered; the working directory is then unchanged.
bool ChangeDirectory(const std::string& path);
// path made absolute against the working directory as it is now; empty when that fails.
std::string AbsolutePath(const std::string& path);

}  // namespace platform::process
