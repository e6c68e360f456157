/*
 * Turns a patient's service lines of one month into the annex of a voucher and stores it. The
 * lines are grouped into rows with units, price and cost; the user may shift units between the
 * within and excess parts of a row, after which its cost is worked out again. The rows are then
 * spread over the stored lines, where single codes come first and a closing line carries the
 * amounts. Saving replaces the voucher's old lines and the day counts in its header in one
 * transaction. When the caller passes the stamp taken at loading, saving stops if the data has
 * changed since.
 */
#include "schedule/SvcUseAnnex.h"

#include "common/DbHelpers.h"
#include "masters/PubExpKinds.h"
#include "platform/types/DateTime.h"
#include "platform/types/VbFormat.h"
#include "platform/win/MsgBox.h"
#include "schedule/BrdnEstimate.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "svccode/SvcCdLookups.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tvn::schedule {

namespace {
using tvn::Currency;

// The size of svc_use_dtl_1.pvd_s_nm in characters.
constexpr int kProviderNameSize = 40;
// The short-stay code counted in days of 500 units.
const QString kDays500Code = QStringLiteral("229000");

bool isOutside(const AnnexSourceLine& l)
{
    return l.lmFlg == QLatin1String("1");
}

// A stored amount: 0 is kept as null.
Value amount(Currency v)
{
    return v.isZero() ? Value() : Value(v);
}

// The kind rows (or, for over30, the rows of stays beyond 30 days) of the
// types beginning with `first`, by kind, then provider.
void addKindRows(std::vector<AnnexRow>& rows, const QList<AnnexSourceLine>& lines, QChar first, bool over30,
    const AnnexLookups& lookups)
{
    // The map sorts by kind and then provider, which gives the rows their order. It holds pointers
    // into `lines`, which stays unchanged while the groups are used.
    std::map<std::pair<QString, QString>, std::vector<const AnnexSourceLine*>> groups;
    // Lines outside the limit get rows of their own in addOutsideRows, so they are left out here;
    // for over30 the flag is not looked at.
    for (const AnnexSourceLine& l : lines)
        if (l.svcTypeCd.startsWith(first) && (over30 || !isOutside(l)))
            groups[{ l.svcTypeCd, l.pvdNo }].push_back(&l);
    for (const auto& [key, members] : groups) {
        AnnexRow row;
        row.kind = over30 ? AnnexRowKind::Over30 : AnnexRowKind::Kind;
        row.pvdNo = key.second;
        row.pvdNm = members.front()->pvdNm;
        row.code = key.first;
        // The name of the sum, as in "訪問看護計"; it reaches the stored lines only when the row has
        // several codes and so needs a sum line.
        row.name = members.front()->svcTypeNm + QStringLiteral("計");
        for (const AnnexSourceLine* l : members)
            row.units += l->svcPts;
        row.price = lookups.unitPrice(row.pvdNo, row.code);
        // A kind row starts with all its units within the limit. A row beyond 30 days gets no such
        // part and no benefit rate, since CalcAnnexRowCost charges all its units to the patient.
        if (!over30) {
            row.within = row.units;
            row.rate = lookups.benefitRate(row.pvdNo, row.code);
        }
        // Needs units, within, price and rate, so it comes after all of them are set.
        CalcAnnexRowCost(row);
        rows.push_back(row);
    }
}

// The provider's kind row of the kind of an outside row's code (from 1), 0
// when none; the welfare tools (17) never have one.
int findKindTotalRow(const std::vector<AnnexRow>& rows, const AnnexRow& row)
{
    // An outside row holds a whole service code, of which the first two characters are the kind:
    // "229000" belongs to kind "22".
    const QString type = row.code.left(2);
    if (type == QLatin1String("17"))
        return 0;
    // Kind rows hold the bare kind as their code, so the comparison does not hit outside rows
    // already in the list. A match at index 0 gives 1, which leaves 0 free to mean none.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].pvdNo == row.pvdNo && rows[i].code == type)
            return int(i) + 1;
    return 0;
}

// The outside rows of the codes beginning with `first`, one per provider
// and code, by provider, kind and code.
void addOutsideRows(std::vector<AnnexRow>& rows, const QList<AnnexSourceLine>& lines, QChar first,
    const AnnexLookups& lookups)
{
    std::map<std::tuple<QString, QString, QString>, std::vector<const AnnexSourceLine*>> groups;
    // Code and kind are tested apart. The kind must begin with 1 or 2, so the lines of kinds
    // beginning with 9 stay with the rows beyond 30 days.
    for (const AnnexSourceLine& l : lines)
        if (isOutside(l) && l.svcCd.startsWith(first)
            && (l.svcTypeCd.startsWith(u'1') || l.svcTypeCd.startsWith(u'2')))
            groups[{ l.pvdNo, l.svcTypeCd, l.svcCd }].push_back(&l);
    for (const auto& [key, members] : groups) {
        AnnexRow row;
        row.kind = AnnexRowKind::Outside;
        row.pvdNo = std::get<0>(key);
        row.pvdNm = members.front()->pvdNm;
        row.code = std::get<2>(key);
        row.name = members.front()->svcNm;
        // Every line is one visit (or day) of the code: each adds its units.
        row.times = int(members.size());
        row.unitsPerTime = members.front()->svcPts;
        for (const AnnexSourceLine* l : members) {
            row.units += l->svcPts;
            if (l->svcPts != *row.unitsPerTime)
                row.unitsPerTime.reset();
        }
        // Outside rows also begin without excess, so the benefit is worked out on all their units.
        row.within = row.units;
        // Price and rate are looked up by kind, so the code is cut to its first two characters.
        row.price = lookups.unitPrice(row.pvdNo, row.code.left(2));
        row.rate = lookups.benefitRate(row.pvdNo, row.code.left(2));
        CalcAnnexRowCost(row);
        // An addition for a special area is tied to the kind row it belongs to and hidden. It is
        // hidden even when no kind row is found and kindRow is 0.
        if (row.name.contains(QStringLiteral("特別地域"))) {
            row.kindRow = findKindTotalRow(rows, row);
            row.hidden = true;
        }
        rows.push_back(row);
    }
}

// The code lines of a limit-managed row: one per code, name, units per line
// and units before the discount, with the count and the sum of its lines.
struct CodeLine {
    QString svcCd;
    QString svcNm;
    Currency pts;
    Currency stdPts;
    int times = 0;
    Currency sum;
};

std::vector<CodeLine> codeLinesOf(const AnnexRow& row, const QList<AnnexSourceLine>& lines)
{
    // The units are part of the key, so one code with two different values makes two lines: three
    // lines of 400 and one of 380 give 3 times with the sum 1200, and once with 380. The raw
    // integers serve as keys that compare exactly.
    std::map<std::tuple<QString, QString, qint64, qint64>, CodeLine> groups;
    for (const AnnexSourceLine& l : lines) {
        if (isOutside(l) || l.svcTypeCd != row.code || l.pvdNo != row.pvdNo)
            continue;
        CodeLine& c = groups[{ l.svcCd, l.svcNm, l.svcPts.raw(), l.stdPts.raw() }];
        c.svcCd = l.svcCd;
        c.svcNm = l.svcNm;
        c.pts = l.svcPts;
        c.stdPts = l.stdPts;
        ++c.times;
        c.sum += l.svcPts;
    }
    std::vector<CodeLine> out;
    for (const auto& [key, c] : groups)
        out.push_back(c);
    return out;
}

void setAmounts(StoredRow& line, const AnnexRow& row)
{
    auto& v = line.values;
    // A closing line keeps its unit price as it is, 0 included.
    v[QStringLiteral("pts_unit_price")]
        = row.kind == AnnexRowKind::Outside ? amount(row.price) : Value(row.price);
    v[QStringLiteral("burden_excess")] = amount(row.burdenExcess);
    // Only the price and the patient's excess burden are stored for such a row. The other amount
    // columns keep the null that the new line was filled with.
    if (row.kind == AnnexRowKind::Over30) {
        v[QStringLiteral("svc_pts")] = Value();
        return;
    }
    // On a kind row with a single code this replaces the sum already written by the same number,
    // as both add up the same lines.
    v[QStringLiteral("svc_pts")] = amount(row.units);
    v[QStringLiteral("class_excess_pts")] = amount(row.excess);
    v[QStringLiteral("class_limit_pts")] = amount(row.within);
    v[QStringLiteral("ins_cost")] = amount(row.cost);
    // A row without a rate is stored with null, just as a rate of 0 is.
    v[QStringLiteral("present_rate")] = amount(row.rate.value_or(Currency()));
    v[QStringLiteral("ins_present")] = amount(row.benefit);
    v[QStringLiteral("burden_ins")] = amount(row.burdenIns);
}

// Reads by position, so the numbers must follow the column order of the SELECT in LoadAnnexSource;
// a column put in between shifts all that come after it.
AnnexSourceLine sourceLine(const dao::Recordset& rs)
{
    AnnexSourceLine l;
    l.pvdNo = rs.value(0).toString();
    l.pvdNm = rs.value(1).toString();
    l.svcTypeCd = rs.value(2).toString();
    l.svcTypeNm = rs.value(3).toString();
    l.svcCd = rs.value(4).toString();
    l.svcNm = rs.value(5).toString();
    // Column 6 is the code as the code master holds it. The outer join leaves it null when the
    // master does not know the code.
    l.codeInMaster = !rs.value(6).isNull();
    l.additionFlg = rs.value(7).toString();
    l.stdPts = rs.value(8).toCurrency();
    l.svcPts = rs.value(9).toCurrency();
    l.lmFlg = rs.value(10).toString();
    return l;
}

} // namespace

