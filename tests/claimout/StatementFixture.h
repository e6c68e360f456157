#pragma once

#include "tests/claims/ClaimFixture.h"

namespace tvn::test {

// The claim month of the statement tests.
inline const QDate kStatementMonth(2020, 6, 1);

// Claim rows written straight into the claim tables, as fixing leaves them,
// for the statement work tables and pages.
class StatementTest : public ClaimTest {
protected:
    // A claim header of the month at OWN; slots k = 1..3 get flag 1, a type,
    // numbers and the rate when rates[k-1] is given (not null).
    void addBase(qint32 pat, const char* formId, std::initializer_list<Value> rates = {},
        const Value& insRate = Value(), const QString& pvd = OWN)
    {
        QString cols
            = QStringLiteral("pat_id, pvd_no, ym, form_id, nurs_stat, valid_from, valid_thru, planner, "
                             "planner_no, planner_nm, ins_rate, start_date, end_reason");
        QString marks
            = QStringLiteral("?, ?, ?, ?, '23', ?, ?, '1', '1370000009', '居宅介護支援ひまわり', ?, ?, 3");
        QList<Value> values { pat, pvd, month(), text(formId), date("2019-10-01"), date("2021-09-30"),
            insRate, date("2020-06-03") };
        int k = 0;
        for (const Value& rate : rates) {
            ++k;
            if (rate.isNull())
                continue;
            cols += QStringLiteral(", pub%1_flg, pub%1_type_cd, pub%1_f_no, pub%1_j_no, pub%1_rate").arg(k);
            marks += QStringLiteral(", 1, ?, ?, ?, ?");
            values << 10 + k << QStringLiteral("1213000%1").arg(k) << QStringLiteral("765432%1").arg(k)
                   << rate;
        }
        exec(QStringLiteral("INSERT INTO npb_base (%1) VALUES (%2)").arg(cols, marks), values);
    }

    // A claim line: units pts a time, n times, slot k's times and units k*10+n
    // and k*100+n, the days of dayList.
    void addDtl(qint32 pat, const char* formId, const char* code, int pts, int times,
        const char* dayList = nullptr, const char* comment = nullptr, const QString& pvd = OWN)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, svc_pts, "
                 "pub1_times, pub1_pts, pub2_times, pub2_pts, pub3_times, pub3_pts, comment, "
                 "pvd_day_list, form_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { pat, pvd, month(), QString::fromLatin1(code).left(2), text(code), pts, times, pts * times,
                10 + times, 100 + times, 20 + times, 200 + times, 30 + times, 300 + times, text(comment),
                text(dayList), text(formId) });
    }

    // The totals of one service type; slot k's pts, claim and share are
    // k*1000, k*100, k.
    void addSum(qint32 pat, const char* formId, const char* type, int insClaim, int patShare,
        const QString& pvd = OWN)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, ss_days, "
                 "plan_pts, wi_lm_pts, wo_lm_pts, ins_unit_price, ins_claim, pat_share, pub1_pts, "
                 "pub1_claim, pub1_share, pub2_pts, pub2_claim, pub2_share, pub3_pts, pub3_claim, "
                 "pub3_share, ins_d_pts, ins_d_claim, ins_d_share, pub1_d_pts, pub2_d_pts) VALUES "
                 "(?, ?, ?, ?, ?, 4, 5, 1200, 1000, 50, 10.72, ?, ?, 1000, 100, 1, 2000, 200, 2, "
                 "3000, 300, 3, 77, 66, 55, 44, 33)"),
            { pat, pvd, month(), text(type), text(formId), insClaim, patShare });
    }

    static Value month() { return DateTime::fromDate(kStatementMonth); }
};

} // namespace tvn::test
