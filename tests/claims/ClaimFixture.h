#pragma once

#include "claims/BuildResult.h"
#include "db/DbSession.h"
#include "masters/Question.h"
#include "tests/medical/MedVisit.h"
#include "tests/support/ClaimRun.h"
#include "tests/svccode/MonthFixture.h"

#include <QStringList>

namespace tvn::test {

// A builder's answer as text: "" when it built, the problem's text, or
// "failed: " and the failure's message.
inline QString Answer(const claims::BuildResult& r)
{
    return r.failed() ? QStringLiteral("failed: ") + r.failure.message : r.problem;
}

// The station's own office of the claim fixtures; P1 to P4 of the month
// fixture are there besides (P1 also own, in a special area).
inline const QString OWN = QStringLiteral("1370000001");

// A database for the claim builders: the month fixture's offices, the own
// office OWN (area class 3: type 13 at 11.05 yen a unit from 2015-04), and helpers
// for patients, service-code lines, vouchers, medical insurance and visits
// and the rows of the claim tables as text.
class ClaimTest : public SvcCdDbTest {
protected:
    void SetUp() override
    {
        SvcCdDbTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, area_type, area_type_old, "
                            "designate_type) VALUES (?, ?, '2', '3', '3', '1')"),
            { OWN, QStringLiteral("訪問看護ステーション本店") });
    }

    // A patient: insured number (an "H" number is public assistance only),
    // long-term-care benefit rate and, when given, the care-plan maker.
    void addPatient(qint32 pat, const char* insdNo, int insRate, const char* planner = nullptr,
        const QString& plannerNo = {}, const char* name = "山田花子")
    {
        exec(QStringLiteral(
                 "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                 "ins_rate, planner, planner_no, planner_nm, hidden_pat, pat_sex, pat_birthday) "
                 "VALUES (?, ?, ?, 'やまだはなこ', ?, '131001', '新宿区', ?, ?, ?, ?, '1', '2', ?)"),
            { pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')), text(name), text(insdNo), insRate,
                text(planner), plannerNo.isEmpty() ? Value() : Value(plannerNo),
                plannerNo.isEmpty() ? Value() : Value(QStringLiteral("居宅") + plannerNo),
                date("1940-01-02") });
    }

    // One service-code line as the month conversion writes it.
    void addLine(qint32 pat, const QString& pvd, const char* iso, const char* code, int pts,
        const char* lmFlg = nullptr, const char* comment = nullptr)
    {
        const QString cd = QString::fromLatin1(code);
        exec(QStringLiteral("INSERT INTO svc_dtl (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, "
                            "svc_pts, pub1_flg, pub2_flg, pub3_flg, lm_flg, comment) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?)"),
            { pat, date(iso), pvd, cd.left(2), cd, pts, pts, text(lmFlg), text(comment) });
    }

    // A usage voucher of the month with the class limit of one service type.
    void addVoucherLimit(
        qint32 pat, const QString& pvd, const char* month, const char* type, int limit, qint32 id = 1)
    {
        exec(QStringLiteral("INSERT INTO svc_use_header (svc_use_id, pat_id, svc_use_date) VALUES (?, ?, ?)"),
            { id, pat, date(month) });
        exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, pvd_cd, svc_type_cd, class_limit_pts, "
                            "sum_line) VALUES (?, ?, ?, ?, 2)"),
            { id, pvd, text(type), limit });
    }

    // A medical-insurance period: 社保, 7割, the patient himself.
    void addMedIns(const char* from, const char* thru, const char* insurer = "06130012", qint32 pat = 1)
    {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (?, ?, '協会けんぽ', 'A-1', ?, ?, '1', 7, '1')"),
            { pat, text(insurer), date(from), date(thru) });
    }

    // A nurse's first visit of the day under the medical insurance.
    void medVisit(const char* day, qint32 pat = 1) { AddMedVisit(*conn, pat, OWN, day); }

    // The rows of a claim table that match where (bound params), one text
    // each: the named columns joined by blanks, "-" for null, dates as
    // yyyy-mm-dd, ordered by orderBy.
    QStringList rows(const QString& table, const QString& columns, const QString& where,
        const QList<Value>& params = {}, const QString& orderBy = {})
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                .arg(columns, table, where,
                    orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy),
            dao::dbOpenSnapshot, 0, params);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (v.isDate())
                    cells << v.toDate()->date().toString(Qt::ISODate);
                else
                    cells << v.toString();
            }
            out << cells.join(u' ');
        }
        return out;
    }
};

} // namespace tvn::test
