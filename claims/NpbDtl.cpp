/*
 * Folds a month's svc_dtl rows into claim lines and inserts them into npb_dtl. The rows come
 * either from the handed month or from the database, and both sources are brought into the same
 * Row form, so the folding does not care which was used. Conv2NpbDtl walks the rows once, gathers
 * neighbours with equal code and units, and passes each finished group to writeLine. Since only
 * neighbours are compared, the order of the rows decides which lines come out.
 */
#include "claims/NpbDtl.h"

#include "claims/NpbForms.h"
#include "claims/SvcDtlOfMonth.h"
#include "common/DbHelpers.h"
#include "db/DbSession.h"

#include <array>
#include <vector>

namespace tvn::claims {

namespace {
namespace dtl {

// The size of npb_dtl.comment in characters.
constexpr int kCommentSize = 255;

// 定期巡回・随時対応型: the month's units sit on one line of the code, the
// other days carry 0.
bool monthlyCode(const QString& code)
{
    return code == u"133111" || code == u"133113" || code == u"133115" || code == u"133117";
}

// Their daily-prorated twins: one line per unit count, without days.
bool dailyProratedCode(const QString& code)
{
    return code == u"133112" || code == u"133114" || code == u"133116" || code == u"133118";
}

// One svc_dtl row of the month, in the order the lines are built from.
struct Row {
    QString svcTypeCd;
    QString svcCd;
    qint64 pts = 0; // whole units
    QDate svcDate;
    QString comment;
    QString lmFlg;
    std::array<bool, 3> pub {};
};

// The ORDER BY is part of the folding: it puts rows of equal code and units next to each other,
// and their days in ascending order. The day range is half open, from the first of the month up to
// but not including the first of the next, so a time of day on the last day is still inside.
std::vector<Row> readRows(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
{
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT svc_type_cd, svc_cd, svc_pts, svc_date, comment, lm_flg, pub1_flg, pub2_flg, "
                       "pub3_flg FROM svc_dtl WHERE pat_id=? AND pvd_no=? AND svc_date>=? AND svc_date<? "
                       "ORDER BY svc_type_cd , svc_cd , svc_pts, svc_date"),
        dao::dbOpenSnapshot, 0,
        { patId, pvdNo, MonthToDbValue(month), Value(DateTime::fromDate(FirstOfNextMonth(month))) });
    std::vector<Row> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        Row r;
        r.svcTypeCd = rs->value(0).toString();
        r.svcCd = rs->value(1).toString();
        const Value pts = rs->value(2);
        // A line without units or day cannot be claimed: stop rather than
        // claim it as 0 units.
        if (pts.isNull())
            throw DataProblem(QStringLiteral("単位数のないサービスコード行があります (%1)").arg(r.svcCd));
        r.pts = pts.toInt();
        const std::optional<DateTime> d = rs->value(3).toDate();
        if (!d)
            throw DataProblem(QStringLiteral("日付のないサービスコード行があります (%1)").arg(r.svcCd));
        r.svcDate = d->date();
        r.comment = rs->value(4).toString();
        r.lmFlg = rs->value(5).toString();
        for (int k = 0; k < 3; ++k)
            r.pub[size_t(k)] = rs->value(6 + k).toInt() == 1;
        rows.push_back(std::move(r));
    }
    return rows;
}

// The same rows from the handed svc_dtl rows of the month: every handed row
// has its units and its day.
std::vector<Row> handedRows(SvcDtlOfMonth& handed, const QString& pvdNo)
{
    // The folding relies on claimRows giving the order of the query in readRows: type, code,
    // units, day.
    std::vector<Row> rows;
    for (const SvcDtlOfMonth::Row* h : handed.claimRows(pvdNo)) {
        Row r;
        r.svcTypeCd = h->svcTypeCd;
        r.svcCd = h->svcCd;
        r.pts = Value(h->svcPts).toInt();
        r.svcDate = h->svcDate.date();
        r.comment = h->comment;
        r.lmFlg = h->lmFlg;
        r.pub = h->pub;
        rows.push_back(std::move(r));
    }
    return rows;
}

void writeLine(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, const Row& first,
    const QString& comment, const QString& dayList, qint64 times, const std::array<qint64, 3>& covered)
{
    // A rental line leaves its count columns null and carries the item's units once. A covered
    // slot likewise gets the full units without a count.
    const bool rental = first.svcCd.left(2) == u"17";
    const qint64 p = first.pts;
    QList<Value> values { patId, pvdNo, MonthToDbValue(month), first.svcTypeCd, first.svcCd, p };
    if (rental) {
        values << Value() << p;
        for (qint64 c : covered)
            values << Value() << (c > 0 ? Value(p) : Value());
    } else {
        // With 500 units, 4 times and 3 of them covered by the first slot, the line gets 4 and
        // 2000, and that slot 3 and 1500. A slot that covers nothing stays null rather than 0.
        values << times << times * p;
        for (qint64 c : covered)
            values << (c > 0 ? Value(c) : Value()) << (c > 0 ? Value(p * c) : Value());
    }
    const QString form = SvcTypeToFormId(first.svcTypeCd);
    // The values are bound by position, so their order must follow the column list of the INSERT.
    // The form "0", which stands for no form, is stored as null.
    values << StrToDbValue(comment.left(kCommentSize)) << dayList << StrToDbValue(first.lmFlg)
           << (form == u"0" ? Value() : Value(form)) << StrToDbValue(RecTypeIdOfSvcType(first.svcTypeCd));
    db.Execute(QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, "
                              "svc_pts, pub1_times, pub1_pts, pub2_times, pub2_pts, pub3_times, pub3_pts, "
                              "comment, pvd_day_list, lm_flg, form_id, rec_type_id) VALUES (?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError, values);
}

} // namespace dtl
} // namespace

