/*
 * Builds the text records of two claim work sets for an office and month, one of benefit
 * statements and one of care-management statements, and can join the second into the first. Lines
 * collect in an array whose slot 0 holds the 7111 summary lines and slot 2 the statement lines.
 * Both builders format in memory, then move the report states, and write the files last, so a
 * fault while formatting happens before a file is touched. Merging comes after both sets exist,
 * because it compares their headers. Column order follows the stream operators, so an added or
 * dropped field shifts those behind it.
 */
#include "claimout/CsvClaim.h"

#include "claimout/CsvSet.h"
#include "common/DbHelpers.h"
#include "db/ReportStat.h"
#include "platform/types/DateTime.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <optional>
#include <utility>

namespace tvn::claimout {

namespace {
// Filler for a twelve-digit amount that does not apply to a summary line; it has the width of the
// amounts formatted beside it, so the column keeps its length.
const QString kZero12 = QStringLiteral("000000000000");

// The exchange number goes into a record as quoted text, while comparisons in appendStatement use
// the bare number.
QString quotedNo(const QString& no)
{
    return u'"' + no + u'"';
}

// Same-building reduction codes carry "0" as their unit points.
bool isSameBuildingReduction(const QString& code)
{
    return code == u"134111" || code == u"134112" || code == u"634111" || code == u"634112";
}

// The queued patients of the office and month, each once, in queue order.
QList<qint32> queuedPatients(dao::Database& db, const QString& pvdNo, const QDate& month)
{
    // The list keeps the order and the set finds repeats: queue rows for patients 5, 3, 5 give 5,
    // 3. Without the check a patient queued twice would have the same statements written and
    // counted twice.
    QList<qint32> pats;
    QSet<qint32> seen;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT pat_id FROM w_print_queue WHERE pvd_no=? AND ym=?"),
        dao::dbOpenForwardOnly, 0, { pvdNo, MonthToDbValue(month) });
    for (; !rs->Eof(); rs->MoveNext()) {
        const qint32 p = qint32(rs->value(0).toInt());
        if (!seen.contains(p)) {
            seen.insert(p);
            pats.push_back(p);
        }
    }
    return pats;
}

// The rows the statements of an office's month are written from: the
// statements' bases, their patients, details and totals, each table read
// with one query for the whole month (or for one patient) instead of one
// query per patient and table, and where each patient's and form's rows
// stand in them.
class StatementRows {
public:
    StatementRows(dao::Database& db, const QString& pvdNo, const QDate& month, const QStringList& forms,
        std::optional<qint32> pat = std::nullopt)
    {
        // The condition and its parameters grow in step. Office and month are already in the list,
        // so a size above 2 means a form came before and a comma is due: forms 1 and 6 give
        // "form_id IN (?, ?)" with four parameters.
        QString where = QStringLiteral("pvd_no=? AND ym=? AND form_id IN (");
        QList<Value> params { pvdNo, MonthToDbValue(month) };
        for (const QString& form : forms) {
            where += params.size() > 2 ? QStringLiteral(", ?") : QStringLiteral("?");
            params << form;
        }
        where += u')';
        if (pat) {
            where += QStringLiteral(" AND pat_id=?");
            params << Value(*pat);
        }
        // Each of the four queries contains the condition exactly once, so one parameter list
        // serves them all. A placeholder added to just one query would no longer match that list.
        const auto open = [&](const QString& sql) {
            return db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
        };
        // The pass stores one bookmark per patient and form and leaves the recordset at its end;
        // later lookups jump back by bookmark instead of searching.
        base_ = open(QStringLiteral("SELECT * FROM q_npb_base WHERE ") + where);
        for (; !base_->Eof(); base_->MoveNext())
            bases_.insert(keyOf(*base_), base_->bookmark());
        // The master rows are limited to patients who have a base under the same condition. They
        // are keyed by patient alone, since one row serves whichever forms the patient has.
        patient_ = open(QStringLiteral("SELECT pat_id, insr_no, insd_no, pat_birthday, pat_sex FROM m_insd "
                                       "WHERE pat_id IN (SELECT pat_id FROM npb_base WHERE ")
            + where + u')');
        for (; !patient_->Eof(); patient_->MoveNext())
            patients_.insert(qint32(patient_->value(0).toInt()), patient_->bookmark());
        // A statement's details in the order of their id, its totals in the
        // order of their service type.
        detail_ = open(QStringLiteral("SELECT * FROM npb_dtl WHERE ") + where
            + QStringLiteral(" ORDER BY pat_id, form_id, id"));
        details_ = rangesOf(*detail_);
        total_ = open(QStringLiteral("SELECT * FROM npb_sum WHERE ") + where
            + QStringLiteral(" ORDER BY pat_id, form_id, svc_type_cd"));
        totals_ = rangesOf(*total_);
    }

