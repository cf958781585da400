// Thirty-two sites written at once through office::BatchWrite into thirty-two simulated
// panels over loopback UDP, each panel answering every frame 100 ms after it came, against
// one such site alone. Each site's record holds a whole write of all parameters, and each
// iteration changes kChangedFrames frames of every image, so each child's
// "write --changed --progress json" sends exactly those frames. The panels' time is what
// the write waits for; with the sites really written side by side, thirty-two take little
// more than one: the ratio counter is thirty-two sites' time over one site's.
//
//   build/bench/office/slow_panels_bench        (about fifteen seconds)

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "office/batch_write.h"
#include "office/site_fixture.h"
#include "panelsim/server.h"
#include "support/temp_dir.h"

namespace {

constexpr int kMostSites = 32;
constexpr auto kAnswerDelay = std::chrono::milliseconds(100);
// Frames of the plan each iteration changes, spread over the whole plan.
constexpr size_t kChangedFrames = 12;
// What the command line's own batch waits between looks at its children.
constexpr auto kPollPeriod = std::chrono::milliseconds(50);
constexpr const char* kTraceName = "PanelCfgV20-trace.txt";

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class SlowCampus {
  public:
    explicit SlowCampus(int sites) {
        // The panel index every write notes its site in: the benchmark's own.
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        panelsim::SimOptions options;
        options.answerDelay = kAnswerDelay;
        const auto plan = officetest::AllFrames();
        for (size_t k = 0; k < kChangedFrames; ++k) {
            changed_.push_back(plan[k * plan.size() / kChangedFrames].address);
        }
        for (int i = 0; i < sites; ++i) {
            panels_.push_back(std::make_unique<panelsim::PanelSimServer>(options));
            const uint16_t port = panels_.back()->StartUdp("127.0.0.1", 0);
            const std::string site = root_ / ("site" + std::to_string(i));
            officetest::MakeSite(site);
            const std::string panel = "udp 127.0.0.1:" + std::to_string(port);
            officetest::RecordWrite(site, panel, plan.size(), download::WriteOutcome::Done);
            office::SiteRun run;
            run.folder = site;
            run.panel = panel;
            run.line = *office::LineOfPanel(panel);
            runs_.push_back(std::move(run));
        }
    }

    // Every image then differs from what its record says the panel holds in the changed
    // frames: the last write recorded the bytes before the flip.
    void ChangeImages() {
        for (const office::SiteRun& run : runs_) {
            std::vector<uint8_t> image = officetest::ReadImage(run.folder);
            model::ConfigImage file;
            if (!file.OpenWrite(officetest::ImageOf(run.folder))) return;
            for (const uint32_t address : changed_) {
                const uint8_t byte = image.at(address) ^ 0x01;
                file.WriteAt(address, &byte, 1);
            }
            file.Close();
        }
    }

    uint64_t Stored() const {
        uint64_t stored = 0;
        for (const auto& panel : panels_) stored += panel->GetCounters().stored;
        return stored;
    }

    // Writes every site at once, as the command line's batch does; false when a site did
    // not end done.
    bool Write() {
        office::BatchWrite batch(PANELCFG_CLI, runs_, runs_.size(), kTraceName);
        while (!batch.Finished()) {
            batch.Poll(WallMs());
            if (!batch.Finished()) std::this_thread::sleep_for(kPollPeriod);
        }
        for (const office::SiteRun& run : batch.Runs()) {
            if (run.state != office::SiteRunState::Done) {
                failure_ = run.folder + ": " + run.status + "\n" + run.output;
                return false;
            }
        }
        return true;
    }
    const std::string& Failure() const { return failure_; }

  private:
    testsupport::TempDir root_;
    std::vector<std::unique_ptr<panelsim::PanelSimServer>> panels_;
    std::vector<office::SiteRun> runs_;
    std::vector<uint32_t> changed_;
    std::string failure_;
};

double oneSiteSeconds = 0;

void BM_SlowPanels(benchmark::State& state) {
    const int sites = static_cast<int>(state.range(0));
    SlowCampus campus(sites);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        campus.ChangeImages();
        const uint64_t storedBefore = campus.Stored();
        const auto from = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (!campus.Write()) {
            state.SkipWithError(campus.Failure().c_str());
            return;
        }
        state.PauseTiming();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        // Each panel took exactly the changed frames: nothing less was written, and no
        // more than the changes went out.
        if (campus.Stored() - storedBefore != static_cast<uint64_t>(sites) * kChangedFrames) {
            state.SkipWithError("a panel did not store exactly the changed frames");
            return;
        }
        state.ResumeTiming();
    }
    const double mean = seconds / static_cast<double>(state.iterations());
    if (sites == 1) oneSiteSeconds = mean;
    state.counters["sites"] = sites;
    state.counters["frames_each"] = static_cast<double>(kChangedFrames);
    state.counters["answer_ms"] = static_cast<double>(kAnswerDelay.count());
    if (oneSiteSeconds > 0) state.counters["ratio_to_one"] = mean / oneSiteSeconds;
}

BENCHMARK(BM_SlowPanels)
    ->ArgName("sites")
    ->Arg(1)
    ->Arg(kMostSites)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
