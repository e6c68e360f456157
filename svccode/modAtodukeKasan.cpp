#include "svccode/modAtodukeKasan.h"

#include <QList>
#include <utility>

namespace tvn::svccode {

namespace {

enum class Category { None, Visit, Patrol, PatrolByDay };

bool itemIn(QStringView item, std::initializer_list<const char16_t*> items)
{
    for (const char16_t* i : items)
        if (item == i)
            return true;
    return false;
}

// What a month line counts as in the base of the kind, by its item.
Category categoryOf(int kind, QStringView item)
{
    if (itemIn(item, { u"4111", u"4112" }))
        return Category::Visit;
    // The area additions themselves enter only the base of the 5 % addition.
    if (itemIn(item, { u"8000", u"8100" }))
        return kind == atoduke::HillyResident ? Category::Visit : Category::None;
    if (itemIn(item, { u"8001", u"8101" }))
        return kind == atoduke::HillyResident ? Category::Patrol : Category::None;
    if (itemIn(item, { u"8002", u"8102" }))
        return kind == atoduke::HillyResident ? Category::PatrolByDay : Category::None;
    if (itemIn(item,
            { u"6101", u"6102", u"8110", u"8111", u"8112", u"3100", u"3200", u"4000", u"4001", u"7000",
                u"4002", u"4003", u"4004", u"4005", u"4010", u"4100" }))
        return Category::None;
    if (itemIn(item, { u"3111", u"3113", u"3115", u"3117" }))
        return Category::Patrol;
    if (itemIn(item, { u"3112", u"3114", u"3116", u"3118" }))
        return Category::PatrolByDay;
    return Category::Visit;
}

// The addition item of the kind for each category (visit, patrol, patrol by
// the day); nullptr where there is none.
const char16_t* additionItem(int kind, Category c)
{
    static const char16_t* const items[5][3] = {
        { u"8000", u"8001", u"8002" },
        { u"8100", u"8101", u"8102" },
        { u"8110", u"8111", u"8112" },
        { u"4111", u"4111", nullptr },
        { u"4112", u"4112", nullptr },
    };
    if (kind < 1 || kind > 5 || c == Category::None)
        return nullptr;
    return items[kind - 1][int(c) - 1];
}

bool convertedType(QStringView type)
{
    return type == u"13" || type == u"63" || type == u"31" || type == u"34";
}

// The month of one patient's lines of one provider, as bound parameters.
QList<Value> monthOf(qint32 patId, const DateTime& first, const DateTime& next)
{
    return { patId, first, next };
}

// The addition codes of the kind for type "13" or "63"; none for any other.
QStringList kindCodes(int kind, const QString& svcType)
{
    if ((svcType != u"13" && svcType != u"63") || kind < 1 || kind > 5)
        return {};
    QStringList codes;
    for (Category c : { Category::Visit, Category::Patrol, Category::PatrolByDay }) {
        const char16_t* item = additionItem(kind, c);
        if (item && !codes.contains(svcType + QString::fromUtf16(item)))
            codes << svcType + QString::fromUtf16(item);
    }
    return codes;
}

} // namespace

QString MakeAtodukeKasanSvcCd(int kind, const QString& svcCd)
{
    const char16_t* item = additionItem(kind, categoryOf(kind, QStringView(svcCd).right(4)));
    return item ? svcCd.left(2) + QString::fromUtf16(item) : QString();
}

QString GetAtodukeKasanSvcCd(int kind, const QString& svcCd)
{
    return convertedType(QStringView(svcCd).left(2)) ? MakeAtodukeKasanSvcCd(kind, svcCd) : QString();
}

QString GetAtodukeKasanSvcCdList(int kind, const QString& svcType)
{
    const QStringList codes = kindCodes(kind, svcType);
    if (codes.isEmpty())
        return {};
    return QStringLiteral(" IN ('") + codes.join(QStringLiteral("','")) + QStringLiteral("') ");
}

AtodukeKasanMonth ReadAtodukeKasanMonth(
    dao::Database& db, SvcDtlTable table, qint32 patId, const DateTime& first, const DateTime& next)
{
    static const int markerKinds[]
        = { atoduke::HillyResident, atoduke::SameBuilding1, atoduke::SameBuilding2 };
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT DISTINCT pvd_no, svc_type_cd, svc_cd FROM %1 "
                                          "WHERE pat_id=? AND svc_date>=? AND svc_date<? AND "
                                          "svc_type_cd IN ('13','63') ORDER BY pvd_no")
                               .arg(SvcDtlTableName(table)),
            dao::dbOpenSnapshot, 0, monthOf(patId, first, next));
    AtodukeKasanMonth month;
    auto addOnce = [](QStringList& list, const QString& pvd) {
        if (!list.contains(pvd))
            list << pvd;
    };
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString pvd = rs->value(0).toString();
        const QString type = rs->value(1).toString();
        const QString code = rs->value(2).toString();
        addOnce(month.withLines[type], pvd);
        for (int kind : markerKinds)
            if (kindCodes(kind, type).contains(code))
                addOnce(month.markers[type + QString::number(kind)], pvd);
    }
    return month;
}

