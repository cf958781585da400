/*
 * Builds the paths of a site's files by joining its folder to fixed names; the other methods go
 * through File, so a change to the joining there reaches them too.
 */
#include "model/site.h"

#include "model/config_image.h"
#include "platform/system/folders.h"

namespace model {

namespace folders = platform::folders;

std::string Site::File(std::string_view name) const {
    return folders::Join(folder_, std::string(name));
}

std::string Site::Image() const { return File(kImageFileName); }
std::string Site::Voice() const { return File(kSiteVoiceFileName); }

std::string Site::Record() const {
    // The image's stem with the record's extension, as PanelRecord::PathBeside has it.
    std::string name = kImageFileName;
    // Cut at the last dot: PanelCfgV20.pel gives PanelCfgV20.panel.
    name = name.substr(0, name.rfind('.')) + kSiteRecordExtension;
    return File(name);
}

std::string Site::Trace() const { return File(kSiteTraceFileName); }
std::string Site::Lease() const { return File(kSiteLeaseFileName); }

}  // namespace model
