#pragma once

#include <QList>
#include <QString>
#include <array>

namespace tvn::schedule {

// One planned or performed service as the schedule screen holds it: the
// text of its list item, SubItems(1) to SubItems(30) and, for single-item
// patterns, the tag svc_type_cd & "-" & rec_id.
struct ScheduleItem {
    static constexpr int SubItemCount = 30;

    QString text; // short name of the kind (or the full name, or a pattern name)
    std::array<QString, SubItemCount + 1> sub; // sub[1] .. sub[30]; sub[0] is unused
    QString tag;

    friend bool operator==(const ScheduleItem&, const ScheduleItem&) = default;
};

// SubItems with a meaning of their own; 1 to 8 and 14 to 30 are detail values.
inline constexpr int kSubStartTime = 9; // "9:30"
inline constexpr int kSubEndTime = 10;
inline constexpr int kSubPlanDateCd = 11; // non-weekly items: "第１月曜日" or "指定なし"
inline constexpr int kSubPlanDays = 12; // non-weekly items: "1" .. "30"
inline constexpr int kSubPvdNo = 13;

// Detail number n (dtl01 .. dtl25) to its SubItem: 1..8 stay, above 8 add 5;
// 0 or less gives 0.
int DtlNoToSubItem(int n);
// SubItem k to its detail number: 1..8 stay, 14 and above less 5; 9..13 and
// 0 or less give 0.
int SubItemToDtlNo(int k);

// The month calendar's day lists lvwDay(0..38). header is the text of the
// list's first column header: the day number, or " " for a cell outside the
// month. List 38 holds the items without a fixed day.
inline constexpr int kDayListCount = 39;
inline constexpr int kNoDayList = 38;
struct DayList {
    QString header;
    QList<ScheduleItem> items;
};
using MonthDays = std::array<DayList, kDayListCount>;

// The weekly grid lvwWeek(0..31) (index 4 x (day row - 1) + band) and the
// list SpSrv of the month's services not tied to weekdays.
inline constexpr int kWeekListCount = 32;
struct WeeklyPlan {
    std::array<QList<ScheduleItem>, kWeekListCount> week;
    QList<ScheduleItem> spSrv;
};

// The patient, month and mode the schedule screen shows.
inline const QString kModeResult = QStringLiteral("RESULT");
inline const QString kModePlan = QStringLiteral("CP");
struct ScheduleMonth {
    qint32 patId = 0;
    int year = 0;
    int month = 0;
    QString mode = kModeResult; // "RESULT" results, anything else ("CP") plan

    bool results() const { return mode == kModeResult; }
};

} // namespace tvn::schedule
