// Costs of the image work a person waits for: creating a fresh image at start-up, and
// the load and the save of one device in the terminal device editor.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"

using namespace model;

namespace {

constexpr uint32_t kDevice = 100;
constexpr uint32_t kZones = 8;
constexpr uint32_t kSlots = 3;

class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/model_bench_XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return !path_.empty(); }
    std::string File(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Every element the device editor loads or saves for one device, as the editor reaches
// them: a lookup by name, then one element.
template <typename Access>
bool ForEachDeviceElement(Access access) {
    ParamItem item;
    bool ok = true;
    auto one = [&](const char* name, uint32_t row, uint32_t col) {
        if (LookupParam(name, item)) ok = access(item, row, col) && ok;
    };
    one("ZDSB-ATTR", 0, kDevice);
    one("ZDSB-NAME", 0, kDevice);
    for (uint32_t z = 0; z < kZones; ++z) one("ZONE-NAME", 0, kDevice * kZones + z);
    for (uint32_t z = 0; z < kZones; ++z) one("ZONE-SORT", 0, kDevice * kZones + z);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        for (uint32_t z = 0; z < kZones; ++z) {
            one("ZONE-LD", slot, kDevice * kZones + z);
            one("LD-ATTR", slot, kDevice * kZones + z);
        }
    }
    return ok;
}

void BM_CreateFreshImage(benchmark::State& state) {
    ScratchDir dir;
    const std::string path = dir.File(kImageFileName);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        if (CreateImageIfMissing(path) != ImageStatus::Ok) {
            state.SkipWithError("image creation failed");
            break;
        }
    }
}
BENCHMARK(BM_CreateFreshImage)->Unit(benchmark::kMicrosecond);

// Times one editor round on a fresh image: open in mode, visit every element of the
// device with access, close.
template <typename Access>
void DeviceRound(benchmark::State& state, ConfigImage::Mode mode, Access access) {
    ScratchDir dir;
    const std::string path = dir.File(kImageFileName);
    if (!dir.Ok() || CreateImageIfMissing(path) != ImageStatus::Ok) {
        state.SkipWithError("no image to work on");
        return;
    }
    for (auto _ : state) {
        ConfigImage image;
        bool ok = image.Open(mode, path);
        ok = ForEachDeviceElement([&](const ParamItem& item, uint32_t row, uint32_t col) {
                 return access(image, item, row, col);
             }) &&
             ok;
        if (!image.Close() || !ok) {
            state.SkipWithError("image access failed");
            break;
        }
    }
}

void BM_LoadOneDevice(benchmark::State& state) {
    uint8_t element[16];
    DeviceRound(state, ConfigImage::Mode::Read,
                [&](ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col) {
                    const bool ok = image.ReadElement(item, row, col, {element, item.elemSize});
                    benchmark::DoNotOptimize(element);
                    return ok;
                });
}
BENCHMARK(BM_LoadOneDevice)->Unit(benchmark::kMicrosecond);

void BM_SaveOneDevice(benchmark::State& state) {
    const std::vector<uint8_t> element(16, 0x31);
    DeviceRound(state, ConfigImage::Mode::WriteInPlace,
                [&](ConfigImage& image, const ParamItem& item, uint32_t row, uint32_t col) {
                    return image.WriteElement(item, row, col, {element.data(), item.elemSize});
                });
}
BENCHMARK(BM_SaveOneDevice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
