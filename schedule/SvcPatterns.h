#pragma once

#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleItem.h"

#include <QString>
#include <QStringList>

namespace tvn::schedule {

// The schedule screen's two kinds of patterns.
//
// Single-item patterns: a named, stored copy of one service (t_svc_ptn),
// tagged svc_type_cd & "-" & rec_id. `all` holds every pattern offered
// (TempAllList), `shown` those of the kind chosen in the pick list
// (TempList, FilterTempList of ServiceData); `marked` is the row of
// `shown` the user clicked last.
//
// Plan patterns: stored variants of the whole month's plan, the plan and
// weekly rows marked "A" .. "I", listed as "パターン A" .. in the combo
// (ScMainState::tempPatterns, kept sorted).

inline constexpr int kMaxSvcPatterns = 9; // per kind in TempList

struct SvcPatternLists {
    QList<ScheduleItem> all;
    QList<ScheduleItem> shown;
    int marked = -1;
};

// Single-item patterns -----------------------------------------------------------

// The patterns to offer for the patient (LoadSvcPtnList), none shown yet.
SvcPatternLists LoadSvcPatterns(qint32 patId, db::DbFaults& faults);
// The full kind name of a pattern, from the svc_type_cd of its tag.
QString SvcPatternKindName(const ScheduleItem& pattern);
// The name of a new pattern of the kind: the kind's full name, "-" and the
// first number from 1 to 9 that no shown pattern uses in that form, right-
// aligned in two characters ("訪問看護(介護保険)- 1"); 10 when all nine are.
QString NextSvcPatternName(const QString& kindName, const QList<ScheduleItem>& shown);
// Whether another pattern may be added to the shown kind; when not,
// "パターンの空きがありません" (exclamation icon) is added to faults.
bool CheckSvcPatternRoom(const SvcPatternLists& lists, db::DbFaults& faults);

// Stores item (the panel's service of the kind) as a new pattern of the
// patient under NextSvcPatternName, adds it to both lists, marks it and the
// screen changed. False when the list is full (CheckSvcPatternRoom) or the
// row could not be stored (the save's fault in faults; nothing is added).
bool AddSvcPattern(ScMainState& state, SvcPatternLists& lists, const QString& kindName, ScheduleItem item,
    db::DbFaults& faults);
// Marks the shown pattern at row; false for no such row.
bool MarkSvcPattern(SvcPatternLists& lists, int row);
// Deletes the marked shown pattern at row, its stored row and its copies in
// `all` (by rec_id, or, for a pattern never stored, every pattern of that
// name). Nothing, and false, for a row that is not the marked one or when
// the deletion failed (its fault in faults).
bool RemoveSvcPattern(SvcPatternLists& lists, int row, db::DbFaults& faults);
// Renames the shown pattern at row: the stored name (cut to the column's
// size) and the text of the pattern in both lists. Unchanged for no such
// row or a database that cannot be opened (its fault in faults); Failed
// when the name could not be written (logged): the screen then asks
// kPatternRenameQuestion (Retry and Cancel) and renames again on Retry.
// The lists keep the old name unless Renamed.
enum class PatternRename { Renamed, Unchanged, Failed };
inline const QString kPatternRenameQuestion = QStringLiteral("どうします？");
PatternRename RenameSvcPattern(SvcPatternLists& lists, int row, const QString& name, db::DbFaults& faults);

// Plan patterns ------------------------------------------------------------------

// The first free plan-pattern letter of the combo entries: the first gap in
// "A" .. "I", else the letter after the last; "" when all nine are used.
QString RtnVacPattern(const QStringList& entries);
// The letter of a combo entry ("パターン B" gives "B").
QString PatternLetterOf(const QString& entry);
// Shows a stored plan pattern: its month rows replace the day lists, its
// weekly rows the weekly lists and SpSrv. What cannot be read is in faults.
void ApplyPlanPattern(ScMainState& state, const QString& entry, db::DbFaults& faults);
// Deletes a stored plan pattern (DeleteTempSvcPlan) and empties every day,
// weekly and SpSrv list; the entry leaves the combo. False, with nothing
// changed, when the deletion failed (its fault in faults) or the entry is
// empty.
[[nodiscard]] bool DeletePlanPattern(ScMainState& state, const QString& entry, db::DbFaults& faults);
// Stores the lists as a new plan pattern under the first free letter and
// adds its entry to the combo; the letter, or "" when none is free
// ("パターンの空きがありません", exclamation icon, in faults) or the rows
// could not be stored (the faults in faults; none of them are kept).
QString StorePlanPattern(ScMainState& state, db::DbFaults& faults);

} // namespace tvn::schedule
