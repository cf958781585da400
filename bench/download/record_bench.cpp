// What keeping the panel record costs a write run, per frame of 128 bytes: the record is
// updated on the run's own thread as each frame is accepted, so this is time the run
// spends between an answer and the next frame.
//
//   Batched       a frame into a record that does not know its bytes yet (a first write):
//                 data written at once, marked known once a second after a data sync
//   SyncEach      the same with the data synced and marked known at every frame, the
//                 alternative the batching avoids
//   OverKnown     a frame over bytes the record knows with other values: they are
//                 forgotten, and that put on the disk, before the frame may go out (a
//                 run does this for all its frames at its start, with one sync; this is
//                 the cost one frame would have on its own)

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "download/panel_record.h"

using namespace download;

namespace {

constexpr uint32_t kFrame = 128;
constexpr int64_t kFrameMs = 9;  // one frame's round trip over UDP in a full write

class ScratchRecord {
  public:
    ScratchRecord() {
        char pattern[] = "./record_bench_XXXXXX";
        if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
    }
    ~ScratchRecord() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool Open(download::PanelRecord& record) const {
        if (dir_.empty() || !record.OpenForPanel(dir_ + "/PanelCfgV20.panel", "bench"))
            return false;
        record.BeginWrite({});
        return true;
    }

  private:
    std::string dir_;
};

enum class Mode { Batched, SyncEach, OverKnown };

void RecordFrames(benchmark::State& state, Mode mode) {
    ScratchRecord scratch;
    download::PanelRecord record;
    if (!scratch.Open(record)) {
        state.SkipWithError("cannot make a record in the current directory");
        return;
    }
    std::vector<uint8_t> data(kFrame, 0x41);
    uint32_t address = 0;
    int64_t now = 0;
    for (auto _ : state) {
        if (mode == Mode::OverKnown) {
            // What the record knows there differs from this frame's bytes.
            data[0] = static_cast<uint8_t>(data[0] + 1);
        }
        record.Forget(address, data);
        now += kFrameMs;
        record.Accepted(address, data, now);
        if (mode == Mode::SyncEach) record.Flush(now);
        if (mode != Mode::OverKnown)
            address = (address + kFrame) % (download::kPanelMemorySize / 2);
        if (mode == Mode::OverKnown) record.Flush(now);  // known again for the next frame
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Batched(benchmark::State& state) { RecordFrames(state, Mode::Batched); }
void BM_SyncEach(benchmark::State& state) { RecordFrames(state, Mode::SyncEach); }
void BM_OverKnown(benchmark::State& state) { RecordFrames(state, Mode::OverKnown); }

BENCHMARK(BM_Batched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverKnown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