    // The base of the patient's statement of the form, nullptr when there is
    // none.
    dao::Recordset* base(qint32 pat, const QString& form) { return at(*base_, bases_.value({ pat, form })); }
    // The patient's row, nullptr without one.
    dao::Recordset* patient(qint32 pat) { return at(*patient_, patients_.value(pat)); }
    // The statement's details (totals), the recordset on the first of count.
    dao::Recordset* details(qint32 pat, const QString& form, long& count)
    {
        // The caller must stop after count rows: the next statement's rows follow directly in the
        // same recordset, so Eof does not mark the end of this one.
        return range(*detail_, details_, pat, form, count);
    }
    dao::Recordset* totals(qint32 pat, const QString& form, long& count)
    {
        return range(*total_, totals_, pat, form, count);
    }

private:
    using Key = std::pair<qint32, QString>;
    struct Range {
        QByteArray first;
        long count = 0;
    };
    static Key keyOf(const dao::Recordset& rs)
    {
        return { qint32(rs.value(QStringLiteral("pat_id")).toInt()),
            rs.value(QStringLiteral("form_id")).toString() };
    }
    // Notes the first row's bookmark and the number of rows for each statement in a single pass.
    // This relies on a statement's rows standing together, which the ORDER BY pat_id, form_id of
    // both queries gives; scattered rows would make the range run into another statement.
    static QHash<Key, Range> rangesOf(dao::Recordset& rs)
    {
        QHash<Key, Range> ranges;
        for (; !rs.Eof(); rs.MoveNext()) {
            Range& r = ranges[keyOf(rs)];
            if (r.count++ == 0)
                r.first = rs.bookmark();
        }
        return ranges;
    }
    // An empty bookmark is what the hash lookups give for an unknown key, and it becomes nullptr
    // here. Otherwise the shared recordset itself is moved, so a pointer obtained earlier from the
    // same table then reads the new row. Base, patient, details and totals are separate recordsets
    // and can be held side by side.
    static dao::Recordset* at(dao::Recordset& rs, const QByteArray& bookmark)
    {
        if (bookmark.isEmpty())
            return nullptr;
        rs.setBookmark(bookmark);
        return &rs;
    }
    static dao::Recordset* range(
        dao::Recordset& rs, const QHash<Key, Range>& ranges, qint32 pat, const QString& form, long& count)
    {
        // A statement without rows yields a default Range, so count becomes 0 and the result
        // nullptr; the callers' counted loops then never touch the pointer.
        const Range r = ranges.value({ pat, form });
        count = r.count;
        return at(rs, r.first);
    }

