#pragma once
// The application object: starts the socket layer, opens the site (the one the window was
// given; else the current folder when it holds an image, else the last site used, else
// the first site in the user's documents folder) and runs the main window modally with
// the user's remembered settings; when the window closes the program ends.

#include <string>
#include <utility>
#include <vector>

namespace app {

class Application {
  public:
    // The window's one argument: a site's folder, its image or its panel record, opened
    // as 打开站点 opens a folder. A path that names no site is said, and start-up goes on
    // as without it.
    void OpenAtStart(std::string path) { pathGiven_ = std::move(path); }
    // Where the first site is made and which folder is the program's own: the documents
    // folder's panelcfg and the running program's folder unless set (tests set them).
    void UseFirstSiteFolder(std::string folder) { firstSite_ = std::move(folder); }
    void UseProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    // Returns the process exit code.
    int InitInstance();

  private:
    // The site the argument names and the installer agreed to; empty for none.
    std::string SiteGiven();
    // The site start-up opens without an argument; made when it is the first.
    std::string SiteChosen(const std::vector<std::string>& recent);

    std::string pathGiven_;
    std::string firstSite_;
    std::string programFolder_;
    // Said over the window once it is up: a box before it would keep it from appearing.
    std::vector<std::string> messages_;
};

// Nothing needs initialising for sockets on POSIX beyond keeping a peer that goes away
// from killing the process with SIGPIPE; false when even that fails.
bool StartSocketLayer();

}  // namespace app
