/*
 * Applies the schedule screen's user actions to one plain state object and moves that state to and
 * from the database. Loading fills the lists and picks the view; the edits then find their list
 * through ItemsOf, change it and call markChanged, and the confirm writes the lists back if the
 * stored month is still as it was loaded. Faults are collected for the screen to show, not shown
 * here. Kind rules and list lookup are separate steps: MayPlace decides what may go where, ItemsOf
 * only whether the list exists.
 */
#include "schedule/ScheduleEditor.h"

#include "db/ReportStat.h"
#include "masters/NursStatLookups.h"
#include "masters/modNursStat.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/AddOnFrequency.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"

namespace tvn::schedule {

namespace {
const QString kDailyShort = QStringLiteral("日常");
const QString kOtherShort = QStringLiteral("他");

bool isWeekList(const ListRef& list)
{
    return list.kind == ListKind::Week && list.index >= 0 && list.index < kWeekListCount;
}

bool isDayList(const ListRef& list)
{
    return list.kind == ListKind::Day && list.index >= 0 && list.index < kDayListCount;
}

bool hasConfirmedPlan(const ScheduleMonth& month, db::DbFaults& faults)
{
    // Only the row count matters here, so the loaded days are dropped. A negative count would read
    // as no plan, and the reason is then in faults.
    MonthDays unused;
    return LoadMonthlyPlan(month, QStringLiteral("-"), kModePlan, unused, faults) > 0;
}
}

QList<ScheduleItem>* ItemsOf(ScMainState& state, const ListRef& list)
{
    if (isWeekList(list))
        return &state.weekly.week[list.index];
    if (list.kind == ListKind::SpSrv)
        return &state.weekly.spSrv;
    if (isDayList(list))
        return &state.days[list.index].items;
    return nullptr;
}

void LoadScheduleMonth(ScMainState& state, const QString& holidayList, db::DbFaults& faults)
{
    const ScheduleMonth& month = state.month;
    // An unreadable stamp becomes an empty one, with the reason in faults, and loading goes on.
    state.stored = ReadMonthStamp(month, faults).value_or(db::RowStamp {});
    state.calendar = FillMonthCalendar(month.year, month.month, holidayList);
    // The day lists are rebuilt from the new calendar before any rows are loaded, so that no item
    // of the previous month stays and the headers match the month.
    state.days = EmptyMonthDays(state.calendar);
    state.tempPatterns.clear();
    state.openedPattern.clear();
    state.regChanged = false;
    state.prtChanged = false;
    ScheduleView view = ScheduleView::Weekly;
    if (month.results()) {
        const qint32 rows = LoadMonthlyPlan(month, kFlagConfirmed, month.mode, state.days, faults);
        const qint32 week = LoadWeeklyPlan(month, kFlagConfirmed, QStringLiteral("T"), state.weekly, faults);
        // Stored rows decide the view, and the "L" load is tried only when neither rows nor a
        // weekly plan were found. A month with a weekly plan but no rows therefore opens weekly
        // with its own plan.
        if (rows > 0)
            view = ScheduleView::Monthly;
        else if (week == 0)
            LoadWeeklyPlan(month, kFlagConfirmed, QStringLiteral("L"), state.weekly, faults);
    } else {
        const qint32 rows = LoadMonthlyPlan(month, kFlagConfirmed, month.mode, state.days, faults);
        const qint32 week = LoadWeeklyPlan(month, kFlagConfirmed, QStringLiteral("T"), state.weekly, faults);
        // The patterns are listed even when a confirmed plan exists, since tempPatterns is filled
        // for plan mode whichever branch follows.
        const QString first = ListTempPlanPatterns(month, state.tempPatterns, faults);
        if (rows > 0) {
            view = ScheduleView::Monthly;
        } else if (!first.isEmpty()) {
            // The first pattern stands in for the missing confirmed plan, for the days as well as
            // the weekly lists. openedPattern records which entry it was.
            LoadMonthlyPlan(month, first, month.mode, state.days, faults);
            LoadWeeklyPlan(month, first, QStringLiteral("T"), state.weekly, faults);
            state.openedPattern = PatternEntry(first);
            view = ScheduleView::Monthly;
        } else if (week == 0) {
            // The previous month's weekly plan only for a month without one
            // of its own: a plan confirmed with weekly items alone keeps them.
            LoadWeeklyPlan(month, kFlagConfirmed, QStringLiteral("L"), state.weekly, faults);
        }
    }
    // Called last, because the label depends on the month and mode and may need a query of its
    // own.
    ChangeScView(state, view, faults);
}

void ChangeScView(ScMainState& state, ScheduleView view, db::DbFaults& faults)
{
    state.view = view;
    if (view == ScheduleView::Weekly)
        state.wndLabel = QStringLiteral("週間");
    else
        state.wndLabel = !state.month.results() && hasConfirmedPlan(state.month, faults)
            ? QStringLiteral("確定")
            : QString();
}

bool MayPlace(const QString& kindName, const ListRef& target)
{
    // Full and short names both work, as the rules compare the short form.
    const QString shortName = GetSvcShortName(kindName);
    const bool daily = shortName == kDailyShort;
    switch (target.kind) {
    case ListKind::Week:
        // Comparing the two booleans covers both directions at once: a daily activity needs an
        // index from kFirstDailyList on, and another kind needs one below it.
        return isWeekList(target) && daily == (target.index >= kFirstDailyList);
    case ListKind::SpSrv:
        return !daily;
    case ListKind::Day:
        // List 38 passes this test, because isDayList accepts 0 to 38. DropItem turns it away
        // before it asks here.
        return isDayList(target) && !daily && shortName != kOtherShort;
    default:
        return false;
    }
}

bool AddItem(ScMainState& state, const ListRef& target, const ScheduleItem& item)
{
    // The kind is not checked against MayPlace here; a caller that needs the rule asks it first.
    QList<ScheduleItem>* items = ItemsOf(state, target);
    if (!items)
        return false;
    items->append(item);
    state.markChanged();
    return true;
}

QString OfficeRefusal(const QString& name, bool officeChosen)
{
    return officeChosen || !SvcFrameHasProvider(FindSvcFrame(name)) ? QString() : kNoOfficeChosen;
}

QString DaysRefusal(const QString& name, const ListRef& target, int periodIndex)
{
    // The kind その他 needs no number of days even in SpSrv. The index test takes both the blank
    // entry (0) and no selection (-1) as nothing chosen.
    const bool needsDays = target.kind == ListKind::SpSrv && GetSvcShortName(name) != kOtherShort;
    return needsDays && periodIndex <= 0 ? kNoDaysChosen : QString();
}

QString AddPanelItem(ScMainState& state, const ListRef& target, const QString& name, ScheduleItem item,
    const PanelChoice& choice)
{
    // The refusal comes before any change, so a refused item leaves the lists and the change flags
    // as they were.
    const QString refusal = DaysRefusal(name, target, choice.periodIndex);
    if (!refusal.isEmpty())
        return refusal;
    // The tag ties an item to a stored single-item pattern; the placed item is a new entry and
    // must not carry it.
    item.tag.clear();
    item.text = GetSvcShortName(name);
    if (target.kind == ListKind::SpSrv) {
        item.text = name;
        const bool other = GetSvcShortName(name) == kOtherShort;
        // An empty start day falls back to the first entry of the list, so apart from その他 an item
        // in SpSrv has a start day.
        item.sub[kSubPlanDateCd]
            = other ? QString() : (choice.startDay.isEmpty() ? StartDayEntries().first() : choice.startDay);
        item.sub[kSubPlanDays] = other ? QString() : choice.period;
    }
    AddItem(state, target, item);
    return {};
}

QList<ListRef> PasteTargets(const QList<int>& days, const ScheduleItem& item)
{
    // Each day owns four consecutive lists, and the band picks one of them: day 2 with band 1
    // gives list 2 * 4 + 1 = 9. Days outside 0 to kDailyActivityDay are skipped, and a day given
    // twice yields its list twice.
    const int band = PasteBand(item.sub[kSubStartTime]);
    QList<ListRef> targets;
    for (int d : days)
        if (d >= 0 && d <= kDailyActivityDay)
            targets << ListRef { ListKind::Week, d * 4 + band };
    return targets;
}

int CopyDischargeRemark(ScMainState& state, const VisitNursPanelState* panel)
{
    if (!panel || !panel->chk[209].on)
        return 0;
    // Items that already hold the panel's remark are passed over, so the count covers real changes
    // only and an unneeded copy does not mark the screen changed.
    int changed = 0;
    for (DayList& day : state.days)
        for (ScheduleItem& item : day.items)
            if (GetSvcShortName(item.text) == u"看介" && DtlValue(item, 12) == u"2"
                && DtlValue(item, 16) != panel->remark.text) {
                SetDtlValue(item, 16, panel->remark.text);
                ++changed;
            }
    if (changed > 0)
        state.markChanged();
    return changed;
}

bool ReplaceItem(ScMainState& state, const ListRef& list, int row, const ScheduleItem& item)
{
    QList<ScheduleItem>* items = ItemsOf(state, list);
    if (!items || row < 0 || row >= items->size())
        return false;
    (*items)[row] = item;
    // The flags are set even when the new item equals the old one.
    state.markChanged();
    return true;
}

bool DeleteItem(ScMainState& state, const ListRef& list, int row)
{
    QList<ScheduleItem>* items = ItemsOf(state, list);
    if (!items || row < 0 || row >= items->size())
        return false;
    // The rows after this one move up by one, so a row number kept from before the call no longer
    // fits.
    items->removeAt(row);
    state.markChanged();
    return true;
}

PlaceResult DropItem(ScMainState& state, const ListRef& source, int row, const ListRef& target, bool copy)
{
    QList<ScheduleItem>* from = ItemsOf(state, source);
    if (!from || row < 0 || row >= from->size())
        return PlaceResult::Nothing;
    const bool weeklySource = source.kind == ListKind::Week || source.kind == ListKind::SpSrv;
    // Only two pairs of lists move items: weekly or SpSrv onto the week, and day onto another day
    // list. The kind is still checked first, so a daily activity dragged from the week to the
    // calendar reports Refused, while a permitted kind on the same way reports Nothing.
    const bool pairPlaces = (target.kind == ListKind::Week && weeklySource)
        || (target.kind == ListKind::Day && source.kind == ListKind::Day && target.index != kNoDayList);
    // Tested before MayPlace, which would accept some kinds here and make others a refusal instead
    // of Nothing.
    if (target.kind == ListKind::Day && target.index == kNoDayList)
        return PlaceResult::Nothing;
    if (!MayPlace(from->at(row).text, target))
        return target.kind == ListKind::Week || target.kind == ListKind::Day ? PlaceResult::Refused
                                                                             : PlaceResult::Nothing;
    if (!pairPlaces)
        return PlaceResult::Nothing;
    if (source == target && !copy)
        return PlaceResult::Nothing; // moved onto its own list: stays where it was
    // The copy is taken before the removal, which would invalidate the row. It also keeps the
    // append sound when an item is copied onto its own list.
    const ScheduleItem placed = ShortNamedCopy(from->at(row));
    if (!copy)
        from->removeAt(row);
    // No null test is needed: pairPlaces leaves only week and day targets, and MayPlace has
    // checked their index range.
    ItemsOf(state, target)->append(placed);
    state.markChanged();
    return PlaceResult::Placed;
}

QString CheckAddOnFrequency(ScMainState& state)
{
    AddOnFrequencyResult result
        = CheckAddOnFrequency(state.days, QDate(state.month.year, state.month.month, 1));
    // The therapist flags (detail 15) are rewritten whatever the rules say.
    state.days = std::move(result.days);
    return result.broken() ? AddOnFrequencyQuestion(result) : QString();
}

QString ConfirmFailedText()
{
    return QStringLiteral("月間データのDB登録に失敗しました\r\n入力した内容は画面に残っています。");
}

QString ConfirmedText(const ScheduleMonth& month)
{
    return month.results() ? QStringLiteral("DB登録を実行しました") : QStringLiteral("予定確定しました");
}

ConfirmResult ConfirmMonth(ScMainState& state, db::DbFaults& faults, db::DbFaults& afterSave)
{
    // Run for the rewritten therapist flags alone, which must be in the lists before they are
    // saved. The question is dropped because the screen has already asked it.
    static_cast<void>(CheckAddOnFrequency(state));
    const int saved
        = ReplaceMonthlyPlanIfUnchanged(state.month, state.days, state.weekly, state.stored, faults);
    // Tested before the general failure, so that a month changed elsewhere brings no failure
    // message.
    if (saved == kMonthChangedElsewhere)
        return ConfirmResult::Changed;
    if (saved < 0) {
        faults.push_back({ 0, ConfirmFailedText(), win::vbExclamation });
        return ConfirmResult::Failed;
    }
    // The save may have created the confirmed plan that the monthly label reports, so the label is
    // worked out again. The weekly label does not depend on it.
    if (state.view == ScheduleView::Monthly)
        ChangeScView(state, state.view, faults);
    // prtChanged stays as it is: saving does not bring a printed voucher up to date.
    state.regChanged = false;
    // A plan confirmed after its voucher was printed counts as printed. The
    // plan stays confirmed when that state cannot be written: the user is
    // told after the confirm.
    if (!state.month.results() && !state.prtChanged) {
        const db::DbSession session = db::DbSession::Claim({});
        const db::DbFault fault = db::WriteReportStatAfter(session, db::kReportPmResult, state.month.patId,
            DateTime::fromDate(QDate(state.month.year, state.month.month, 1)), 3, true);
        if (fault.isFault())
            afterSave.push_back(db::ReportStatNotWritten(kPlanStateNotWritten, fault));
    }
    return ConfirmResult::Saved;
}

void ClearToConfirmedPlan(ScMainState& state, db::DbFaults& faults)
{
    // The headers and the weekly lists stay. The old items are gone before the read, so a failed
    // read does not bring them back.
    for (DayList& list : state.days)
        list.items.clear();
    // The plan mode is given outright, so that on a results screen the confirmed plan is read and
    // not the stored results.
    LoadMonthlyPlan(state.month, kFlagConfirmed, kModePlan, state.days, faults);
    state.markChanged();
}

CloseStep ClosingStep(const ScMainState& state, bool batch)
{
    // A batch closes without asking even when changes are unsaved. Outside a batch only regChanged
    // counts; an outdated print does not hold up the closing.
    return !batch && state.regChanged ? CloseStep::Ask : CloseStep::Close;
}

QString GetNrsStatText(qint32 patId, int year, int month)
{
    const DateTime first = DateTime::fromDate(QDate(year, month, 1));
    const QString firstCode = masters::GetFirstNursStatOfMonth(patId, first);
    const QString lastCode = masters::GetLastNursStatOfMonth(patId, first);
    // The second name is filled only when the level changed within the month. The same code at
    // both ends, or no last code, leaves it empty.
    const QString lastName
        = lastCode != firstCode && !lastCode.isEmpty() ? masters::NursStatCodeToName(lastCode) : QString();
    return NrsStatText(masters::NursStatCodeToName(firstCode), lastName);
}

QString TransitionalCareWarning(int year, int month, const QString& nrsStatText)
{
    // The first of the month is compared, so March 2009 gives no warning and April 2009 is the
    // first month that can.
    if (QDate(year, month, 1) < QDate(2009, 4, 1) || !nrsStatText.contains(QStringLiteral("経過的")))
        return {};
    return QStringLiteral(
        "平成21年4月以降は経過的要介護は使用できません。\r\n要介護状態区分を確認してください。");
}

} // namespace tvn::schedule
