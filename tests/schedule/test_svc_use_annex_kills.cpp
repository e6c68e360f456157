// The annex registration killed at any moment: a second program
// (tvn_svc_use_annex_child) registers two annexes of a voucher in turn and is
// killed (SIGKILL) after a growing number of written lines. The voucher then
// holds one whole annex, with the short-stay days of the same annex, or none
// yet; never a mix.

#include "tests/schedule/VoucherFixture.h"
#include "tests/support/KillChild.h"

using namespace tvn;
using namespace tvn::test;

class SvcUseAnnexKills : public VoucherTest { };

TEST_F(SvcUseAnnexKills, TheVoucherHoldsOneWholeAnnex)
{
    const qint32 id = addHeader(1, QDate(2020, 4, 1));
    const qint32 other = addHeader(2, QDate(2020, 4, 1));
    exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, svc_con) VALUES (?, 1, 'other')"),
        { other });
    conn().Close();
    conn_.reset();
    const QStringList none;
    const QStringList a { "A1/3/1", "A2/3/1", "A3/3/1" };
    const QStringList b { "B1/6/2", "B2/6/2", "B3/6/2", "B4/6/2", "B5/6/2", "B6/6/2" };
    // Each run starts with annex A: the kills fall within A, between A and B,
    // within B and within later rounds.
    for (int lines : { 1, 2, 3, 4, 5, 7, 8, 10, 13, 17 }) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(KillAfterLines(QStringLiteral("tvn_svc_use_annex_child"),
            { dbPath, QString::number(id), QStringLiteral("1000") }, "line", lines));

        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList({ QStringLiteral("ok") }));
        const QStringList annex = column(
            QStringLiteral(
                "SELECT l.svc_con & '/' & Nz(h.total_short_stay_days, '-') & '/' & "
                "Nz(h.past_short_stay_days, '-') FROM svc_use_dtl_1 AS l INNER JOIN svc_use_header AS h "
                "ON l.svc_use_id=h.svc_use_id WHERE l.svc_use_id=? ORDER BY l.line_no"),
            { id });
        EXPECT_TRUE(annex == none || annex == a || annex == b) << annex.join(u' ').toStdString();
        if (annex.isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header WHERE svc_use_id=? "
                                           "AND total_short_stay_days IS NULL"),
                          { id }),
                1);
        }
        EXPECT_EQ(column(QStringLiteral("SELECT svc_con FROM svc_use_dtl_1 WHERE svc_use_id=?"), { other }),
            QStringList { "other" });
        conn_->Close();
        conn_.reset();
    }
}
