// Whole write runs through the main window into the simulated panel, on the real clock:
// all parameters and the largest voice file, over loopback UDP and over a pseudo-terminal
// whose far end keeps a 9600-baud line's pace (each answer held back for the time its
// frame and itself take on such a line). A UDP run is set against the floor its own timing
// sets: the 300 ms start, then one round trip for every frame. A serial run is set against
// the line's limit: the start, then every byte of the frames and answers back to back at
// 960 bytes a second. Lossy links (all parameters over UDP, the simulated panel losing
// every second answer, or answering 600 ms late and losing one frame in five) are set
// against their floor: the start, every frame's round trip (the answer's delay included),
// and one resend wait (FrameExchange::kRetryPeriodMs) for every frame or answer lost.
//
//   build/bench/download/download_bench            (about ten minutes)
//   build/bench/download/download_bench --benchmark_filter=Udp
//   build/bench/download/download_bench --benchmark_filter=Lossy

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "download/download_group.h"
#include "download/download_run.h"
#include "download/frame_plan.h"
#include "link/download_frame.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "panelsim/server.h"
#include "platform/system/datagram_socket.h"
#include "platform/headless/headless_backend.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace {

using namespace app::mainwin;

using SteadyClock = std::chrono::steady_clock;

constexpr double kStartSeconds = DownloadRun::kStartPeriodMs / 1000.0;
constexpr double kLineBytesPerSecond = 960.0;  // 9600 baud, ten bits a byte
constexpr unsigned kLineBaud = 9600;
constexpr double kAnswerBytes = 6;  // the simulated panel's answer

enum class Line { Udp, Serial };
enum class Write { AllParameters, Names, Voice };

struct Figures {
    std::string name;
    Line transport;
    double elapsed = 0;  // seconds, button to the end box
    uint64_t frames = 0;
    double floor = 0;
    double cpu = 0;        // seconds of this thread's CPU during the run
    double lineBytes = 0;  // frame and answer bytes a real line carries
    bool completed = false;
    uint64_t lost = 0;   // lossy links: frames and answers lost
    bool exact = true;   // lossy links: the panel holds the image over the job's groups
};
std::vector<Figures> results;

class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/download_bench_XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    std::string path_;
    std::filesystem::path old_;
};

double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Mean time from sending a full-size datagram to the panel to having its answer in hand,
// through the same socket and event loop the tool uses.
double RoundTripSeconds() {
    static const double measured = [] {
        panelsim::PanelSimServer sim;
        const uint16_t port = sim.StartUdp("127.0.0.1", 0);
        platform::HeadlessEventLoop loop(platform::HeadlessEventLoop::Clock::Real);
        struct Counting : platform::DatagramSocket {
            int received = 0;
            void OnReceive() override {
                uint8_t buffer[256];
                std::string from;
                uint16_t fromPort = 0;
                if (ReceiveFrom(buffer, sizeof buffer, from, fromPort) > 0) ++received;
            }
        } socket;
        socket.Create(0, loop);
        const AccessCode code = {'C', 'F', 'G', '3', '0', '0'};
        const std::vector<uint8_t> data(kMaxFrameData, 0x5A);
        const auto datagram = WrapForUdp(BuildDataFrame(code, 0x20000, data), {127, 0, 0, 1});
        constexpr int kRounds = 500;
        const auto start = SteadyClock::now();
        for (int i = 0; i < kRounds; ++i) {
            socket.SendTo(datagram.data(), datagram.size(), port, "127.0.0.1");
            while (socket.received <= i) loop.PollSockets(100);
        }
        sim.Stop();
        return std::chrono::duration<double>(SteadyClock::now() - start).count() / kRounds;
    }();
    return measured;
}

// The panel memory holds the image's bytes wherever the job's frames go.
bool MemoryIsImage(const std::vector<uint8_t>& memory, const GroupSet& groups) {
    std::ifstream in(kImageFileName, std::ios::binary);
    const std::vector<uint8_t> image(std::istreambuf_iterator<char>(in), {});
    for (const PlannedFrame& f : PlanFrames(groups)) {
        for (uint32_t k = 0; k < f.length; ++k) {
            const uint32_t a = f.address + k;
            if (memory[a] != (a < image.size() ? image[a] : 0xFF)) return false;
        }
    }
    return true;
}

// Bytes of the data frames of the job the run did: its frame plan, each slice of data
// in its frame.
double FrameBytes(const JobCursor& job) {
    double bytes = 0;
    for (const PlannedFrame& f : PlanFrames(job.Groups(), job.VoiceLength())) {
        bytes += f.length + kFrameOverhead;
    }
    return bytes;
}

