#pragma once
// The application object: starts the socket layer and runs the main window modally;
// when the window closes the program ends.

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