// Cost, benefit and burdens are derived values. Whoever changes the units, the split, the price or
// the rate of a row must call this afterwards, or the amounts no longer fit the units.
void CalcAnnexRowCost(AnnexRow& row)
{
    if (row.kind == AnnexRowKind::Over30) {
        row.cost = row.benefit = row.burdenIns = Currency();
        // All units are passed as excess and none as within, so the price falls wholly on the
        // patient and the insured amounts stay 0.
        row.burdenExcess = SplitUnitsYen(Currency(), row.units, row.price, Currency()).burdenExcess;
        return;
    }
    // A missing rate is reckoned as 0, which leaves no benefit.
    const UnitsYen yen = SplitUnitsYen(row.within, row.excess, row.price, row.rate.value_or(Currency()));
    row.cost = yen.cost;
    row.benefit = yen.benefit;
    row.burdenIns = yen.burdenIns;
    row.burdenExcess = yen.burdenExcess;
}

bool SetAnnexExcess(AnnexRow& row, Currency excess)
{
    // The excess may run from 0 to the units of the row, both included. A refused value leaves the
    // row untouched.
    if (!row.editable() || excess < Currency() || row.units < excess)
        return false;
    row.excess = excess;
    // The two parts always add up to the units: of 1000 units with an excess of 200, 800 stay
    // within.
    row.within = row.units - excess;
    CalcAnnexRowCost(row);
    return true;
}

