/*
 * Tells whether standard output is a terminal, through POSIX isatty.
 */
#include "platform/console.h"

#include <unistd.h>

namespace platform {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
