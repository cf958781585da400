#pragma once
// Control numbers of 一致性检查, the list of what a write would carry into the panel
// other than the installer meant.

namespace app::consistency_ids {

inline constexpr int kSummary = 1651;        // how many findings, or that there are none
inline constexpr int kFindingList = 1652;    // a row a finding: where, what
inline constexpr int kGoButton = 1653;       // "转到": the editor or grid row of the finding
inline constexpr int kRecheckButton = 1654;  // "重新检查"
// Before a write only: the write goes ahead whatever the list says. Not IDOK, so that
// Enter never writes.
inline constexpr int kWriteAnywayButton = 1655;

}  // namespace app::consistency_ids
