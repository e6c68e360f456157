/*
 * Checks how a month's care-plan claim is chosen, priced and written to npb_nah. GetCarePlanSvcCd
 * turns a care level and a special-area flag into a service code, GetMasterSvcPts turns a code
 * into units, and Conv2NpbNah brings these together for one patient, office and month. The fixture
 * builds a patient for whom the claim succeeds, and the tests then alter one condition and look at
 * both the returned text and the rows left. An empty text means the claim was written, while a
 * message means it was refused.
 */
#include "claims/NpbNah.h"
#include "db/ReportStat.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::claims;
using namespace tvn::test;

namespace npb_nah_test {

// A day inside the month, while the rows are keyed by the 1st, so the expected svc_ym of
// 2024-05-01 also shows that the run reduces the date to its month.
const QDate kMay(2024, 5, 15);

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(CarePlanSvcCd, CodeOfEachCareLevel)
{
    struct Case {
        const char* level;
        const char* plain;
        const char* special;
    };
    // Levels 21 and 22 share a code, as do 23 to 25, and a special area only changes the 431 at
    // the front to 438. A level without a code gives an empty string, not an error.
    for (const Case& c : { Case { "11", "431111", "438111" }, Case { "21", "431112", "438112" },
             Case { "22", "431112", "438112" }, Case { "23", "431113", "438113" },
             Case { "24", "431113", "438113" }, Case { "25", "431113", "438113" }, Case { "01", "", "" },
             Case { "12", "", "" }, Case { "13", "", "" }, Case { "", "", "" } }) {
        EXPECT_EQ(GetCarePlanSvcCd(QString::fromLatin1(c.level), false), QString::fromLatin1(c.plain))
            << c.level;
        EXPECT_EQ(GetCarePlanSvcCd(QString::fromLatin1(c.level), true), QString::fromLatin1(c.special))
            << c.level;
    }
}

class NpbNahTest : public ClaimTest {
protected:
    // A patient whose care plan the office plans makes, with a care level
    // over the month, an accepted usage voucher of May and a planned
    // service.
    void planned(qint32 pat, const QString& plans, const char* level, const char* insdNo = "0000012345")
    {
        // An insured number starting with H gets rate 0 and other numbers get 90, so the same
        // helper also makes patients on public assistance only.
        addPatient(pat, insdNo, QString::fromLatin1(insdNo).startsWith(u'H') ? 0 : 90, "1", plans);
        addCare(pat, level, "2024-04-01", "2025-03-31");
        // Must follow addCare, because it updates the row made there. The date comes back as
        // apply_date in the claim.
        exec(QStringLiteral("UPDATE m_nurs_stat_hist SET reported_date=? WHERE pat_id=?"),
            { date("2024-03-20"), pat });
        exec(QStringLiteral(
                 "INSERT INTO svc_use_header (pat_id, svc_use_date, authorized) VALUES (?, ?, '1')"),
            { pat, date("2024-05-01") });
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                            "VALUES (?, ?, ?, '3')"),
            { pat, date("2024-05-01"), db::kReportPmResult });
        // Type 13 lies within 10 to 29 and the day lies in May, which together satisfy the
        // condition of a planned service.
        plan(pat, "2024-05-10", "13");
    }

    void plan(qint32 pat, const char* iso, const char* type)
    {
        // Year and month are taken from the same date as plan_date. The refusal test later moves
        // plan_date alone to June, which shows that the claim goes by that column and not by svc_y
        // and svc_m.
        const QDate d = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
        exec(QStringLiteral(
                 "INSERT INTO t_monthly_svc_plan (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no) "
                 "VALUES (?, ?, ?, ?, ?, ?)"),
            { pat, d.year(), d.month(), date(iso), text(type), P2 });
    }

    // A claim row left from an earlier run of May.
    void staleClaim(qint32 pat)
    {
        // The row belongs to P4, an office that no test claims for. Its disappearance after a
        // successful run shows that old rows are deleted by patient and month, whatever their
        // office.
        exec(QStringLiteral("INSERT INTO npb_nah (pat_id, svc_ym, pvd_no, svc_cd, svc_pts) "
                            "VALUES (?, ?, ?, '431111', 1)"),
            { pat, date("2024-05-01"), P4 });
    }

    QStringList claim(qint32 pat, const QString& columns)
    {
        return rows(QStringLiteral("npb_nah"), columns, QStringLiteral("pat_id=?"), { pat });
    }
};

TEST_F(NpbNahTest, ReadsTheUnitsOfTheServiceCodeMaster)
{
    EXPECT_EQ(GetMasterSvcPts(ClaimRun(), QStringLiteral("438113")), 1573);
    EXPECT_EQ(GetMasterSvcPts(ClaimRun(), QStringLiteral("431112")), 1053);
    // An unknown or empty code counts as 0 units instead of failing. The claim of a support level,
    // which has no code, relies on this.
    EXPECT_EQ(GetMasterSvcPts(ClaimRun(), QStringLiteral("999999")), 0);
    EXPECT_EQ(GetMasterSvcPts(ClaimRun(), QString()), 0);
}

