/*
 * Translates care levels between code, name and table position, picks the unit limit for a level
 * and date, and tests a patient's insured number. The name and code conversions walk two parallel
 * lists, while the limit lookup goes through NursStatToLevelIndex. These lookups use constant
 * tables alone and answer an unknown input with an empty text, 0 or -1; the insured-number test
 * reads the database and throws on failure.
 */
#include "masters/NursStatLookups.h"

#include "common/TextUtil.h"
#include "db/DbSession.h"
#include "masters/Log.h"
#include "platform/types/Value.h"

#include <cmath>

namespace tvn::masters {

namespace {
// Units by level index 0 ("11") to 7 ("25").
constexpr long kLimitsBefore201404[] = { 6150, 4970, 10400, 16580, 19480, 26750, 30600, 35830 };
constexpr long kLimitsFrom201404[] = { 6150, 5003, 10473, 16692, 19616, 26931, 30806, 36065 };

// Runs parallel to NursStatNames(): "23" and "要介護３" both stand at position 6. An entry added to
// one list needs its partner in the other and a new bound in both loops below.
const QString kLevelCodes[] = { QStringLiteral("01"), QStringLiteral("11"), QStringLiteral("12"),
    QStringLiteral("13"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23"),
    QStringLiteral("24"), QStringLiteral("25") };
}

const QStringList& NursStatNames()
{
    static const QStringList names { QStringLiteral("非該当"), QStringLiteral("経過的要介護"),
        QStringLiteral("要支援１"), QStringLiteral("要支援２"), QStringLiteral("要介護１"),
        QStringLiteral("要介護２"), QStringLiteral("要介護３"), QStringLiteral("要介護４"),
        QStringLiteral("要介護５") };
    return names;
}

long GetLimitPts(const QString& kind, const QString& nursStat, const DateTime& date)
{
    const int index = NursStatToLevelIndex(nursStat, 6);
    if (!kind.startsWith(u'1') || index < 0)
        return 0;
    // The first of April 2014 already takes the second table: "21" has index 3, which gives 16580
    // units on 2014-03-31 and 16692 a day later.
    return date < DateTime::fromDate(QDate(2014, 4, 1)) ? kLimitsBefore201404[index]
                                                        : kLimitsFrom201404[index];
}

int NursStatToLevelIndex(const QString& code, int mode)
{
    const double n = std::round(Val(code));
    struct Entry {
        int code, mode6, mode3;
    };
    static constexpr Entry table[] = { { 1, -1, 0 }, { 11, 0, 1 }, { 12, 1, 1 }, { 13, 2, 1 }, { 21, 3, 2 },
        { 22, 4, 2 }, { 23, 5, 3 }, { 24, 6, 3 }, { 25, 7, 3 } };
    if (mode != 6 && mode != 3)
        return -1;
    for (const Entry& e : table)
        if (n == e.code)
            return mode == 6 ? e.mode6 : e.mode3;
    return -1;
}

QString NursStatNameToCode(const QString& name)
{
    const QString wide = ToWide(name);
    // The older name is not in NursStatNames(), so the loop below would not find it.
    if (wide == QStringLiteral("要支援"))
        return QStringLiteral("11");
    for (int i = 0; i < 9; ++i)
        if (wide == NursStatNames()[i])
            return kLevelCodes[i];
    return QString();
}

QString NursStatCodeToName(const QString& code)
{
    for (int i = 0; i < 9; ++i)
        if (code == kLevelCodes[i])
            return NursStatNames()[i];
    return QString();
}

bool IsSeihoTandoku(qint32 patID)
{
    const db::DbSession session = db::DbSession::Claim(QString());
    // A fault without a number is thrown as errCannotOpenFile, so that the error does not carry
    // number 0.
    if (!session.ok()) {
        qCWarning(lcMasters) << "IsSeihoTandoku: opening the database failed:" << session.fault().message;
        throw dao::Error(session.fault().number ? session.fault().number : dao::errCannotOpenFile,
            session.fault().message);
    }
    try {
        auto rs = session.db().OpenRecordset(
            QStringLiteral("SELECT * FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patID });
        return !rs->Eof() && rs->value(QStringLiteral("insd_no")).toString().left(1).toUpper() == u"H";
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "IsSeihoTandoku: reading the patient failed:" << e.what();
        throw;
    }
}

} // namespace tvn::masters
