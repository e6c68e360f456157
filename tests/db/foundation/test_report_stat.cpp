#include "tests/support/DbTest.h"

#include "db/DbSession.h"
#include "db/ReportStat.h"

using namespace tvn;
using namespace tvn::db;

namespace {
const DateTime kApril = DateTime::fromDate(QDate(2009, 4, 1));

class ReportStatTest : public test::DbTest {
protected:
    // reported_stat and old_reported_stat of the row ("-" when missing, "" for null).
    std::pair<QString, QString> row(const QString& type = kReportResult, qint32 pat = 7)
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT * FROM t_report_printed WHERE pat_id=? AND report_type=?"),
            dao::dbOpenSnapshot, 0, { Value(pat), Value(type) });
        if (rs->Eof())
            return { QStringLiteral("-"), QStringLiteral("-") };
        return { rs->value(QStringLiteral("reported_stat")).toString(),
            rs->value(QStringLiteral("old_reported_stat")).toString() };
    }
    void set(int state, bool create = true) { SetReportStat(kReportResult, 7, kApril, state, create); }
};
using Row = std::pair<QString, QString>;
}

TEST_F(ReportStatTest, CreatesOnlyWhenAsked)
{
    set(1, false);
    EXPECT_EQ(row(), Row("-", "-"));
    set(0, true);
    EXPECT_EQ(row(), Row("0", ""));
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT ym FROM t_report_printed"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0), Value(kApril));
}

TEST_F(ReportStatTest, KeepsTheStateARunCameFrom)
{
    struct Step {
        int state;
        const char* stat;
        const char* old;
    };
    const Step steps[] = {
        { 1, "1", "0" },
        { 2, "2", "1" },
        { 2, "2", "1" },
        { 3, "3", "1" },
        { 1, "1", "3" },
        { 4, "4", "1" },
        { 5, "5", "1" },
        { 0, "0", "5" },
    };
    set(0);
    for (const Step& s : steps) {
        set(s.state);
        EXPECT_EQ(row(), Row(s.stat, s.old)) << "to " << s.state;
    }
}

TEST_F(ReportStatTest, MinusOneRemovesTheRow)
{
    set(-1, true);
    EXPECT_EQ(row(), Row("-", "-"));
    set(1);
    set(-1, false);
    EXPECT_EQ(row(), Row("-", "-"));
}

TEST_F(ReportStatTest, WritesThroughAHeldConnectionAndLeavesItOpen)
{
    {
        const DbSession run = DbSession::Claim(QStringLiteral("CalCResult"));
        ASSERT_TRUE(run.ok());
        set(1);
        EXPECT_TRUE(run.db().isOpen());
        EXPECT_EQ(ClaimHolders(), QStringList { QStringLiteral("CalCResult") });
    }
    EXPECT_FALSE(ClaimConnectionOpen());
    EXPECT_EQ(row(), Row("1", ""));
}
