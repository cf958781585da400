#pragma once
// The application object: starts the socket layer, opens the site (the current folder
// when it holds an image, else the last site used, else the current folder) and runs the
// main window modally with the user's remembered settings; when the window closes the
// program ends.

namespace app {

class Application {
  public:
    // Returns the process exit code.
    int InitInstance();
};

// Nothing needs initialising for sockets on POSIX beyond keeping a peer that goes away
// from killing the process with SIGPIPE; false when even that fails.
bool StartSocketLayer();

}  // namespace app
