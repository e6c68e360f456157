/*
 * Looks up the unit price of a service, an office's discount, and the names of service codes and
 * types. Prices come from lists held here, chosen by service type and by the period of the service
 * date; the database supplies only the office's area class. GetUnitPrice and the discount form
 * without a database open a session on the main database, while name lookups that need data join
 * the claim connection. A session that cannot open throws, whereas a missing row gives zero or an
 * empty text.
 */
#include "svccode/SvcCdLookups.h"

#include "db/DbSession.h"
#include "db/LiveDatabase.h"
#include "platform/types/Seams.h"
#include "platform/types/Value.h"

#include <QHash>
#include <array>
#include <optional>

namespace tvn::svccode {

namespace {

using tvn::Currency;

// Unit prices in hundredths of a yen.
using FiveClasses = std::array<int, 5>; // area classes 1 to 5
using TenClasses = std::array<int, 10>; // area classes 0 to 9

// The first entry belongs to class 1, so P1 gives class 2 the price 1040, which is 10.40 yen.
constexpr FiveClasses P1 { 1048, 1040, 1024, 1012, 1000 };
constexpr FiveClasses P2 { 1083, 1055, 1033, 1028, 1000 };
constexpr FiveClasses P3 { 1072, 1060, 1036, 1018, 1000 };
constexpr TenClasses C { 1000, 1126, 1070, 1063, 1035, 1000, 1105, 1084, 1042, 1021 }; // 2012-04 to 2015-03
constexpr TenClasses D { 1000, 1140, 1112, 1105, 1084, 1070, 1042, 1021, 1000, 1000 }; // from 2015-04

// The price of 10.00 yen, used for a class outside its list and for a type that has no list in the
// period.
constexpr int Ten = 1000;

int fromFive(const FiveClasses& list, int areaClass)
{
    // Classes count from 1 but the array from 0: class 2 of P2 reads index 1, 1055. Class 0, which
    // an area class without a number becomes, falls back to Ten.
    return areaClass >= 1 && areaClass <= 5 ? list[std::size_t(areaClass - 1)] : Ten;
}
int fromTen(const TenClasses& list, int areaClass)
{
    return areaClass >= 0 && areaClass <= 9 ? list[std::size_t(areaClass)] : Ten;
}

bool oneOf(const QString& type, std::initializer_list<const char16_t*> types)
{
    for (const char16_t* t : types)
        if (type == t)
            return true;
    return false;
}

// Builds each boundary date once, under a key such as 20150401 for 2015-04-01. The reference
// points into the hash, so use it before the next call, which may insert an entry and move the
// others.
const DateTime& dayOf(int y, int m, int d)
{
    static QHash<int, DateTime> days;
    const int key = y * 10000 + m * 100 + d;
    auto it = days.find(key);
    if (it == days.end())
        it = days.insert(key, DateTime::fromDate(QDate(y, m, d)));
    return *it;
}

// The period of a service date: 0 before 2009-04-01, 1 before 2012-04-01,
// 2 before 2015-04-01, 3 from then on.
int feePeriod(const DateTime& date)
{
    // The comparisons are strict and run from the oldest boundary up, so a boundary day itself
    // belongs to the newer period: 2012-04-01 gives 2.
    if (date < dayOf(2009, 4, 1))
        return 0;
    if (date < dayOf(2012, 4, 1))
        return 1;
    if (date < dayOf(2015, 4, 1))
        return 2;
    return 3;
}

int hundredths(int areaClass, const QString& type, const DateTime& date)
{
    const int period = feePeriod(date);
    // Only periods 2 and 3 may read this list; each branch below deals with periods 0 and 1 before
    // using it.
    const TenClasses& byClass = period == 2 ? C : D;
    if (oneOf(type, { u"13", u"14", u"16", u"21", u"22", u"23", u"91", u"92", u"93", u"63" })) {
        if (period == 0)
            return fromFive(P1, areaClass);
        if (period == 1)
            return fromFive(P2, areaClass);
        // For example, type 13 in class 1 on 2015-04-01 is period 3 and reads D[1], 1140.
        return oneOf(type, { u"13", u"63" }) ? fromTen(byClass, areaClass) : Ten;
    }
    if (oneOf(type, { u"11", u"12" }))
        return period <= 1 ? fromFive(P3, areaClass) : fromTen(byClass, areaClass);
    if (oneOf(type, { u"61", u"62" }))
        return period <= 1 ? Ten : fromTen(byClass, areaClass);
    if (oneOf(type, { u"15", u"32", u"33" }))
        return fromFive(P3, areaClass);
    if (oneOf(type, { u"51", u"52", u"53" }))
        return fromFive(P1, areaClass);
    return Ten;
}

// A session of its own on the main database; a failure to open throws.
db::DbSession ownSession()
{
    db::DbSession s = db::DbSession::Main();
    if (!s.ok())
        throw dao::Error(s.fault().number, s.fault().message);
    return s;
}

// The discount columns of m_pvd: "reduce" + one of these service types.
const QString* reduceColumn(const QString& svcType)
{
    static const QString columns[] = { QStringLiteral("reduce11"), QStringLiteral("reduce12"),
        QStringLiteral("reduce13"), QStringLiteral("reduce14"), QStringLiteral("reduce15"),
        QStringLiteral("reduce16"), QStringLiteral("reduce17"), QStringLiteral("reduce21"),
        QStringLiteral("reduce22"), QStringLiteral("reduce23"), QStringLiteral("reduce31"),
        QStringLiteral("reduce43"), QStringLiteral("reduce00") };
    // The prefix "reduce" has six characters, so the rest of the name is compared with the type.
    // Callers put the result into SQL text, so only names from this fixed list may be returned,
    // not one built from the argument.
    for (const QString& c : columns)
        if (QStringView(c).mid(6) == svcType)
            return &c;
    return nullptr;
}

// Joins the claim connection anonymously for one lookup; a failure to open
// throws.
db::DbSession sharedLookup()
{
    db::DbSession s = db::DbSession::Claim(QString());
    if (!s.ok())
        throw dao::Error(s.fault().number, s.fault().message);
    return s;
}

// The names of m_svc_type_cd by the number of the type, as the live file
// holds them now.
db::KeptRows<QHash<int, QString>>& svcTypeNames()
{
    static db::KeptRows<QHash<int, QString>> names;
    return names;
}
const SeamReset resetSvcTypeNames([] { svcTypeNames().forget(); });

QHash<int, QString> readSvcTypeNames(dao::Database& db)
{
    QHash<int, QString> names;
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT svc_type_cd, svc_type FROM m_svc_type_cd"), dao::dbOpenSnapshot);
    // A code is stored by its number, so "13" is found under 13. A code that yields no whole
    // number goes under 0, and a later row with the same number replaces the earlier one.
    for (; !rs->Eof(); rs->MoveNext())
        names.insert(WholeNumber<int>(Val(rs->value(0).toString())).value_or(0), rs->value(1).toString());
    return names;
}

} // namespace

Currency GetUnitPriceByArea(int areaClass, const QString& svcType, const DateTime& date)
{
    // Currency's raw value counts ten-thousandths, hence the factor 100: 1140 hundredths become
    // raw 114000, which is 11.40.
    return Currency::fromRaw(std::int64_t(hundredths(areaClass, svcType, date)) * 100);
}

// An empty office number selects the first row whose pvd_self_flg is '2'. Without a matching row
// the price is zero, not the fallback of 10.00 yen.
Currency GetUnitPrice(const QString& pvdNo, const QString& svcType, const DateTime& date)
{
    // Declared before the recordset so that it is destroyed after it; the recordset must not
    // outlive its session.
    const db::DbSession session = ownSession();
    dao::Database* db = &session.db();
    dao::RecordsetPtr rs = pvdNo.isEmpty()
        ? db->OpenRecordset(QStringLiteral("SELECT * FROM m_pvd WHERE pvd_self_flg='2'"), dao::dbOpenSnapshot)
        : db->OpenRecordset(
            QStringLiteral("SELECT * FROM m_pvd WHERE pvd_no=?"), dao::dbOpenSnapshot, 0, { pvdNo });
    if (rs->Eof())
        return Currency();
    // The column changes on the same day as the price period, because the class numbers must fit
    // the list they index. Move this date together with the last boundary in feePeriod.
    const Value areaClass
        = rs->value(date < dayOf(2015, 4, 1) ? QStringLiteral("area_type_old") : QStringLiteral("area_type"));
    return GetUnitPriceByArea(WholeNumber<int>(Val(areaClass.toString())).value_or(0), svcType, date);
}

// Returns the discount in whole percent; the conversion charges 100 minus this value, so 10 leaves
// 90 %. A type without a discount column, an unknown office and a null rate all give 0.
int GetPvdReduceRate(dao::Database& db, const QString& pvdNo, const QString& svcType)
{
    const QString* column = reduceColumn(svcType);
    if (!column)
        return 0;
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT pvd_no, %1 FROM m_pvd WHERE pvd_no=?").arg(*column),
            dao::dbOpenSnapshot, 0, { pvdNo });
    // The key compares without regard to case; the office must be this one.
    if (rs->Eof() || rs->value(0).toString() != pvdNo)
        return 0;
    const Value rate = rs->value(1);
    return rate.isNull() ? 0 : int(rate.toInt());
}

