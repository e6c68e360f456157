// The work rows of the care-management statement (様式第七): one patient's
// claim copied into form_07 with its state, the months that give no row,
// and a row that cannot be written, which leaves nothing behind and fails
// the print run whole.

#include "claimout/CareMgmtStatement.h"
#include "tests/claimout/CareMgmtFixture.h"
#include "tests/support/KillChild.h"

#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::OWN;

const QDate kMarch(2015, 3, 1);

class CareMgmtWork : public test::CareMgmtTest {
protected:
    QStringList formRows()
    {
        return rows(QStringLiteral("form_07"),
            QStringLiteral(
                "svc_use_date, hokensha_no, futansha_no, pvd_cd, unit_price, hihokensha_no, jukyusha_no, "
                "birthday, stat_level, hihokensha_nm, hihokensha_knm, sex, auth_valid_from, "
                "auth_valid_thru, svc_cd, todokede_date"),
            QStringLiteral("1=1"), {}, QStringLiteral("hihokensha_no"));
    }
};

TEST_F(CareMgmtWork, TheClaimBecomesAWorkRowAndItsStateMovesTo2)
{
    addClaim(1, "2015-03-01");
    addClaim(2, "2015-03-01", "鈴木一郎");
    exec(QStringLiteral(
        "UPDATE npb_nah SET nurs_stat='12', pub_f_no='12345678', pub_j_no='7654321' WHERE pat_id=2"));
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 1, OWN, kMarch, 0), QString());
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 2, OWN, kMarch, -1), QString());
    EXPECT_EQ(formRows(),
        (QStringList {
            QStringLiteral("2015-03-01 131001 - 1370000001 10.72 0000000001 - 1938-05-06 5 山田太郎 "
                           "ヤマダ タロウ 1 2014-10-01 2016-09-30 431111 2014-09-20"),
            QStringLiteral(
                "2015-03-01 131001 12345678 1370000001 10.72 0000000002 7654321 1938-05-06 1 鈴木一郎 "
                "ヤマダ タロウ 1 2014-10-01 2016-09-30 431111 2014-09-20") }));
    EXPECT_EQ(state(1, "2015-03-01", db::kReportSvcUse), QStringLiteral("2"));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportSvcUse), QStringLiteral("2"));
    // A first call of a later run empties the table.
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 1, OWN, kMarch, 0), QString());
    EXPECT_EQ(formRows().size(), 1);
}

TEST_F(CareMgmtWork, MissingDataGivesNoRowAndMovesNoState)
{
    addClaim(1, "2015-03-01");
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 9, OWN, kMarch, 0), kNahNoPatient);
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 1, QStringLiteral("1399999999"), kMarch, -1), kNahNoOffice);
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 1, test::SVC1, kMarch, -1), kNahNoClaim);
    EXPECT_EQ(ConvNPB2R_Nah(*conn, 1, OWN, QDate(2015, 4, 1), -1), kNahNoClaim);
    EXPECT_EQ(formRows(), QStringList());
    EXPECT_EQ(state(1, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));
}

// A row that cannot be stored answers "!" with the failure and leaves the
// state unmoved; in the print run it fails the run, and the rows of the
// patients before it go too, so no state is left under way without its row.
TEST_F(CareMgmtWork, AFailedRowFailsTheRunAndLeavesNothingOfIt)
{
    addClaim(1, "2015-03-01");
    addClaim(2, "2015-03-01", "鈴木一郎");
    exec(QStringLiteral("CREATE TRIGGER no_row BEFORE INSERT ON form_07 WHEN NEW.hihokensha_nm='鈴木一郎' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString answer = ConvNPB2R_Nah(*conn, 2, OWN, kMarch, 0);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("!"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("disk full")));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));

    conn.reset();
    QList<int> done;
    const PrintRunResult run
        = BuildCareMgmtStatements({ { 1, 1, kMarch }, { 2, 2, kMarch } }, [&done](int row) { done << row; });
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    EXPECT_EQ(run.end, PrintRunEnd::Failed);
    EXPECT_TRUE(run.fault.message.startsWith(kPrintFailed));
    EXPECT_TRUE(run.fault.message.contains(QStringLiteral("disk full")));
    EXPECT_EQ(done, QList<int>());
    EXPECT_EQ(formRows(), QStringList());
    EXPECT_EQ(state(1, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));
}

// The run converts each row for each own office doing care management: a
// row is done when one of them has its claim; the others are no failure.
TEST_F(CareMgmtWork, TheRunConvertsTheRowsOfEveryCareMgmtOffice)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc43_flg) VALUES ('1370000009', "
                        "'支店', '2', '2')"));
    addClaim(1, "2015-03-01");
    addClaim(2, "2015-03-01", "鈴木一郎", "131001", "431111", "10.72", QStringLiteral("1370000009"));
    addClaim(3, "2015-04-01", "田中花子");
    exec(QStringLiteral("DELETE FROM npb_nah WHERE pat_id=3"));
    conn.reset();
    const PrintRunResult run
        = BuildCareMgmtStatements({ { 1, 1, kMarch }, { 2, 2, kMarch }, { 3, 3, QDate(2015, 4, 1) } });
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    EXPECT_EQ(run.end, PrintRunEnd::Built);
    EXPECT_EQ(run.doneRows, (QList<int> { 1, 2 }));
    EXPECT_EQ(run.moved.size(), 2);
    EXPECT_EQ(rows(QStringLiteral("form_07"), QStringLiteral("pvd_cd"), QStringLiteral("1=1"), {},
                  QStringLiteral("pvd_cd")),
        (QStringList { "1370000001", "1370000009" }));
    EXPECT_EQ(state(3, "2015-04-01", db::kReportSvcUse), QStringLiteral("1"));
}

// A second program builds the work rows of four patients run after run and
// is killed after a growing number of rows, wherever it then is: the table
// holds no run or one whole run, and the states stand with it (all at 1
// before the first run went through, all at 2 after).
TEST_F(CareMgmtWork, AKilledRunLeavesNoRunOrAWholeOne)
{
    constexpr int kPatients = 4;
    for (qint32 pat = 1; pat <= kPatients; ++pat)
        addClaim(pat, "2015-03-01");
    conn.reset();
    for (int written : { 1, 2, 3, 4, 5, 6, 9, 11 }) {
        SCOPED_TRACE(written);
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_pm_sheets_child"),
            { dbPath, QString::number(kPatients), QStringLiteral("nah") }, "sheet", written));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1=1")),
            QStringList { QStringLiteral("ok") });
        const QStringList work = rows(QStringLiteral("form_07"), QStringLiteral("hihokensha_no"),
            QStringLiteral("1=1"), {}, QStringLiteral("hihokensha_no"));
        const QStringList states = rows(QStringLiteral("t_report_printed"),
            QStringLiteral("DISTINCT reported_stat"), QStringLiteral("report_type='SvcUse'"));
        if (work.isEmpty())
            EXPECT_EQ(states, QStringList { QStringLiteral("1") });
        else
            EXPECT_TRUE(work.size() == kPatients && states == QStringList { QStringLiteral("2") })
                << work.join(u' ').toStdString() << " / " << states.join(u' ').toStdString();
        conn.reset();
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

} // namespace
} // namespace tvn::claimout
