// The fixing run killed at any moment: a second program (tvn_fix_run_child)
// fixes the same month of four patients again and again and is killed
// (SIGKILL) after a growing amount of progress. The database then passes the
// integrity check and each patient's month is whole: either never fixed (or
// fixed as before), or its service-code lines, its claim, its medical
// statement and receipt and its report states together; a month the
// database refuses is rolled back each time and stays as it was.

#include "claims/FixRun.h"
#include "tests/claims/ClaimFixture.h"
#include "tests/support/KillChild.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::test;

namespace {

class FixRunKills : public ClaimTest {
protected:
    // The patient's month in the tables the run writes: the service-code
    // lines, the lines' total count on the claim, the claim's forms, its
    // totals and its report state.
    QStringList month(qint32 pat)
    {
        const QList<Value> p { pat };
        return { QString::number(
                     rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_cd"), QStringLiteral("pat_id=?"), p)
                         .size()),
            rows(QStringLiteral("npb_dtl"), QStringLiteral("SUM(times)"), QStringLiteral("pat_id=?"), p)
                .join(u','),
            rows(QStringLiteral("npb_base"), QStringLiteral("form_id"), QStringLiteral("pat_id=?"), p)
                .join(u','),
            rows(QStringLiteral("npb_sum"), QStringLiteral("svc_type_cd, ins_pts"),
                QStringLiteral("pat_id=?"), p)
                .join(u','),
            rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
                QStringLiteral("pat_id=? AND report_type='RESULT'"), p)
                .join(u',') };
    }
};

TEST_F(FixRunKills, EachMonthIsWholeOrUntouched)
{
    for (qint32 pat = 1; pat <= 4; ++pat) {
        addPatient(pat, "0123456789", 90);
        addCare(pat, "23", "2018-04-01", "2020-03-31");
        for (const char* day : { "2019-02-05", "2019-02-06", "2019-02-12", "2019-02-19", "2019-02-26" })
            addVisit(pat, day, "13", "", OWN);
        addMedIns("2018-04-01", nullptr, "06130012", pat);
        for (const char* day : { "2019-02-08", "2019-02-15" })
            medVisit(day, pat);
    }
    conn->Close();
    conn.reset();
    for (int writes : { 1, 3, 5, 8, 13, 21, 34, 55 }) {
        SCOPED_TRACE(writes);
        ASSERT_TRUE(KillAfterLines(QStringLiteral("tvn_fix_run_child"), { dbPath }, "w", writes));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1")),
            QStringList({ QStringLiteral("ok") }));
        for (qint32 pat = 1; pat <= 4; ++pat) {
            SCOPED_TRACE(pat);
            const QList<Value> p { pat };
            const qsizetype lines
                = rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_cd"), QStringLiteral("pat_id=?"), p)
                      .size();
            const QStringList claim
                = rows(QStringLiteral("npb_base"), QStringLiteral("form_id"), QStringLiteral("pat_id=?"), p);
            const QStringList state
                = rows(QStringLiteral("t_report_printed"), QStringLiteral("report_type, reported_stat"),
                    QStringLiteral("pat_id=?"), p, QStringLiteral("report_type"));
            const QStringList statement
                = rows(QStringLiteral("print_work01"), QStringLiteral("f73"), QStringLiteral("pat_id=?"), p);
            const QStringList receipt = rows(QStringLiteral("t_med_bill_detail"),
                QStringLiteral("SUM(suuryou)"), QStringLiteral("pat_id=?"), p);
            if (lines == 0) {
                EXPECT_TRUE(claim.isEmpty());
                EXPECT_TRUE(state.isEmpty());
                EXPECT_TRUE(statement.isEmpty());
                EXPECT_EQ(receipt, QStringList({ QStringLiteral("-") }));
            } else {
                EXPECT_EQ(lines, 5);
                EXPECT_EQ(claim, QStringList({ QStringLiteral("1") }));
                EXPECT_EQ(state, QStringList({ QStringLiteral("MedRSLT 1"), QStringLiteral("RESULT 1") }));
                EXPECT_EQ(statement, QStringList({ QStringLiteral("2") }));
                // Two base fees and the management fees of two days.
                EXPECT_EQ(receipt, QStringList({ QStringLiteral("4") }));
            }
        }
        conn->Close();
        conn.reset();
    }
}

// The same with one patient's month refused by the database at its totals:
// the child's every run rolls that month back, and after each kill it is the
// month fixed before, whole; the other months are the month fixed before or
// the new one, whole.
TEST_F(FixRunKills, ARefusedMonthStaysAsItWasWhereverTheRunIsKilled)
{
    for (qint32 pat = 1; pat <= 4; ++pat) {
        addPatient(pat, "0123456789", 90);
        addCare(pat, "23", "2018-04-01", "2020-03-31");
        for (const char* day : { "2019-02-05", "2019-02-12", "2019-02-19" })
            addVisit(pat, day, "13", "", OWN);
    }
    {
        struct Quiet : claims::FixProgress {
            void write(const QString&) override { }
            void fixed(int) override { }
        } quiet;
        std::vector<claims::FixTarget> targets;
        for (qint32 pat = 1; pat <= 4; ++pat)
            targets.push_back(
                { pat, pat, QDate(2019, 2, 1), QStringLiteral("利用者"), QString::number(pat) });
        ASSERT_FALSE(claims::CalCResult(targets, quiet).isFault());
    }
    QList<QStringList> before;
    for (qint32 pat = 1; pat <= 4; ++pat) {
        before << month(pat);
        addVisit(pat, "2019-02-26", "13", "", OWN);
    }
    ASSERT_EQ(before[2], QStringList({ "3", "3", "1", "13 2448", "1" }));
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse BEFORE INSERT ON npb_sum WHEN NEW.pat_id=3 BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    const QStringList fixedAgain { "4", "4", "1", "13 3264", "1" };
    conn->Close();
    conn.reset();
    bool anyNew = false;
    for (int writes : { 1, 3, 5, 8, 13, 21, 34, 55, 89 }) {
        SCOPED_TRACE(writes);
        ASSERT_TRUE(KillAfterLines(
            QStringLiteral("tvn_fix_run_child"), { dbPath, QStringLiteral("on-fault") }, "w", writes));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1")),
            QStringList({ QStringLiteral("ok") }));
        for (qint32 pat = 1; pat <= 4; ++pat) {
            SCOPED_TRACE(pat);
            const QStringList now = month(pat);
            if (pat == 3) {
                EXPECT_EQ(now, before[2]);
            } else {
                EXPECT_TRUE(now == before[pat - 1] || now == fixedAgain) << now.join(u'|').toStdString();
                anyNew = anyNew || now == fixedAgain;
            }
        }
        conn->Close();
        conn.reset();
    }
    EXPECT_TRUE(anyNew) << "no run got as far as fixing a month anew";
}

} // namespace
