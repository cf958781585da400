#pragma once
// The command line's exit statuses, which its help lists and the batch of writes reads
// back from each site's run: one definition for both.

namespace office {

inline constexpr int kExitOk = 0;  // done (a write: 写完成!, or nothing it had to send)
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;          // the arguments were refused
inline constexpr int kExitInterrupted = 130;  // Ctrl-C (停止): stopped cleanly

}  // namespace office
