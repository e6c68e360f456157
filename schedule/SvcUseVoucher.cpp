/*
 * Reads a stored voucher and its annex lines from the database and formats Japanese era dates for
 * print. Rows are copied out of forward-only recordsets into StoredRow objects, so results outlive
 * the recordset. LoadSvcUseVoucher joins service lines with their daily counts in memory, while
 * LoadAnnexLines regroups the annex by provider and works out the totals of the others.
 * LoadAnnexWorkLines instead reads lines already grouped in the work table, which must have been
 * filled before.
 */
#include "schedule/SvcUseVoucher.h"

#include "common/Wareki.h"

#include <QHash>
#include <algorithm>

namespace tvn::schedule {

namespace {

// Keys are lowered here because StoredRow lowers the name it is asked for; a key stored in mixed
// case would never be found. If two fields share a name, the later one wins.
StoredRow currentRow(const dao::Recordset& rs)
{
    StoredRow row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row.values.insert(rs.fieldName(i).toLower(), rs.value(i));
    return row;
}

std::vector<StoredRow> allRows(dao::Database& db, const QString& sql, const QList<tvn::Value>& params)
{
    std::vector<StoredRow> rows;
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    for (; !rs->Eof(); rs->MoveNext())
        rows.push_back(currentRow(*rs));
    return rows;
}

QString pad2(int n)
{
    // Pads with a space, not a zero: 4 becomes " 4" and 12 stays "12".
    return QStringLiteral("%1").arg(n, 2);
}

// Sums of the other providers' lines as the closing line of a group keeps
// them: a sum of 0 is left null.
tvn::Value sumOrNull(
    const std::vector<StoredRow>& lines, const QString& column, bool (*counts)(const StoredRow&))
{
    tvn::Currency total;
    // Only lines that pass the counts test enter the sum, so the caller chooses per column which
    // lines belong to the total.
    for (const StoredRow& line : lines)
        if (counts(line))
            total += line[column].toCurrency();
    return total == tvn::Currency() ? tvn::Value() : tvn::Value(total);
}

bool outsideLimit(const StoredRow& line)
{
    return line[QStringLiteral("special_addition")].toString() == QLatin1String("A");
}
// Used for the point columns: an "A" line is left out even when its sum_line is above 1.
bool closingWithinLimit(const StoredRow& line)
{
    return line[QStringLiteral("sum_line")].toInt() > 1 && !outsideLimit(line);
}
// Used for the cost columns: a line that is both closing and "A" still counts once, since this is
// one test per line.
bool closingOrOutside(const StoredRow& line)
{
    return line[QStringLiteral("sum_line")].toInt() > 1 || outsideLimit(line);
}

} // namespace

SvcUseVoucher LoadSvcUseVoucher(dao::Database& db, qint32 svcUseId)
{
    SvcUseVoucher v;
    const QList<tvn::Value> id { tvn::Value(svcUseId) };
    auto header = allRows(db, QStringLiteral("SELECT * FROM svc_use_header WHERE svc_use_id=?"), id);
    if (!header.empty())
        v.header = header.front();
    auto limit = allRows(db,
        QStringLiteral("SELECT * FROM svc_use_limit_of_provision WHERE svc_use_id=? AND svc_class_cd='1'"),
        id);
    if (!limit.empty())
        v.limit = limit.front();

    // Maps svc_con_id to an index in v.lines, not to a pointer, because the vector may move its
    // elements while it grows. The lines must be complete before the daily counts are read.
    QHash<qint32, std::size_t> byId;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM svc_use_contents WHERE svc_use_id=? "
                                              "ORDER BY time_flg, time_from, time_to, pvd_cd, svc_con_cd"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, id);
    for (; !rs->Eof(); rs->MoveNext()) {
        SvcUseLine line;
        line.conId = qint32(rs->value(QStringLiteral("svc_con_id")).toInt());
        line.timeFrom = rs->value(QStringLiteral("time_from"));
        line.timeTo = rs->value(QStringLiteral("time_to"));
        line.svcCon = rs->value(QStringLiteral("svc_con")).toString();
        line.pvdNm = rs->value(QStringLiteral("pvd_nm")).toString();
        byId.insert(line.conId, v.lines.size());
        v.lines.push_back(line);
    }
    // One query fetches the days of all the voucher's lines; the join is needed because the daily
    // table is filtered by the voucher id held in svc_use_contents.
    auto days = db.OpenRecordset(
        QStringLiteral("SELECT d.svc_con_id, d.Day, d.PL, d.rs FROM svc_use_monthly_plan_result AS d "
                       "INNER JOIN svc_use_contents AS c ON d.svc_con_id=c.svc_con_id WHERE c.svc_use_id=?"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, id);
    for (; !days->Eof(); days->MoveNext()) {
        const auto it = byId.constFind(qint32(days->value(0).toInt()));
        const auto day = days->value(1).toInt();
        // Skips rows without a loaded line and days that do not fit the 31 places, such as 0 or
        // 32.
        if (it == byId.cend() || day < 1 || day > 31)
            continue;
        SvcUseLine& line = v.lines[*it];
        // Day 1 goes to index 0 and day 31 to index 30. Counts are added, so two rows for the same
        // day with 1 and 2 planned give 3.
        line.planned[std::size_t(day - 1)] += int(days->value(2).toInt());
        line.results[std::size_t(day - 1)] += int(days->value(3).toInt());
    }
    return v;
}

// LoadAnnexLines supplies group_cd itself. Its closing line leaves columns such as svc_cd and
// base_pts unset, and StoredRow reads those as null.
QStringList AnnexLineColumns()
{
    return { QStringLiteral("svc_use_id"), QStringLiteral("line_no"), QStringLiteral("pvd_s_nm"),
        QStringLiteral("pvd_cd"), QStringLiteral("svc_con"), QStringLiteral("svc_cd"),
        QStringLiteral("svc_type_cd"), QStringLiteral("sum_line"), QStringLiteral("special_addition"),
        QStringLiteral("base_pts"), QStringLiteral("pts_rate"), QStringLiteral("pts_discounted"),
        QStringLiteral("svc_times"), QStringLiteral("svc_pts"), QStringLiteral("type_excess_pts"),
        QStringLiteral("type_limit_pts"), QStringLiteral("class_excess_pts"),
        QStringLiteral("class_limit_pts"), QStringLiteral("pts_unit_price"), QStringLiteral("ins_cost"),
        QStringLiteral("present_rate"), QStringLiteral("ins_present"), QStringLiteral("burden_ins"),
        QStringLiteral("burden_excess"), QStringLiteral("group_cd") };
}

std::vector<StoredRow> LoadAnnexLines(dao::Database& db, qint32 svcUseId, const QString& rpType)
{
    const std::vector<StoredRow> lines
        = allRows(db, QStringLiteral("SELECT * FROM svc_use_dtl_1 WHERE svc_use_id=? ORDER BY line_no"),
            { tvn::Value(svcUseId) });
    std::vector<StoredRow> out;
    const QString groupCd = QStringLiteral("group_cd");
    if (rpType == QLatin1String("U")) {
        for (StoredRow line : lines) {
            line.values.insert(groupCd, QString());
            out.push_back(std::move(line));
        }
        return out;
    }
    if (rpType != QLatin1String("P"))
        return out;
    // Collects each provider code once; the sort then fixes the group order, compared as text.
    QStringList providers;
    for (const StoredRow& line : lines)
        if (!providers.contains(line[QStringLiteral("pvd_cd")].toString()))
            providers << line[QStringLiteral("pvd_cd")].toString();
    std::sort(providers.begin(), providers.end());
    for (const QString& provider : providers) {
        std::vector<StoredRow> others;
        // Every line is either copied into this provider's group or kept in others for the closing
        // line. With closing costs of 3000 for provider 10 and 5000 for provider 20, group 10
        // closes with 5000 and group 20 with 3000.
        for (StoredRow line : lines) {
            if (line[QStringLiteral("pvd_cd")].toString() != provider) {
                others.push_back(line);
                continue;
            }
            line.values.insert(groupCd, provider);
            out.push_back(std::move(line));
        }
        // A single provider has no others to total.
        if (providers.size() < 2)
            continue;
        StoredRow other;
        other.values.insert(QStringLiteral("svc_use_id"), svcUseId);
        other.values.insert(groupCd, provider);
        other.values.insert(QStringLiteral("line_no"), 9999);
        other.values.insert(QStringLiteral("pvd_s_nm"), QStringLiteral("他事業所"));
        other.values.insert(QStringLiteral("svc_con"), QStringLiteral("他事業所合計"));
        // A value of 1 stays below the "> 1" test by which the sums above recognise a closing
        // line.
        other.values.insert(QStringLiteral("sum_line"), 1);
        for (const char* c :
            { "svc_pts", "type_excess_pts", "type_limit_pts", "class_excess_pts", "class_limit_pts" })
            other.values.insert(QLatin1String(c), sumOrNull(others, QLatin1String(c), closingWithinLimit));
        // A cost total of 0 comes back as null, and the check below then drops the whole line,
        // even if its points are not 0.
        for (const char* c : { "ins_cost", "ins_present", "burden_ins", "burden_excess" })
            other.values.insert(QLatin1String(c), sumOrNull(others, QLatin1String(c), closingOrOutside));
        // A line without cost says nothing.
        if (!other[QStringLiteral("ins_cost")].isNull())
            out.push_back(std::move(other));
    }
    return out;
}

// Only reads: the result is as current as the rows CreateSvcUseWork last left for this voucher.
std::vector<StoredRow> LoadAnnexWorkLines(dao::Database& db, qint32 svcUseId)
{
    return allRows(db,
        QStringLiteral("SELECT * FROM svc_use_dtl_1_work WHERE svc_use_id=? ORDER BY group_cd, line_no"),
        { tvn::Value(svcUseId) });
}

QString EraYearMonthText(const tvn::Value& date)
{
    const auto d = date.toDate();
    if (!d)
        return {};
    const QDate day = d->date();
    // The era year is turned into a number so that it can be padded: April 2020 gives "令和  2年 4月",
    // where the first blank is the separator and the second the padding.
    return WarekiPart(date, QStringLiteral("ggg")) + u' '
        + pad2(WarekiPart(date, QStringLiteral("e")).toInt()) + u'年' + pad2(day.month()) + u'月';
}

QString EraDateText(const tvn::Value& date)
{
    const QString ym = EraYearMonthText(date);
    // The empty check also guards the second toDate(), which is only read once the value is known
    // to be a date. 5 April 2020 gives "令和  2年 4月 5日".
    return ym.isEmpty() ? ym : ym + pad2(date.toDate()->date().day()) + u'日';
}

} // namespace tvn::schedule
