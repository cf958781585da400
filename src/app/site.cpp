#include "app/site.h"

#include "download/download_group.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"
#include "platform/system/process.h"

using namespace model;
using namespace download;

namespace app {

namespace folders = platform::folders;

namespace {
// Sidecar files share the image's stem: PanelCfgV20.pel and whatever else the tool keeps
// for the same panel.
constexpr std::string_view kSiteFileStem = "PanelCfgV20.";
}  // namespace

std::string CurrentSite() { return folders::Normalized(platform::process::CurrentDirectory()); }

bool HoldsImage(const std::string& folder) {
    return folders::FileSize(folders::Join(folder, kImageFileName)).has_value();
}

bool MayBecomeSite(const std::string& folder, const std::string& programFolder) {
    if (!programFolder.empty() &&
        folders::Normalized(folder) == folders::Normalized(programFolder)) {
        return false;
    }
    return folders::IsWritableFolder(folder);
}

// An image already in the program's folder (an earlier version made it there) is still
// the installer's work and opens; only a new one is never made there.
std::string ChooseStartSite(const StartPlaces& places) {
    if (HoldsImage(places.cwd)) return places.cwd;
    for (const std::string& site : places.recent) {
        if (!folders::IsDirectory(site)) continue;
        if (HoldsImage(site) || MayBecomeSite(site, places.programFolder)) return site;
    }
    return places.firstSite;
}

std::string FirstSiteFolder() {
    const std::string documents = folders::UserDocumentsDir();
    return documents.empty() ? std::string() : folders::Join(documents, "panelcfg");
}

std::string FirstSiteMessage(const std::string& folder) {
    // The first start's window is empty: the message says what comes next, in the order
    // the window's frames are worked through.
    return "没有可打开的站点，已在文档文件夹中建立新站点（出厂设置）：\n" + folder +
           "\n可用“打开站点”或“另存站点为”换到其他文件夹。\n\n"
           "然后：在“发送 串口/IP 选择及配置”中选择主机所接的线路，用左侧各按钮（或“防区总表”）"
           "编辑参数，“配置检查”无误后用“写所有配置”写入主机。";
}

std::string FirstSiteFailedMessage(const std::string& folder) {
    return "无法建立站点文件夹：\n" + folder + "\n请用“打开站点”选择一个可写的文件夹。";
}

std::string SiteOfPath(const std::string& path) {
    const std::string normal = folders::Normalized(path);
    if (normal.empty()) return {};
    if (folders::IsDirectory(normal)) return normal;
    if (!folders::FileSize(normal)) return {};
    const std::string name = folders::BaseName(normal);
    const bool image = name == kImageFileName;
    const bool record = name.compare(0, kSiteFileStem.size(), kSiteFileStem) == 0 &&
                        name.ends_with(kRecordExtension);
    return image || record ? folders::ParentFolder(normal) : std::string();
}

std::string StartupImageMessage(model::ImageStatus status, const std::string& image) {
    using model::ImageStatus;
    if (status == ImageStatus::CreateFailed) {
        model::ConfigImage probe;
        if (!probe.OpenRead(image) &&
            probe.LastOpenError() == platform::BinaryFile::OpenError::InUse) {
            return model::ImageStatusMessage(ImageStatus::InUse);
        }
    }
    return model::ImageStatusMessage(status);
}

std::string NotASiteMessage(const std::string& path) {
    return std::string("无法作为站点打开：\n") + path + "\n请给出站点文件夹或其中的配置文件" +
           kImageFileName + "。";
}

std::string NewSiteQuestion(const std::string& folder) {
    return std::string("文件夹中没有配置文件") + kImageFileName + "：\n" + folder +
           "\n要在其中新建站点（出厂设置）吗？";
}

bool SiteFolderWritable(const std::string& folder) {
    if (!folders::IsWritableFolder(folder)) return false;
    const std::string image = folders::Join(folder, kImageFileName);
    if (!folders::FileSize(image)) return true;  // made here, in a folder it can write
    model::ConfigImage probe;
    if (probe.OpenWrite(image)) {
        probe.Close();
        return true;
    }
    // Held by a write of another copy is not read-only: it is for that write to end.
    return probe.LastOpenError() == platform::BinaryFile::OpenError::InUse;
}

std::string ReadOnlyFolderNote(const std::string& folder) {
    return std::string(kReadOnlyFolderMessage) + "\n" + platform::SystemPath(folder).Shown();
}

std::string SiteCaption(const std::string& caption, const std::string& folder,
                        const std::string& customer) {
    std::string name = folders::BaseName(folder);
    if (name.empty()) name = folder;  // the root of a drive or of the system
    return caption + " - " + name + (customer.empty() ? "" : " - " + customer);
}

std::vector<std::string> SiteFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& name : folders::FileNames(folder)) {
        if (name == kVoiceFileName || name.compare(0, kSiteFileStem.size(), kSiteFileStem) == 0) {
            // A half-made image or record left by a crash is not part of the site.
            if (name.find(".new-") != std::string::npos) continue;
            // What a panel holds belongs to the site that wrote it: a copy is a new site,
            // bound to no panel until it is written, so no record (nor one kept under a
            // panel's name) goes with it.
            if (name.ends_with(kRecordExtension)) continue;
            out.push_back(name);
        }
    }
    return out;
}

std::string CopySiteFiles(const std::string& from, const std::string& to) {
    if (!folders::CreateDirectories(to)) return kImageFileName;
    for (const std::string& name : SiteFiles(from)) {
        if (!folders::CopyFileAtomically(folders::Join(from, name), folders::Join(to, name))) {
            return name;
        }
    }
    return {};
}

bool EnterSite(const std::string& folder) { return platform::process::ChangeDirectory(folder); }

}  // namespace app
