#pragma once

#include "schedule/WeeklyPlanSheet.h"

#include <QString>

class QWidget;

namespace tvn::schedule {

// Prints the weekly plan sheet of header and plan (the screen's weekly
// lists): fills the print work tables of strDbName and shows the sheet's
// preview, modal over frmYobi. True when the sheet was handed to the
// preview; false after "週間サービス計画表 アクセクエラー。" (or when the
// database could not be opened, which the opening has told the user).
bool PrintWeeklyPlanSheet(
    QWidget* frmYobi, const WeeklySheetHeader& header, const WeeklyPlan& plan, const QString& strDbName);

} // namespace tvn::schedule
