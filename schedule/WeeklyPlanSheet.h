#pragma once

#include "platform/dao/Dao.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleItem.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

namespace tvn::schedule {

// The weekly plan sheet "週間サービス計画表": the print work tables it is
// printed from (r_wsp_header, r_wsp_week, r_wsp_notweek; one sheet at a
// time, svc_plan_id 1) and the placing of the weekly items on its chart.

// The header row of the sheet.
struct WeeklySheetHeader {
    QString patCd;
    QString patNm;
    QDate ym; // first day of the month
    QString tempFlg; // letter of the selected plan pattern, "" for none
};

// The letter of the selected pattern entry: the letter its entry was made
// from ("パターン C" gives "C", whatever its position in the combo); "" when
// nothing is selected or the entry is no pattern's.
QString SelectedPatternLetter(const QStringList& entries, int selected);

// The header of the screen's patient and month, with the letter of the
// pattern entry selected (index into state.tempPatterns, -1 for none).
WeeklySheetHeader SheetHeaderOf(const ScMainState& state, int selectedPattern);

// The chart column of the weekly list lvwWeek(listIndex): the day row of
// the list (1 月 .. 7 日, 8 主な日常生活上の活動), so that every band of a day,
// the night band too, is drawn in that day's own column.
int WeekSheetColumn(int listIndex);

// The line of a SpSrv item in the box of other services:
// "◎内容:" + text + " 開始日：" + start day + " 期間：" + days.
QString NotWeekLine(const ScheduleItem& item);

// The text of the box of other services: every line followed by two blanks.
QString OtherServicesText(const QStringList& lines);

// Empties the three work tables and writes the sheet of header and plan,
// in one transaction (a failure leaves the tables as they were). A weekly
// item without a readable start or end time keeps that time null.
// Throws dao::Error.
void FillWeeklySheetTables(dao::Database& db, const WeeklySheetHeader& header, const WeeklyPlan& plan);

// The time of an item's SubItem ("9:30"); none when empty or unreadable.
std::optional<QTime> SheetTime(const QString& text);

// One row of r_wsp_week as the chart reads it.
struct WeekSheetRow {
    int column = 0; // day_of_week
    std::optional<QTime> start;
    std::optional<QTime> end;
    QString text;
};

// The chart's geometry in page twips: the column borders (columnX[n] is the
// left border of column n, 1 .. 9; columnX[9] the right border of column 8)
// and the axis, which runs from 4:00 at top down to 4:00 of the next morning
// at bottom.
struct WeekSheetChart {
    std::array<double, 10> columnX {};
    double top = 0;
    double bottom = 0;
};

// Where one weekly item is drawn, in page twips.
struct WeekSheetBar {
    int column = 0;
    QString text;
    bool hasBar = false; // false: the item has no start or end time; only its text shows
    bool runsPastEnd = false; // its end lies past 4:00 of the next morning: drawn to the chart's end
    QRectF bar; // 57 wide, 226 right of the column's left border
    double tickLeft = 0; // the ticks at top and bottom of the bar: 114 wide, centred on it
    double tickRight = 0;
    QRectF textBox; // starts beside the middle of the bar, runs to the column's right and the chart's end
};

// The position of a time on an axis of height twips (24 hours from 4:00),
// rounded to whole twips (halves to even): times before 4:00 lie at the end.
double SheetAxisPosition(const QTime& t, double height);

// Places the rows on the chart in their order. A bar whose end lies above
// its start on the axis (it runs past 4:00 of the next morning, 3:00 to 5:00)
// is drawn from its start to the chart's end. An item without both times
// gets no bar; its text is written at the top of its column, one line under
// the other for several. Rows of a column outside 1 .. 8 are left out.
QList<WeekSheetBar> PlaceWeekItems(const QList<WeekSheetRow>& rows, const WeekSheetChart& chart);

} // namespace tvn::schedule