QStringList AtodukeKasanProviders(dao::Database& db, SvcDtlTable table, qint32 patId, const DateTime& first,
    const DateTime& next, const QString& svcType, int kind)
{
    QString sql;
    if (kind == atoduke::SpecialArea)
        sql = QStringLiteral("SELECT DISTINCT pvd_no FROM m_pvd WHERE sp_area_flg='2' ORDER BY pvd_no");
    else if (kind == atoduke::SmallOfficeHilly) // the type-13 column serves type 63 as well
        sql = QStringLiteral(
            "SELECT DISTINCT pvd_no FROM m_pvd WHERE svc13_chuusankantiiki='3' ORDER BY pvd_no");
    else
        return ReadAtodukeKasanMonth(db, table, patId, first, next)
            .markers.value(svcType + QString::number(kind));
    dao::RecordsetPtr rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    QStringList providers;
    for (; !rs->Eof(); rs->MoveNext())
        providers << rs->value(0).toString();
    return providers;
}

void AddAtodukeKasanLines(dao::Database& db, SvcDtlTable table, qint32 patId, const DateTime& first,
    const DateTime& next, const QStringList& providers, const QString& svcType, int kind, Currency rate)
{
    const QString codes = GetAtodukeKasanSvcCdList(kind, svcType);
    const QString& name = SvcDtlTableName(table);
    for (const QString& pvd : providers) {
        if (!codes.isEmpty()) {
            QList<Value> params = monthOf(patId, first, next);
            params << pvd;
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id=? AND svc_date>=? AND svc_date<? AND "
                                      "svc_cd%2AND pvd_no=?")
                           .arg(name, codes),
                dao::dbFailOnError, params);
        }
        QList<Value> params = monthOf(patId, first, next);
        params << svcType << pvd;
        dao::RecordsetPtr rs
            = db.OpenRecordset(QStringLiteral("SELECT svc_cd, svc_pts FROM %1 WHERE pat_id=? "
                                              "AND svc_date>=? AND svc_date<? AND "
                                              "svc_type_cd=? AND pvd_no=?")
                                   .arg(name),
                dao::dbOpenSnapshot, 0, params);
        // The addition codes in the order they first appear, with their sums.
        QList<std::pair<QString, Currency>> sums;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString code = GetAtodukeKasanSvcCd(kind, rs->value(0).toString());
            if (code.isEmpty())
                continue;
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == code; });
            if (it == sums.end())
                it = sums.insert(sums.end(), { code, Currency() });
            it->second = it->second + rs->value(1).toCurrency();
        }
        rs.reset();
        for (const auto& [code, sum] : sums) {
            if (sum.isZero())
                continue;
            SvcDtlLine line;
            line.patId = patId;
            line.svcDate = first;
            line.pvdNo = pvd;
            line.svcTypeCd = svcType;
            line.svcCd = code;
            line.svcPts = sum.times(rate, Rounding::HalfAwayFromZero).rounded(Rounding::HalfAwayFromZero);
            line.ct = QStringLiteral("M");
            line.cl = QStringLiteral("1");
            line.lmFlg = QStringLiteral("1");
            line.formId = QStringLiteral("1");
            AddSvcDtlLine(db, table, line);
        }
    }
}

} // namespace tvn::svccode
