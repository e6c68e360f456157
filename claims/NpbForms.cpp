/*
 * Maps service types to claim forms and record types, and dates to month bounds, as pure functions
 * without database access. The record type is derived from the form, so a type moved to another
 * form takes its record type along.
 */
#include "claims/NpbForms.h"

namespace tvn::claims {

QString SvcTypeToFormId(const QString& svcType)
{
    static const QStringList form1 { "11", "12", "13", "14", "15", "16", "17", "31" };
    if (form1.contains(svcType))
        return QStringLiteral("1");
    if (svcType == u"21")
        return QStringLiteral("2");
    if (svcType == u"22")
        return QStringLiteral("3");
    if (svcType == u"23")
        return QStringLiteral("4");
    if (svcType == u"63" || svcType == u"34")
        return QStringLiteral("6");
    return QStringLiteral("0");
}

QString RecTypeIdOfSvcType(const QString& svcType)
{
    const QString form = SvcTypeToFormId(svcType);
    if (form == u"1")
        return QStringLiteral("7131");
    if (form == u"2")
        return QStringLiteral("7141");
    if (form == u"3")
        return QStringLiteral("7151");
    if (form == u"4")
        return QStringLiteral("7161");
    if (form == u"6")
        return QStringLiteral("7132");
    return {};
}

QDate FirstOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate FirstOfNextMonth(const QDate& date)
{
    // Going to day 1 first keeps addMonths from shortening the day: 31 January gives 1 February,
    // and a December date 1 January of the next year.
    return FirstOfMonth(date).addMonths(1);
}

} // namespace tvn::claims
