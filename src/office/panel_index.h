#pragma once
// Which site each panel was last written for, kept beside the user's settings
// (<config>/panelcfg/panels/). Every panel comes with the same default address, and a
// serial cable reaches whatever hangs on it, so a site that was never written, or a
// folder copied together with its record, would otherwise go into another site's panel
// without a word. One small file a panel: a write replaces only its own panel's file, so
// the writes of a batch, each a process of its own, never lose one another's entries.

#include <string>
#include <vector>

#include "link/panel_name.h"

namespace office {

// <config folder>/panelcfg/panels; empty when the system names no config folder.
std::string PanelIndexFolder();
// The index folder beside a settings file (the folder that holds it, then "panels").
std::string PanelIndexBeside(const std::string& settingsPath);

class PanelIndex {
  public:
    // folder: where the index lives; empty: an index that knows nothing and keeps nothing
    // (most tests, a system without a config folder).
    explicit PanelIndex(std::string folder = {}) : folder_(std::move(folder)) {}
    const std::string& Folder() const { return folder_; }

    // The site (a normalised absolute folder) panel was last written for; empty when none
    // is known, or that folder has gone.
    std::string SiteOf(const panel_link::PanelId& panel) const;
    // panel has just accepted a write of site. False when it could not be kept: the index
    // only helps the installer, so no write fails for it.
    bool Note(const panel_link::PanelId& panel, const std::string& site) const;

  private:
    std::string FileOf(const std::string& panel) const;

    std::string folder_;
};

// The other site panel belongs to, for a write of site into panel: the index's site when
// it is another than site, else the first of candidates (sites whose record names panel,
// such as the recent sites) that is another. Empty when there is none.
std::string OtherSiteOfPanel(const PanelIndex& index, const panel_link::PanelId& panel,
                             const std::string& site, const std::vector<std::string>& candidates);

// The sites among candidates, other than site, whose panel record names panel, and whose
// last write into it was not followed by one of site's own.
std::vector<std::string> SitesRecordingPanel(const std::vector<std::string>& candidates,
                                             const panel_link::PanelId& panel,
                                             const std::string& site);

// Why a write into panel needs a word first.
enum class OtherSiteCase {
    NeverWritten,  // this site was never written, and panel is another site's
    SamePanel,     // this site's record names panel, and so does another site's
};
// "此站点尚未写入过主机。本次将写入的主机 <panel> 是站点 <site> 的主机。" (for a shared panel
// it opens with "站点 <site> 也记录着这台主机。"), as the command line prints it; the
// question the window asks ends "，确定要写入吗？" instead, 否 its default.
std::string OtherSiteSentence(OtherSiteCase why, const panel_link::PanelId& panel,
                              const std::string& otherSite);
// The question that ends every sentence before a write into a panel another site names (or
// another panel than the site's), in the window and the overview alike.
inline constexpr const char* kWriteQuestion = "确定要写入吗？";
std::string OtherSiteQuestion(OtherSiteCase why, const panel_link::PanelId& panel,
                              const std::string& otherSite);

}  // namespace office
