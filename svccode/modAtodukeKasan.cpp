/*
 * Works out the additions that are charged on a month's sum. For one kind of addition, each line's
 * item decides its category and the category the addition code; the units are summed per provider
 * and code, and each sum times the rate becomes one line dated the 1st. Reading the month and
 * adding the lines exist twice, on a database table and on lines in memory, and both share the
 * code mapping and additionLine, so a change of one has to be carried over to the other. The order
 * of the kinds matters, because added lines can enter the base of a later kind.
 */
#include "svccode/modAtodukeKasan.h"

#include <QList>
#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace tvn::svccode {

namespace {

// The order is relied on: the value less one is the column in the tables of addition items, so
// None has to stay first.
enum class Category { None, Visit, Patrol, PatrolByDay };

// What a month line counts as in the base of the kind, by its item. Asked
// for every line of the month and every kind: the item is read as a number
// once and the lists compared as numbers.
Category categoryOf(int kind, QStringView item)
{
    // An item that is not four ASCII digits stays -1, which no case names, and so counts as Visit
    // through the default.
    int n = -1;
    if (item.size() == 4) {
        n = 0;
        for (QChar c : item) {
            if (c < u'0' || c > u'9') {
                n = -1;
                break;
            }
            n = n * 10 + (c.unicode() - u'0');
        }
    }
    const bool hilly = kind == atoduke::HillyResident;
    switch (n) {
    // These are themselves addition items of kinds 4 and 5, yet they count as visits for every
    // kind, so their lines enter the base of whatever kind is worked out after them.
    case 4111:
    case 4112:
        return Category::Visit;
    // The area additions themselves enter only the base of the 5 % addition.
    case 8000:
    case 8100:
        return hilly ? Category::Visit : Category::None;
    case 8001:
    case 8101:
        return hilly ? Category::Patrol : Category::None;
    case 8002:
    case 8102:
        return hilly ? Category::PatrolByDay : Category::None;
    // Items that enter no base. They have to be named one by one because the default takes any
    // item not listed as a visit; a new item that must stay out of the sums belongs here.
    case 6101:
    case 6102:
    case 8110:
    case 8111:
    case 8112:
    case 3100:
    case 3200:
    case 4000:
    case 4001:
    case 7000:
    case 4002:
    case 4003:
    case 4004:
    case 4005:
    case 4010:
    case 4100:
        return Category::None;
    case 3111:
    case 3113:
    case 3115:
    case 3117:
        return Category::Patrol;
    case 3112:
    case 3114:
    case 3116:
    case 3118:
        return Category::PatrolByDay;
    default:
        return Category::Visit;
    }
}

// The addition item of the kind for each category (visit, patrol, patrol by
// the day); nullptr where there is none.
const char16_t* additionItem(int kind, Category c)
{
    // The row is the kind less one, the column the category less one. Kinds 4 and 5 give visits
    // and patrols the same item, so both run into one sum, and they have no addition for patrols
    // by the day.
    static const char16_t* const items[5][3] = {
        { u"8000", u"8001", u"8002" },
        { u"8100", u"8101", u"8102" },
        { u"8110", u"8111", u"8112" },
        { u"4111", u"4111", nullptr },
        { u"4112", u"4112", nullptr },
    };
    // None has to be refused here, since it would index column -1.
    if (kind < 1 || kind > 5 || c == Category::None)
        return nullptr;
    return items[kind - 1][int(c) - 1];
}

// Wider than kindCodes, which knows 13 and 63 only: for 31 and 34 a code can be derived, but no
// list of existing addition codes is given.
bool convertedType(QStringView type)
{
    return type == u"13" || type == u"63" || type == u"31" || type == u"34";
}

// The month of one patient's lines of one provider, as bound parameters.
QList<Value> monthOf(qint32 patId, const DateTime& first, const DateTime& next)
{
    // The order follows the question marks of the queries: patient, first day included, next
    // month's first day excluded. Further parameters are appended after these three.
    return { patId, first, next };
}

QStringList makeKindCodes(int kind, const QString& svcType)
{
    QStringList codes;
    for (Category c : { Category::Visit, Category::Patrol, Category::PatrolByDay }) {
        // A repeated item is listed once: for type 13, kind 1 gives 138000, 138001 and 138002,
        // while kind 4 gives 134111 alone.
        const char16_t* item = additionItem(kind, c);
        if (item && !codes.contains(svcType + QString::fromUtf16(item)))
            codes << svcType + QString::fromUtf16(item);
    }
    return codes;
}

// The addition codes of the kind for type "13" or "63"; none for any other.
// Made once: the month's passes ask for them line by line.
const QStringList& kindCodes(int kind, const QString& svcType)
{
    static const QStringList none;
    // Built on the first call and kept for the whole run, so the returned references stay valid.
    static const auto codes = [] {
        std::array<std::array<QStringList, 5>, 2> c;
        for (int k = 1; k <= 5; ++k) {
            c[0][std::size_t(k - 1)] = makeKindCodes(k, QStringLiteral("13"));
            c[1][std::size_t(k - 1)] = makeKindCodes(k, QStringLiteral("63"));
        }
        return c;
    }();
    if (kind < 1 || kind > 5)
        return none;
    if (svcType == u"13")
        return codes[0][std::size_t(kind - 1)];
    if (svcType == u"63")
        return codes[1][std::size_t(kind - 1)];
    return none;
}

// The addition line of a code: the month's sum x rate, rounded half away
// from zero, dated the 1st.
SvcDtlLine additionLine(qint32 patId, const DateTime& first, const QString& pvd, const QString& svcType,
    const QString& code, Currency sum, Currency rate)
{
    // A sum of 1010 at a rate of 0.05 gives 50.5 and is stored as 51; a sum of -1010 gives -51.
    // Fields not set here, such as the times and the remark, stay empty.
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
    return line;
}

} // namespace

