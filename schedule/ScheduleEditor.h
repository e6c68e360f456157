#pragma once

#include "db/DbSession.h"
#include "db/RowStamp.h"
#include "schedule/ScheduleCalendar.h"
#include "schedule/ScheduleItem.h"
#include "schedule/VisitNursCarePanel.h"

#include <QString>
#include <QStringList>

namespace tvn::schedule {

// The schedule screen's state (patient, month, mode, change flags, view) and
// its lists as plain values, with the edits the screen makes on them. The
// screen shows this state and calls one function per user action.

enum class ScheduleView { Weekly = 0, Monthly = 1 };

struct ScMainState {
    ScheduleMonth month; // patient, year, month and mode
    QString patCd;
    QString patNm;
    // RegFlg: the lists changed since the last save; PrtFlg: since the last
    // voucher print.
    bool regChanged = false;
    bool prtChanged = false;
    ScheduleView view = ScheduleView::Weekly;
    QString wndLabel; // "週間", "確定" or ""
    MonthCalendar calendar;
    MonthDays days; // lvwDay(0..38), headers from the calendar
    WeeklyPlan weekly; // lvwWeek(0..31) and SpSrv
    QStringList tempPatterns; // plan mode: "パターン A" .. of the month's stored plan patterns
    QString openedPattern; // the entry of the plan pattern the month opened with, or ""
    // The month's stored entries when they were loaded or last confirmed
    // here (MonthStamp): a confirm replaces the month only while they are
    // still so.
    db::RowStamp stored;

    void markChanged()
    {
        regChanged = true;
        prtChanged = true;
    }
};

// The lists of the screen that hold items, and the two drag sources that
// are no list (the handles, which place a new item from the panel, and the
// pattern list).
enum class ListKind { None, Week, SpSrv, Day, SetIcon, TempList };
struct ListRef {
    ListKind kind = ListKind::None;
    int index = 0; // lvwWeek(index) or lvwDay(index)

