#pragma once
// What every editor does around its fields: it knows whether the installer has changed
// anything since the controls were last loaded or saved, asks before such work would be
// lost (another device or keypad chosen, a reload, the window closed), says "已保存" for a
// moment after a save that stored everything, and shows passwords on request.

#include <string>
#include <vector>

#include "model/config_image.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

// A site opened to look at while another window works in it: the window and its editors
// say so in their titles and refuse what would change the site.
inline constexpr const char* kReadOnlyCaptionMark = "（只读）";
inline constexpr const char* kReadOnlySiteMessage =
    "此站点已在其他窗口打开，本窗口以只读方式打开：不能保存修改，也不能写入主机。";

// What an editor says when it cannot open the image: one that another holder has (a
// write running in another copy of the tool) is named as such, anything else is the
// plain open failure.
const char* ImageOpenFailure(const model::ConfigImage& image);

class EditorDialog : public platform::Dialog {
  public:
    static constexpr const char* kUnsavedQuestion = "当前修改尚未保存，是否保存？";
    static constexpr const char* kSavedText = "已保存";
    static constexpr const char* kShowPasswordText = "显示密码";
    // How long "已保存" stays.
    static constexpr unsigned kSavedShowMs = 2000;

    // True while the controls hold changes the installer made since the last load or
    // save; a load never makes them so.
    bool Modified() const { return edited_ || choiceUnsaved_; }

    // Set before the editor opens: its title says so, a save is refused with
    // kReadOnlySiteMessage, and nothing asks whether to save what cannot be saved.
    // why: what a refused save says (another window has the site, or its folder is
    // read-only).
    void SetReadOnly(bool readOnly, std::string why = kReadOnlySiteMessage);
    bool ReadOnly() const { return readOnly_; }
    // Set before the editor opens: the image of the site it edits (the site's own path,
    // never a name in the working directory). The default is for tests that work there.
    void SetImagePath(std::string path) { imagePath_ = std::move(path); }
    const std::string& ImagePath() const { return imagePath_; }

  protected:
    // savedNote: the static text that shows "已保存".
    EditorDialog(const platform::DialogTemplate& tmpl, int savedNote);

    // Writes the controls into the image. True when every field was stored: a field that
    // was refused, or a write that failed, leaves the changes unsaved.
    virtual bool Save() = 0;

    // Saves; a save that stored everything leaves the controls unmodified and says so in
    // the dialog. Returns what Save returned.
    bool SaveAndConfirm();
    // The controls now show what the image holds (or were emptied by a failed load).
    void MarkUnmodified();
    // A choice took effect in the controls without being saved (a device's attribute,
    // which reloads the rest): a reload keeps it, but closing or leaving would lose it.
    void NoteUnsavedChoice() { choiceUnsaved_ = true; }
    // A control whose changes are no edit of the image's values: a selector, a toggle.
    void NotAnEdit(int id);

    // What a combo shows, to be put back when the installer takes a choice back.
    struct ComboValue {
        int index = -1;
        std::string text;
    };
    ComboValue ComboNow(int id) const;
    void PutBack(int id, const ComboValue& value);

    // The installer chose another item in combo while the controls may hold changes that
    // the reload this choice brings would drop. Unmodified, true at once. Otherwise asks:
    // "保存" saves the changes with the combo put back to previous (they belong to it), then
    // chooses the new item again; "不保存" goes on; "取消", or a save that refused a field,
    // puts the combo back to previous and returns false, the changes still in place.
    bool MayReplaceChanges(int combo, const ComboValue& previous);
    // The same for a reload that keeps the unsaved choices and drops only the edits: asks
    // only when there are edits.
    bool MayReplaceEdits(int combo, const ComboValue& previous);

    // The check box toggle shows the password edits' text while it is ticked.
    void BindPasswordToggle(int toggle, std::vector<int> passwords);

    // The close box and Esc: asks first when the controls hold changes.
    void OnCancel() override;
    void OnTimer(int timerId) override;
    void OnUserChange(int id) override;

    // Asks the question; true when the caller may go on (saved everything, or discard).
    bool SavedOrDiscarded();

  private:
    bool AskBeforeReplacing(int combo, const ComboValue& previous);

    int savedNote_;
    bool edited_ = false;
    bool choiceUnsaved_ = false;
    std::string imagePath_ = model::kImageFileName;
    bool readOnly_ = false;
    std::string readOnlyWhy_ = kReadOnlySiteMessage;
    std::vector<int> notEdits_;
};

}  // namespace editors
