#pragma once
// How far a run has come: bytes of the run's data (image slices, map text, voice file and
// its trailer) that the panel has accepted, of all it is to get, and the time it took.

#include <cstdint>
#include <optional>

namespace download {

// What a front end shows of a run: bytes accepted of the run's total, the time since its
// start, and the time left at the pace so far (nullopt until that pace is known).
struct RunProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    int64_t elapsedMs = 0;
    std::optional<int64_t> leftMs;
};

// The time the rest takes at the pace so far: (total - done) bytes at done bytes per
// elapsedMs; none once all is done. Otherwise unknown before kPaceMinElapsedMs have passed
// or anything was accepted: the first frames, with the start's wait in them, say little of
// the pace.
inline constexpr int64_t kPaceMinElapsedMs = 1000;
std::optional<int64_t> EstimateLeftMs(uint64_t done, uint64_t total, int64_t elapsedMs);

class ProgressMeter {
  public:
    // A run is starting: until it has, it shows no figures, not those of the run before.
    void Clear() { *this = ProgressMeter{}; }
    void Start(uint64_t totalBytes, int64_t nowMs);
    // Bytes the panel accepted, or holds already so that they were passed over.
    void Add(uint64_t bytes) { done_ += bytes; }
    // The run ended at nowMs: its time stands still from then on.
    void End(int64_t nowMs);

    // The run going, or the last one as it ended (short of its total: with no time left
    // known); all zero before any run has started.
    RunProgress At(int64_t nowMs) const;

  private:
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    int64_t startedMs_ = 0;
    int64_t endedMs_ = 0;
    bool going_ = false;
};

}  // namespace download
