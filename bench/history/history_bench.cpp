// What the site's history costs: a year of daily saves in one site (each day a few zone
// names, a device name and an exit delay changed, a label every month and a write into
// the panel every week), its file's size after the year (the counter history_bytes), and
// the time of one more save, of reading the history and of taking the first version back.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/site_versions.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"

using namespace model;

namespace {

constexpr int kDays = 365;
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
constexpr int64_t kStartMs = 1798761600000;  // 2027-01-01

class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/history_bench_XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void PutAt(const std::string& image, const char* name, uint32_t row, uint32_t col,
           const std::string& bytes) {
    ParamItem item;
    if (!LookupParam(name, item)) return;
    std::vector<uint8_t> value(bytes.begin(), bytes.end());
    value.resize(item.elemSize, 0);
    ConfigImage file;
    if (!file.OpenWrite(image)) return;
    file.WriteElement(item, row, col, value);
    file.Close();
}
void Put(const std::string& image, const char* name, uint32_t col, const std::string& bytes) {
    PutAt(image, name, 0, col, bytes);
}
void PutRow(const std::string& image, const char* name, uint32_t row, const std::string& bytes) {
    PutAt(image, name, row, 0, bytes);
}

// The day's work of an installer: three zones renamed, a device renamed, a delay.
void WorkOfDay(const Site& site, int day) {
    const uint32_t d = static_cast<uint32_t>(day);
    for (uint32_t z = 0; z < 3; ++z) {
        Put(site.Image(), "ZONE-NAME", (d * 7 + z * 131) % 1024,
            platform::Utf8ToGbk("防区" + std::to_string(day) + "-" + std::to_string(z)));
    }
    Put(site.Image(), "ZDSB-NAME", d % 128, platform::Utf8ToGbk("设备" + std::to_string(day)));
    PutRow(site.Image(), "EXIT-TIME", d % 8, std::string{0, static_cast<char>(day % 90)});
}

documents::VersionContext Day(int day) {
    return {{"installer", "OFFICE-PC", "张工"}, kStartMs + day * kDayMs};
}

// A site with a year of versions.
bool MakeYear(const Site& site) {
    if (CreateImageIfMissing(site.Image()) != ImageStatus::Ok) return false;
    documents::KeepCurrent(site, Day(0));
    for (int day = 1; day <= kDays; ++day) {
        WorkOfDay(site, day);
        if (!documents::RecordVersion(site, "保存 终端设备", std::nullopt, Day(day)).recorded) return false;
        if (day % 7 == 0) documents::NoteWrite(site, "udp 10.0.0.190:4017", "完成", Day(day));
        if (day % 30 == 0) documents::LabelVersion(site, day + 1, "验收");
    }
    return true;
}

void BM_YearOfDailySaves(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        const Site site(dir.Path());
        if (!dir.Ok() || !MakeYear(site)) {
            state.SkipWithError("the year could not be made");
            return;
        }
        const auto size = platform::folders::FileSize(HistoryPath(site));
        state.counters["history_bytes"] = static_cast<double>(size.value_or(0));
        state.counters["versions"] = static_cast<double>(documents::ReadHistory(site).history.Versions().size());
    }
}
BENCHMARK(BM_YearOfDailySaves)->Unit(benchmark::kMillisecond)->Iterations(1);

// One save, one read and one restore of the first version in a site with a year behind it.
class YearSite {
  public:
    YearSite() : site_(dir_.Path()) { ok_ = dir_.Ok() && MakeYear(site_); }
    bool Ok() const { return ok_; }
    const Site& Get() const { return site_; }

  private:
    ScratchDir dir_;
    Site site_;
    bool ok_ = false;
};

void BM_OneMoreSave(benchmark::State& state) {
    YearSite year;
    if (!year.Ok()) return state.SkipWithError("the year could not be made");
    int day = kDays;
    for (auto _ : state) {
        state.PauseTiming();
        WorkOfDay(year.Get(), ++day);
        state.ResumeTiming();
        benchmark::DoNotOptimize(documents::RecordVersion(year.Get(), "保存 终端设备", std::nullopt, Day(day)));
    }
}
BENCHMARK(BM_OneMoreSave)->Unit(benchmark::kMillisecond);

void BM_ReadTheYear(benchmark::State& state) {
    YearSite year;
    if (!year.Ok()) return state.SkipWithError("the year could not be made");
    for (auto _ : state) benchmark::DoNotOptimize(documents::ReadHistory(year.Get()));
}
BENCHMARK(BM_ReadTheYear)->Unit(benchmark::kMillisecond);

void BM_FirstVersionBack(benchmark::State& state) {
    YearSite year;
    if (!year.Ok()) return state.SkipWithError("the year could not be made");
    const SiteHistory h = documents::ReadHistory(year.Get()).history;
    for (auto _ : state) benchmark::DoNotOptimize(h.ImageOf(1));
}
BENCHMARK(BM_FirstVersionBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
