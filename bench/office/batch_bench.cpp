// Eight sites written into eight simulated panels over loopback UDP by
// "panelcfg-cli write --changed --sites", every frame of all parameters pending in each:
// with 4 and 8 sites at once, against the same eight one after another (--parallel 1) and
// against one site alone. Each iteration starts from records that name each site's panel
// and know nothing of it, so every run sends all parameters. The ratio of eight at once to
// one alone is what writing a campus in one go costs over writing one panel.
//
//   build/bench/office/batch_bench        (about half a minute)

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "office/site_fixture.h"
#include "panelsim/server.h"
#include "platform/system/child_process.h"
#include "support/temp_dir.h"

namespace {

constexpr int kSites = 8;

class Campus {
  public:
    explicit Campus(int sites) {
        for (int i = 0; i < sites; ++i) {
            panels_.push_back(std::make_unique<panelsim::PanelSimServer>());
            ports_.push_back(panels_.back()->StartUdp("127.0.0.1", 0));
            const std::string site = root_ / ("site" + std::to_string(i));
            officetest::MakeSite(site);
            sites_.push_back(site);
        }
    }
    // Records naming each site's panel, holding nothing of it: every frame goes out.
    void Reset() {
        for (size_t i = 0; i < sites_.size(); ++i) {
            std::filesystem::remove(officetest::RecordOf(sites_[i]));
            officetest::RecordWrite(sites_[i], "udp 127.0.0.1:" + std::to_string(ports_[i]), 0,
                                    download::WriteOutcome::Done);
        }
    }
    // Seconds for the command line to write every site, at most parallel at once.
    bool Write(int parallel) {
        platform::process::ChildProcess cli;
        if (!cli.Start(PANELCFG_CLI, {"write", "--changed", "--sites", root_.Path().string(),
                                      "--parallel", std::to_string(parallel)})) {
            return false;
        }
        std::optional<int> code;
        while (!(code = cli.Poll())) {
            cli.ReadAvailable();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return *code == 0;
    }

  private:
    testsupport::TempDir root_;
    std::vector<std::unique_ptr<panelsim::PanelSimServer>> panels_;
    std::vector<uint16_t> ports_;
    std::vector<std::string> sites_;
};

void BM_Sites(benchmark::State& state) {
    const int sites = static_cast<int>(state.range(0));
    const int parallel = static_cast<int>(state.range(1));
    Campus campus(sites);
    for (auto _ : state) {
        state.PauseTiming();
        campus.Reset();
        state.ResumeTiming();
        if (!campus.Write(parallel)) {
            state.SkipWithError("a site did not complete");
            return;
        }
    }
    state.counters["sites"] = sites;
    state.counters["parallel"] = parallel;
}

BENCHMARK(BM_Sites)
    ->ArgNames({"sites", "parallel"})
    ->Args({1, 1})
    ->Args({kSites, 1})
    ->Args({kSites, 4})
    ->Args({kSites, kSites})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
