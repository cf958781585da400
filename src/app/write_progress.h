#pragma once
// The figures the main window shows beside its progress bar: how far the run has come,
// how long it has taken and how long the rest will take at its pace so far.

#include <cstdint>
#include <optional>
#include <string>

#include "download/download_run.h"

namespace app {

// The bar's range: fine enough that a voice file of 1282 frames moves it visibly.
inline constexpr int kProgressRange = 1000;

// "mm:ss"; past 99 minutes the minutes take more digits. Negative times show "00:00".
std::string MinutesSeconds(int64_t ms);

struct ProgressFigures {
    int position = 0;     // 0 .. kProgressRange
    std::string elapsed;  // "已用 mm:ss"
    std::string left;     // "剩余 mm:ss", or "剩余 --:--" while the pace is unknown
};

ProgressFigures FiguresOf(const download::RunProgress& progress);
// What the window shows when a job starts, before the run has any figures.
ProgressFigures StartFigures();

}  // namespace app
