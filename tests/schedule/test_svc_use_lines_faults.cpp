// The voucher dialog's opening in results mode (PrepareSvcUseLines, which
// ExecPrint runs before the dialog shows) on a failing disk, with a failing
// conversion and killed at any moment: the month's result lines, left by an
// earlier print, are deleted and the month converted anew in one
// transaction. Whatever happens, a month holds its old lines, none (the
// conversion failed, and said so) or its new lines whole; a failure is never
// told as success.

#include "db/DbSession.h"
#include "schedule/SvcUseDialog.h"
#include "svccode/SvcDtlLines.h"
#include "tests/schedule/EstimateFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/KillChild.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;
using svccode::SvcDtlTable;
using tvn::test::FaultVfs;

namespace {

const QDate kMay(2015, 5, 1);
// The code of the line an earlier print left; no conversion makes it.
const QString kEarlierCode = QStringLiteral("139999");

class SvcUseLinesFaults : public EstimateTest {
protected:
    void SetUp() override
    {
        EstimateTest::SetUp();
        addPatient(1);
    }

    // A patient of care level 1 with four visits of May from the station,
    // and the line of May an earlier print of the voucher left.
    void addPatient(qint32 pat)
    {
        addCare(pat, "21", "2015-04-01", "2016-03-31");
        for (const char* day : { "2015-05-07", "2015-05-14", "2015-05-21", "2015-05-28" })
            addVisit(pat, day, "13", "", P1);
        addEarlierLine(pat);
    }
    void addEarlierLine(qint32 pat)
    {
        svccode::SvcDtlLine line;
        line.patId = pat;
        line.svcDate = DateTime::fromDate(QDate(2015, 5, 3));
        line.pvdNo = P1;
        line.svcCd = kEarlierCode;
        line.svcTypeCd = QStringLiteral("13");
        svccode::AddSvcDtlLine(*conn, SvcDtlTable::TempR, line);
    }
    // The patient's result lines of May as "code@day", in order.
    QStringList lines(qint32 pat)
    {
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT svc_cd, svc_date FROM svc_dtl_temp_r WHERE "
                                                     "pat_id=? ORDER BY svc_date, svc_cd, svc_pts"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { pat });
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString() + u'@' + QString::number(rs->value(1).toDate()->date().day());
        return out;
    }
    // Patient 1's lines back to the earlier print's.
    void resetLines()
    {
        exec(QStringLiteral("DELETE FROM svc_dtl_temp_r WHERE pat_id=1"));
        addEarlierLine(1);
    }
};

TEST_F(SvcUseLinesFaults, AFailingDiskLeavesTheOldLinesOrTheNewOnesAndAFailureIsTold)
{
    const QStringList earlier = lines(1);
    ASSERT_EQ(earlier, QStringList { kEarlierCode + QStringLiteral("@3") });
    ASSERT_EQ(PrepareSvcUseLines(1, kMay, QString(), true, nullptr), QString());
    const QStringList converted = lines(1);
    ASSERT_FALSE(converted.isEmpty());
    ASSERT_FALSE(converted.join(u',').contains(kEarlierCode));
    int failedRuns = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(QStringLiteral("write %1 fails").arg(nth).toStdString());
        resetLines();
        QString message;
        int refused = 0;
        {
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
            message = PrepareSvcUseLines(1, kMay, QString(), true, nullptr);
            ASSERT_FALSE(db::ClaimConnectionOpen());
            refused = vfs.refused();
        }
        const QStringList now = lines(1);
        if (message.isEmpty()) {
            EXPECT_EQ(now, converted) << "told as done";
        } else {
            ++failedRuns;
            EXPECT_TRUE(now == earlier || now.isEmpty()) << now.join(u',').toStdString();
        }
        if (refused == 0)
            break; // the opening ran past its last write
        ASSERT_LT(nth, 200);
    }
    EXPECT_GT(failedRuns, 0);
}

// A conversion that fails on a write rolls back its own lines and keeps the
// deletion of the earlier ones, and the opening tells its failure.
TEST_F(SvcUseLinesFaults, AConversionThatCannotWriteKeepsTheDeletionAndIsTold)
{
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER no_new_lines BEFORE INSERT ON svc_dtl_temp_r BEGIN SELECT RAISE(ABORT, "
                  "'no room for the lines'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    const QString message = PrepareSvcUseLines(1, kMay, QString(), true, nullptr);
    EXPECT_TRUE(message.contains(QStringLiteral("no room for the lines"))) << message.toStdString();
    EXPECT_EQ(lines(1), QStringList()) << "the earlier line is deleted, no new one written";
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

// A second program opens the dialog for one patient after another and is
// killed after a growing number of them.
TEST_F(SvcUseLinesFaults, KilledAtAnyMomentEachMonthHoldsItsOldLinesOrItsNewOnes)
{
    constexpr int kPatients = 30;
    for (int pat = 2; pat <= kPatients; ++pat)
        addPatient(pat);
    // Every patient's month converts into the same lines.
    const QStringList earlier = lines(1);
    ASSERT_EQ(PrepareSvcUseLines(1, kMay, QString(), true, nullptr), QString());
    const QStringList converted = lines(1);
    ASSERT_FALSE(converted.isEmpty());
    resetLines();
    conn->Close();
    conn.reset();
    int done = 0;
    for (int openings : { 1, 2, 3, 5, 8 }) {
        SCOPED_TRACE(openings);
        ASSERT_TRUE(KillAfterLines(QStringLiteral("tvn_svc_use_lines_child"),
            { dbPath, QString::number(kPatients) }, "prepared", done + openings));
        done += openings;

        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        int renewed = 0;
        for (int pat = 1; pat <= kPatients; ++pat) {
            const QStringList now = lines(pat);
            EXPECT_TRUE(now == earlier || now == converted) << pat << ": " << now.join(u',').toStdString();
            renewed += now == converted ? 1 : 0;
        }
        EXPECT_GE(renewed, done);
        conn->Close();
        conn.reset();
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

} // namespace