bool SetAnnexWithin(AnnexRow& row, Currency within)
{
    if (!row.editable() || within < Currency() || row.units < within)
        return false;
    // Setting one part means setting the other: 700 within of 1000 units is passed on as an excess
    // of 300, so the split and the cost are worked out in one place.
    return SetAnnexExcess(row, row.units - within);
}

std::vector<AnnexRow> BuildAnnexRows(const QList<AnnexSourceLine>& lines, const AnnexLookups& lookups)
{
    std::vector<AnnexRow> rows;
    // The kind rows of both groups must stand before any outside row is made, because
    // findKindTotalRow searches them and keeps their position as a number. Later rows are only
    // appended, so those numbers stay right; sorting or inserting would break them.
    for (QChar first : { u'1', u'2' })
        addKindRows(rows, lines, first, false, lookups);
    for (QChar first : { u'1', u'2' })
        addOutsideRows(rows, lines, first, lookups);
    addKindRows(rows, lines, u'9', true, lookups);
    return rows;
}

int CountShortStayDays(const QList<AnnexSourceLine>& lines)
{
    // Counts lines rather than dates. Additions are told by their flag and do not add days, so
    // three stay lines with three addition lines give 3. A code the master does not know cannot be
    // told from an addition and is left out.
    return int(std::count_if(lines.begin(), lines.end(), [](const AnnexSourceLine& l) {
        return l.svcTypeCd.startsWith(u'2') && l.codeInMaster && l.additionFlg.isEmpty();
    }));
}

