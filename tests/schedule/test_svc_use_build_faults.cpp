// The voucher build meeting a failing disk: whichever write fails, the
// vouchers are those from before or include the new one whole (header,
// limit row, lines and their days), and a failure is handed back as one.

#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "schedule/SvcUseBuild.h"
#include "svccode/SvcDtlLines.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/FaultVfs.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::schedule;
using svccode::SvcDtlTable;
using tvn::test::FaultVfs;

namespace {

// Repeats the voucher build with its first disk write failing, then its second and so on, until a
// run meets no refused write. resetVouchers() gives every run the same start, and vouchers()
// condenses the tables into short strings that can be compared with snapshots taken before and
// after an undisturbed build. A run that returns an id must match the later snapshot; a failed one
// must match either of them and hand back a fault.
constexpr const char* kOffice = "1310000001";

class SvcUseBuildFaults : public tvn::test::VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        db::programContext().settings.PrintKasan = false;
        addOffice(QString::fromLatin1(kOffice), QStringLiteral("訪問看護ステーション本店"), {});
        patId = addPatient(QStringLiteral("P1"), QStringLiteral("山田 太郎"), QStringLiteral("ヤマダ タロウ"),
            QStringLiteral("1"), QStringLiteral("1234567890"));
        addCareLevel(patId, QStringLiteral("23"), QDate(2019, 6, 15), QDate(2021, 5, 31));
        // The days are 1, 10, 19 and 28, each planned and done. Odd days get 131111 and even days
        // 131211, so a voucher has two service lines with two days each.
        for (int day = 1; day <= 28; day += 9) {
            for (SvcDtlTable table : { SvcDtlTable::TempP, SvcDtlTable::TempR }) {
                svccode::SvcDtlLine line;
                line.patId = patId;
                line.svcDate = DateTime::fromDate(QDate(2020, 4, day));
                line.pvdNo = QString::fromLatin1(kOffice);
                line.svcCd = day % 2 ? QStringLiteral("131111") : QStringLiteral("131211");
                line.svcTypeCd = QStringLiteral("13");
                line.startTime = DateTime::fromTime(QTime(9, 0));
                line.endTime = DateTime::fromTime(QTime(9, 30));
                svccode::AddSvcDtlLine(conn(), table, line);
            }
        }
    }

    SvcUseBuildInput input(bool results) const
    {
        SvcUseBuildInput in;
        in.patId = patId;
        in.month = QDate(2020, 4, 1);
        in.tempFlg = results ? QStringLiteral("[") : QString();
        in.resultsMode = results;
        in.statLevel = 23;
        in.limitPerMonth = 27048;
        in.limitFrom = QDate(2019, 6, 15);
        in.limitTo = QDate(2021, 5, 31);
        return in;
    }

    // The voucher tables back to one confirmed voucher of April.
    void resetVouchers()
    {
        for (const QString& t : tvn::test::kVoucherTables)
            exec(QStringLiteral("DELETE FROM ") + t);
        // An earlier run may have written a report state, so this table is cleared too; otherwise
        // later runs would start differently from the first.
        exec(QStringLiteral("DELETE FROM t_report_printed"));
        addFullVoucher(patId);
    }

    // Each voucher as "kind: limit rows/lines/days", and every row of the
    // voucher tables that belongs to no voucher.
    QStringList vouchers()
    {
        // No ids are in the text, since a rebuilt voucher may get another one. A voucher without a
        // flag shows as "-", and its days are counted through its service lines.
        QStringList out = column(QStringLiteral(
            "SELECT Nz(h.temp_flg, '-') & ': ' & "
            "(SELECT COUNT(*) FROM svc_use_limit_of_provision l WHERE l.svc_use_id = h.svc_use_id) & '/' & "
            "(SELECT COUNT(*) FROM svc_use_contents c WHERE c.svc_use_id = h.svc_use_id) & '/' & "
            "(SELECT COUNT(*) FROM svc_use_monthly_plan_result d INNER JOIN svc_use_contents c ON "
            "d.svc_con_id = c.svc_con_id WHERE c.svc_use_id = h.svc_use_id) FROM svc_use_header h"));
        // The query has no ORDER BY, so the list is sorted to make two snapshots comparable.
        out.sort();
        const qint64 strays = count(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM svc_use_limit_of_provision WHERE svc_use_id NOT IN "
            "(SELECT svc_use_id FROM svc_use_header)) + (SELECT COUNT(*) FROM svc_use_contents WHERE "
            "svc_use_id NOT IN (SELECT svc_use_id FROM svc_use_header)) + (SELECT COUNT(*) FROM "
            "svc_use_monthly_plan_result WHERE svc_con_id NOT IN (SELECT svc_con_id FROM "
            "svc_use_contents))"));
        // The entry is added only when there are such rows, so a leftover row makes the list
        // differ from a snapshot that has none.
        if (strays > 0)
            out << QStringLiteral("%1 rows without their voucher").arg(strays);
        return out;
    }

    qint32 patId = 0;
};

TEST_F(SvcUseBuildFaults, AnIoErrorAnywhereLeavesTheOldVouchersOrAWholeNewOne)
{
    for (const bool results : { false, true }) {
        SCOPED_TRACE(results ? "results voucher beside the confirmed one" : "plan voucher replacing it");
        resetVouchers();
        const QStringList before = vouchers();
        // An undisturbed build comes first, to show what a whole result looks like in this mode.
        ASSERT_GT(MakeSvcUse(input(results)), 0);
        ASSERT_FALSE(db::ClaimConnectionOpen());
        const QStringList after = vouchers();
        // If both snapshots were equal, the comparisons in the loop could not tell an old state
        // from a new one.
        ASSERT_NE(after, before);
        int failedRuns = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(QStringLiteral("write %1 fails").arg(nth).toStdString());
            resetVouchers();
            qint32 id = 0;
            int refused = 0;
            db::DbFault fault;
            {
                // The block limits the failing writes to the build: the reset before it and the
                // reading of the tables after it run on an undisturbed disk.
                FaultVfs vfs;
                vfs.failWrites(nth, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
                id = MakeSvcUse(input(results), &fault);
                ASSERT_FALSE(db::ClaimConnectionOpen());
                // The count is taken while vfs still exists, as the loop needs it after the block.
                refused = vfs.refused();
            }
            const QStringList now = vouchers();
            if (id > 0) {
                EXPECT_EQ(now, after);
                EXPECT_FALSE(fault.isFault());
            } else {
                ++failedRuns;
                EXPECT_EQ(id, kSvcUseWriteFailed);
                // The voucher's own writes are all or nothing; the plan
                // state is written after the voucher's commit.
                EXPECT_TRUE(now == before || now == after) << now.join(u',').toStdString();
                EXPECT_TRUE(fault.isFault()) << "the failure is handed back for the screen";
            }
            // No write was refused, so the build has fewer than nth writes and larger numbers
            // would change nothing.
            if (refused == 0)
                break; // the build ran past its last write
            ASSERT_LT(nth, 200);
        }
        // At least four runs must have failed; without this the test would also pass if the faults
        // never reached the build.
        EXPECT_GT(failedRuns, 3);
    }
}

} // namespace
