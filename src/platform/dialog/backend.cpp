#include "platform/dialog/backend.h"

#include <stdexcept>

#include "platform/system/folders.h"

namespace platform {

namespace {
Backend* installed = nullptr;
}

Backend& CurrentBackend() {
    if (!installed) throw std::logic_error("no platform backend installed");
    return *installed;
}

void InstallBackend(Backend* backend) { installed = backend; }

std::string Backend::ChooseSaveFile(Dialog* owner, const std::string& title,
                                    const std::string& startDir, const std::string& suggestedName,
                                    const std::string&) {
    const std::string folder = ChooseFolder(owner, title, startDir);
    return folder.empty() ? std::string() : folders::Join(folder, suggestedName);
}

bool HasBackend() { return installed != nullptr; }

}  // namespace platform