AnnexTotals SumAnnexTotals(const std::vector<AnnexRow>& rows, int shortStayDays, Currency limit)
{
    AnnexTotals t;
    Currency shortUnits;
    Currency shortWithin;
    for (const AnnexRow& row : rows) {
        // Only limit-managed rows count towards the limit; the rest change neither the sum nor the
        // planned days.
        if (!row.limitManaged())
            continue;
        t.within += row.within;
        if (row.code.startsWith(u'2')) {
            shortUnits += row.kind == AnnexRowKind::Over30 ? Currency() : row.units;
            shortWithin += row.within;
        }
    }
    // Keeps the division below from dividing by zero. Without short-stay units plannedDays stays
    // unset, and WriteSvcUseAnnex stores that as null.
    if (shortUnits > Currency()) {
        // The days are shared out by the part of the units within the limit and cut to whole days:
        // 10 days with 6000 of 8000 units within give 7.5, so 7. Both raw values carry the same
        // scale, which cancels out, and the wide type keeps the product from overflowing.
        const __int128 days = __int128(shortStayDays) * shortWithin.raw() / shortUnits.raw();
        t.plannedDays = Currency::fromInt(std::int64_t(days));
    }
    // Using the limit up exactly is not over: with a limit of 5000, 5000 units pass and 5001 do
    // not.
    t.over = t.within > Currency() && t.within > limit;
    return t;
}

