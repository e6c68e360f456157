#pragma once

#include "schedule/ScheduleItem.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

namespace tvn::schedule {

// The box the schedule screen shows when a panel's check fails.
inline const QString kSvcDetailIncomplete = QStringLiteral("内容詳細に不備があります");
// The box when a kind that needs its times (看介 通リ 訪介 通介) has none.
inline const QString kSvcTimesMissing = QStringLiteral("時刻が指定されていません");

// The plain state of a detail panel's controls, which the Qt frames show and
// edit: an option or check box is on or off, enabled or not, shown or not.
struct PanelCtl {
    bool on = false;
    bool enabled = true;
    bool visible = true;

    friend bool operator==(const PanelCtl&, const PanelCtl&) = default;
};

// The controls First..Last of a control array (optSvcDetail(201..215)),
// addressed by their control index.
template <int First, int Last> struct PanelCtls {
    static constexpr int first = First;
    static constexpr int last = Last;
    std::array<PanelCtl, Last - First + 1> ctl {};

    PanelCtl& operator[](int index) { return ctl.at(std::size_t(index - First)); }
    const PanelCtl& operator[](int index) const { return ctl.at(std::size_t(index - First)); }
    friend bool operator==(const PanelCtls&, const PanelCtls&) = default;
};

// A drop-down list of a panel: its entries (with item data where the panel
// stores them) and the chosen entry, -1 for none.
struct PanelCombo {
    QStringList entries;
    QList<int> itemData;
    int index = -1;
    bool enabled = true;
    bool visible = true;

    QString text() const { return index >= 0 && index < entries.size() ? entries[index] : QString(); }
    friend bool operator==(const PanelCombo&, const PanelCombo&) = default;
};

// A text box of a panel.
struct PanelText {
    QString text;
    bool enabled = true;

    friend bool operator==(const PanelText&, const PanelText&) = default;
};

// What the panel rules read of the schedule screen besides the panel: the
// first day of the month open (GetTargetYearMonth) and the care-level text of
// the month (NrsStatStr, as "要介護５→要介護３").
struct PanelContext {
    QDate month;
    QString nrsStatStr;
    // The care-level snapshot the day and short-stay services store (the
    // caption of NrsStat): the patient's newest care-level code, read when
    // such a kind is chosen.
    QString nrsStat {};

    bool from2012() const { return month >= QDate(2012, 4, 1); }
    bool from2014() const { return month >= QDate(2014, 4, 1); }
};

// The screen's time fields as the panel rules move them: Svstart/Svend of the
// month view, Svstart2/Svend2 of the week view (a mirror of the first pair),
// and the hidden TimeClass, the chosen time category in half hours ("" when
// none was chosen since the panel was cleared). Times are texts as the
// combos hold them ("9:00").
struct PanelTimes {
    QString start;
    QString end;
    QString start2;
    QString end2;
    QString timeClass;