    friend bool operator==(const ListRef&, const ListRef&) = default;
};

// The items of a list; nullptr for the handles, the pattern list and an
// index outside the list's range.
QList<ScheduleItem>* ItemsOf(ScMainState& state, const ListRef& list);

// Opening -----------------------------------------------------------------------

// Fills the state for its month: the stamp of its stored entries (read
// first, so a change made while the lists load is seen by the confirm), the
// calendar (with the holidays of holidayList), the month's stored rows and
// weekly plan, and the view the month opens in. Results mode: the month's
// t_svc_result rows; with rows the monthly view, otherwise the weekly view
// with the month's weekly plan, or the previous month's when the month has
// none. Plan mode: the confirmed
// plan, else the first plan pattern, else the previous month's weekly plan.
// Flags start unchanged. What cannot be read or shown is added to faults.
void LoadScheduleMonth(ScMainState& state, const QString& holidayList, db::DbFaults& faults);
// Switches the view and sets the view label: "週間" weekly; monthly "確定"
// in plan mode when a confirmed plan is stored, else "".
// A failure to read whether a plan is confirmed is added to faults.
void ChangeScView(ScMainState& state, ScheduleView view, db::DbFaults& faults);

// Editing -------------------------------------------------------------------

// Why a placement was refused.
enum class PlaceResult { Placed, Refused, Nothing };

// Whether an item of the kind (full or short name) may be placed in the
// list: daily activities only in the "日常" column and nothing else there;
// neither daily activities nor その他 in the calendar; no daily activities in
// SpSrv; never into list 38 by a drag.
bool MayPlace(const QString& kindName, const ListRef& target);

// Adds a new item to a list (from the panel, the pasting or a handle's drop)
// and marks the screen changed. False when the list does not exist.
bool AddItem(ScMainState& state, const ListRef& target, const ScheduleItem& item);
// Adding a service put together in the panel (AddScheduleItem, the pastes
// and the drops of a handle or a pattern). The screen asks OfficeRefusal
// before the panel's own check and, once the panel gave its item, places it
// with AddPanelItem.
inline const QString kNoOfficeChosen = QStringLiteral("事業所が選択されていません");
inline const QString kNoDaysChosen = QStringLiteral("日数が指定されていません");
// What the panel holds besides the kind's frame: whether an office is
// chosen in cboPvd, and StartDay and Period (its index: 0 " " and -1 for
// no number of days).
struct PanelChoice {
    bool officeChosen = false;
    QString startDay;
    int periodIndex = -1;
    QString period;
};
// kNoOfficeChosen for a kind with an office (all but その他 and
// 主な日常生活上の活動, full names) when none is chosen; "" otherwise.
QString OfficeRefusal(const QString& name, bool officeChosen);
// kNoDaysChosen for SpSrv when the kind is not その他 and no number of days
// is chosen; "" otherwise.
QString DaysRefusal(const QString& name, const ListRef& target, int periodIndex);
// Places the panel's item of the kind name (full name) in target: in SpSrv
// under the full name with the start day ("指定なし" when none is chosen)
// and the number of days, その他 with both empty; elsewhere under the short
// name. Marks the screen changed. The refusal shown instead (DaysRefusal),
// or "" when placed; a list that does not exist places nothing either.
QString AddPanelItem(ScMainState& state, const ListRef& target, const QString& name, ScheduleItem item,
    const PanelChoice& choice);
// The weekly lists a paste of the item onto the ticked days (0 月 .. 7 日常)
// fills: each day's 午前 list for a start time up to 11:59 (or none), its
// 午後 list from 12:00, so the band follows the time the item keeps.
QList<ListRef> PasteTargets(const QList<int>& days, const ScheduleItem& item);

// CopyDischargeRemark: while the 訪問看護(介護保険) panel (panel; nullptr when
// another kind is shown) has 退院時共同指導 ticked, its remark becomes the
// remark (dtl16) of every 看介 item of the day lists that has
// 退院時共同指導 (dtl12 "2"). The number of items changed; a change marks
// the screen changed.
int CopyDischargeRemark(ScMainState& state, const VisitNursPanelState* panel);

// Replaces the item at row ("設定(&A)") and marks the screen changed.
bool ReplaceItem(ScMainState& state, const ListRef& list, int row, const ScheduleItem& item);
// Deletes the item at row of any list and marks the screen changed, so
// that closing asks. False when there is no such item.
bool DeleteItem(ScMainState& state, const ListRef& list, int row);

// A drop of the item at row of source onto target: a weekly or SpSrv item
// onto a weekly list, a day item onto another day list. The new item takes
// the kind's short name and SubItems 1 to 30; unless copy the source item
// goes. Refused when the kind may not go there (MayPlace); Nothing for the
// pairs that place nothing (a day item onto the week, list items onto
// SpSrv, a weekly item onto the calendar, a drop onto list 38). A placed
// item marks the screen changed.
PlaceResult DropItem(ScMainState& state, const ListRef& source, int row, const ListRef& target, bool copy);

// Confirming, clearing, closing ----------------------------------------------------

// The check of the additions' frequencies that the confirm runs first: the
// therapist flags of the day lists rewritten; the question the screen asks
// when a rule is broken (AddOnFrequencyQuestion: exclamation icon, OK and
// Cancel, Cancel the default; OK goes on, Cancel stops the confirm), or ""
// when none is.
QString CheckAddOnFrequency(ScMainState& state);

enum class ConfirmResult { Saved, Declined, Failed, Changed };
// The confirm, once the screen has asked the frequency check's question (a
// Cancel there is the screen's Declined): the therapist flags rewritten,
// then the month's rows, weekly plan and report states replaced in one
// transaction (ReplaceMonthlyPlanIfUnchanged;
// the stored plan patterns and their combo entries stay). Saved clears
// RegFlg and sets the view label (the screen then tells ConfirmedText
// unless it confirms in a batch); after a failure the save's faults and
// then ConfirmFailedText (exclamation icon) are in faults, and the state
// and the lists stay as they were. Changed: another PC changed the month's
// entries since they were loaded; nothing was written and nothing added
// (the screen asks whether to load the month again). A confirmed plan whose
// voucher was printed goes to state 3 of "PMRSLT" after the save; when that
// write is refused the plan stays confirmed, and the warning is in
// afterSave, for the screen to show after its ConfirmedText.
ConfirmResult ConfirmMonth(ScMainState& state, db::DbFaults& faults, db::DbFaults& afterSave);
// The heading of that warning; the cause follows.
inline const QString kPlanStateNotWritten = QStringLiteral("予定の印刷履歴を記録できませんでした。");
// The failure message of a confirm whose save failed.
QString ConfirmFailedText();
// The message of a confirm that saved (information icon):
// "DB登録を実行しました" for results, "予定確定しました" for a plan.
QString ConfirmedText(const ScheduleMonth& month);

// "実績消去"/"予定読込": the day lists replaced by the month's confirmed plan;
// marks the screen changed. A failure to read is added to faults.
void ClearToConfirmedPlan(ScMainState& state, db::DbFaults& faults);

// What closing the screen does: Close at once, or ask "実績をDB登録しますか？".
enum class CloseStep { Close, Ask };
CloseStep ClosingStep(const ScMainState& state, bool batch);

// The care-level text of the header for the patient's month.
QString GetNrsStatText(qint32 patId, int year, int month);
// The critical warning of the opening, or "" when none is due: from April
// 2009 on a care level of "経過的要介護" is no longer used.
QString TransitionalCareWarning(int year, int month, const QString& nrsStatText);

} // namespace tvn::schedule
