// The voucher deletion killed at any moment: a second program
// (tvn_svc_use_delete_child) deletes one voucher after another and is killed
// (SIGKILL) after a growing number of deletions. Every voucher is then whole
// or gone: no service line, day count, limit or annex row stays without its
// voucher.

#include "tests/schedule/VoucherFixture.h"

#include <QCoreApplication>
#include <QProcess>

using namespace tvn;
using namespace tvn::test;

class SvcUseDeleteKills : public VoucherTest { };

TEST_F(SvcUseDeleteKills, EveryVoucherIsWholeOrGone)
{
    constexpr int kVouchers = 40;
    for (int pat = 1; pat <= kVouchers; ++pat)
        addFullVoucher(pat);
    conn().Close();
    conn_.reset();
    int done = 0;
    for (int deletions : { 1, 2, 3, 5, 8 }) {
        SCOPED_TRACE(deletions);
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_svc_use_delete_child"),
            { dbPath, QString::number(kVouchers) });
        for (int read = 0; read < done + deletions;)
            if (child.canReadLine())
                read += child.readLine().startsWith("deleted") ? 1 : 0;
            else
                ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished();
        done += deletions;

        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList({ QStringLiteral("ok") }));
        int gone = 0;
        for (int id = 1; id <= kVouchers; ++id) {
            const qint64 rows = voucherRows(id);
            EXPECT_TRUE(rows == 0 || rows == 9) << id << " holds " << rows;
            gone += rows == 0 ? 1 : 0;
        }
        EXPECT_GE(gone, done);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM svc_use_monthly_plan_result WHERE svc_con_id NOT IN "
                                 "(SELECT svc_con_id FROM svc_use_contents)")),
            0);
        conn_->Close();
        conn_.reset();
    }
}
