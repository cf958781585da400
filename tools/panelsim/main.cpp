// panelsim: the simulated panel as a program, for scripts and demonstrations.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <vector>

#include "panelsim/command_line.h"
#include "panelsim/server.h"

namespace {

// Returns the exit status so that callers can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "panelsim: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Parses first and touches nothing outside the process until the arguments have proved good. From
// then on the order is signals, log, server, wait, stop, summary and dump, and each step relies on
// the ones before it.
int main(int argc, char** argv) {
    using panelsim::CommandLine;

    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed =
        panelsim::ParseCommandLine(args, std::getenv(panelsim::kAccessCodeEnvironment));
    if (!parsed.commandLine) {
        // Bad arguments exit with 2, which lets a script tell them from a failure at run time,
        // reported as 1.
        std::fprintf(stderr, "panelsim: %s\nTry 'panelsim --help'.\n", parsed.error.c_str());
        return 2;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.help) {
        std::fputs(panelsim::HelpText().c_str(), stdout);
        return 0;
    }

    // Blocked before any thread starts, so every thread inherits the mask and the signals
    // reach only the sigwait below, which then shuts down in order and writes the dump.
    // A shell starts background jobs with SIGINT ignored; the dump is still wanted then.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::FILE* log = nullptr;
    if (!line.logPath.empty()) {
        // Opened before the server starts, so a bad log path ends the run before anything listens.
        log = std::fopen(line.logPath.c_str(), "w");
        if (!log) return Fail("cannot create the log " + line.logPath);
    }

    panelsim::PanelSimServer server(line.sim);
    if (log) {
        // Installed before either transport starts, so that the first frame is logged too.
        // Flushing each line lets a test read the log while the panel is still running.
        server.SetLogSink([log](const std::string& text) {
            std::fprintf(log, "%s\n", text.c_str());
            std::fflush(log);
        });
    }

    std::string error;
    if (line.transport == CommandLine::Transport::kUdp) {
        const uint16_t port = server.StartUdp(line.udpAddress, line.udpPort, &error);
        // 0 can mean failure even though the user may ask for port 0, because the value returned
        // is the port actually bound.
        if (port == 0) return Fail(error);
        std::printf("udp %s:%u\n", line.udpAddress.c_str(), static_cast<unsigned>(port));
    } else {
        const std::string path = server.StartPty(&error);
        if (path.empty()) return Fail(error);
        std::printf("pty %s\n", path.c_str());
    }
    // Stdout is normally fully buffered when it is a pipe, and a script waiting for this line
    // would otherwise see nothing until exit.
    std::fflush(stdout);

    int signal = 0;
    // A signal that came in during startup has stayed pending since the mask was set, so it is
    // picked up here and not lost.
    sigwait(&stopSignals, &signal);
    server.Stop();
    // Closed only after Stop, because the log sink writes through this pointer.
    if (log) std::fclose(log);

    const auto counters = server.GetCounters();
    // Goes to stderr, which leaves the listening line alone on stdout for scripts to read.
    std::fprintf(stderr,
                 "panelsim: %llu frames, %llu stored, %llu busy, %llu refused, %llu answers "
                 "lost, %llu frames lost on the way, %llu unanswered\n",
                 static_cast<unsigned long long>(counters.frames),
                 static_cast<unsigned long long>(counters.stored),
                 static_cast<unsigned long long>(counters.busy),
                 static_cast<unsigned long long>(counters.rejected),
                 static_cast<unsigned long long>(counters.answersDropped),
                 static_cast<unsigned long long>(counters.framesLost),
                 static_cast<unsigned long long>(counters.ignored));
    if (!line.dumpPath.empty() &&
        !panelsim::WriteMemoryDump(line.dumpPath, server.Memory(), &error)) {
        return Fail(error);
    }
    return 0;
}