// Writes one line for an outside row. Any other row becomes one line per code, closed by a sum
// line when there are several codes. sum_line tells them apart: 1 is a code line, 2 a sum of
// several, 3 a line that closes itself.
std::vector<StoredRow> AnnexLinesOfRows(const std::vector<AnnexRow>& rows,
    const QList<AnnexSourceLine>& lines, const std::function<int(const QString&, const QString&)>& discount)
{
    std::vector<StoredRow> out;
    // The reference returned points into `out` and holds only until the next line is added, since
    // the vector may then move its lines. Each caller fills its line before asking for another.
    const auto newLine = [&](const AnnexRow& row) -> StoredRow& {
        StoredRow line;
        // Every column starts as null, so a branch below sets only what it needs and the rest is
        // stored as null. svc_use_id is left out because WriteSvcUseAnnex adds it itself.
        for (const QString& c : AnnexLineColumns())
            if (c != QLatin1String("svc_use_id") && c != QLatin1String("group_cd"))
                line.values.insert(c, Value());
        // Counted before the line is appended, so the first line is number 1, and numbering runs
        // on over all providers.
        line.values[QStringLiteral("line_no")] = int(out.size()) + 1;
        line.values[QStringLiteral("pvd_s_nm")] = StrToDbValue(row.pvdNm.left(kProviderNameSize));
        line.values[QStringLiteral("pvd_cd")] = StrToDbValue(row.pvdNo);
        out.push_back(line);
        return out.back();
    };
    for (const AnnexRow& row : rows) {
        if (row.kind == AnnexRowKind::Outside) {
            auto& v = newLine(row).values;
            v[QStringLiteral("svc_con")] = StrToDbValue(row.name);
            v[QStringLiteral("svc_cd")] = StrToDbValue(row.code);
            v[QStringLiteral("svc_type_cd")] = StrToDbValue(row.code.left(2));
            v[QStringLiteral("sum_line")] = 3;
            v[QStringLiteral("special_addition")] = QStringLiteral("A");
            if (row.code == kDays500Code) {
                v[QStringLiteral("base_pts")] = 500;
                // The days follow from the units rather than from the number of lines: 1500 units
                // give 3 times 500.
                v[QStringLiteral("svc_times")] = amount(row.units.mulDiv(1, 500, Rounding::HalfEven));
            } else if (row.times > 1) {
                v[QStringLiteral("base_pts")] = row.unitsPerTime ? amount(*row.unitsPerTime) : Value();
                v[QStringLiteral("svc_times")] = row.times;
            } else {
                // A code used once has its units in base_pts, and svc_times stays null.
                v[QStringLiteral("base_pts")] = amount(row.units);
            }
            setAmounts(out.back(), row);
            continue;
        }
        const std::vector<CodeLine> codes = codeLinesOf(row, lines);
        // Without code lines there is nothing to close, and the `out.back()` calls below would
        // change the line of another row.
        if (codes.empty())
            continue;
        const bool kind = row.kind == AnnexRowKind::Kind;
        // The discount is asked once per row, as it depends only on provider and kind. Rows beyond
        // 30 days are not discounted.
        const int rate = kind ? discount(row.pvdNo, row.code) : 0;
        for (const CodeLine& c : codes) {
            auto& v = newLine(row).values;
            v[QStringLiteral("svc_con")] = StrToDbValue(c.svcNm);
            v[QStringLiteral("svc_type_cd")] = StrToDbValue(row.code);
            v[QStringLiteral("sum_line")] = 1;
            v[QStringLiteral("svc_times")] = c.times;
            // Code and units are given for kind rows only; a line beyond 30 days has just its
            // name, kind and count.
            if (kind) {
                v[QStringLiteral("svc_cd")] = StrToDbValue(c.svcCd);
                v[QStringLiteral("base_pts")] = amount(c.stdPts);
                v[QStringLiteral("svc_pts")] = amount(c.sum);
                // With a discount of 10 the line says 90 percent and shows the units per time
                // after the discount beside those before it. Without a discount both columns stay
                // null.
                if (rate != 0) {
                    v[QStringLiteral("pts_rate")] = 100 - rate;
                    v[QStringLiteral("pts_discounted")] = amount(c.pts);
                }
            }
        }
        // Two codes give lines marked 1, 1 and 2. A single code needs no sum line, so its own line
        // is raised from 1 to 3.
        if (codes.size() > 1) {
            auto& v = newLine(row).values;
            v[QStringLiteral("svc_con")] = StrToDbValue(row.name);
            v[QStringLiteral("svc_type_cd")] = StrToDbValue(row.code);
            v[QStringLiteral("sum_line")] = 2;
        } else {
            out.back().values[QStringLiteral("sum_line")] = 3;
        }
        // The amounts of the row go on its last line only; put on each code line they would be
        // counted more than once when the lines are added up.
        setAmounts(out.back(), row);
    }
    return out;
}

QList<AnnexSourceLine> LoadAnnexSource(dao::Database& db, qint32 patId, const QDate& month)
{
    // Any day of the month may be passed. The range runs from the first up to, but not including,
    // the first of the next month, so 15 May reads 1 to 31 May and also takes a time on the last
    // day.
    const QDate first(month.year(), month.month(), 1);
    // The joins are outer joins, so a service line stays in the annex when its provider, kind or
    // code is missing from the masters; its name is then empty.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT r.pvd_no, p.pvd_nm, r.svc_type_cd, t.svc_type, r.svc_cd, c.svc_nm, c.svc_cd, "
                       "c.addition_flg, r.std_pts, r.svc_pts, r.lm_flg FROM ((svc_dtl_temp_p AS r "
                       "LEFT JOIN m_pvd AS p ON r.pvd_no=p.pvd_no) "
                       "LEFT JOIN m_svc_type_cd AS t ON r.svc_type_cd=t.svc_type_cd) "
                       "LEFT JOIN m_svc_cd AS c ON r.svc_cd=c.svc_cd "
                       "WHERE r.pat_id=? AND r.svc_date>=? AND r.svc_date<? "
                       "ORDER BY r.pvd_no, r.svc_type_cd, r.svc_cd, r.svc_date"),
        dao::dbOpenSnapshot, dao::dbReadOnly,
        { patId, DateTime::fromDate(first), DateTime::fromDate(first.addMonths(1)) });
    QList<AnnexSourceLine> lines;
    for (; !rs->Eof(); rs->MoveNext())
        lines << sourceLine(*rs);
    rs->Close();
    return lines;
}

