/*
 * Tracks whether the controls hold unsaved work and puts the save question in front of whatever
 * would drop it. OnUserChange sets the edited flag, and only MarkUnmodified clears it, together
 * with the unsaved choice. Closing the window and choosing another combo item both end in
 * SaveAndConfirm when the answer is to save, so a refused or failed save stops them as "取消" does.
 * Read-only mode skips the question, because there is nothing a save could store.
 */
#include "editors/editor_dialog.h"

#include <algorithm>
#include <utility>

#include "model/factory_defaults.h"

namespace editors {

namespace {
// The dialog's only timer: the one that takes "已保存" away again.
constexpr int kSavedTimer = 1;
}  // namespace

// Call it after a failed open and before another one, since the reason is taken from the image's
// last open error.
const char* ImageOpenFailure(const model::ConfigImage& image) {
    const bool held = image.LastOpenError() == platform::BinaryFile::OpenError::InUse;
    return model::ImageStatusMessage(held ? model::ImageStatus::InUse
                                          : model::ImageStatus::OpenFailed);
}

EditorDialog::EditorDialog(const platform::DialogTemplate& tmpl, int savedNote)
    : platform::Dialog(tmpl), savedNote_(savedNote) {}

void EditorDialog::SetReadOnly(bool readOnly, std::string why) {
    // Stored before the early return, so a second call in the same mode can still change the
    // reason.
    readOnlyWhy_ = std::move(why);
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    SetCaption(readOnly ? Template().caption + kReadOnlyCaptionMark : Template().caption);
}

bool EditorDialog::SaveAndConfirm() {
    // The old note and its timer go first; otherwise a save that now fails would leave the earlier
    // "已保存" on show.
    KillTimer(kSavedTimer);
    SetWindowText(savedNote_, "");
    if (readOnly_) {
        MessageBox(readOnlyWhy_);
        return false;
    }
    if (!Save()) return false;
    MarkUnmodified();
    SetWindowText(savedNote_, kSavedText);
    SetTimer(kSavedTimer, kSavedShowMs);
    return true;
}

void EditorDialog::MarkUnmodified() {
    edited_ = false;
    choiceUnsaved_ = false;
}

void EditorDialog::NotAnEdit(int id) { notEdits_.push_back(id); }

EditorDialog::ComboValue EditorDialog::ComboNow(int id) const {
    return {GetCurSel(id), GetWindowText(id)};
}

void EditorDialog::PutBack(int id, const ComboValue& value) {
    if (value.index >= 0) {
        SetCurSel(id, value.index);
    } else {
        // The combo held typed text that is no selected item, so the selection is dropped before
        // the text is put back.
        SetCurSel(id, -1);
        SetWindowText(id, value.text);
    }
}

bool EditorDialog::SavedOrDiscarded() {
    if (readOnly_) return true;  // nothing of it could be saved
    switch (AskSaveChanges(kUnsavedQuestion)) {
        case platform::SaveAnswer::Save:
            return SaveAndConfirm();
        case platform::SaveAnswer::Discard:
            return true;
        case platform::SaveAnswer::Cancel:
            break;
    }
    return false;
}

bool EditorDialog::MayReplaceChanges(int combo, const ComboValue& previous) {
    return !Modified() || AskBeforeReplacing(combo, previous);
}

bool EditorDialog::MayReplaceEdits(int combo, const ComboValue& previous) {
    return !edited_ || AskBeforeReplacing(combo, previous);
}

bool EditorDialog::AskBeforeReplacing(int combo, const ComboValue& previous) {
    if (readOnly_) return true;
    // Read before PutBack overwrites the combo, because the new choice has to return after the
    // save.
    const ComboValue chosen = ComboNow(combo);
    switch (AskSaveChanges(kUnsavedQuestion)) {
        case platform::SaveAnswer::Save:
            PutBack(combo, previous);
            if (!SaveAndConfirm()) return false;  // stays on what the changes belong to
            PutBack(combo, chosen);
            return true;
        case platform::SaveAnswer::Discard:
            return true;
        case platform::SaveAnswer::Cancel:
            break;
    }
    PutBack(combo, previous);
    return false;
}

void EditorDialog::BindPasswordToggle(int toggle, std::vector<int> passwords) {
    NotAnEdit(toggle);
    OnClicked(toggle, [this, toggle, passwords = std::move(passwords)] {
        for (int id : passwords) ShowPassword(id, GetCheck(toggle));
    });
}

void EditorDialog::OnCancel() {
    if (Modified() && !SavedOrDiscarded()) return;
    EndDialog(platform::IDCANCEL);
}

void EditorDialog::OnTimer(int timerId) {
    if (timerId != kSavedTimer) return;
    KillTimer(kSavedTimer);
    SetWindowText(savedNote_, "");
}

void EditorDialog::OnUserChange(int id) {
    // Controls registered through NotAnEdit, such as the password toggle, never set the edited
    // flag.
    if (std::find(notEdits_.begin(), notEdits_.end(), id) == notEdits_.end()) edited_ = true;
}

}  // namespace editors