    dao::RecordsetPtr base_, patient_, detail_, total_;
    QHash<Key, QByteArray> bases_;
    QHash<qint32, QByteArray> patients_;
    QHash<Key, Range> details_, totals_;
};

// The records of one statement: base 01, details 02, the emergency
// facility care 03 ("7152") or special treatment 04 ("7162"), totals 10.
// False when the patient has no statement of the form.
bool appendStatement(dao::Database& db, StatementRows& rows, QStringList& out, qint32 patId,
    const QString& pvdNo, const QDate& month, const QString& formId)
{
    const QString xs = ClaimExchangeNumber(formId);
    const QString x = quotedNo(xs);
    const bool home = xs == u"7131" || xs == u"7132";
    const QString z8 = QStringLiteral("00000000");
    const QString z9 = QStringLiteral("000000000");
    // The base is looked up before anything is appended, so a patient without a statement of the
    // form leaves out unchanged. basFncMakeCSV depends on this when it takes an empty list to mean
    // that there was no statement.
    dao::Recordset* const b = rows.base(patId, formId);
    if (!b)
        return false;
    const CsvFields B { b };
    const CsvFields I { rows.patient(patId) };
    // Insurer and insured number come from the patient's master row, are formatted once and go
    // into all the record kinds below, so the records of a statement agree on the person.
    const QString insr = I.numText("insr_no", 8);
    const QString insd = I.text("insd_no", 10);

    QStringList f;
    f << x << QStringLiteral("01") << B.month6("ym") << B.text("pvd_no", 10) << insr << insd;
    // The columns of the three public-expense slots, by slot.
    static const char* const fNo[] = { "pub1_f_no", "pub2_f_no", "pub3_f_no" };
    static const char* const jNo[] = { "pub1_j_no", "pub2_j_no", "pub3_j_no" };
    // These three name lists are used for the base record and again for the totals records, so
    // both tables need the same column names. The widths differ: points take 8 digits in record 01
    // and 6 in record 10.
    static const char* const pts[] = { "pub1_pts", "pub2_pts", "pub3_pts" };
    static const char* const claim[] = { "pub1_claim", "pub2_claim", "pub3_claim" };
    static const char* const share[] = { "pub1_share", "pub2_share", "pub3_share" };
    static const char* const claimEm[] = { "pub1_claim_em", "pub2_claim_em", "pub3_claim_em" };
    static const char* const claimSp[] = { "pub1_claim_sp", "pub2_claim_sp", "pub3_claim_sp" };
    for (int k = 0; k < 3; ++k)
        f << B.numText(fNo[k], 8) << B.numText(jNo[k], 7);
    f << I.date8("pat_birthday") << I.numText("pat_sex", 1) << B.numText("nurs_stat", 2)
      << QStringLiteral("0") << B.date8("valid_from") << B.date8("valid_thru") << B.numText("planner", 1)
      << B.text("planner_no", 10);
    // Start date, end date and end reason are filled for the two home forms, 7131 and 7132.
    // Facility forms write zeros in those places so that the columns behind them do not move.
    if (home)
        f << B.date8("start_date") << B.date8("end_date") << B.numText("end_reason", 1);
    else
        f << z8 << z8 << QStringLiteral("0");
    f << B.date8("enter_date") << B.date8("exit_date") << QStringLiteral("00") << QStringLiteral("00")
      << QStringLiteral("0") << B.num("ins_rate", 3) << B.num("pub1_rate", 3) << B.num("pub2_rate", 3)
      << B.num("pub3_rate", 3) << B.num("ins_pts", 8) << B.num("ins_claim", 9) << B.num("pat_share", 8)
      << (xs == u"7152" ? B.num("ins_claim_em", 9) : z9) << (xs == u"7162" ? B.num("ins_claim_sp", 9) : z9)
      << z8;
    // Each slot writes six columns whatever the form. The emergency amount is real in 7152 and the
    // special-treatment amount in 7162; elsewhere eight zeros hold the place.
    for (int k = 0; k < 3; ++k)
        f << B.num(pts[k], 8) << B.num(claim[k], 8) << B.num(share[k], 8)
          << (xs == u"7152" ? B.num(claimEm[k], 8) : z8) << (xs == u"7162" ? B.num(claimSp[k], 8) : z8) << z8;
    out << f.join(u',');

    long details = 0;
    dao::Recordset* const d = rows.details(patId, formId, details);
    // The reader is tied to the recordset, not to a row, so it is made once and follows each
    // MoveNext.
    const CsvFields D { d };
    for (long n = 0; n < details; ++n, d->MoveNext()) {
        const QString type = d->value(QStringLiteral("svc_type_cd")).toString();
        const QString code = d->value(QStringLiteral("svc_cd")).toString();
        QStringList g;
        // The unit points are chosen by type first, then by code: type 17 writes "0000", a code
        // such as 134111 under another type writes a single "0", and other rows write their own
        // points in four digits.
        g << x << QStringLiteral("02") << D.month6("ym") << D.text("pvd_no", 10) << insr << insd
          << D.text("svc_type_cd", 2) << basFncFmtHanPart(d, kFmtText, 3, 4, QStringLiteral("svc_cd"))
          << (type == u"17"                          ? QStringLiteral("0000")
                     : isSameBuildingReduction(code) ? QStringLiteral("0")
                                                     : D.num("pts", 4))
          << D.num("times", 2) << D.num("pub1_times", 2) << D.num("pub2_times", 2) << D.num("pub3_times", 2)
          << D.num("svc_pts", 6) << D.num("pub1_pts", 6) << D.num("pub2_pts", 6) << D.num("pub3_pts", 6)
          << D.text("comment", 20);
        out << g.join(u',');
    }

    if (xs == u"7152" || xs == u"7162") {
        const bool em = xs == u"7152";
        // This must run before the rows are opened: it adds or updates row 99 with the month's
        // totals, and the query below then reads that row in rec_no order.
        if (em)
            SetEmTrData(db, patId, pvdNo, month);
        const QList<Value> rowKey { Value(patId), pvdNo, MonthToDbValue(month) };
        auto e = db.OpenRecordset(
            QStringLiteral("SELECT * FROM %1 WHERE pat_id=? AND pvd_no=? AND ym=? ORDER BY rec_no")
                .arg(em ? QStringLiteral("npb_em_tr") : QStringLiteral("npb_sp_tr")),
            dao::dbOpenSnapshot, 0, rowKey);
        // The number of rows is needed in advance because the final row is recognised by its
        // position. Counting is followed by MoveFirst so that the loop starts on the first row.
        const long count = e->Eof() ? 0 : e->RecordCount();
        if (count > 0)
            e->MoveFirst();
        const CsvFields E { e.get() };
        // Twenty ideographic spaces take 40 bytes in CP932, matching the 40 passed for the
        // facility names that they stand in for.
        const QString spaces20 = u'"' + QString(20, QChar(0x3000)) + u'"';
        for (long n = 1; !e->Eof(); e->MoveNext(), ++n) {
            // Rows are numbered by position, not by their rec_no, and the final one is written as
            // 99: three rows become 01, 02, 99. Treatment points and totals are written on that
            // row, and the earlier rows carry zeros there.
            const bool last = n == count;
            QStringList g;
            g << x << (em ? QStringLiteral("03") : QStringLiteral("04")) << E.month6("ym")
              << E.text("pvd_no", 10) << insr << insd
              << (last ? QStringLiteral("99") : QString::number(n).rightJustified(2, u'0'));
            // The sum of a row's treatment units, eight digits.
            const auto sum = [&](const QStringList& fields, const char* name) {
                Currency total;
                // The sum is taken over the texts already formatted for the record, so it agrees
                // with the columns it belongs to: 0000100 and 0000250 with three zero fields give
                // 00000350.
                for (const QString& v : fields)
                    total += ValCur(v);
                return FmtNum(Value(total), kFmtValue, 8, QLatin1String(name));
            };
            if (em) {
                for (int k = 1; k <= 3; ++k)
                    g << basFncFmtZen(e.get(), kFmtText, 40, QStringLiteral("em_disease%1").arg(k));
                for (int k = 1; k <= 3; ++k)
                    g << basFncFmtNum(e.get(), kFmtPattern, 8, QStringLiteral("em_date%1").arg(k),
                        QStringLiteral("yyyymmdd"));
                g << (last ? E.num("visit_days", 2) : QStringLiteral("00"))
                  << (last ? basFncFmtZen(e.get(), kFmtText, 40, QStringLiteral("visit_fac")) : spaces20)
                  << (last ? E.num("attend_days", 2) : QStringLiteral("00"))
                  << (last ? basFncFmtZen(e.get(), kFmtText, 40, QStringLiteral("attend_fac")) : spaces20)
                  << (last ? E.num("em_tr_pts", 6) : QStringLiteral("000000"))
                  << (last ? E.num("em_tr_days", 2) : QStringLiteral("00"))
                  << (last ? E.num("em_tr_sum", 7) : QStringLiteral("0000000"));
                // The five amounts are kept in their own list because they are needed twice, here
                // as columns and after the twenty comments as the total that closes the record.
                QStringList tr;
                for (int k = 1; k <= 5; ++k)
                    tr << (last ? E.num(qPrintable(QStringLiteral("tr%1_pts").arg(k)), 7)
                                : QStringLiteral("0000000"));
                g << tr;
                for (int k = 1; k <= 20; ++k)
                    g << basFncFmtZen(
                        e.get(), kFmtText, 64, QStringLiteral("comment%1").arg(k, 2, 10, QLatin1Char('0')));
                g << (last ? sum(tr, "treatment total") : z8);
            } else {
                g << basFncFmtZen(e.get(), kFmtText, 40, QStringLiteral("disease"));
                for (const QString& prefix : { QString(), QStringLiteral("pub1_"), QStringLiteral("pub2_"),
                         QStringLiteral("pub3_") }) {
                    // One round covers the insurance and three more the public-expense slots, with
                    // column names made from prefix and number, such as pub2_tr3_pts. Here the
                    // total follows its six amounts directly, unlike in the emergency record.
                    QStringList tr;
                    for (int k = 1; k <= 6; ++k)
                        tr << (last ? E.num(qPrintable(QStringLiteral("%1tr%2_pts").arg(prefix).arg(k)), 7)
                                    : QStringLiteral("0000000"));
                    g << tr << (last ? sum(tr, "treatment total") : z8);
                }
                for (int k = 1; k <= 20; ++k)
                    g << basFncFmtZen(
                        e.get(), kFmtText, 64, QStringLiteral("comment%1").arg(k, 2, 10, QLatin1Char('0')));
            }
            out << g.join(u',');
        }
    }

    long totals = 0;
    dao::Recordset* const s = rows.totals(patId, formId, totals);
    const CsvFields S { s };
    // The medical-care columns at the end of the record are read from the table for 7132, 7152 and
    // 7162; 7131 and 7142 write zeros of the same widths.
    const bool itemised = xs != u"7131" && xs != u"7142";
    for (long n = 0; n < totals; ++n, s->MoveNext()) {
        const QString type = s->value(QStringLiteral("svc_type_cd")).toString();
        const bool noPlan = type == u"31" || type == u"34";
        QStringList g;
        g << x << QStringLiteral("10") << S.month6("ym") << S.text("pvd_no", 10) << insr << insd;
        // A home statement has one totals row per service type and writes that type. A facility
        // statement writes a fixed type that depends on its form: 21 for 7142, 22 for 7152, 23 for
        // 7162.
        if (home)
            g << S.text("svc_type_cd", 2);
        else
            g << (xs == u"7142"     ? QStringLiteral("21")
                    : xs == u"7152" ? QStringLiteral("22")
                                    : QStringLiteral("23"));
        g << S.num("svc_days", 2);
        // Service types 31 and 34 leave the three plan columns empty instead of writing zeros; the
        // three empty strings still produce their commas, so the column count holds.
        if (noPlan)
            g << QString() << QString() << QString();
        else
            g << S.num("plan_pts", 6) << S.num("wi_lm_pts", 6) << S.num("wo_lm_pts", 6);
        g << QStringLiteral("00") << QStringLiteral("00") << S.num("ins_pts", 8)
          << FmtUnitPrice(s->value(QStringLiteral("ins_unit_price")), QStringLiteral("ins_unit_price"))
          << S.num("ins_claim", 9) << S.num("pat_share", 8);
        for (int k = 0; k < 3; ++k)
            g << S.num(pts[k], 6) << S.num(claim[k], 9) << S.num(share[k], 6);
        // The itemised medical care of the insurance and each slot.
        static const char* const dPts[] = { "ins_d_pts", "pub1_d_pts", "pub2_d_pts", "pub3_d_pts" };
        static const char* const dClaim[] = { "ins_d_claim", "pub1_d_claim", "pub2_d_claim", "pub3_d_claim" };
        static const char* const dShare[] = { "ins_d_share", "pub1_d_share", "pub2_d_share", "pub3_d_share" };
        for (int k = 0; k < 4; ++k) {
            if (itemised)
                g << S.num(dPts[k], 8) << S.num(dClaim[k], 9) << S.num(dShare[k], 8);
            else
                g << z8 << z9 << z8;
        }
        out << g.join(u',');
    }
    return true;
}

// Lays out one 7111 record for both work sets. The two claims and the share arrive as finished
// text because the caller decides whether each is an amount or twelve zeros; count, units and cost
// are formatted here.
QString summaryLine(const QDate& month, const QString& pvdNo, const QString& insOrPub, const QString& law,
    const QString& kind, const Currency& count, const Currency& units, const Currency& cost,
    const QString& insClaim, const QString& pubClaim, const QString& share)
{
    const auto n = [](const Currency& c, int w, const char* field) {
        return FmtNum(Value(c), kFmtValue, w, QLatin1String(field));
    };
    QStringList f;
    f << QStringLiteral("\"7111\"") << CsvYyyymm(month) << FmtHan(Value(pvdNo), kFmtText, 10) << insOrPub
      << law << kind << n(count, 6, "count") << n(units, 11, "units") << n(cost, 12, "cost") << insClaim
      << pubClaim << share << QStringLiteral("000000") << QStringLiteral("00000000") << kZero12 << kZero12
      << kZero12 << kZero12;
    return f.join(u',');
}
} // namespace

