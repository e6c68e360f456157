#pragma once

#include "tests/claims/ClaimFixture.h"

namespace tvn::test {

// A stored claim of the fixture patient 7 at OWN for 2024-05 to open in the
// statement editor: header, lines and totals written as the fixing writes
// them.
class NpbEditorTest : public ClaimTest {
protected:
    static constexpr qint32 kPat = 7;
    static QDate month() { return QDate(2024, 5, 1); }

    // A header of the form; slot 1 takes pubExpNo when it is not 0.
    void addBase(
        const char* form, int insRate = 90, int pubExpNo = 0, int pubRate = 0, const char* planner = "1")
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, planner, planner_no, planner_nm, "
                 "ins_rate, pub1_flg, pub1_type_cd, pub1_f_no, pub1_j_no, pub1_rate, end_date, "
                 "enter_date, exit_date, pvd_days) VALUES (?, ?, ?, ?, ?, '1310000001', '居宅一', ?, ?, ?, "
                 "'12345678', '7654321', ?, ?, ?, ?, ?)"),
            { kPat, OWN, date("2024-05-01"), text(form), text(planner), insRate, pubExpNo ? 1 : 0, pubExpNo,
                pubRate,
                // An end date without a stop reason, as some stored claims have.
                date("2024-05-20"), date("2024-05-03"), date("2024-05-09"), 4 });
    }

    // A line; times nullptr for none.
    void addDtl(const char* form, const char* code, int pts, const Value& times, int svcPts,
        const Value& pub1Times = {}, const Value& pub1Pts = {}, const char* lmFlg = nullptr,
        const char* comment = nullptr)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, svc_pts, "
                 "pub1_times, pub1_pts, comment, pvd_day_list, lm_flg, form_id, rec_type_id) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '7131')"),
            { kPat, OWN, date("2024-05-01"), QString::fromLatin1(code).left(2), text(code), pts, times,
                svcPts, pub1Times, pub1Pts, text(comment), QStringLiteral("0101000000000000000000000000000"),
                text(lmFlg), text(form) });
    }

    // A totals row: units within, benefit units, price, claim, share and
    // slot 1's units, claim and share.
    void addSum(const char* form, const char* type, const Value& plan, int within, int benefit,
        const char* price, int insClaim, int patShare, int pub1Pts = 0, int pub1Claim = 0, int pub1Share = 0)
    {
        const Value p(*Currency::parse(QString::fromLatin1(price)));
        exec(QStringLiteral(
                 "INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, plan_pts, "
                 "wi_lm_pts, wo_lm_pts, ins_pts, ins_unit_price, ins_claim, pat_share, pub1_pts, "
                 "pub1_claim, pub1_share, pub2_pts, pub2_claim, pub2_share, pub3_pts, pub3_claim, "
                 "pub3_share, ss_days, ins_d_pts, ins_d_claim, ins_d_share) "
                 "VALUES (?, ?, ?, ?, ?, 4, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0)"),
            { kPat, OWN, date("2024-05-01"), text(type), text(form), plan, Value(Currency::fromInt(within)),
                Value(Currency::fromInt(benefit)), p, Value(Currency::fromInt(insClaim)),
                Value(Currency::fromInt(patShare)), Value(Currency::fromInt(pub1Pts)),
                Value(Currency::fromInt(pub1Claim)), Value(Currency::fromInt(pub1Share)) });
    }

    // A form-"1" claim of type 13: 100 units x 10 times at 10.21 yen, rate
    // 90, slot 1 the public expense pubExpNo (none for 0).
    void addVisitClaim(int pubExpNo = 0)
    {
        addPatient(kPat, "0000000007", 90);
        addBase("1", 90, pubExpNo, pubExpNo ? 100 : 0);
        addDtl("1", "131010", 100, 10, 1000);
        addSum("1", "13", Value(), 1000, 1000, "10.21", 9189, 1021);
        if (pubExpNo)
            addPubExp(kPat, pubExpNo, "2024-01-01", "2024-12-31");
    }

    // Every stored row of the claim tables of the fixture claim, as text.
    QStringList stored()
    {
        const QString where = QStringLiteral("pat_id=? AND pvd_no=?");
        const QList<Value> p { kPat, OWN };
        return rows(QStringLiteral("npb_base"), QStringLiteral("*"), where, p, QStringLiteral("form_id"))
            + rows(QStringLiteral("npb_dtl"), QStringLiteral("*"), where, p, QStringLiteral("id"))
            + rows(QStringLiteral("npb_sum"), QStringLiteral("*"), where, p, QStringLiteral("svc_type_cd"));
    }
};

} // namespace tvn::test
