#pragma once
// What a command-line program asks of its process: its arguments, signals, its terminal,
// its working directory. The program above this layer stays free of system calls.

#include <string>
#include <vector>

namespace platform::process {

// The program's arguments after its name, as UTF-8. On Windows they are read from the
// wide command line: the argv main() is given holds them in the ANSI code page, where a
// Chinese folder name arrives as GBK bytes and names outside the code page as '?'.
std::vector<std::string> Arguments(int argc, char** argv);

// A peer that goes away must not end the process with SIGPIPE: writes to it then fail
// with an error the caller sees. False when the disposition cannot be set.
bool IgnoreBrokenPipe();

// From now on SIGINT and SIGTERM only set a flag that InterruptRequested reads, so the
// program can finish its step and leave with its own status. Only the first does: a
// second one ends the process as usual.
void CatchInterrupts();
bool InterruptRequested();
// Where a child started by ChildProcess on Windows finds the event that asks it to stop
// (it has no console its parent could send Ctrl-C to); CatchInterrupts takes it in.
inline constexpr const char* kStopEventVariable = "PANELCFG_STOP_EVENT";

// Standard output is a terminal (not a file or a pipe).
bool StdoutIsTerminal();

// The working directory, empty when it cannot be read.
std::string CurrentDirectory();
// False when the directory cannot be entered; the working directory is then unchanged.
bool ChangeDirectory(const std::string& path);
// path made absolute against the working directory as it is now, in the system's own
// spelling (its separator throughout); empty when that fails.
std::string AbsolutePath(const std::string& path);

// Who runs the program, on which PC and as which process: what a site's lease names.
// Names are empty when the system gives none.
std::string UserName();
std::string ComputerName();
unsigned long ProcessId();
// The process that started this one; 0 when unknown.
unsigned long ParentProcessId();
// A process with that number runs on this PC (one of another user's counts too).
bool ProcessRuns(unsigned long pid);

}  // namespace platform::process
