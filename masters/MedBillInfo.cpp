/*
 * Completes half-entered instruction periods and checks them before use. A given start takes
 * precedence and overwrites the end; with neither date the fill functions change nothing and
 * return false.
 */
#include "masters/MedBillInfo.h"

#include "common/DbHelpers.h"
#include "masters/MedSijisho.h"

namespace tvn::masters {

bool FillMonthsPeriod(std::optional<QDate>& start, std::optional<QDate>& end, int months)
{
    if (start) {
        end = GetPeriodEndDate(*start, months);
        return true;
    }
    if (end) {
        // An end of 14 June with 3 months goes back to 14 March, plus one day: 15 March.
        start = end->addMonths(-months).addDays(1);
        return true;
    }
    return false;
}

bool FillTwoWeeksPeriod(std::optional<QDate>& start, std::optional<QDate>& end)
{
    if (start) {
        end = SijishoTwoWeeksEnd(*start);
        return true;
    }
    if (end) {
        // Both days count, so an end on the 20th gives a start on the 7th, 14 days in all.
        start = end->addDays(-13);
        return true;
    }
    return false;
}

bool HasSpecialPeriod(const MedStatementInfo& s, int frame)
{
    // Each frame takes four consecutive entries: frame 1 reads indexes 4 to 7.
    for (int i = 0; i < 4; ++i)
        if (s.spCommand[4 * frame + i])
            return true;
    return false;
}

QString CheckMedBillPeriods(const MedStatementInfo& s)
{
    const std::optional<QDate>& cs = s.command[0];
    const std::optional<QDate>& ce = s.command[1];
    if (cs || ce) {
        if (!cs || !ce)
            return QStringLiteral("指示書有効期間を正しく入力してください");
        if (*cs > *ce)
            return QStringLiteral("指示書有効期間の開始日が終了日より後になっています");
    }
    for (int p = 0; p < 2; ++p) {
        const std::optional<QDate>& from = s.spCommand[2 * p];
        const std::optional<QDate>& thru = s.spCommand[2 * p + 1];
        // Both dates or neither must be set; equal dates pass as a one-day period.
        if (bool(from) != bool(thru))
            return QStringLiteral("特別指示の期間を正しく入力してください");
        if (from && *from > *thru)
            return QStringLiteral("特別指示の開始日が終了日より後になっています");
    }
    return {};
}

} // namespace tvn::masters
