/*
 * Turns a document type number into its table, name and caption, packs two flags into a one-digit
 * form type and reads them back, and does the age and month arithmetic. Each function works from
 * its arguments alone; the month functions also share the two bounds declared in the header.
 */
#include "documents/DocumentKinds.h"

#include "platform/types/Era.h"

#include <algorithm>

namespace tvn::documents {

QString DocumentTable(int type)
{
    switch (type) {
    case kDocInfo:
        return QStringLiteral("f05");
    case kDocRecord1:
        return QStringLiteral("f06");
    case kDocCarePlan:
        return QStringLiteral("f08");
    case kDocReport:
        return QStringLiteral("f07");
    case kDocGuidance:
        return QStringLiteral("f04b");
    }
    return {};
}

QString DocumentName(int type)
{
    switch (type) {
    case kDocInfo:
        return QStringLiteral("訪問看護の情報提供書");
    case kDocRecord1:
        return QStringLiteral("訪問看護記録書Ⅰ");
    case kDocCarePlan:
        return QStringLiteral("訪問看護計画書");
    case kDocReport:
        return QStringLiteral("訪問看護報告書");
    case kDocGuidance:
        return QStringLiteral("居宅療養管理指導書");
    }
    return {};
}

QString ChooserCaption(int type)
{
    return QStringLiteral("「") + DocumentName(type) + QStringLiteral("」 作成 利用者選択画面");
}

// Odd digits mean kaigo, and 3 and 4 mean seisinka. The two tests below rely on this, so a changed
// digit must be changed there too.
QString fncMakeFormType(bool kaigo, bool seisinka)
{
    if (kaigo)
        return seisinka ? QStringLiteral("3") : QStringLiteral("1");
    return seisinka ? QStringLiteral("4") : QStringLiteral("2");
}

bool fncIsKaigoForm(const QString& formType)
{
    return formType != u"2" && formType != u"4";
}

bool fncIsSeisinkaForm(const QString& formType)
{
    return formType == u"3" || formType == u"4";
}

int fncFncGetAge(const std::optional<QDate>& aToday, const std::optional<QDate>& aBirth)
{
    if (!aToday || !aBirth || !aToday->isValid() || !aBirth->isValid())
        return 0;
    if (aToday->year() == 0 || aBirth->year() == 0)
        return 0;
    const int years = aToday->year() - aBirth->year();
    // Month and day become one number, so 28 February (228) is before a birthday on 29 February
    // (229) and 1 March (301) is past it.
    const int today = aToday->month() * 100 + aToday->day();
    const int birth = aBirth->month() * 100 + aBirth->day();
    return today < birth ? years - 1 : years;
}

QDate InitialDocumentMonth(const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    return first < kFirstDocumentMonth ? kFirstDocumentMonth : first;
}

std::optional<QDate> DocumentMonthFromEra(const QString& eraName, int eraYear, int month)
{
    const Era* era = findEra(eraName);
    if (!era || month < 1 || month > 12)
        return std::nullopt;
    return fromEra(*era, eraYear, month, 1);
}

QDate StepDocumentMonth(const QDate& month, int direction)
{
    // Going to day 1 first keeps addMonths from shortening the day. A direction of 0 steps back; a
    // step past December 2099 stays there.
    const QDate next = QDate(month.year(), month.month(), 1).addMonths(direction > 0 ? 1 : -1);
    return std::clamp(next, kFirstDocumentMonth, kLastDocumentMonth);
}

} // namespace tvn::documents
