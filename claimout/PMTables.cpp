/*
 * Builds the benefit-management sheet of a patient's month, one row in present_mng_header and
 * numbered lines in present_mng, from the month's voucher. MakePMTable removes the old sheet, has
 * Create_PMHeader choose the voucher and write the header, and then has Create_PMTable add the
 * lines under the voucher's id. The text Create_PMHeader returns steers the rest: empty means no
 * sheet, a leading "!" a problem with the planner, anything else the id. MakePMTable does this in
 * one transaction, so the rows and the report state change together or not at all.
 */
#include "claimout/PMTables.h"

#include "masters/modNursStat.h"
#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "svccode/SvcCdLookups.h"

#include <QHash>
#include <QList>

namespace tvn::claimout {

namespace {

// The months are compared with "=", so any day is brought to the first: 17 May becomes 1 May.
Value pmMonth(const QDate& month)
{
    return Value(DateTime::fromDate(QDate(month.year(), month.month(), 1)));
}

// An office as the sheet names it.
struct PMOffice {
    bool found = false;
    Value nm, type, selfFlg, address, tel;
};

// An unknown number gives found = false and null values. The callers differ in what they do then:
// the header is not made, but a line is still written.
PMOffice pmOffice(dao::Database& db, const QString& pvdNo)
{
    PMOffice o;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT pvd_nm, designate_type, pvd_self_flg, pvd_address, "
                                              "pvd_tel FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, 0, { Value(pvdNo) });
    if (rs->Eof())
        return o;
    o.found = true;
    o.nm = rs->value(0);
    o.type = rs->value(1);
    o.selfFlg = rs->value(2);
    o.address = rs->value(3);
    o.tel = rs->value(4);
    return o;
}

// The offices of one sheet's lines, each read once.
class PMOffices {
public:
    explicit PMOffices(dao::Database& db)
        : db_(db)
    {
    }
    // An office that is not found is cached too, so an unknown number is also read once. The
    // reference points into the hash and should not be kept past the next lookup, which may
    // insert.
    const PMOffice& operator[](const QString& pvdNo)
    {
        auto it = cache_.find(pvdNo);
        if (it == cache_.end())
            it = cache_.insert(pvdNo, pmOffice(db_, pvdNo));
        return *it;
    }

private:
    dao::Database& db_;
    QHash<QString, PMOffice> cache_;
};

// A null becomes an empty string, so the comparisons with "1", "2" or "S" style codes simply do
// not match.
QString pmText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

Value pmDate(const std::optional<DateTime>& d)
{
    return d ? Value(*d) : Value();
}

// plan_pts takes units for class "1" and days for class "2". An office missing from m_pvd does not
// stop the line: it keeps its number, with an empty name and a null type.
void addPMLine(dao::Database& db, qint32 svcUseId, int lineNo, const QString& svcClass, const QString& pvdNo,
    const PMOffice& office, const QString& type, const Value& planPts, const Value& additionFlg)
{
    db.Execute(QStringLiteral("INSERT INTO present_mng (svc_use_id, line_no, svc_class_cd, pvd_no, pvd_nm, "
                              "pvd_type, svc_type_cd, svc_con, plan_pts, addition_flg) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { Value(svcUseId), Value(lineNo), Value(svcClass), Value(pvdNo),
            office.found ? office.nm : Value(QString()), office.found ? office.type : Value(), Value(type),
            Value(svccode::GetSvcTypeNm(type, -1)), planPts, additionFlg });
}

// Style and title are set here whatever the exception brought, so the person sees which step
// failed.
db::DbFault pmFault(const std::exception& e, const QString& title)
{
    db::DbFault f = db::DbFaultOf(e);
    f.style = win::vbCritical;
    f.title = title;
    return f;
}
} // namespace

// Keys made from different days of one month are equal, which the searches in the key lists depend
// on.
db::ReportStatKey PMStateKey(qint32 patId, const QDate& month)
{
    return { db::kReportPmResult, patId, QDate(month.year(), month.month(), 1) };
}

// The checks run from the insured person through the planner to the voucher and its limits, and
// each early return comes before the first DELETE. The planner is tested before the voucher is
// looked for, so a planner problem is reported even in a month without a voucher.
QString Create_PMHeader(dao::Database& db, qint32 patId, const QDate& month, const QDate& createDate)
{
    auto insd = db.OpenRecordset(QStringLiteral("SELECT planner, planner_no, insr_no, insd_no, pat_birthday, "
                                                "pat_sex FROM m_insd WHERE pat_id=?"),
        dao::dbOpenSnapshot, 0, { Value(patId) });
    if (insd->Eof())
        return {};
    if (pmText(insd->value(0)) == u"2")
        return kPlannerIsInsured;
    const QString plannerNo = pmText(insd->value(1));
    const PMOffice planner = pmOffice(db, plannerNo);
    if (!planner.found)
        return {};
    if (pmText(planner.selfFlg) == u"1")
        return kPlannerIsOther;

    // The month's voucher: authorized, not a copy, the newest.
    auto header = db.OpenRecordset(
        QStringLiteral("SELECT svc_use_id, past_short_stay_days FROM svc_use_header WHERE pat_id=? AND "
                       "svc_use_date=? AND ((temp_flg='') OR (temp_flg IS NULL)) AND (authorized='1') "
                       "ORDER BY svc_use_id DESC"),
        dao::dbOpenSnapshot, 0, { Value(patId), pmMonth(month) });
    if (header->Eof())
        return {};
    const qint32 id = qint32(header->value(0).toInt());
    // Read before the recordset is closed, because the INSERT further down needs it. insd stays
    // open for the same reason.
    const Value pastDays = header->value(1);
    header->Close();
    auto limits = db.OpenRecordset(
        QStringLiteral("SELECT svc_class_cd, limit_per_month FROM svc_use_limit_of_provision WHERE "
                       "svc_use_id=?"),
        dao::dbOpenSnapshot, 0, { Value(id) });
    // A voucher without limit rows gets no sheet. One that has rows, but none of class "1", gets a
    // sheet with a null provision_limit1.
    if (limits->Eof())
        return {};
    Value limit1;
    for (; !limits->Eof(); limits->MoveNext())
        if (pmText(limits->value(0)) == u"1") {
            limit1 = limits->value(1);
            break;
        }
    limits->Close();

    // The care level: the heaviest of the month, the period of the last
    // certified one. A history that cannot be read stops the sheet rather
    // than print a sheet without its level.
    const masters::NursStatMonth levels = masters::LoadNursStatMonth(&db, patId, month);
    // Throwing leaves the work to MakePMTable, which rolls back and returns the text as the fault.
    if (!levels.fault.isEmpty())
        throw dao::Error(0, levels.fault);
    // The levels are compared as text, and an empty day sorts below any code, so it never replaces
    // one. The days are counted from 1, not 0.
    QString maxLevel;
    for (int d = 1; d <= levels.daysInMonth; ++d)
        maxLevel = std::max(maxLevel, levels.days[d].nursStat);
    std::optional<DateTime> validFrom, validThru;
    // Searched from the month's end, so level and period can come from different days. With "21"
    // on days 1 to 10 and "12" from day 11 on, the sheet shows "21" with the period of "12". If no
    // day reaches "11", both dates stay null.
    for (int d = levels.daysInMonth; d >= 1; --d)
        if (levels.days[d].nursStat >= QStringLiteral("11")) {
            validFrom = levels.days[d].validFrom;
            validThru = levels.days[d].validThru;
            break;
        }

    const QString insrNo = pmText(insd->value(2));
    // MakePMTable clears by patient and month and finds lines through their header. Clearing by id
    // here also removes lines left without a header, or a header stored under another month,
    // before the id is used again.
    db.Execute(
        QStringLiteral("DELETE FROM present_mng WHERE svc_use_id=?"), dao::dbFailOnError, { Value(id) });
    db.Execute(QStringLiteral("DELETE FROM present_mng_header WHERE svc_use_id=?"), dao::dbFailOnError,
        { Value(id) });
    // pref_type compares the first two characters of the planner's and the insurer's numbers:
    // "13..." with "13..." gives "2", "13..." with "14..." gives "1". An invalid createDate is
    // stored as null.
    db.Execute(QStringLiteral("INSERT INTO present_mng_header (svc_use_id, pat_id, YM, create_date, creator, "
                              "creator_no, creator_nm, creator_type, pvd_address, pvd_contact, pref_type, "
                              "insr_no, insd_no, pat_birthday, pat_sex, nurs_stat, valid_from, valid_thru, "
                              "provision_limit1, past_days) "
                              "VALUES (?, ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { Value(id), Value(patId), pmMonth(month),
            createDate.isValid() ? Value(DateTime::fromDate(createDate)) : Value(), Value(plannerNo),
            planner.nm, planner.type, planner.address, planner.tel,
            Value(plannerNo.left(2) == insrNo.left(2) ? QStringLiteral("2") : QStringLiteral("1")),
            insd->value(2), insd->value(3), insd->value(4), insd->value(5),
            maxLevel.isEmpty() ? Value() : Value(maxLevel), pmDate(validFrom), pmDate(validThru), limit1,
            pastDays });
    return QString::number(id);
}

// Expects that no lines of svcUseId are left, which Create_PMHeader sees to; it deletes nothing
// itself and numbers from 1.
void Create_PMTable(dao::Database& db, qint32 patId, const QDate& month, qint32 svcUseId)
{
    PMOffices offices(db);
    // Class "1": the planned units per office and service type of the
    // annex's summing lines, the special addition "A" left out of the sums;
    // a group is written when its units are not 0 and a summing line of its
    // office and type exists (there the lines of the addition count).
    struct Key {
        QString pvdCd, type;
    };
    QList<Key> summing;
    {
        auto lines = db.OpenRecordset(QStringLiteral("SELECT pvd_cd, svc_type_cd FROM svc_use_dtl_1 WHERE "
                                                     "svc_use_id=? AND sum_line>=2 ORDER BY line_no"),
            dao::dbOpenSnapshot, 0, { Value(svcUseId) });
        for (; !lines->Eof(); lines->MoveNext())
            if (!lines->value(0).isNull() && !lines->value(1).isNull())
                summing.push_back({ lines->value(0).toString(), lines->value(1).toString() });
    }
    // Lines of 500 and 300 units and an "A" line of 80, all for one office and type, give a group
    // of 800.
    auto groups = db.OpenRecordset(
        QStringLiteral("SELECT pvd_cd, svc_type_cd, SUM(class_limit_pts) AS svc_pts FROM svc_use_dtl_1 WHERE "
                       "svc_use_id=? AND sum_line>=2 AND ((special_addition IS NULL) OR "
                       "(special_addition<>'A')) GROUP BY pvd_cd, svc_type_cd"),
        dao::dbOpenSnapshot, 0, { Value(svcUseId) });
    int lineNo = 0;
    for (; !groups->Eof(); groups->MoveNext()) {
        const Value pts = groups->value(2);
        if (pts.isNull() || pts.toInt() == 0 || groups->value(0).isNull() || groups->value(1).isNull())
            continue;
        const QString pvdCd = groups->value(0).toString();
        const QString type = groups->value(1).toString();
        bool present = false;
        for (const Key& k : summing)
            present = present
                || (k.pvdCd.compare(pvdCd, Qt::CaseInsensitive) == 0
                    && k.type.compare(type, Qt::CaseInsensitive) == 0);
        if (!present)
            continue;
        // The groups are formed on the full type code, but two characters are stored. Two codes
        // with the same beginning therefore stay two lines.
        addPMLine(
            db, svcUseId, ++lineNo, QStringLiteral("1"), pvdCd, offices[pvdCd], type.left(2), pts, Value());
    }
    groups->Close();

    // Class "2": the days of the annex's lines marked "S".
    auto days
        = db.OpenRecordset(QStringLiteral("SELECT pvd_cd, svc_cd, present_days FROM svc_use_dtl_2 WHERE "
                                          "svc_use_id=? AND addition_flg='S' ORDER BY pvd_cd, svc_cd"),
            dao::dbOpenSnapshot, 0, { Value(svcUseId) });
    // The numbering starts again for class "2", so a line number identifies a line only together
    // with its class.
    lineNo = 0;
    for (; !days->Eof(); days->MoveNext()) {
        const Value n = days->value(2);
        if (n.isNull() || n.toInt() == 0)
            continue;
        const QString pvdCd = pmText(days->value(0));
        // These rows are not summed: each with days gets its own line. The type is the start of
        // the service code, so "211111" with 7 days is stored as type "21" with 7 in plan_pts.
        addPMLine(db, svcUseId, ++lineNo, QStringLiteral("2"), pvdCd, offices[pvdCd],
            pmText(days->value(1)).left(2), n, Value(QString()));
    }
    days->Close();
    // State 4 is written last and also when no line was added. Inside MakePMTable's transaction, a
    // failure above leaves the earlier state standing.
    db::WriteReportStat(db, db::kReportPmResult, patId, DateTime::fromDate(month), 4, true, nullptr);
}

// The result holds a key, a problem or a fault, or none of them when there is nothing to make a
// sheet from. Standard exceptions are caught here, so a caller looping over patients has to look
// at fault.
PMTableResult MakePMTable(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, const QDate& createDate)
{
    Q_UNUSED(pvdNo);
    PMTableResult r;
    const QDate first(month.year(), month.month(), 1);
    QString title = QStringLiteral("MakePMTable");
    try {
        dao::Transaction tx(db, "claimout/MakePMTable");
        // The lines must go before the header, because the subquery finds them through it.
        db.Execute(QStringLiteral("DELETE FROM present_mng WHERE svc_use_id IN (SELECT svc_use_id FROM "
                                  "present_mng_header WHERE pat_id=? AND YM=?)"),
            dao::dbFailOnError, { Value(patId), pmMonth(first) });
        db.Execute(QStringLiteral("DELETE FROM present_mng_header WHERE pat_id=? AND YM=?"),
            dao::dbFailOnError, { Value(patId), pmMonth(first) });
        // title follows the step being run, so that the catch below can name it in the fault.
        title = QStringLiteral("Create_PMHeader");
        const QString header = Create_PMHeader(db, patId, first, createDate);
        if (header.startsWith(u'!')) {
            title = QStringLiteral("MakePMTable");
            // With a planner problem the deletions above are still committed: the month ends
            // without a sheet and with its state row written as -1.
            db::WriteReportStat(db, db::kReportPmResult, patId, DateTime::fromDate(first), -1, true, nullptr);
            r.problem = header;
        } else if (!header.isEmpty()) {
            title = QStringLiteral("Create_PMTable");
            Create_PMTable(db, patId, first, header.toInt());
            r.key = header;
        }
        // Reached with an empty header too. An old sheet then stays deleted while the report state
        // is not touched.
        tx.commit();
    } catch (const std::exception& e) {
        // Clears a key or problem set before the failure, so that a fault never comes with either.
        r = PMTableResult();
        r.fault = pmFault(e, title);
    }
    return r;
}

} // namespace tvn::claimout