QString MakeAtodukeKasanSvcCd(int kind, const QString& svcCd)
{
    // For kind 1, "131111" is a visit and gives "138000", while "133112" is a patrol by the day
    // and gives "138002". An item outside every base, or a category for which the kind has no
    // item, gives an empty text.
    const Category category = categoryOf(kind, QStringView(svcCd).right(4));
    const char16_t* item = additionItem(kind, category);
    if (!item)
        return {};
    // The codes of the converted types, made once: the month's passes ask
    // for the code of every line for every kind.
    static const char16_t* const types[] = { u"13", u"63", u"31", u"34" };
    static const auto made = [] {
        std::array<std::array<std::array<QString, 3>, 5>, std::size(types)> codes;
        for (std::size_t t = 0; t < std::size(types); ++t)
            for (int k = 1; k <= 5; ++k)
                for (Category c : { Category::Visit, Category::Patrol, Category::PatrolByDay })
                    if (const char16_t* i = additionItem(k, c))
                        codes[t][std::size_t(k - 1)][std::size_t(int(c) - 1)]
                            = QString::fromUtf16(types[t]) + QString::fromUtf16(i);
        return codes;
    }();
    // An item was found, so the kind is 1 to 5 and the category is not None, which keeps the
    // indexes below in range.
    const QStringView type = QStringView(svcCd).left(2);
    for (std::size_t t = 0; t < std::size(types); ++t)
        if (type == types[t])
            return made[t][std::size_t(kind - 1)][std::size_t(int(category) - 1)];
    // Any other type gets its code put together here; GetAtodukeKasanSvcCd turns those types away
    // beforehand.
    return svcCd.left(2) + QString::fromUtf16(item);
}

QString GetAtodukeKasanSvcCd(int kind, const QString& svcCd)
{
    return convertedType(QStringView(svcCd).left(2)) ? MakeAtodukeKasanSvcCd(kind, svcCd) : QString();
}

QString GetAtodukeKasanSvcCdList(int kind, const QString& svcType)
{
    const QStringList codes = kindCodes(kind, svcType);
    // For a type other than 13 or 63, or an unknown kind, there is no condition at all. The caller
    // must then leave out its statement, as an empty text would not make valid SQL.
    if (codes.isEmpty())
        return {};
    // Gives for example " IN ('138000','138001','138002') ". The blanks at both ends are needed
    // because the caller sets the text directly between a column name and AND.
    return QStringLiteral(" IN ('") + codes.join(QStringLiteral("','")) + QStringLiteral("') ");
}

AtodukeKasanMonth ReadAtodukeKasanMonth(
    dao::Database& db, SvcDtlTable table, qint32 patId, const DateTime& first, const DateTime& next)
{
    // For these kinds a line that already carries an addition code marks its provider. The other
    // two kinds are read from the provider master in AtodukeKasanProviders.
    static const int markerKinds[]
        = { atoduke::HillyResident, atoduke::SameBuilding1, atoduke::SameBuilding2 };
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT DISTINCT pvd_no, svc_type_cd, svc_cd FROM %1 "
                                          "WHERE pat_id=? AND svc_date>=? AND svc_date<? AND "
                                          "svc_type_cd IN ('13','63') ORDER BY pvd_no")
                               .arg(SvcDtlTableName(table)),
            dao::dbOpenSnapshot, 0, monthOf(patId, first, next));
    AtodukeKasanMonth month;
    // The rows are distinct by provider, type and code together, so one provider comes up once per
    // code and would otherwise be listed repeatedly. The query's sorting carries over to the
    // lists.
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
    // These two kinds depend on a setting of the provider, not on the patient's lines, so the list
    // can name providers without lines in the month. AddAtodukeKasanLines finds no sum for them
    // and adds nothing.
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
        // The kind's earlier lines go first, so that a repeated run replaces them and a 4111 or
        // 4112 line does not enter its own base. For the kinds found by markers this also deletes
        // the marker, so the provider list has to be read before this call.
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
        // Closes the reading of the table before lines are added to the same table.
        rs.reset();
        // A sum of zero adds no line, while a negative one does. After the deletion above, a
        // provider with a zero sum is left without any line of this kind.
        for (const auto& [code, sum] : sums)
            if (!sum.isZero())
                AddSvcDtlLine(db, table, additionLine(patId, first, pvd, svcType, code, sum, rate));
    }
}