// Only a missing patient row or a null falls back to 90. A stored rate of 0 is returned as 0.
Currency AnnexInsRate(dao::Database& db, qint32 patId)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT ins_rate FROM m_insd WHERE pat_id=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    // A patient without a rate is taken at the common 90 %, as the burden
    // estimate does, rather than at 0 (which would bill the whole cost).
    const Currency rate
        = rs->Eof() || rs->value(0).isNull() ? Currency::fromInt(90) : rs->value(0).toCurrency();
    rs->Close();
    return rate;
}

Currency PubExpMaxRate(dao::Database& db, Currency insRate, qint32 patId, const QString& svcType,
    const QString& pvdNo, const QDate& month)
{
    const QDate first(month.year(), month.month(), 1);
    bool noKind5 = false;
    // For kind 16 the provider's own setting counts as well: with svc16_est "3" the public expense
    // of kind 5 is left out of the comparison below.
    if (svcType == QLatin1String("16")) {
        auto pvd = db.OpenRecordset(QStringLiteral("SELECT svc16_est FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
        noKind5 = !pvd->Eof() && pvd->value(0).toString() == QLatin1String("3");
        pvd->Close();
    }
    // One day of validity in the month is enough. For May, an entry that ends on 1 May and one
    // that starts on 31 May both count, and a null date leaves that side open.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT pub_exp_no FROM m_pub_exp_hist WHERE pat_id=? "
                       "AND (valid_from IS NULL OR valid_from<?) AND (valid_thru IS NULL OR valid_thru>=?)"),
        dao::dbOpenSnapshot, dao::dbReadOnly,
        { patId, DateTime::fromDate(first.addMonths(1)), DateTime::fromDate(first) });
    // Starting from the insurance rate means a public expense can only raise the result: 90 with
    // entries of 80 and 100 gives 100, with 80 alone it stays 90.
    Currency best = insRate;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int kind = int(rs->value(0).toCurrency().wholePart());
        // A public expense that does not cover this kind of service has no say in its rate.
        if ((kind == 5 && noKind5) || !masters::IsPubExpSvcType(db, 1, kind, svcType))
            continue;
        best = std::max(best, masters::GetPubExpRate(db, 1, kind));
    }
    rs->Close();
    return best;
}

QString AnnexTitle(dao::Database& db, qint32 patId, const QDate& month)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT pat_nm FROM m_insd WHERE pat_id=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    // Stays empty for an unknown patient. Otherwise it holds the patient's name and the month in
    // the Japanese era calendar.
    QString title;
    if (!rs->Eof())
        title = rs->value(0).toString() + QStringLiteral(" の ")
            + vbFormat(Value(DateTime::fromDate(month)), QStringLiteral("ggg e年m月"))
            + QStringLiteral("度 利用票別表");
    rs->Close();
    return title;
}

SvcUseAnnex BuildSvcUseAnnex(dao::Database& db, qint32 patId, const QDate& month, bool withPubExp)
{
    SvcUseAnnex annex;
    annex.lines = LoadAnnexSource(db, patId, month);
    // Read once here, because the rate lookup is called again for every row.
    const Currency insRate = AnnexInsRate(db, patId);
    const DateTime date = DateTime::fromDate(month);
    AnnexLookups lookups;
    // The lookups hold references to local values, so they may be used only while this function
    // runs; BuildAnnexRows calls them at once and does not hand them on in the rows.
    lookups.unitPrice
        = [&](const QString& pvd, const QString& type) { return svccode::GetUnitPrice(pvd, type, date); };
    lookups.benefitRate = [&](const QString& pvd, const QString& type) {
        // Without public expenses every row gets the plain insurance rate, whatever its provider
        // and kind.
        return withPubExp ? PubExpMaxRate(db, insRate, patId, type, pvd, month) : insRate;
    };
    annex.rows = BuildAnnexRows(annex.lines, lookups);
    annex.shortStayDays = CountShortStayDays(annex.lines);
    return annex;
}