// Opens a session for this one lookup. A run that already holds a database passes it to the form
// above, so the read stays on its connection.
int GetPvdReduceRate(const QString& pvdNo, const QString& svcType)
{
    const db::DbSession session = ownSession();
    return GetPvdReduceRate(session.db(), pvdNo, svcType);
}

QString GetSvcNm(const QString& svcCd)
{
    db::DbSession shared = sharedLookup();
    const bool over30 = svcCd.startsWith(u'9');
    // Codes beginning with 9 are looked up under the number 700000 lower, so 913111 is sought as
    // 213111, and the name found gets the prefix below. Other codes are sought as they stand.
    const QString key
        = over30 ? QString::number(WholeNumber<qint64>(Val(svcCd)).value_or(0) - 700000) : svcCd;
    dao::Recordset& rs = shared.svcCdTable();
    // Seek searches the current index, so the index must be set first.
    rs.setIndex(QStringLiteral("PrimaryKey"));
    rs.Seek(QStringLiteral("="), { key });
    // An unknown code gives an empty name, without the prefix even when it begins with 9.
    if (rs.NoMatch())
        return {};
    const QString name = rs.value(QStringLiteral("svc_nm")).toString();
    return over30 ? QStringLiteral("30日超") + name : name;
}

// Mode -1 answers from the fixed names below without opening a session; other modes use the names
// of m_svc_type_cd. Both go by the number of the type, and an unknown number gives an empty text.
QString GetSvcTypeNm(const QString& svcType, int mode)
{
    const int number = WholeNumber<int>(Val(svcType)).value_or(0);
    if (mode == -1) {
        switch (number) {
        case 11:
            return QStringLiteral("訪問介護");
        case 12:
            return QStringLiteral("訪問入浴介護");
        case 13:
            return QStringLiteral("訪問看護");
        case 14:
            return QStringLiteral("訪問ﾘﾊﾋﾞﾘﾃｰｼｮﾝ");
        case 15:
            return QStringLiteral("通所介護");
        case 16:
            return QStringLiteral("通所ﾘﾊﾋﾞﾘﾃｰｼｮﾝ");
        case 17:
            return QStringLiteral("福祉用具貸与");
        case 21:
            return QStringLiteral("短期入所生活介護");
        case 22:
            return QStringLiteral("短期入所療養介護(介護老人保健施設)");
        case 23:
            return QStringLiteral("短期入所療養介護(介護療養型医療施設等)");
        case 31:
            return QStringLiteral("居宅療養管理指導");
        case 32:
            return QStringLiteral("痴呆対応型共同生活介護");
        case 33:
            return QStringLiteral("特定施設入所者生活介護");
        case 43:
            return QStringLiteral("居宅介護支援");
        case 51:
            return QStringLiteral("介護福祉施設サービス");
        case 52:
            return QStringLiteral("介護保健施設サービス");
        case 53:
            return QStringLiteral("介護療養施設サービス");
        default:
            return {};
        }
    }
    const db::DbSession shared = sharedLookup();
    // The kept names are filled through readSvcTypeNames, which needs the session's database, so
    // the session is joined before asking for them.
    return svcTypeNames().get(shared.db(), &readSvcTypeNames).value(number);
}

} // namespace tvn::svccode