const char* JobName(Write job) {
    switch (job) {
        case Write::AllParameters:
            return ", all parameters";
        case Write::Names:
            return ", names";
        case Write::Voice:
            break;
    }
    return ", voice 163840 B";
}

int JobButton(Write job) {
    switch (job) {
        case Write::AllParameters:
            return kWriteAllButton;
        case Write::Names:
            return kWriteNamesButton;
        case Write::Voice:
            break;
    }
    return kWriteVoiceButton;
}

// A link that loses frames or answers, and how the bench names it.
struct LossyLink {
    const char* name;
    panelsim::SimOptions options;
};

Figures RunOnce(Line transport, Write job, const LossyLink* lossy = nullptr) {
    ScratchDir dir;
    Figures f;
    f.transport = transport;
    f.name = std::string(transport == Line::Udp ? "UDP" : "serial") + JobName(job);
    if (lossy) f.name += std::string(", ") + lossy->name;
    if (job == Write::Voice) {
        std::ofstream voice(kVoiceFileName, std::ios::binary);
        for (uint32_t k = 0; k < kMaxVoiceLength; ++k) voice.put(static_cast<char>(k * 7));
    } else if (CreateImageIfMissing() != ImageStatus::Ok) {
        return f;
    }

    panelsim::SimOptions options = lossy ? lossy->options : panelsim::SimOptions{};
    if (transport == Line::Serial) options.baudRate = kLineBaud;
    panelsim::PanelSimServer sim(options);
    uint16_t port = 0;
    if (transport == Line::Udp) {
        port = sim.StartUdp("127.0.0.1", 0);
    } else {
        ::setenv("PANEL_COM1", sim.StartPty().c_str(), 1);
    }

    platform::HeadlessBackend backend(platform::HeadlessEventLoop::Clock::Real);
    platform::InstallBackend(&backend);
    {
        app::MainWindow dlg;
        dlg.Create();
        if (transport == Line::Udp) {
            dlg.UserClick(kIpRadio);
            dlg.UserType(kDeviceIpEdit, "127.0.0.1");
            dlg.UserType(kDestinationPortEdit, std::to_string(port));
            dlg.UserType(kSourcePortEdit, "0");
            dlg.UserClick(kStartUdpButton);
        }
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = SteadyClock::now();
        dlg.UserClick(JobButton(job));
        backend.Headless().RunUntil([&] { return !backend.Messages().empty(); }, 3'600'000);
        f.elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
        f.cpu = ThreadCpuSeconds() - cpu0;
        f.completed = backend.Messages() == std::vector<std::string>{"写完成!"};

        const panelsim::Counters counters = sim.GetCounters();
        f.frames = counters.frames;
        f.lineBytes = FrameBytes(dlg.Run().Cursor()) +
                      kAnswerBytes * static_cast<double>(counters.answers);
        if (lossy) {
            const double planned =
                static_cast<double>(PlanFrames(dlg.Run().Cursor().Groups()).size());
            const double roundTrip =
                RoundTripSeconds() + std::chrono::duration<double>(options.answerDelay).count();
            const double lost = static_cast<double>(counters.framesLost + counters.answersDropped);
            f.floor = kStartSeconds + planned * roundTrip +
                      lost * (FrameExchange::kRetryPeriodMs / 1000.0);
            f.lost = counters.framesLost + counters.answersDropped;
            f.exact = MemoryIsImage(sim.Memory(), dlg.Run().Cursor().Groups());
        } else if (transport == Line::Udp) {
            f.floor = kStartSeconds + RoundTripSeconds() * static_cast<double>(f.frames);
        } else {
            f.floor = kStartSeconds + f.lineBytes / kLineBytesPerSecond;
        }
    }
    sim.Stop();
    ::unsetenv("PANEL_COM1");
    return f;
}

void BM_WriteRun(benchmark::State& state, Line transport, Write job,
                 const LossyLink* lossy = nullptr) {
    for (auto _ : state) {
        Figures f = RunOnce(transport, job, lossy);
        if (!f.completed) {
            state.SkipWithError("the run did not end with its completion box");
            return;
        }
        state.SetIterationTime(f.elapsed);
        state.counters["frames"] = static_cast<double>(f.frames);
        state.counters["floor_s"] = f.floor;
        state.counters["ratio"] = f.elapsed / f.floor;
        state.counters["cpu_pct"] = 100.0 * f.cpu / f.elapsed;
        if (lossy) {
            state.counters["lost"] = static_cast<double>(f.lost);
            state.counters["exact"] = f.exact ? 1 : 0;
            if (!f.exact) state.SkipWithError("the panel does not hold the image");
        }
        results.push_back(f);
    }
}

