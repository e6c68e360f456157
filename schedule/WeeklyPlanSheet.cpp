/*
 * Turns a weekly plan into rows of three print work tables, and chart rows into drawing positions
 * on a 24-hour axis. FillWeeklySheetTables takes a header and the plan, converts list numbers with
 * WeekSheetColumn and time texts with sheetTimeValue, and commits once at the end. PlaceWeekItems
 * needs no database: it takes column numbers and optional times and maps the times with
 * SheetAxisPosition. Both halves share the day columns and the rule that a time may be missing, so
 * an item without times is still written and still placed.
 */
#include "schedule/WeeklyPlanSheet.h"

#include "platform/types/DateTime.h"
#include "schedule/Log.h"
#include "schedule/ServiceData.h"

#include <cmath>

namespace tvn::schedule {

namespace {
constexpr int kSheetPlanId = 1;

// The layout of the chart's drawing, in twips.
constexpr double kBarOffset = 226; // from the column's left border to the bar
constexpr double kBarWidth = 57;
constexpr double kTickHalf = 57; // the ticks are 114 wide, centred on the bar
constexpr double kTextOffset = 140; // from the bar's middle to the text
constexpr double kTextRise = 90; // the text's top above the bar's middle
constexpr double kUntimedLine = 220; // the pitch of the texts of items without times
constexpr int kAxisStartMinutes = 4 * 60;
constexpr int kDayMinutes = 24 * 60;

double whole(double twips)
{
    return std::nearbyint(twips); // to the nearest, halves to even
}

// Blank text gives a null value silently. Text that is present but does not parse gives the same
// null and is logged, so one bad time does not stop the sheet.
Value sheetTimeValue(const QString& text)
{
    const std::optional<QTime> t = SheetTime(text);
    if (!t) {
        if (!text.trimmed().isEmpty())
            qCWarning(lcSchedule) << "weekly plan sheet: unreadable time" << text;
        return {};
    }
    return DateTime::fromTime(*t);
}
} // namespace

QString SelectedPatternLetter(const QStringList& entries, int selected)
{
    if (selected < 0 || selected >= entries.size())
        return {};
    // The letters are tried in turn until GetPatternLetter returns an empty one, which ends the
    // search for an entry that matches no pattern.
    for (int index = 0;; ++index) {
        const QString letter = GetPatternLetter(index);
        if (letter.isEmpty())
            return {};
        if (entries[selected] == PatternEntry(letter))
            return letter;
    }
}

WeeklySheetHeader SheetHeaderOf(const ScMainState& state, int selectedPattern)
{
    return { state.patCd, state.patNm, QDate(state.month.year, state.month.month, 1),
        SelectedPatternLetter(state.tempPatterns, selectedPattern) };
}

int WeekSheetColumn(int listIndex)
{
    // Integer division puts four successive lists on one day: lists 0 to 3 give column 1, list 5
    // gives 5 / 4 + 1 = 2, and lists 28 to 31 give column 8.
    return listIndex / 4 + 1;
}

QString NotWeekLine(const ScheduleItem& item)
{
    return QStringLiteral("◎内容:") + item.text + QStringLiteral(" 開始日：") + item.sub[kSubPlanDateCd]
        + QStringLiteral(" 期間：") + item.sub[kSubPlanDays];
}

QString OtherServicesText(const QStringList& lines)
{
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("  ");
    return out;
}

std::optional<QTime> SheetTime(const QString& text)
{
    // QTime knows the hours 0 to 23, so "24:00" counts as unreadable.
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

void FillWeeklySheetTables(dao::Database& db, const WeeklySheetHeader& header, const WeeklyPlan& plan)
{
    dao::Transaction tx(db, "schedule/FillWeeklySheetTables");
    for (const char* table : { "r_wsp_header", "r_wsp_week", "r_wsp_notweek" })
        db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    db.Execute(QStringLiteral("INSERT INTO r_wsp_header (ID, svc_plan_id, pat_cd, pat_nm, YM, temp_flg) "
                              "VALUES (1, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { kSheetPlanId, header.patCd, header.patNm, DateTime::fromDate(header.ym), header.tempFlg });
    for (int j = 0; j < kWeekListCount; ++j)
        for (const ScheduleItem& item : plan.week[std::size_t(j)])
            db.Execute(
                QStringLiteral("INSERT INTO r_wsp_week (svc_plan_id, day_of_week, s_time, e_time, svc_con) "
                               "VALUES (?, ?, ?, ?, ?)"),
                dao::dbFailOnError,
                { kSheetPlanId, WeekSheetColumn(j), sheetTimeValue(item.sub[kSubStartTime]),
                    sheetTimeValue(item.sub[kSubEndTime]), item.text });
    // The IDs can start at 1 for each sheet because the previous sheet's rows were deleted above.
    int id = 0;
    for (const ScheduleItem& item : plan.spSrv)
        db.Execute(QStringLiteral("INSERT INTO r_wsp_notweek (ID, svc_plan_id, svc_con) VALUES (?, ?, ?)"),
            dao::dbFailOnError, { ++id, kSheetPlanId, NotWeekLine(item) });
    tx.commit();
}

double SheetAxisPosition(const QTime& t, double height)
{
    // With a height of 14400 a minute is 10 twips: 9:30 is 570 - 240 = 330 minutes from the start,
    // so 3300; 3:00 is 180 + 1440 - 240 = 1380 minutes, so 13800.
    const int m = t.hour() * 60 + t.minute();
    const int fromStart
        = m >= kAxisStartMinutes ? m - kAxisStartMinutes : m + kDayMinutes - kAxisStartMinutes;
    return whole(height / kDayMinutes * fromStart);
}

QList<WeekSheetBar> PlaceWeekItems(const QList<WeekSheetRow>& rows, const WeekSheetChart& chart)
{
    const double height = chart.bottom - chart.top;
    std::array<int, 10> untimed {};
    QList<WeekSheetBar> out;
    for (const WeekSheetRow& row : rows) {
        // This check must come before the lookups below: columnX is read at column + 1, and its
        // last index is 9.
        if (row.column < 1 || row.column > 8) {
            qCWarning(lcSchedule) << "weekly plan sheet: no column" << row.column << "for" << row.text;
            continue;
        }
        WeekSheetBar b;
        b.column = row.column;
        b.text = row.text;
        const double x = chart.columnX[std::size_t(row.column)] + kBarOffset;
        // For a left border of 1000, x is 1226 and the bar's middle 1254.5. The text then starts
        // at 1394.5, rounded to 1394, and the ticks run from 1198 to 1312.
        const double textLeft = whole(x + kTextOffset + kBarWidth / 2);
        const double right = whole(chart.columnX[std::size_t(row.column) + 1]);
        b.tickLeft = whole(x + kBarWidth / 2 - kTickHalf);
        b.tickRight = whole(x + kBarWidth / 2 + kTickHalf);
        if (!row.start || !row.end) {
            // The counter is kept per column, so the first untimed text lies 20 below the chart's
            // top, the second 240 and the third 460, whatever other columns hold.
            const double top = chart.top + 20 + kUntimedLine * untimed[std::size_t(row.column)]++;
            b.textBox = QRectF(QPointF(textLeft, top), QPointF(right, whole(chart.bottom)));
            out << b;
            continue;
        }
        b.hasBar = true;
        const double top = SheetAxisPosition(*row.start, height) + chart.top;
        double bottom = SheetAxisPosition(*row.end, height) + chart.top;
        // From 3:00 to 5:00 the axis gives minutes 1380 and 60, so the end lies above the start.
        // An end of exactly 4:00 has position 0 and comes here too, which takes a bar from 22:00
        // down to the bottom.
        if (bottom < top) {
            // The end lies past 4:00 of the next morning, where the chart ends.
            bottom = chart.bottom;
            b.runsPastEnd = true;
        }
        b.bar = QRectF(x, top, kBarWidth, bottom - top);
        const double textTop = whole(top + (bottom - top) / 2 - kTextRise);
        b.textBox = QRectF(QPointF(textLeft, textTop), QPointF(right, whole(chart.bottom)));
        out << b;
    }
    return out;
}

} // namespace tvn::schedule