void WriteSvcUseAnnex(dao::Database& db, qint32 svcUseId, const std::vector<StoredRow>& lines,
    std::optional<Currency> plannedDays, Currency pastDays, AnnexSaveFailure* failure,
    const std::function<void()>& progress)
{
    // Remembers which of the two steps is running, so that the catch can tell the caller where it
    // stopped.
    AnnexSaveFailure step = AnnexSaveFailure::Lines;
    try {
        dao::Transaction tx(db, "schedule/WriteSvcUseAnnex");
        db.Execute(
            QStringLiteral("DELETE FROM svc_use_dtl_1 WHERE svc_use_id=?"), dao::dbFailOnError, { svcUseId });
        for (const StoredRow& line : lines) {
            QStringList columns { QStringLiteral("svc_use_id") };
            QList<Value> values { svcUseId };
            for (auto it = line.values.cbegin(); it != line.values.cend(); ++it) {
                columns << it.key();
                values << it.value();
            }
            // The column names come from the keys of the line and one "?" is made for each, so
            // names and values must be added in pairs. The values themselves are bound, not
            // written into the text.
            db.Execute(
                QStringLiteral("INSERT INTO svc_use_dtl_1 (%1) VALUES (%2)")
                    .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                dao::dbFailOnError, values);
            if (progress)
                progress();
        }
        step = AnnexSaveFailure::Days;
        db.Execute(QStringLiteral("UPDATE svc_use_header SET total_short_stay_days=?, past_short_stay_days=? "
                                  "WHERE svc_use_id=?"),
            dao::dbFailOnError, { amount(plannedDays.value_or(Currency())), amount(pastDays), svcUseId });
        tx.commit();
    } catch (...) {
        if (failure)
            *failure = step;
        // Passed on so that the caller learns the cause; the transaction ends without a commit.
        throw;
    }
    if (failure)
        *failure = AnnexSaveFailure::None;
}

namespace {
// The box of the step that failed; the error that stopped it (a full disk,
// the session's limit of file sizes), when one was caught, follows on the
// next line and gives the fault its number.
void tellSaveFailure(AnnexSaveFailure failure, db::DbFaults& faults, const db::DbFault& cause = {})
{
    QString text = failure == AnnexSaveFailure::Days
        ? QStringLiteral("利用票または提供票データ(短期入所)が作成できませんでした")
        : QStringLiteral("利用票または提供票データ(訪問通所)が作成できませんでした");
    if (!cause.message.isEmpty())
        text += QStringLiteral("\r\n") + cause.message;
    db::DbFault fault { cause.number, text, win::vbCritical | win::vbOKCancel, win::appTitle() };
    fault.unit = cause.unit;
    faults.push_back(fault);
}
}

// Joins the voucher's header, its annex lines and the month's service lines into one stamp. A
// change in any of them makes it differ from the one taken at loading. Both must be read by this
// function with the same patient and month, or they cannot be compared.
db::RowStamp AnnexStamp(dao::Database& db, qint32 svcUseId, qint32 patId, const QDate& month)
{
    const QDate first(month.year(), month.month(), 1);
    db::RowStamp stamp = db::RowStamp::Read(
        db, QStringLiteral("SELECT * FROM svc_use_header WHERE svc_use_id=?"), { svcUseId });
    stamp.add(db::RowStamp::Read(
        db, QStringLiteral("SELECT * FROM svc_use_dtl_1 WHERE svc_use_id=?"), { svcUseId }));
    stamp.add(db::RowStamp::Read(db,
        QStringLiteral("SELECT * FROM svc_dtl_temp_p WHERE pat_id=? AND svc_date>=? AND svc_date<?"),
        { patId, DateTime::fromDate(first), DateTime::fromDate(first.addMonths(1)) }));
    return stamp;
}