// Every second answer lost after its frame was stored; answers 600 ms late with every
// fifth frame lost on its way in.
const LossyLink kLossyLinks[] = {
    {"every 2nd answer lost", [] {
         panelsim::SimOptions o;
         o.dropEvery = 2;
         return o;
     }()},
    {"600 ms answers, 1 frame in 5 lost", [] {
         panelsim::SimOptions o;
         o.answerDelay = std::chrono::milliseconds(600);
         o.loseFramesEvery = 5;
         return o;
     }()},
};

// A panel that answers busy for ever: the run answers each busy answer with a reply frame,
// at most one a step, so five seconds of it cost the tool next to no CPU.
void BM_BusyPanel(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        panelsim::SimOptions options;
        options.busyAnswers = 1'000'000;
        panelsim::PanelSimServer sim(options);
        const uint16_t port = sim.StartUdp("127.0.0.1", 0);
        platform::HeadlessBackend backend(platform::HeadlessEventLoop::Clock::Real);
        platform::InstallBackend(&backend);
        app::MainWindow dlg;
        dlg.Create();
        dlg.UserClick(kIpRadio);
        dlg.UserType(kDeviceIpEdit, "127.0.0.1");
        dlg.UserType(kDestinationPortEdit, std::to_string(port));
        dlg.UserType(kSourcePortEdit, "0");
        dlg.UserClick(kStartUdpButton);
        const double cpu0 = ThreadCpuSeconds();
        dlg.UserClick(kWriteBootButton);
        constexpr int64_t kBusyMs = 5000;
        backend.Headless().RunUntil([] { return false; }, kBusyMs);
        const double cpu = ThreadCpuSeconds() - cpu0;
        const panelsim::Counters counters = sim.GetCounters();
        sim.Stop();
        state.SetIterationTime(kBusyMs / 1000.0);
        state.counters["busy_answers"] = static_cast<double>(counters.busy);
        state.counters["reply_frames"] = static_cast<double>(counters.replyFrames);
        state.counters["cpu_pct"] = 100.0 * cpu / (kBusyMs / 1000.0);
        std::printf("busy panel for 5 s: %llu reply frames, tool CPU %.1f ms (%.2f %%)\n",
                    static_cast<unsigned long long>(counters.replyFrames), cpu * 1e3,
                    100.0 * cpu / (kBusyMs / 1000.0));
    }
}

void PrintTable() {
    if (results.empty()) return;
    std::printf("\nloopback round trip: %.1f us\n\n", RoundTripSeconds() * 1e6);
    std::printf("%-58s %10s %7s %10s %7s %10s %8s\n", "run", "elapsed", "frames", "floor/limit",
                "ratio", "tool CPU", "CPU %");
    for (const Figures& f : results) {
        std::printf("%-58s %8.3f s %7llu %8.3f s %7.3f %7.1f ms %7.2f%%", f.name.c_str(),
                    f.elapsed, static_cast<unsigned long long>(f.frames), f.floor,
                    f.elapsed / f.floor, f.cpu * 1e3, 100.0 * f.cpu / f.elapsed);
        if (f.lost > 0) {
            std::printf("  %llu lost, %s", static_cast<unsigned long long>(f.lost),
                        f.exact ? "panel exact" : "PANEL DIFFERS");
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::unsetenv("PANEL_ACCESS_CODE");  // the simulated panel expects the default code
    for (Line transport : {Line::Udp, Line::Serial}) {
        for (Write job : {Write::AllParameters, Write::Names, Write::Voice}) {
            const char* jobName = job == Write::Voice   ? "Voice"
                                  : job == Write::Names ? "Names"
                                                      : "AllParameters";
            const std::string name = std::string("BM_WriteRun/") +
                                     (transport == Line::Udp ? "Udp" : "Serial") + jobName;
            benchmark::RegisterBenchmark(name.c_str(), BM_WriteRun, transport, job,
                                         static_cast<const LossyLink*>(nullptr))
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const LossyLink& lossy : kLossyLinks) {
        const std::string name = std::string("BM_WriteRun/LossyUdpAllParameters/") + lossy.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_WriteRun, Line::Udp, Write::AllParameters,
                                     &lossy)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_BusyPanel", BM_BusyPanel)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
