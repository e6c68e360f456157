#pragma once

#include "schedule/WeeklyPlanSheet.h"

#include <QString>

class QWidget;

namespace tvn::schedule {

// Prints the weekly plan sheet of header and plan (the screen's weekly
// lists): on a session of its own, fills the print work tables and shows
// the sheet's preview, modal over frmYobi. True when the sheet was handed
// to the preview; false after "週間サービス計画表 アクセクエラー。" (or when
// the database could not be opened, which is shown).
bool PrintWeeklyPlanSheet(QWidget* frmYobi, const WeeklySheetHeader& header, const WeeklyPlan& plan);

} // namespace tvn::schedule
