#include "app/site_lease_question.h"

namespace app {

const platform::DialogTemplate& SiteLeaseQuestionTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = SiteLeaseQuestion::kDialogId;
        d.caption = "站点已被打开";
        d.width = 300;
        d.height = 112;
        d.font = "System";
        d.pointSize = 10;
        // The sentence names a folder, a user and a PC: room for a long path in four lines.
        d.Add(ControlKind::Static, SiteLeaseQuestion::kTextLabel, "", {12, 10, 276, 64},
              platform::kMultiLine);
        // Nothing is lost by either answer; the one that changes nothing takes Enter.
        d.Add(ControlKind::DefPushButton, platform::IDCANCEL, "取消", {216, 84, 60, 18});
        d.Add(ControlKind::PushButton, platform::IDOK, SiteLeaseQuestion::kReadOnlyButtonText,
              {144, 84, 60, 18});
        return d;
    }();
    return t;
}

}  // namespace app