// Compares texts with the case folding of SQLite's NOCASE, where only A to Z equal their small
// letters. A text that begins the other sorts first: "12" comes before "123". Blanks at the end
// count.
int CompareAsColumn(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

AtodukeKasanMonth ReadAtodukeKasanMonth(
    const std::vector<SvcDtlLine>& lines, const DateTime& first, const DateTime& next)
{
    static const int markerKinds[]
        = { atoduke::HillyResident, atoduke::SameBuilding1, atoduke::SameBuilding2 };
    AtodukeKasanMonth month;
    // Of provider numbers that differ only in case, the spelling met first is kept.
    auto addOnce = [](QStringList& list, const QString& pvd) {
        for (const QString& p : std::as_const(list))
            if (CompareAsColumn(p, pvd) == 0)
                return;
        list << pvd;
    };
    static const QString types[] = { QStringLiteral("13"), QStringLiteral("63") };
    for (const SvcDtlLine& l : lines) {
        // The month is half open, as in the query: a line dated exactly next belongs to the
        // following month.
        if (l.svcDate < first || !(l.svcDate < next))
            continue;
        for (const QString& type : types) {
            if (CompareAsColumn(l.svcTypeCd, type) != 0)
                continue;
            // The table's DISTINCT rows carry the type as stored.
            addOnce(month.withLines[l.svcTypeCd], l.pvdNo);
            for (int kind : markerKinds)
                if (kindCodes(kind, l.svcTypeCd).contains(l.svcCd))
                    addOnce(month.markers[l.svcTypeCd + QString::number(kind)], l.pvdNo);
        }
    }
    // In the order of the provider numbers, as the query sorts them.
    const auto byNumber = [](const QString& a, const QString& b) { return CompareAsColumn(a, b) < 0; };
    // The lists were filled in the order of the lines, so they are sorted here to agree with the
    // query's ORDER BY.
    for (QStringList& list : month.withLines)
        std::stable_sort(list.begin(), list.end(), byNumber);
    for (QStringList& list : month.markers)
        std::stable_sort(list.begin(), list.end(), byNumber);
    return month;
}

void AddAtodukeKasanLines(std::vector<SvcDtlLine>& lines, qint32 patId, const DateTime& first,
    const DateTime& next, const QStringList& providers, const QString& svcType, int kind, Currency rate)
{
    // The list is empty for types other than 13 and 63; then the removal below finds nothing to
    // remove, just as the table form skips its DELETE.
    const QStringList codes = kindCodes(kind, svcType);
    const auto inMonth = [&](const SvcDtlLine& l) { return !(l.svcDate < first) && l.svcDate < next; };
    for (const QString& pvd : providers) {
        // An empty text is stored as null, which equals nothing.
        const auto ofPvd
            = [&](const SvcDtlLine& l) { return !l.pvdNo.isEmpty() && CompareAsColumn(l.pvdNo, pvd) == 0; };
        // Same removal as the DELETE of the table form, with the same need to collect the
        // providers beforehand. A line without a code is kept, as a null code meets no IN list.
        std::erase_if(lines, [&](const SvcDtlLine& l) {
            if (!inMonth(l) || !ofPvd(l))
                return false;
            for (const QString& c : codes)
                if (!l.svcCd.isEmpty() && CompareAsColumn(c, l.svcCd) == 0)
                    return true;
            return false;
        });
        // The lines of the type and provider by date, then in their order.
        std::vector<std::size_t> order;
        // Positions are collected only after the removal, which shifts the lines; nothing is
        // inserted until they have been used.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (inMonth(lines[i]) && ofPvd(lines[i]) && !lines[i].svcTypeCd.isEmpty()
                && CompareAsColumn(lines[i].svcTypeCd, svcType) == 0)
                order.push_back(i);
        // The sums do not depend on the order, but the order in which the codes first appear
        // decides the order of the lines added. Lines of one day keep their places.
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return lines[a].svcDate < lines[b].svcDate; });
        QList<std::pair<QString, Currency>> sums;
        for (std::size_t i : order) {
            const QString code = GetAtodukeKasanSvcCd(kind, lines[i].svcCd);
            if (code.isEmpty())
                continue;
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == code; });
            if (it == sums.end())
                it = sums.insert(sums.end(), { code, Currency() });
            it->second = it->second + lines[i].svcPts;
        }
        // Appending starts once the sums are complete, since it may move the vector's storage. The
        // new lines are dated the 1st and lie in the month, so a call for a later kind reads them
        // as part of its base where their items count.
        for (const auto& [code, sum] : sums)
            if (!sum.isZero())
                lines.push_back(additionLine(patId, first, pvd, svcType, code, sum, rate));
    }
}

} // namespace tvn::svccode
