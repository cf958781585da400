#pragma once
// The main window's controls for the panel record, appended to its template: the
// "已修改" markers under the item boxes and a band below everything else.

#include "platform/dialog/dialog_template.h"

namespace app {

inline constexpr const char* kChangedMark = "已修改";
inline constexpr const char* kSelectChangedText = "选择已修改项";
inline constexpr const char* kChangedOnlyText = "只写已修改部分";
inline constexpr const char* kResumeText = "继续写入";
inline constexpr const char* kCompareText = "比较";
inline constexpr const char* kReportText = "导出报告";
inline constexpr const char* kTraceText = "记录通讯过程";

// Adds the controls; the band goes below the template's height, which grows by it.
void AppendRecordControls(platform::DialogTemplate& d);

}  // namespace app
