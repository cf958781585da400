#pragma once
// A site as a value: its folder and every file the tool keeps in it, named here once. The
// window holds the site it shows and hands it (or the paths it names) to the editors, the
// run, the record keeper, the trace, the lease and the documents, so that what they open
// follows the site the installer chose, whatever the process's working directory is.

#include <string>
#include <string_view>

namespace model {

// The names of the site's files, beside the image's (model::kImageFileName).
inline constexpr const char* kSiteVoiceFileName = "PanelAlarmAudio.wav";
inline constexpr const char* kSiteRecordExtension = ".panel";
inline constexpr const char* kSiteTraceFileName = "PanelCfgV20-trace.txt";
inline constexpr const char* kSiteLeaseFileName = "PanelCfgV20-lease.txt";
inline constexpr const char* kSiteHandoverFileName = "PanelCfgV20-handover.html";

class Site {
  public:
    Site() = default;
    // folder as given; callers normalise it (folders::Normalized) when they compare sites.
    explicit Site(std::string folder) : folder_(std::move(folder)) {}

    const std::string& Folder() const { return folder_; }
    bool operator==(const Site&) const = default;

    std::string Image() const;    // PanelCfgV20.pel
    std::string Voice() const;    // PanelAlarmAudio.wav
    std::string Record() const;   // PanelCfgV20.panel, the panel record beside the image
    std::string Trace() const;    // PanelCfgV20-trace.txt
    std::string Lease() const;    // PanelCfgV20-lease.txt
    // Any other file of the site, by its name in the folder.
    std::string File(std::string_view name) const;

  private:
    std::string folder_;
};

}  // namespace model
