/*
 * Holds the one installed backend without owning it; CurrentBackend throws while none is
 * installed, and installing null removes it.
 */
#include "platform/dialog/backend.h"

#include <stdexcept>

namespace platform {

namespace {
Backend* installed = nullptr;
}

Backend& CurrentBackend() {
    if (!installed) throw std::logic_error("no platform backend installed");
    return *installed;
}

void InstallBackend(Backend* backend) { installed = backend; }

bool HasBackend() { return installed != nullptr; }

}  // namespace platform
