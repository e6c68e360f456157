#include "schedule/SvcPatterns.h"

#include "common/TextUtil.h"
#include "db/MainDatabase.h"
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

bool validRow(const SvcPatternLists& lists, int row)
{
    return row >= 0 && row < lists.shown.size();
}

// Stores the new name of the pattern rec_id, cut to the column's size. A
// database error asks whether to try again; false when the user cancels.
bool storePatternName(qint64 recId, const QString& name)
{
    for (;;) {
        try {
            dao::DatabasePtr db = db::OpenMainDataBase();
            if (!db)
                return false;
            dao::RecordsetPtr rs = db->OpenRecordset(
                QStringLiteral("SELECT * FROM t_svc_ptn WHERE rec_id=?"), dao::dbOpenDynaset, 0, { recId });
            if (!rs->Eof()) {
                const int column = rs->fieldIndex(QStringLiteral("svc_ptn_nm"));
                const int size = rs->fieldInfo(column).Size;
                rs->Edit();
                rs->setValue(column, size > 0 ? name.left(size) : name);
                rs->Update();
            }
            rs->Close();
            db->Close();
            return true;
        } catch (const std::exception& e) {
            qCWarning(lcSchedule) << "storePatternName" << detail::errorText(e);
            if (win::MsgBox(QStringLiteral("どうします？"), win::vbRetryCancel) != win::vbRetry)
                return false;
        }
    }
}

void emptyAllLists(ScMainState& state)
{
    for (DayList& day : state.days)
        day.items.clear();
    state.weekly = WeeklyPlan {};
}
}

SvcPatternLists LoadSvcPatterns(qint32 patId)
{
    SvcPatternLists lists;
    LoadSvcPtnList(patId, lists.all);
    return lists;
}

QString SvcPatternKindName(const ScheduleItem& pattern)
{
    return GetSvcNameByTypeCd(tagField(pattern, 1));
}

QString NextSvcPatternName(const QString& kindName, const QList<ScheduleItem>& shown)
{
    const QString kind = GetSvcNameByTypeCd(GetSvcShortName(kindName));
    for (int n = 1; n <= kMaxSvcPatterns; ++n) {
        const QString name = kind + u'-' + QStringLiteral("%1").arg(n, 2);
        if (std::none_of(shown.begin(), shown.end(), [&](const ScheduleItem& p) { return p.text == name; }))
            return name;
    }
    return kind + QStringLiteral("-10");
}

bool CheckSvcPatternRoom(const SvcPatternLists& lists)
{
    if (lists.shown.size() < kMaxSvcPatterns)
        return true;
    win::MsgBox(kNoRoomForPattern, win::vbExclamation);
    return false;
}

bool AddSvcPattern(ScMainState& state, SvcPatternLists& lists, const QString& kindName, ScheduleItem item)
{
    if (!CheckSvcPatternRoom(lists))
        return false;
    item.text = NextSvcPatternName(kindName, lists.shown);
    item.tag.clear();
    if (!SaveSvcPtn(state.month.patId, item))
        return false;
    lists.all << item;
    lists.shown << item;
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

bool RemoveSvcPattern(SvcPatternLists& lists, int row)
{
    if (!validRow(lists, row) || row != lists.marked)
        return false;
    const ScheduleItem pattern = lists.shown[row];
    if (pattern.tag.isEmpty()) {
        if (!DeleteSvcPtnByName(pattern.text))
            return false;
        lists.all.removeIf([&](const ScheduleItem& p) { return p.text == pattern.text; });
    } else {
        if (!DeleteSvcPtnById(pattern))
            return false;
        const QString id = tagField(pattern, 2);
        lists.all.removeIf([&](const ScheduleItem& p) { return !p.tag.isEmpty() && tagField(p, 2) == id; });
    }
    lists.shown.removeAt(row);
    lists.marked = -1;
    return true;
}

bool RenameSvcPattern(SvcPatternLists& lists, int row, const QString& name)
{
    if (!validRow(lists, row))
        return false;
    const QString tag = lists.shown[row].tag;
    if (!tag.isEmpty() && !storePatternName(qint64(Val(tagField(lists.shown[row], 2))), name))
        return false;
    lists.shown[row].text = name;
    if (!tag.isEmpty())
        for (ScheduleItem& p : lists.all)
            if (p.tag == tag)
                p.text = name;
    return true;
}

QString RtnVacPattern(const QStringList& entries)
{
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

void ApplyPlanPattern(ScMainState& state, const QString& entry)
{
    const QString letter = PatternLetterOf(entry);
    if (letter.isEmpty())
        return;
    LoadMonthlyPlan(state.month, letter, state.month.mode, state.days);
    LoadWeeklyPlan(state.month, letter, QStringLiteral("T"), state.weekly);
}

bool DeletePlanPattern(ScMainState& state, const QString& entry)
{
    const QString letter = PatternLetterOf(entry);
    if (letter.isEmpty() || DeleteTempSvcPlan(state.month, letter) < 0)
        return false;
    emptyAllLists(state);
    state.tempPatterns.removeAll(entry);
    return true;
}

QString StorePlanPattern(ScMainState& state)
{
    const QString letter = RtnVacPattern(state.tempPatterns);
    if (letter.isEmpty()) {
        win::MsgBox(kNoRoomForPattern, win::vbExclamation);
        return {};
    }
    if (SaveMonthlyPlan(state.month, letter, state.days) < 0)
        return {};
    if (SaveWeeklyPlan(state.month, letter, state.weekly) < 0) {
        // Taking the half-stored pattern away again; a failure is shown by it.
        static_cast<void>(DeleteTempSvcPlan(state.month, letter));
        return {};
    }
    state.tempPatterns << PatternEntry(letter);
    state.tempPatterns.sort();
    return letter;
}

} // namespace tvn::schedule
