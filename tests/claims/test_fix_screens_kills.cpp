// The bill save and the deletion of a month's history killed at any moment:
// a second program (tvn_fix_screens_child) saves two bills in turn, or fills
// and deletes a month's history in turn, and is killed (SIGKILL) after a
// growing number of lines. The database then passes the integrity check and
// holds one bill whole, or the month's history whole or not at all.

#include "tests/claims/FixScreensFixture.h"
#include "tests/support/KillChild.h"

using namespace tvn;
using namespace tvn::test;

namespace {

class FixScreensKills : public FixScreensTest {
protected:
    QStringList column(const QString& sql)
    {
        QStringList out;
        for (auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot); !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }
};

TEST_F(FixScreensKills, TheBillIsOneOrTheOtherWhole)
{
    addPatient(7, "0123456789", 90);
    const QStringList a { "-3 A 0", "-2 医療費控除対象額 0", "-1 消費税 1", "1 おむつ代 100",
        "3 交通費 300" };
    const QStringList b { "-3 B 0", "-2 医療費控除対象額 0", "-1 消費税 2", "1 おむつ代 200", "5 複写代 40" };
    for (int lines : { 1, 2, 3, 5, 8, 13, 21 }) {
        SCOPED_TRACE(lines);
        conn.reset();
        ASSERT_TRUE(KillAfterLines(
            QStringLiteral("tvn_fix_screens_child"), { dbPath, QStringLiteral("bill") }, "saved", lines));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList({ "ok" }));
        const QStringList stored
            = rows(QStringLiteral("t_bill_cover_all"), QStringLiteral("line_no, item_name, amount"),
                  QStringLiteral("pat_id=7"), {}, QStringLiteral("line_no"))
            + rows(QStringLiteral("t_bill_for_pat"), QStringLiteral("line_no, item_name, amount"),
                QStringLiteral("pat_id=7"), {}, QStringLiteral("line_no"));
        EXPECT_TRUE(stored == a || stored == b) << stored.join(u',').toStdString();
    }
}

TEST_F(FixScreensKills, TheMonthsHistoryIsWholeOrGone)
{
    for (int lines : { 1, 2, 3, 5, 8, 13, 21 }) {
        SCOPED_TRACE(lines);
        conn.reset();
        ASSERT_TRUE(KillAfterLines(QStringLiteral("tvn_fix_screens_child"),
            { dbPath, QStringLiteral("history") }, lines % 2 ? "filled" : "deleted", lines));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList({ "ok" }));
        const QString counts = historyCounts(7, "2019-02-01");
        EXPECT_TRUE(counts == noHistory() || !counts.contains(QStringLiteral("=0"))) << counts.toStdString();
        EXPECT_FALSE(counts.contains(QStringLiteral("=2"))) << counts.toStdString();
        // The next run starts from an empty month.
        exec(QStringLiteral("DELETE FROM t_report_printed"));
        for (const auto& [table, col] : historyTables())
            exec(QStringLiteral("DELETE FROM %1").arg(table));
    }
}

} // namespace
