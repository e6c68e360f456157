/*
 * Counts one month of add-ons in a single pass over the day lists and collects a message for each
 * limit passed. Limits that one more entry can break are reported inside the loop, while
 * exclusions between two add-ons and a few totals wait until the whole month is read. The same
 * pass rewrites detail 15 in the returned calendar. The weekly counters restart whenever the week
 * number changes, so the day lists must come in date order. AddOnFrequencyQuestion then turns the
 * two message lists into one text.
 */
#include "schedule/AddOnFrequency.h"

#include "schedule/PanelState.h"
#include "schedule/ServiceData.h"

namespace tvn::schedule {

namespace {
// Detail n of an item read as a number; a slot that is no number counts as 0.
int detailNumber(const ScheduleItem& item, int n)
{
    // The rules test for 1, 2 or 3, so the fallback 0 matches none of them.
    return SlotNumber(DtlValue(item, n)).value_or(0);
}

// The week of a date, weeks starting on Sunday.
qint64 sundayWeek(const QDate& date)
{
    // Julian day 0 is a Monday, so adding 1 makes the quotient step on Sundays: Saturday
    // 2012-03-31 gives 350859, Sunday 2012-04-01 gives 350860.
    return (date.toJulianDay() + 1) / 7;
}

// Must stay the same test as the therapist count in the loop, or detail 15 is written to items
// that were not counted.
bool isTherapistVisit(const ScheduleItem& item)
{
    return GetSvcTypeCd(item.text, DtlValue(item, 1)) == u"13" && detailNumber(item, 2) == 3;
}
}

void AppendRuleMessage(QStringList& list, const QString& line)
{
    if (!list.contains(line))
        list << line;
}

AddOnFrequencyResult CheckAddOnFrequency(const MonthDays& days, const QDate& month)
{
    AddOnFrequencyResult r;
    r.days = days;
    int firstVisits = 0, cooperation = 0, therapistDay = 0, therapistWeek = 0, careGuidance = 0;
    int longVisits = 0, homeCooperation = 0, conferences = 0, medGuidance = 0, specialist1 = 0,
        specialist3 = 0;
    bool careFirst = false, careGuidanceSet = false, spMgmt1 = false, spMgmt2 = false;
    bool careTerminal = false, medTerminal = false;
    // The date picks only the wording; the count behind both texts is one a week.
    const QString longVisitRule = month < QDate(2012, 4, 1)
        ? QStringLiteral("■長時間訪問看護加算：週1回まで")
        : QStringLiteral(
            "■長時間訪問看護加算：週1回まで(ただし、15歳未満の超重症児又は準超重症児の場合は週3日まで)");
    // Empty until the first dated list, which therefore starts the weekly counters.
    std::optional<qint64> week;

    for (DayList& list : r.days) {
        bool isDay = false;
        const int day = list.header.trimmed().toInt(&isDay);
        if (!isDay)
            continue;
        const QDate date(month.year(), month.month(), day);
        // Drops a heading such as 31 in a month of 30 days.
        if (!date.isValid())
            continue;
        therapistDay = 0;
        // Comparing week numbers instead of looking for a Sunday keeps the restart working when a
        // Sunday has no list. Days of the same week in the previous month are not counted.
        if (!week || sundayWeek(date) != *week) {
            week = sundayWeek(date);
            therapistWeek = 0;
            longVisits = 0;
        }
        for (const ScheduleItem& item : list.items) {
            const QString type = GetSvcTypeCd(item.text, DtlValue(item, 1));
            if (type == u"13") {
                if (detailNumber(item, 11) == 2) {
                    careFirst = true;
                    if (++firstVisits > 1)
                        AppendRuleMessage(r.care, QStringLiteral("■初回加算：月1回まで"));
                }
                // The && counts only items that carry the add-on; swapping the operands would
                // count every item.
                if (detailNumber(item, 13) == 2 && ++cooperation > 1)
                    AppendRuleMessage(r.care, QStringLiteral("■介護・看護連携強化加算：月1回まで"));
                if (detailNumber(item, 2) == 3) {
                    ++therapistDay;
                    if (++therapistWeek > 6)
                        AppendRuleMessage(r.care, QStringLiteral("■PT/OTは週6回まで"));
                }
                // Only noted here; the limit and the clash with 初回加算 are judged after the loop,
                // whatever the order of entry.
                if (detailNumber(item, 12) == 2) {
                    careGuidanceSet = true;
                    ++careGuidance;
                }
                const int spMgmt = detailNumber(item, 6);
                spMgmt1 = spMgmt1 || spMgmt == 2;
                spMgmt2 = spMgmt2 || spMgmt == 3;
                careTerminal = careTerminal || detailNumber(item, 7) == 2;
            } else if (type == u"00") {
                if (detailNumber(item, 6) == 2 && ++longVisits > 1)
                    AppendRuleMessage(r.medical, longVisitRule);
                if (detailNumber(item, 14) == 2 && ++homeCooperation > 1)
                    AppendRuleMessage(r.medical, QStringLiteral("■在宅患者連携指導加算：月1回まで"));
                if (detailNumber(item, 15) == 2 && ++conferences > 2)
                    AppendRuleMessage(r.medical, QStringLiteral("■緊急時等カンファレンス加算：月2回まで"));
                if (detailNumber(item, 12) == 2 && ++medGuidance > 1)
                    AppendRuleMessage(r.medical,
                        QStringLiteral("■退院時共同指導加算：月1回まで (※状況により2回まで算定可能)"));
                if (detailNumber(item, 3) == 3) {
                    specialist1 += detailNumber(item, 2) == 1 ? 1 : 0;
                    specialist3 += detailNumber(item, 2) == 3 ? 1 : 0;
                }
                medTerminal = medTerminal || detailNumber(item, 18) == 2;
            }
        }
        // A second pass, because the day's total is known only now: with three visits all three
        // get "2", the first included.
        for (ScheduleItem& item : list.items)
            if (isTherapistVisit(item))
                SetDtlValue(item, 15, therapistDay > 2 ? QStringLiteral("2") : QStringLiteral("1"));
    }

    if (careFirst && careGuidanceSet)
        AppendRuleMessage(
            r.care, QStringLiteral("■初回加算と退院時共同指導加算は同月内に併算定できません。"));
    if (spMgmt1 && spMgmt2)
        AppendRuleMessage(r.care, QStringLiteral("■特別管理加算(Ⅰ)と(Ⅱ)は同月内に併算定できません。"));
    if (careGuidance > 1)
        AppendRuleMessage(r.care, QStringLiteral("■退院時共同指導加算：月1回まで (※状況により月2回まで)"));
    if (specialist1 > 1)
        AppendRuleMessage(
            r.medical, QStringLiteral("■専門の研修を受けた看護師による基本療養費(Ⅰ)：月1回まで"));
    if (specialist3 > 1)
        AppendRuleMessage(
            r.medical, QStringLiteral("■専門の研修を受けた看護師による基本療養費(Ⅲ)：月1回まで"));
    // Goes to both lists, so it appears under both headings.
    if (careTerminal && medTerminal) {
        const QString both = QStringLiteral("■医療と介護の両方でターミナルケアを算定することはできません。");
        AppendRuleMessage(r.medical, both);
        AppendRuleMessage(r.care, both);
    }
    return r;
}

QString AddOnFrequencyQuestion(const AddOnFrequencyResult& result)
{
    QString text = QStringLiteral("以下の設定内容に問題があります。このまま登録してよろしいですか？\n");
    // Without any message only the question itself is returned, so callers test broken() first.
    if (!result.medical.isEmpty())
        text += QStringLiteral("\n[医療]\n") + result.medical.join(QLatin1Char('\n'));
    if (!result.care.isEmpty())
        text += QStringLiteral("\n[介護]\n") + result.care.join(QLatin1Char('\n'));
    return text;
}

} // namespace tvn::schedule