BuildResult Conv2NpbDtl(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, SvcDtlOfMonth* handed)
{
    BuildResult r = Building([&] {
        const std::vector<dtl::Row> rows = handed && handed->held(month)
            ? dtl::handedRows(*handed, pvdNo)
            : dtl::readRows(db, patId, pvdNo, month);
        // Each pass must move i forward: a skipped row and a rental item by one, a group by at
        // least one because its first row matches itself.
        size_t i = 0;
        while (i < rows.size()) {
            const dtl::Row& first = rows[i];
            // The monthly codes claim the month once, on their line with units.
            if (dtl::monthlyCode(first.svcCd) && first.pts == 0) {
                // Units sort ascending, so the rows with 0 come before the one that carries the
                // month's units. Rows of 0, 0 and 5000 units thus give one line of 5000, and a
                // month with only 0 rows gives none.
                ++i;
                continue;
            }
            // The remark of the group's first row stands for the whole line; those of later rows
            // are not read.
            QString comment = first.comment;
            QString dayList(31, u'0');
            std::array<qint64, 3> covered {};
            qint64 times = 0;
            if (first.svcCd.left(2) == u"17") {
                // Each rental item is a line of its own, without days.
                times = 1;
                for (int k = 0; k < 3; ++k)
                    covered[size_t(k)] += first.pub[size_t(k)] ? 1 : 0;
                ++i;
            } else {
                const bool dayRemark = first.svcTypeCd == u"31" || first.svcTypeCd == u"34";
                // A change of units starts a new line even within one code: days 3 and 10 at 500
                // units and day 17 at 400 give two lines, the one with 400 first.
                for (; i < rows.size() && rows[i].svcCd == first.svcCd && rows[i].pts == first.pts; ++i) {
                    const dtl::Row& r = rows[i];
                    ++times;
                    for (int k = 0; k < 3; ++k)
                        covered[size_t(k)] += r.pub[size_t(k)] ? 1 : 0;
                    // Day 1 is the first character of the list, hence the index day - 1. For the
                    // types with a day remark, days 4 and 18 after a remark "x" give "x,4,18".
                    const int day = r.svcDate.day();
                    if (dtl::dailyProratedCode(r.svcCd))
                        comment.clear();
                    else
                        dayList[day - 1] = u'1';
                    // 居宅療養管理指導 names its days in the remark.
                    if (dayRemark)
                        comment
                            += (comment.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(day);
                }
                if (dtl::monthlyCode(first.svcCd)) {
                    // However many rows carried units, the month counts once, and a slot that
                    // covered at least one of them counts once too. Without this, writeLine would
                    // multiply the monthly units.
                    times = 1;
                    for (qint64& c : covered)
                        c = c > 0 ? 1 : 0;
                }
            }
            dtl::writeLine(db, patId, pvdNo, month, first, comment, dayList, times, covered);
        }
        return BuildResult();
    });
    // Only a problem gets the heading; a result without problem text passes through unchanged.
    if (!r.problem.isEmpty())
        r.problem.prepend(QStringLiteral("エラー発生：\r\n"));
    return r;
}

} // namespace tvn::claims
