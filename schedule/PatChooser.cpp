/*
 * Works out which month the patient chooser opens and what the user is told around it. Typed and
 * stepped months end in ClampChooserYm, so the spinners and the era entry share one range. Both
 * checks judge the chosen month by its last day and return plain results, while separate functions
 * supply the Japanese messages. BatchReport is the one part that gathers state, taking a name per
 * patient until text() is asked for.
 */
#include "schedule/PatChooser.h"

#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "masters/clsMedIns.h"
#include "masters/modNursStat.h"
#include "platform/types/Era.h"

namespace tvn::schedule {

namespace {
// A running month count, so comparing and stepping need no carry: April 2018 is 2018 x 12 + 3 =
// 24219.
int monthIndex(const ChooserYm& ym)
{
    return ym.year * 12 + ym.month - 1;
}

// The inverse of monthIndex: December 2018 is 24227, and one step on, 24228, divides into 2019
// remainder 0, January 2019.
ChooserYm fromMonthIndex(int index)
{
    return { index / 12, index % 12 + 1 };
}

QDate firstDayOf(const ChooserYm& ym)
{
    return QDate(ym.year, ym.month, 1);
}

QDate lastDayOf(const ChooserYm& ym)
{
    const QDate first = firstDayOf(ym);
    return first.addDays(first.daysInMonth() - 1);
}
}

SortStep NextSort(int lastColumn, int column)
{
    // Column 1 starts descending and the others ascending; a second click on the same column
    // reverses that. The -1 returned here makes a third click count as a first one again.
    if (column == lastColumn)
        return { column != 1, -1 };
    return { column == 1, column };
}

ChooserYm ClampChooserYm(const ChooserYm& ym)
{
    if (monthIndex(ym) < monthIndex(kFirstChooserYm))
        return kFirstChooserYm;
    if (monthIndex(ym) > monthIndex(kLastChooserYm))
        return kLastChooserYm;
    return ym;
}

ChooserYm InitialChooserYm(const QDate& today)
{
    return ClampChooserYm({ today.year(), today.month() });
}

QString ChooserEraName(const ChooserYm& ym)
{
    const Era* era = eraOf(firstDayOf(ym));
    return era ? era->name : QString();
}

int ChooserEraYear(const ChooserYm& ym)
{
    return eraYear(firstDayOf(ym));
}

ChooserYm ChooserYmFromEra(const QString& eraName, int eraYearNo, int month)
{
    const Era* era = findEra(eraName);
    // A year below 1 counts as 1 and the month is held to 1..12 before the conversion. An unknown
    // era name, or a date that fromEra refuses, falls back to the first month.
    const std::optional<QDate> d
        = era ? fromEra(*era, std::max(eraYearNo, 1), std::clamp(month, 1, 12), 1) : std::nullopt;
    return d ? ClampChooserYm({ d->year(), d->month() }) : kFirstChooserYm;
}

ChooserYm StepChooserMonth(const ChooserYm& ym, int direction)
{
    return ClampChooserYm(fromMonthIndex(monthIndex(ym) + direction));
}

ChooserYm StepChooserYear(const ChooserYm& ym, int direction)
{
    // Near the limits the clamp can move the month too: a year back from February 2019 is February
    // 2018, which becomes April 2018.
    return ClampChooserYm({ ym.year + direction, ym.month });
}

CareLevelCheck HasValidCareLevel(qint32 patId, const ChooserYm& ym)
{
    masters::NursStatDay day;
    const QString code = masters::GetNursStat(patId, DateTime::fromDate(lastDayOf(ym)), &day);
    // A day that no certification covers reads as "01" without dates: not valid either.
    if (code.isEmpty() || day.decision == 2 || !day.validFrom)
        return CareLevelCheck::NotCovered;
    return CareLevelCheck::Valid;
}

QString CareLevelWarning()
{
    return QStringLiteral("要介護度の有効期間が切れているか、登録されていません。\r\n"
                          "有効期間外のサービスは集計ができません。\r\n"
                          "新しい要介護度が決まっていれば、利用者情報修正で登録して下さい。");
}

std::optional<QDate> MedInsEndsBefore(qint32 patId, const ChooserYm& ym)
{
    masters::clsMedInsList list;
    list.InitClassWithAllMedIns(patId);
    if (list.Count() == 0)
        return std::nullopt;
    const QDate end = list.MedIns(list.Count() - 1)->EndDate().date();
    // A period ending on the month's last day still covers it, so the comparison is strict.
    if (end < lastDayOf(ym))
        return end;
    return std::nullopt;
}

QString MedInsEndQuestion(const QDate& end)
{
    return QStringLiteral("医療保険が") + FormatWareki(end, QStringLiteral("ggge年m月d日"))
        + QStringLiteral("で切れています。\r\nこのまま実績登録作業を行いますか？");
}

void BatchReport::add(const QString& name, BatchOutcome outcome)
{
    switch (outcome) {
    case BatchOutcome::Confirmed:
        confirmed << name;
        break;
    case BatchOutcome::Skipped:
        skipped << name;
        break;
    case BatchOutcome::Failed:
        failed << name;
        break;
    }
}

QString BatchReport::text() const
{
    // The count is filled in before names are appended, so a percent sign in a name is not read as
    // a placeholder.
    QString t = QStringLiteral("一括登録が終わりました。\r\n登録した利用者: %1人").arg(confirmed.size());
    if (!skipped.isEmpty())
        t += QStringLiteral("\r\n開かなかった利用者: ") + skipped.join(QStringLiteral("、"));
    if (!failed.isEmpty())
        t += QStringLiteral("\r\n登録に失敗した利用者: ") + failed.join(QStringLiteral("、"));
    return t;
}

} // namespace tvn::schedule