bool SaveSvcUseAnnex(qint32 svcUseId, const std::vector<StoredRow>& lines,
    std::optional<Currency> plannedDays, Currency pastDays, db::DbFaults& faults, const AnnexSource* source,
    bool* changedElsewhere)
{
    // Cleared at the start, so the caller does not read an old answer when the save fails for
    // another reason.
    if (changedElsewhere)
        *changedElsewhere = false;
    // Begins as a failure and is cleared only by a finished write, so every way out before that
    // counts as not saved.
    AnnexSaveFailure failure = AnnexSaveFailure::Lines;
    db::DbFault cause;
    bool changed = false;
    try {
        const db::DbSession session = db::DbSession::Main();
        if (!session.ok()) {
            qCWarning(lcSchedule) << "SaveSvcUseAnnex" << svcUseId << session.fault().message;
            // The failure stays at Lines here, so the general message is added behind this fault,
            // without a cause of its own.
            faults.push_back(session.fault());
        } else {
            dao::Database* db = &session.db();
            // Opened before the comparison, so that reading the stamp and replacing the lines
            // belong to one transaction.
            dao::Transaction tx(*db, "schedule/SaveSvcUseAnnex");
            if (source) {
                // A voucher built again or deleted on another PC has no
                // header of this number any more.
                auto header = db->OpenRecordset(
                    QStringLiteral("SELECT svc_use_id FROM svc_use_header WHERE svc_use_id=?"),
                    dao::dbOpenSnapshot, dao::dbReadOnly, { svcUseId });
                const bool stored = !header->Eof();
                header->Close();
                // A missing header already settles the answer, and the stamp is then not read.
                // When the data has changed, nothing is written and the transaction ends without a
                // commit.
                changed = !stored || AnnexStamp(*db, svcUseId, source->patId, source->month) != source->stamp;
            }
            if (!changed) {
                WriteSvcUseAnnex(*db, svcUseId, lines, plannedDays, pastDays, &failure);
                tx.commit();
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "SaveSvcUseAnnex" << svcUseId << detail::errorText(e);
        // WriteSvcUseAnnex has already reported None when the commit after it fails; left at that,
        // the function would answer that the annex was saved.
        failure = failure == AnnexSaveFailure::None ? AnnexSaveFailure::Lines : failure;
        cause = db::DbFaultOf(e);
        // An error takes precedence, so the user is told of the failure and not of a change on
        // another PC.
        changed = false;
    }
    if (changed) {
        if (changedElsewhere)
            *changedElsewhere = true;
        // No fault is added for a change made elsewhere; the caller learns of it only through
        // changedElsewhere.
        return false;
    }
    if (failure == AnnexSaveFailure::None)
        return true;
    tellSaveFailure(failure, faults, cause);
    return false;
}

bool RegisterSvcUseAnnex(qint32 svcUseId, const SvcUseAnnex& annex, Currency limit, Currency pastDays,
    db::DbFaults& faults, const AnnexSource* source, bool* changedElsewhere)
{
    // Cleared here as well, because a failed discount lookup returns before SaveSvcUseAnnex is
    // reached.
    if (changedElsewhere)
        *changedElsewhere = false;
    std::vector<StoredRow> lines;
    try {
        // The discount lookups may throw. They run before any write, so the stored annex is still
        // whole when this step fails.
        lines = AnnexLinesOfRows(annex.rows, annex.lines,
            [](const QString& pvd, const QString& type) { return svccode::GetPvdReduceRate(pvd, type); });
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "RegisterSvcUseAnnex: discount" << svcUseId << detail::errorText(e);
        tellSaveFailure(AnnexSaveFailure::Lines, faults, db::DbFaultOf(e));
        return false;
    }
    // Only the planned days of the totals are stored. The limit affects nothing but their `over`
    // flag, so it does not change what is written.
    return SaveSvcUseAnnex(svcUseId, lines,
        SumAnnexTotals(annex.rows, annex.shortStayDays, limit).plannedDays, pastDays, faults, source,
        changedElsewhere);
}

} // namespace tvn::schedule
