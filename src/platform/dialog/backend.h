#pragma once
// The backend that shows dialogs, runs modal loops and message boxes and owns the event
// loop. The program installs one at start: headless for tests and the command line,
// Qt for the window.

#include <string>

namespace platform {

class Dialog;
struct DialogTemplate;
class EventLoop;

// The answers to whether changes should be saved before they would be lost.
enum class SaveAnswer { Save, Discard, Cancel };

class Backend {
  public:
    virtual ~Backend() = default;
    virtual EventLoop& Loop() = 0;
    // Shows dlg, calls its InitDialog and waits until EndDialog. Returns the result.
    virtual int RunModal(Dialog& dlg) = 0;
    // Shows dlg and calls its InitDialog without waiting.
    virtual void Show(Dialog& dlg) = 0;
    // Releases whatever the backend made for dlg (called from the dialog's destructor).
    virtual void Forget(Dialog& dlg) = 0;
    // A dialog of template t will be opened: a backend whose windows take long to make may
    // make one ahead while the program waits for the person. t lives as long as the
    // backend.
    virtual void PrepareWindow(const DialogTemplate& t) {}
    virtual void MessageBox(Dialog* owner, const std::string& text) = 0;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(Dialog* owner, const std::string& text) = 0;
    // Closes the message box or question open over owner, as if it were closed by its
    // close box (a question answers "否"); nothing when none is open. For a box that a
    // change in the program has made pointless while it waits for the person.
    virtual void CloseMessageBox(Dialog* owner) = 0;
    // Whether the folder and file choosers below let a person pick (false: they always
    // cancel, and callers that can do without one, do).
    virtual bool HasChoosers() const { return false; }
    // A folder the person picks, the chooser opening at startDir; empty when they cancel.
    // A backend without a chooser always cancels.
    virtual std::string ChooseFolder(Dialog* owner, const std::string& title,
                                     const std::string& startDir) {
        return {};
    }
    // A folder to put something new in: an existing one, or one the person names by typing
    // (not yet made; the caller makes it). A backend whose folder chooser takes only
    // existing folders offers that one.
    virtual std::string ChooseNewFolder(Dialog* owner, const std::string& title,
                                        const std::string& startDir) {
        return ChooseFolder(owner, title, startDir);
    }
    // An existing file the person picks, offering names that match pattern (e.g. "*.wav");
    // empty when they cancel.
    virtual std::string ChooseFile(Dialog* owner, const std::string& title,
                                   const std::string& startDir, const std::string& pattern) {
        return {};
    }
    // Where to save a new file: the chooser opens in startDir with suggestedName filled in;
    // the path picked, or empty when they cancel. A backend without a save chooser of its
    // own asks for the folder and keeps the suggested name.
    virtual std::string ChooseSaveFile(Dialog* owner, const std::string& title,
                                       const std::string& startDir,
                                       const std::string& suggestedName,
                                       const std::string& pattern);

    // Whether to save changes first, with the buttons "保存", "不保存" and "取消". A backend
    // without a box of its own for it asks yes/no: yes saves, no discards.
    virtual SaveAnswer AskSaveChanges(Dialog* owner, const std::string& text) {
        return AskYesNo(owner, text) ? SaveAnswer::Save : SaveAnswer::Discard;
    }
};

// The installed backend. Installing does not transfer ownership.
Backend& CurrentBackend();
void InstallBackend(Backend* backend);
bool HasBackend();

}  // namespace platform
