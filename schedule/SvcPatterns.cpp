/*
 * Keeps the patterns of the schedule screen in the database and in the lists the screen draws
 * from. Each change to a single-item pattern is stored first and reaches the `all` and `shown`
 * lists only once the database step has succeeded, so a failure leaves the lists as they were.
 * Removing needs a row that was marked before, while adding marks the new row itself. Plan
 * patterns go by a letter taken from the end of their combo entry, and a free letter is found by
 * position, so the entries must stay sorted.
 */
#include "schedule/SvcPatterns.h"

#include "common/TextUtil.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"

#include <algorithm>

namespace tvn::schedule {

namespace {
const QString kNoRoomForPattern = QStringLiteral("パターンの空きがありません");

QString tagField(const ScheduleItem& item, int n)
{
    return GetDelimField(item.tag, n, QStringLiteral("-"));
}

// Row numbers come from the screen and may be -1 or left over from a longer list; the functions
// that take a row test it here before they index `shown`.
bool validRow(const SvcPatternLists& lists, int row)
{
    return row >= 0 && row < lists.shown.size();
}

// Stores the new name of the pattern rec_id, cut to the column's size.
// Unchanged when the database cannot be opened (that fault is added to
// faults), Failed after an error of the write (logged).
PatternRename storePatternName(qint64 recId, const QString& name, db::DbFaults& faults)
{
    {
        try {
            const db::DbSession session = db::DbSession::Main();
            if (!session.ok()) {
                faults.push_back(session.fault());
                return PatternRename::Unchanged;
            }
            // A dynaset, because the row found is edited in place below.
            dao::RecordsetPtr rs = session.db().OpenRecordset(
                QStringLiteral("SELECT * FROM t_svc_ptn WHERE rec_id=?"), dao::dbOpenDynaset, 0, { recId });
            if (!rs->Eof()) {
                const int column = rs->fieldIndex(QStringLiteral("svc_ptn_nm"));
                const int size = rs->fieldInfo(column).Size;
                rs->Edit();
                // A column that reports no size takes the name whole; with a size of 20, a name of
                // 25 characters keeps its first 20.
                rs->setValue(column, size > 0 ? name.left(size) : name);
                rs->Update();
            }
            rs->Close();
            return PatternRename::Renamed;
        } catch (const std::exception& e) {
            qCWarning(lcSchedule) << "storePatternName" << detail::errorText(e);
            return PatternRename::Failed;
        }
    }
}

void emptyAllLists(ScMainState& state)
{
    // The days themselves stay in place and only their items go, while the weekly plan is replaced
    // by a fresh one.
    for (DayList& day : state.days)
        day.items.clear();
    state.weekly = WeeklyPlan {};
}
}

SvcPatternLists LoadSvcPatterns(qint32 patId, db::DbFaults& faults)
{
    SvcPatternLists lists;
    LoadSvcPtnList(patId, lists.all, faults);
    return lists;
}

QString SvcPatternKindName(const ScheduleItem& pattern)
{
    return GetSvcNameByTypeCd(tagField(pattern, 1));
}

QString NextSvcPatternName(const QString& kindName, const QList<ScheduleItem>& shown)
{
    // The kind name goes to its short name and from there to the full name, so both forms of a
    // kind give the same pattern name.
    const QString kind = GetSvcNameByTypeCd(GetSvcShortName(kindName));
    for (int n = 1; n <= kMaxSvcPatterns; ++n) {
        // The number is padded to two characters, so 1 gives "- 1". A shown pattern blocks a
        // number only when its whole text is equal, so one renamed by the user frees its number
        // again.
        const QString name = kind + u'-' + QStringLiteral("%1").arg(n, 2);
        if (std::none_of(shown.begin(), shown.end(), [&](const ScheduleItem& p) { return p.text == name; }))
            return name;
    }
    return kind + QStringLiteral("-10");
}

bool CheckSvcPatternRoom(const SvcPatternLists& lists, db::DbFaults& faults)
{
    // Eight shown patterns leave room for one more, nine do not. Patterns of other kinds in `all`
    // do not count.
    if (lists.shown.size() < kMaxSvcPatterns)
        return true;
    faults.push_back({ 0, kNoRoomForPattern, win::vbExclamation });
    return false;
}

bool AddSvcPattern(ScMainState& state, SvcPatternLists& lists, const QString& kindName, ScheduleItem item,
    db::DbFaults& faults)
{
    // Tested before a name is made, so that the fallback number 10 is not reached from here.
    if (!CheckSvcPatternRoom(lists, faults))
        return false;
    item.text = NextSvcPatternName(kindName, lists.shown);
    // The item may carry the tag of the entry it was copied from; it must not enter the save as
    // the identity of another pattern.
    item.tag.clear();
    if (!SaveSvcPtn(state.month.patId, item, faults))
        return false;
    lists.all << item;
    lists.shown << item;
    // The new pattern is the last row of `shown`, so with four patterns now shown the mark is row
    // 3.
    lists.marked = int(lists.shown.size()) - 1;
    state.markChanged();
    return true;
}

bool MarkSvcPattern(SvcPatternLists& lists, int row)
{
    if (!validRow(lists, row))
        return false;
    lists.marked = row;
    return true;
}

bool RemoveSvcPattern(SvcPatternLists& lists, int row, db::DbFaults& faults)
{
    if (!validRow(lists, row) || row != lists.marked)
        return false;
    const ScheduleItem pattern = lists.shown[row];
    // Without a tag there is no rec_id to delete by, so the name has to identify the pattern.
    if (pattern.tag.isEmpty()) {
        if (!DeleteSvcPtnByName(pattern.text, faults))
            return false;
        lists.all.removeIf([&](const ScheduleItem& p) { return p.text == pattern.text; });
    } else {
        if (!DeleteSvcPtnById(pattern, faults))
            return false;
        // The rec_id is the second part of the tag: "13-57" gives "57". Untagged entries are
        // passed over in the comparison.
        const QString id = tagField(pattern, 2);
        lists.all.removeIf([&](const ScheduleItem& p) { return !p.tag.isEmpty() && tagField(p, 2) == id; });
    }
    lists.shown.removeAt(row);
    // The rows below have moved up by one, so the old mark would point at another pattern; a new
    // click is needed before the next removal.
    lists.marked = -1;
    return true;
}

PatternRename RenameSvcPattern(SvcPatternLists& lists, int row, const QString& name, db::DbFaults& faults)
{
    if (!validRow(lists, row))
        return PatternRename::Unchanged;
    const QString tag = lists.shown[row].tag;
    if (!tag.isEmpty()) {
        const PatternRename stored = storePatternName(
            WholeNumber<qint64>(Val(tagField(lists.shown[row], 2))).value_or(0), name, faults);
        // Unchanged and Failed both leave before the lists are touched, so the screen goes on
        // showing the old name.
        if (stored != PatternRename::Renamed)
            return stored;
    }
    lists.shown[row].text = name;
    if (!tag.isEmpty())
        for (ScheduleItem& p : lists.all)
            if (p.tag == tag)
                p.text = name;
    return PatternRename::Renamed;
}

QString RtnVacPattern(const QStringList& entries)
{
    // Entry i is compared with the i-th letter, which needs sorted entries. With A and C, row 1
    // holds C where B is due, so B is returned; with A and B the loop finds no gap and the letter
    // after them follows.
    for (int i = 0; i < entries.size(); ++i) {
        const QString letter = GetPatternLetter(i);
        if (PatternLetterOf(entries[i]) > letter)
            return letter;
    }
    return GetPatternLetter(int(entries.size()));
}

QString PatternLetterOf(const QString& entry)
{
    return entry.right(1);
}

void ApplyPlanPattern(ScMainState& state, const QString& entry, db::DbFaults& faults)
{
    const QString letter = PatternLetterOf(entry);
    if (letter.isEmpty())
        return;
    // Both loads use the same letter, so the month rows and the weekly rows shown belong to one
    // pattern.
    LoadMonthlyPlan(state.month, letter, state.month.mode, state.days, faults);
    LoadWeeklyPlan(state.month, letter, QStringLiteral("T"), state.weekly, faults);
}

bool DeletePlanPattern(ScMainState& state, const QString& entry, db::DbFaults& faults)
{
    const QString letter = PatternLetterOf(entry);
    // A negative result is the failure of the deletion; zero deleted rows still count as done.
    if (letter.isEmpty() || DeleteTempSvcPlan(state.month, letter, faults) < 0)
        return false;
    emptyAllLists(state);
    state.tempPatterns.removeAll(entry);
    return true;
}

QString StorePlanPattern(ScMainState& state, db::DbFaults& faults)
{
    const QString letter = RtnVacPattern(state.tempPatterns);
    if (letter.isEmpty()) {
        faults.push_back({ 0, kNoRoomForPattern, win::vbExclamation });
        return {};
    }
    // The month rows go first. When they fail there is nothing of the weekly plan to take back,
    // and the combo has not changed yet.
    if (SaveMonthlyPlan(state.month, letter, state.days, faults) < 0)
        return {};
    if (SaveWeeklyPlan(state.month, letter, state.weekly, faults) < 0) {
        // Taking the half-stored pattern away again; its failure follows in faults.
        static_cast<void>(DeleteTempSvcPlan(state.month, letter, faults));
        return {};
    }
    state.tempPatterns << PatternEntry(letter);
    // RtnVacPattern compares by position, so an entry that fills a gap must move to its place: A,
    // C and the new B become A, B, C.
    state.tempPatterns.sort();
    return letter;
}

} // namespace tvn::schedule