// Form ids are compared as text, and one that is not 6, 2, 3 or 4 falls through to 7131, so an
// unknown id is treated as form 1.
QString ClaimExchangeNumber(const QString& formId)
{
    if (formId == u"6")
        return QStringLiteral("7132");
    if (formId == u"2")
        return QStringLiteral("7142");
    if (formId == u"3")
        return QStringLiteral("7152");
    if (formId == u"4")
        return QStringLiteral("7162");
    return QStringLiteral("7131");
}

// Adds up the month's 229000 details and stores points, days and their product in row 99, creating
// the row when it is absent. Rows of 500 points with 3 and 2 times give 500, 5 and 2500. Repeating
// the call with unchanged details writes the same values again.
void SetEmTrData(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
{
    const QList<Value> key { Value(patId), pvdNo, MonthToDbValue(month) };
    auto d = db.OpenRecordset(
        QStringLiteral("SELECT pts, times FROM npb_dtl WHERE pat_id=? AND pvd_no=? AND ym=? "
                       "AND svc_cd='229000' ORDER BY id"),
        dao::dbOpenForwardOnly, 0, key);
    std::int64_t days = 0;
    std::int64_t unit = 0;
    bool first = true;
    for (; !d->Eof(); d->MoveNext()) {
        const std::int64_t times = d->value(1).isNull() ? 0 : d->value(1).toInt();
        const std::int64_t pts = d->value(0).isNull() ? 0 : d->value(0).toInt();
        // Times count as days even when the row has no points; just the choice of the unit below
        // skips such rows.
        days += times;
        // Once two rows disagree the unit stays 0, because a later row with points other than 0
        // differs from 0 as well: 500, 510, 500 ends at 0.
        if (times != 0 && pts != 0) {
            if (first)
                unit = pts;
            else if (pts != unit)
                unit = 0; // rows of different points: the master's points
            first = false;
        }
    }
    // A unit of 0 means either that the rows disagreed or that no row had both times and points.
    // In both cases the master decides, and 500 stands in when it has no row or a null value.
    if (unit == 0) {
        auto m = db.OpenRecordset(
            QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd='229000'"), dao::dbOpenForwardOnly);
        unit = m->Eof() || m->value(0).isNull() ? 500 : m->value(0).toInt();
    }
    auto e = db.OpenRecordset(
        QStringLiteral("SELECT * FROM npb_em_tr WHERE pat_id=? AND pvd_no=? AND ym=? AND rec_no=99"),
        dao::dbOpenDynaset, 0, key);
    // The key columns are set just for a new row; an existing one is opened for editing and keeps
    // its other columns, such as the diseases and comments.
    if (e->Eof()) {
        e->AddNew();
        e->setValue(QStringLiteral("pat_id"), Value(patId));
        e->setValue(QStringLiteral("pvd_no"), Value(pvdNo));
        e->setValue(QStringLiteral("ym"), MonthToDbValue(month));
        e->setValue(QStringLiteral("rec_no"), Value(99));
    } else {
        e->Edit();
    }
    // Without days the three totals become null rather than 0, which also removes values left by
    // an earlier run.
    const bool any = days > 0;
    e->setValue(QStringLiteral("em_tr_pts"), any ? Value(qint64(unit)) : Value());
    e->setValue(QStringLiteral("em_tr_days"), any ? Value(qint64(days)) : Value());
    e->setValue(QStringLiteral("em_tr_sum"), any ? Value(qint64(unit * days)) : Value());
    e->Update();
}

QStringList ClaimStatementLines(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId)
{
    QStringList out;
    // The rows are restricted to this patient and form, so a single statement does not load the
    // whole month.
    StatementRows rows(db, pvdNo, month, { formId }, patId);
    appendStatement(db, rows, out, patId, pvdNo, month, formId);
    return out;
}

QStringList ClaimSummaryLines(const InvoiceTotals& t, const QDate& month)
{
    const auto n12 = [](const Currency& c, const char* field) {
        return FmtNum(Value(c), kFmtValue, 12, QLatin1String(field));
    };
    QStringList out;
    // Argument c is the first index of a block: count at c, then units, cost and, for insurance
    // lines, the claim at c + 3. pubAt and shareAt are indexes of their own, with -1 meaning that
    // the column gets twelve zeros.
    const auto line = [&](const QString& insOrPub, const QString& law, const QString& kind, int c,
                          bool insurance, int pubAt, int shareAt) {
        if (t.f[c] <= Currency())
            return;
        out << summaryLine(month, t.pvdNo, insOrPub, law, kind, t.f[c], t.f[c + 1], t.f[c + 2],
            insurance ? n12(t.f[c + 3], "insurance claim") : kZero12,
            pubAt >= 0 ? n12(t.f[pubAt], "public-expense claim") : kZero12,
            shareAt >= 0 ? n12(t.f[shareAt], "user share") : kZero12);
    };
    // For this block the count, units and cost are f[0] to f[2], the insurance claim f[3], the
    // public-expense claim f[4] and the user share f[5]. The block at 12 takes its claim from
    // f[15], and the two law 12 blocks take theirs from f[19] and f[29].
    line(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("01"), 0, true, 4, 5);
    line(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("02"), 12, true, -1, -1);
    line(QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("01"), 16, false, 19, -1);
    line(QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("02"), 26, false, 29, -1);
    // Every other block of the month with a count, each law once.
    QSet<int> laws { 12 };
    for (const InvoiceTotals::Block& b : t.pubBlocks) {
        // A block needs four amounts from its column on, so with 92 amounts the highest usable
        // column is 88. Law 12 is in the set from the start because its lines are written above,
        // and a repeat of it here would claim the same amounts twice.
        if (b.law <= 0 || b.column < 0 || b.column + 3 >= int(t.f.size()) || laws.contains(b.law))
            continue;
        laws.insert(b.law);
        line(QStringLiteral("2"), QString::number(b.law).rightJustified(2, u'0'), QStringLiteral("00"),
            b.column, false, b.column + 3, -1);
    }
    return out;
}

// Checks the office and date, writes the statements of the queued patients, moves their states,
// then asks invoice for the totals behind the summary lines. The files are written once all of
// that has succeeded.
CsvBuild basFncMakeCSV(dao::Database& db, const QString& pvdNo, const QDate& month, const QDate& processMonth,
    const InvoiceTotalsSource& invoice, db::ReportStatRecorder* recorder)
{
    // The name stays empty until the end, and an empty name is what failed() tests; an early
    // return with a fault therefore needs nothing more than the fault text.
    CsvBuild r;
    const QString base = CsvBaseName(pvdNo, month);
    if (const QString refused = CsvOfficeRefusal(pvdNo, base); !refused.isEmpty()) {
        r.fault = refused;
        return r;
    }
    if (!processMonth.isValid()) {
        r.fault = QStringLiteral("日付が不正です。");
        return r;
    }
    WorkSetHeader header;
    // Slot 1 is left empty by both builders; slots 0 and 2 are the ones counted into the header.
    QStringList data[3];
    QString where;
    try {
        const QList<qint32> pats = queuedPatients(db, pvdNo, month);
        if (pats.isEmpty()) {
            r.name = kNoDataQueue;
            return r;
        }
        // The header carries the office and the processing month from the
        // first statement attempted.
        header.pvdNo = pvdNo;
        header.procYm = CsvYyyymm(processMonth);
        const QStringList forms { QStringLiteral("1"), QStringLiteral("6") };
        StatementRows rows(db, pvdNo, month, forms);
        QList<db::ReportStatKey> claimed;
        for (const qint32 pat : pats) {
            where = QStringLiteral("利用者 %1").arg(pat);
            bool any = false;
            for (const QString& form : forms) {
                // A list per form shows whether this statement produced records. The patient's
                // state moves if at least one of the two forms did.
                QStringList lines;
                appendStatement(db, rows, lines, pat, pvdNo, month, form);
                any = any || !lines.isEmpty();
                data[2] << lines;
            }
            if (any)
                claimed.push_back({ db::kReportResult, pat, month });
        }
        // The states of the patients whose statements were written, in one
        // write (the build's transaction takes them back on a failure).
        db::WriteReportStats(db, claimed, 4, true, recorder);
        where = QStringLiteral("請求情報");
        std::optional<InvoiceTotals> totals;
        // The source receives all queued patients, not just those with a statement, so totals can
        // exist when no statement was written. An empty source is allowed and leaves the set
        // without summary lines.
        if (invoice)
            totals = invoice(db, pvdNo, month, processMonth, pats, recorder);
        if (totals) {
            // The office of the run replaces whatever the source put there, since the summary
            // lines print it.
            totals->pvdNo = pvdNo;
            data[0] = ClaimSummaryLines(*totals, month);
        } else if (claimed.isEmpty()) {
            // Nothing to claim is answered when both the totals and the statements are missing;
            // either one alone still produces a work set.
            r.name = kNoDataBase;
            return r;
        }
    } catch (const CsvFieldTooWide& e) {
        // A field that is too wide gets its own message, which uses where to tell the patient or
        // the invoice part being formatted at that moment.
        r.fault = CsvTooWideFault(e, where);
        return r;
    } catch (const std::exception& e) {
        r.fault = CsvFailureFault(e);
        return r;
    }
    header.count1 = qint32(data[0].size());
    header.count3 = qint32(data[2].size());
    if (!WriteWorkSetFiles(CsvWorkSetPaths(base, CsvMode::Claim), data, header, r.fault))
        return r;
    r.name = base;
    return r;
}

// Follows the same steps as basFncMakeCSV, but each npb_nah row gives one complete statement line,
// and the summary amounts are added up from those lines instead of coming from an invoice source.
CsvBuild basFncMakeCSVG2(dao::Database& db, const QString& pvdNo, const QDate& month,
    const QDate& processMonth, db::ReportStatRecorder* recorder)
{
    CsvBuild r;
    const QString base = CsvBaseName(pvdNo, month);
    if (const QString refused = CsvOfficeRefusal(pvdNo, base); !refused.isEmpty()) {
        r.fault = refused;
        return r;
    }
    if (!processMonth.isValid()) {
        r.fault = QStringLiteral("日付が不正です。");
        return r;
    }
    WorkSetHeader header;
    QStringList data[3];
    // Count, units and claims of the patients who are not
    // public-assistance-only (0) and of those who are (1).
    Currency count[2], units[2], claims[2];
    QString where;
    try {
        // The left join keeps a statement whose patient has no master row. The alias is needed
        // because the statement table has an insd_no of its own: that one is printed, while the
        // master's decides the group below.
        auto rs = db.OpenRecordset(
            QStringLiteral(
                "SELECT S.*, I.insd_no AS pat_insd_no FROM npb_nah AS S LEFT JOIN m_insd AS I ON "
                "I.pat_id = S.pat_id WHERE S.pvd_no=? AND S.svc_ym=? AND S.pat_id IN (SELECT pat_id "
                "FROM w_print_queue WHERE pvd_no=? AND ym=?) ORDER BY S.pat_id"),
            dao::dbOpenForwardOnly, 0, { pvdNo, MonthToDbValue(month), pvdNo, MonthToDbValue(month) });
        if (rs->Eof()) {
            r.name = kNoDataNah;
            return r;
        }
        header.pvdNo = pvdNo;
        header.procYm = CsvYyyymm(processMonth);
        const CsvFields N { rs.get() };
        QList<db::ReportStatKey> moved; // the states of the patients written
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint32 pat = qint32(rs->value(QStringLiteral("pat_id")).toInt());
            where = QStringLiteral("利用者 %1").arg(pat);
            QStringList f;
            f << QStringLiteral("\"8121\"") << N.text("pvd_no", 10) << N.numText("pvd_type", 1)
              << N.month6("svc_ym") << N.numText("insr_no", 6)
              << FmtUnitPrice(rs->value(QStringLiteral("unit_price")), QStringLiteral("unit_price"))
              << N.text("insd_no", 10) << N.numText("pub_f_no", 8) << N.numText("pub_j_no", 7)
              << N.date8("pat_birthday") << N.numText("pat_sex", 1) << N.numText("nurs_stat", 2)
              << N.date8("valid_from") << N.date8("valid_thru") << N.date8("apply_date")
              << N.numText("svc_cd", 6) << N.num("svc_pts", 6) << N.num("ins_claim", 6);
            data[2] << f.join(u',');
            // Public-assistance-only: the patient's insured number begins
            // with "H" (as the patient master keeps it).
            const QString insd = rs->value(QStringLiteral("pat_insd_no")).toString();
            // The test ignores case, so "h123" counts as public assistance too. Group 0 is claimed
            // from the insurance and group 1 under law 12.
            const int g = insd.startsWith(u'H', Qt::CaseInsensitive) ? 1 : 0;
            count[g] += Currency::fromInt(1);
            // Positions 16 and 17 are svc_pts and ins_claim as just formatted, so the summary adds
            // up what the lines show. Inserting a field before them means changing these indexes.
            units[g] += Currency::fromInt(ValCur(f[16]).wholePart());
            claims[g] += Currency::fromInt(ValCur(f[17]).wholePart());
            moved.push_back({ db::kReportSvcUse, pat, month });
        }
        db::WriteReportStats(db, moved, 4, true, recorder);
        where = QStringLiteral("請求情報");
        // A group without statements writes no line, so slot 0 ends with at most two. The group's
        // claim goes into the insurance column for group 0 and the public-expense column for group
        // 1, with zeros in the other.
        for (int g = 0; g < 2; ++g) {
            if (count[g] <= Currency())
                continue;
            const QString c12 = FmtNum(Value(claims[g]), kFmtValue, 12, QStringLiteral("claims"));
            data[0] << summaryLine(month, pvdNo, g == 0 ? QStringLiteral("1") : QStringLiteral("2"),
                g == 0 ? QStringLiteral("00") : QStringLiteral("12"), QStringLiteral("02"), count[g],
                units[g], claims[g], g == 0 ? c12 : kZero12, g == 0 ? kZero12 : c12, kZero12);
        }
    } catch (const CsvFieldTooWide& e) {
        r.fault = CsvTooWideFault(e, where);
        return r;
    } catch (const std::exception& e) {
        r.fault = CsvFailureFault(e);
        return r;
    }
    header.count1 = qint32(data[0].size());
    header.count3 = qint32(data[2].size());
    if (!WriteWorkSetFiles(CsvWorkSetPaths(base, CsvMode::CareMgmt), data, header, r.fault))
        return r;
    r.name = base;
    return r;
}

// Appends the statement lines of the care set to those of the claim set and rewrites the claim
// set's header; the care set's files are left as they are. Both sets must pass their check first,
// and the code of the first that does not is returned with its fault.
int basFncMergeCSVG2(const QString& claimSet, const QString& careSet, QString& fault)
{
    const WorkSetCheck c = basFncChkWkFile(claimSet, CsvMode::Claim);
    if (c.code != kCsvDone) {
        fault = c.fault;
        return c.code;
    }
    const WorkSetCheck k = basFncChkWkFile(careSet, CsvMode::CareMgmt);
    if (k.code != kCsvDone) {
        fault = k.fault;
        return k.code;
    }
    int code = kCsvDone;
    // The comparisons run in sequence and a later difference replaces an earlier one: if office
    // and month both differ, the answer is kCsvMonthDiffers. Nothing has been written at this
    // point.
    if (c.header.insrNo != k.header.insrNo)
        code = kCsvInsurerDiffers;
    if (c.header.pvdNo != k.header.pvdNo)
        code = kCsvOfficeDiffers;
    if (c.header.prefNo != k.header.prefNo)
        code = kCsvPrefectureDiffers;
    if (c.header.procYm != k.header.procYm)
        code = kCsvMonthDiffers;
    if (code != kCsvDone)
        return code;
    // Both files are read completely before writing, because the claim set's statement file is
    // input and output at once.
    QList<QByteArray> claimLines, careLines;
    if (!ReadCp932Lines(c.paths.data[2], claimLines, fault)
        || !ReadCp932Lines(k.paths.data[2], careLines, fault))
        return -1;
    // The header is the claim set's with the two statement counts added, for example 120 and 30 to
    // 150. The summary count stays, since the care set's 7111 lines are not carried over; the
    // claim set has kind 02 lines of its own from the invoice totals.
    WorkSetHeader merged = c.header;
    merged.count3 += k.header.count3;
    QByteArray bytes;
    for (const QByteArray& l : claimLines + careLines)
        bytes += l + "\r\n";
    // The data first, then the header that counts it.
    if (!WriteWorkFile(c.paths.data[2], bytes, fault)
        || !WriteWorkFile(c.paths.header, merged.bytes(), fault))
        return -1;
    return kCsvDone;
}

} // namespace tvn::claimout
