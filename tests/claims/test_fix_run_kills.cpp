// The fixing run killed at any moment: a second program (tvn_fix_run_child)
// fixes the same month of four patients again and again and is killed
// (SIGKILL) after a growing amount of progress. The database then passes the
// integrity check and each patient's month is whole: either never fixed, or
// its service-code lines, its claim and its report state together.

#include "tests/claims/ClaimFixture.h"
#include "tests/support/KillChild.h"

using namespace tvn;
using namespace tvn::test;

namespace {

class FixRunKills : public ClaimTest { };

TEST_F(FixRunKills, EachMonthIsWholeOrUntouched)
{
    for (qint32 pat = 1; pat <= 4; ++pat) {
        addPatient(pat, "0123456789", 90);
        addCare(pat, "23", "2018-04-01", "2020-03-31");
        for (const char* day : { "2019-02-05", "2019-02-06", "2019-02-12", "2019-02-19", "2019-02-26" })
            addVisit(pat, day, "13", "", OWN);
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
            const QStringList state = rows(QStringLiteral("t_report_printed"),
                QStringLiteral("reported_stat"), QStringLiteral("pat_id=? AND report_type='RESULT'"), p);
            if (lines == 0) {
                EXPECT_TRUE(claim.isEmpty());
                EXPECT_TRUE(state.isEmpty());
            } else {
                EXPECT_EQ(lines, 5);
                EXPECT_EQ(claim, QStringList({ QStringLiteral("1") }));
                EXPECT_EQ(state, QStringList({ QStringLiteral("1") }));
            }
        }
        conn->Close();
        conn.reset();
    }
}

} // namespace