    friend bool operator==(const PanelTimes&, const PanelTimes&) = default;
};

// Detail value dtlNN (1..25) of an item and its writing.
QString DtlValue(const ScheduleItem& item, int n);
void SetDtlValue(ScheduleItem& item, int n, const QString& value);
// Logs (tvn.schedule) that a panel could not read every detail value of an
// item: the panel was loaded as far as it could be and the caller goes on.
void LogUnreadableSlots(const ScheduleItem& item);
// A slot read as a whole number, as the panels read their codes ("2", " 3",
// "2.0"); nullopt for an empty or non-numeric slot, which the panels count as
// a failed slot.
std::optional<int> SlotNumber(const QString& slot);
// Whether a text reads as a number (the discharge guidance remark): digits
// with an optional sign and decimal point, blanks around; "" is not numeric.
bool IsNumericText(const QString& text);
// A check box as stored: "2" ticked, "1" not.
inline QString CheckCode(bool ticked)
{
    return ticked ? QStringLiteral("2") : QStringLiteral("1");
}

// Times. A time text reads as a time when it is hours 0..23, ":", two-digit
// minutes 0..59 ("9:30", "09:30").
std::optional<QTime> ReadPanelTime(const QString& text);
// A computed time as the panels write it: hour without a leading zero,
// colon, two-digit minutes ("9:20", "0:00").
QString FormatPanelTime(const QTime& time);
// start + minutes, wrapping past midnight; start unchanged when it does not
// read as a time.
QString AddPanelMinutes(const QString& start, int minutes);

// SetTimeClass: TimeClass := halfHours; each pair whose start reads as a time
// gets the end start + 20 minutes for a twenty-minute service, else start +
// halfHours x 30 minutes.
void SetTimeClass(PanelTimes& times, int halfHours, bool twentyMin);
// SetTimeOfDay: 1 通常 9:00, 2 早朝 6:00, 3 夜間 18:00, 4 深夜 22:00 into both
// starts (any other k keeps them), then the ends of both pairs recomputed:
// + 20 minutes for a twenty-minute service, else + TimeClass x 30 minutes
// (nothing when TimeClass is empty).
void SetTimeOfDay(PanelTimes& times, int k, bool twentyMin);

// A typed time made a time: three or four digits are hours and minutes
// ("930" gives "09:30", "1745" gives "17:45"); a text that already reads as a
// time is kept. Anything else (letters, "2400", "975", "12") is refused:
// time is empty and error holds the message to show.
struct TimeInput {
    QString time;
    QString error;
};
TimeInput FormatTimeInput(const QString& typed);
inline const QString kTimeInputError = QStringLiteral("時刻は「930」や「17:45」のように入力してください。");

// Before an item is stored from the panel: each non-empty time of the month
// view's pair made a time as typed times are (both pairs take it), so a text
// typed without Enter is not stored as it stands. The message when a time is
// still no time (nothing changed then), "" otherwise. Kinds that keep no
// times (短療, 短生, 用具) pass as they are.
QString NormalizeStoredTimes(PanelTimes& times, const QString& kindName);

// The events of the time fields. The two pairs mirror each other, so only
// focusing asks which pair (Svstart/Svend of the month view or
// Svstart2/Svend2 of the week view) the field belongs to. twentyMin is
// Is20MinSvc of the screen.
enum class TimePair { Month, Week };
// Focus on an empty start field: "9:00" into both starts and the ends
// recomputed as a chosen start does, unless the kind whose frame shows
// (full or short name) is 短療, 短生 or 用具.
void FocusStartField(PanelTimes& times, TimePair pair, const QString& kindName, bool twentyMin);
// Focus on an empty end field: the start of its own pair copied into it.
void FocusEndField(PanelTimes& times, TimePair pair);
// A start chosen from the list into both starts, the ends recomputed
// (SetTimeOfDay 0).
void PickStartTime(PanelTimes& times, const QString& chosen, bool twentyMin);
// An end chosen from the list into both ends.
void PickEndTime(PanelTimes& times, const QString& chosen);
// Enter in a start field: the typed text made a time into both starts, and
// for a twenty-minute service both ends := start + 20 minutes. A text that is
// no time changes nothing and the message is returned ("" on success).
QString EnterStartTime(PanelTimes& times, const QString& typed, bool twentyMin);
// Enter in an end field: the typed text made a time into both ends; refused
// as EnterStartTime.
QString EnterEndTime(PanelTimes& times, const QString& typed);

// The time category combo TimeCls of 訪問介護: "30分未満", then for k = 1 to
// 47 the range from k to k + 1 half hours ("30分以上     1時間未満",
// "1時間以上    1時間半未満", ... "23時間半以上 24時間未満"); entry index + 1 is
// the half hours of the upper bound (SetTimeClass on a choice).
QStringList HomeHelpTimeClassEntries();
// ApplyHomeHelpMinTimeClass: the TimeCls index (-1: none, kept) raised to the
// least the 訪問介護 panel allows: 3 ("1時間半以上  2時間未満") while
// "1.5時間以上家事中心" is ticked, else 1 ("30分以上     1時間未満") for 家事中心
// or 複合型; any index for 身体介護中心 alone.
int HomeHelpMinTimeClass(int index, bool houseworkOrMixed, bool longHousework);
// The time class (half hours) of the duration options of 通所リハ
// (504..507) and 通所介護 (905..908): 6, 8, 12, 16; 0 for other options.
int DayServiceTimeClass(int option);

} // namespace tvn::schedule
