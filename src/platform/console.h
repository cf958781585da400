#pragma once
// The process's own console.

namespace platform {

// Standard output is a terminal (someone watches it), not a pipe or a file.
bool StandardOutputIsTerminal();

}  // namespace platform
