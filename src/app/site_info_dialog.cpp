/*
 * Lets the user look at or edit a site card through a dialog with one row per field. The template,
 * the filling and the reading back all walk model::kCardFields by index, so a field's row, control
 * id and card entry come from the same position. The dialog works on its own copy in card_, which
 * only OnOK changes.
 */
#include "app/site_info_dialog.h"

namespace app {

using namespace site_info_ids;

namespace {
constexpr int kRowHeight = 20;
int EditOf(size_t index) { return kFirstEdit + static_cast<int>(index); }
}  // namespace

const platform::DialogTemplate& SiteInfoDialogTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = SiteInfoDialog::kDialogId;
        d.caption = "站点信息";
        d.width = 300;
        const int rows = static_cast<int>(model::kCardFields.size());
        // With 8 fields this gives 12 + 160 + 28 = 200: the buttons start at y 172 and end at 188.
        d.height = 12 + rows * kRowHeight + 28;
        for (size_t i = 0; i < model::kCardFields.size(); ++i) {
            const int y = 10 + static_cast<int>(i) * kRowHeight;
            d.Label(std::string(model::kCardFields[i].label) + "：", {10, y + 2, 50, 10},
                    platform::kAlignRight);
            d.Add(ControlKind::Edit, EditOf(i), "", {64, y, 226, 14}).anchor = platform::kStretchWide;
        }
        const int y = 12 + rows * kRowHeight;
        d.Add(ControlKind::DefPushButton, platform::IDOK, "确定", {184, y, 50, 16}).anchor =
            platform::kKeepRight;
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "取消", {240, y, 50, 16}).anchor =
            platform::kKeepRight;
        return d;
    }();
    return t;
}

SiteInfoDialog::SiteInfoDialog(model::SiteCard card, bool readOnly)
    : Dialog(SiteInfoDialogTemplate()), card_(std::move(card)), readOnly_(readOnly) {}

bool SiteInfoDialog::OnInitDialog() {
    for (size_t i = 0; i < model::kCardFields.size(); ++i) {
        SetWindowText(EditOf(i), card_.Get(model::kCardFields[i].field));
        EnableWindow(EditOf(i), !readOnly_);
    }
    EnableWindow(platform::IDOK, !readOnly_);
    return true;
}

void SiteInfoDialog::OnOK() {
    // Guards the card itself, whatever route leads here while the button is disabled.
    if (readOnly_) return;
    for (size_t i = 0; i < model::kCardFields.size(); ++i) {
        std::string value = GetWindowText(EditOf(i));
        // The limit counts bytes, not characters; the rest is dropped without a message.
        if (value.size() > model::kMaxCardFieldBytes) value.resize(model::kMaxCardFieldBytes);
        card_.Set(model::kCardFields[i].field, std::move(value));
    }
    EndDialog(platform::IDOK);
}

}  // namespace app