TEST_F(NpbNahTest, CareLevel23InASpecialAreaClaimsTheSpecialAreaCode)
{
    // P1 is an own office in a special area.
    exec(QStringLiteral("UPDATE m_pvd SET designate_type='2' WHERE pvd_no=?"), { P1 });
    planned(1, P1, "23");
    staleClaim(1);
    EXPECT_EQ(Conv2NpbNah(ClaimRun(), 1, P1, kMay), QString());
    // The amount is 1573 units x 10 yen = 15730. The two trailing 1s are the results of
    // comparisons with '', which SQL would leave NULL for a NULL column, so both numbers must be
    // stored as empty strings.
    EXPECT_EQ(
        claim(1,
            QStringLiteral("svc_ym, pvd_no, pvd_type, insr_no, insd_no, pat_birthday, pat_sex, nurs_stat, "
                           "valid_from, valid_thru, apply_date, svc_cd, svc_pts, unit_price, ins_claim, "
                           "pub_f_no = '', pub_j_no = ''")),
        QStringList { QStringLiteral("2024-05-01 ") + P1
            + u8(" 2 131001 0000012345 1940-01-02 2 23 2024-04-01 2025-03-31 2024-03-20 438113 1573 10 "
                 "15730 1 1") });
    EXPECT_TRUE(db::ClaimHolders().isEmpty());
}

TEST_F(NpbNahTest, SupportLevelHasNoCodeAndNoUnits)
{
    planned(1, OWN, "12");
    // A level without a code is no refusal: the row is still written, with an empty code and an
    // amount of 0.
    EXPECT_EQ(Conv2NpbNah(ClaimRun(), 1, OWN, kMay), QString());
    EXPECT_EQ(claim(1, QStringLiteral("pvd_no, nurs_stat, svc_cd = '', svc_pts, unit_price, ins_claim")),
        QStringList { OWN + QStringLiteral(" 12 1 0 10 0") });
}

TEST_F(NpbNahTest, ThePlanOfAnotherOwnOfficeLeavesTheMonthAlone)
{
    planned(1, P1, "23");
    staleClaim(1);
    // The office of the plan is checked before anything is deleted, so the P4 row outlives this
    // refusal.
    EXPECT_EQ(Conv2NpbNah(ClaimRun(), 1, OWN, kMay), u8("別の自事業所"));
    EXPECT_EQ(claim(1, QStringLiteral("pvd_no, svc_cd")), QStringList { P4 + QStringLiteral(" 431111") });
}

TEST_F(NpbNahTest, NoClaimWithoutAnOwnPlanAVoucherOrAPlannedService)
{
    struct Case {
        const char* name;
        const char* sql; // what takes the claim away from a planned patient
    };
    for (const Case& c : {
             Case { "the plan is made by an office that is not the station's",
                 "UPDATE m_insd SET planner_no='1310000002'" },
             Case { "the patient makes the plan", "UPDATE m_insd SET planner='2'" },
             Case { "the voucher is not accepted", "UPDATE t_report_printed SET reported_stat='2'" },
             Case { "the voucher is temporary", "UPDATE svc_use_header SET temp_flg='1'" },
             Case { "no service of type 10 to 29 is planned in the month",
                 "UPDATE t_monthly_svc_plan SET svc_type_cd='31'" },
             Case { "the planned service is in another month",
                 "UPDATE t_monthly_svc_plan SET plan_date='2024-06-01'" },
         }) {
        planned(1, OWN, "21");
        staleClaim(1);
        // The statements have no WHERE clause, which is harmless here because patient 1 is the
        // only one in the tables during a round.
        exec(QString::fromLatin1(c.sql));
        EXPECT_TRUE(Conv2NpbNah(ClaimRun(), 1, OWN, kMay).startsWith(u8("居宅介護支援実績なし"))) << c.name;
        // The month's rows go only when a claim is to be made.
        EXPECT_EQ(claim(1, QStringLiteral("pvd_no")), QStringList { P4 }) << c.name;
        // Each round builds patient 1 anew, so the rows of the last round, including what its
        // statement changed, have to go first.
        for (const char* table : { "m_insd", "m_nurs_stat_hist", "svc_use_header", "t_report_printed",
                 "t_monthly_svc_plan", "npb_nah" })
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    }
}

TEST_F(NpbNahTest, PublicAssistanceOnlyTakesThe1201Numbers)
{
    planned(1, OWN, "22", "H000000001");
    addPubExp(1, 1201, "2024-01-01", "2024-12-31", {}, "12131014", "1234567");
    EXPECT_EQ(Conv2NpbNah(ClaimRun(), 1, OWN, kMay), QString());
    EXPECT_EQ(claim(1, QStringLiteral("insd_no, svc_cd, pub_f_no, pub_j_no")),
        QStringList { QStringLiteral("H000000001 431112 12131014 1234567") });

    // Without public assistance of the month there is no claim; the old
    // row of the month has gone.
    planned(2, OWN, "22", "H000000002");
    staleClaim(2);
    addPubExp(2, 1201, "2024-06-01", "2024-12-31");
    // This refusal comes later than those of the test above: the month's rows are already deleted
    // when the public assistance is looked up. Its period starts in June, one month too late for
    // the claim.
    EXPECT_EQ(Conv2NpbNah(ClaimRun(), 2, OWN, kMay), u8("!公費単独なのに生保の対象ではありません"));
    EXPECT_TRUE(claim(2, QStringLiteral("pvd_no")).isEmpty());
}

TEST_F(NpbNahTest, ADatabaseFailureIsThrownAndTheHolderReleased)
{
    planned(1, OWN, "21");
    // With the table gone under its name, the run fails in the database itself, which must surface
    // as an exception and not as a returned message.
    exec(QStringLiteral("ALTER TABLE npb_nah RENAME TO away"));
    EXPECT_THROW(Conv2NpbNah(ClaimRun(), 1, OWN, kMay), std::exception);
    // The hold on the claim has to end on the exception path too, just as it does after a
    // successful run.
    EXPECT_TRUE(db::ClaimHolders().isEmpty());
    exec(QStringLiteral("ALTER TABLE away RENAME TO npb_nah"));
}

} // namespace npb_nah_test
