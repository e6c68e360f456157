/*
 * Checks how the printing state of a report is stored in t_report_printed: when a row is created
 * or removed, which earlier state is kept beside the new one, and what a caller gets back when the
 * write fails. Most tests write through set(), which claims a session for one write, and read back
 * through row(), which opens the database anew. The last test calls the write functions directly
 * on an open database to see which keys the recorder gathers.
 */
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
        // Opened anew for each check, so the result is what the database holds and not something
        // remembered by the session that wrote it.
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT * FROM t_report_printed WHERE pat_id=? AND report_type=?"),
            dao::dbOpenSnapshot, 0, { Value(pat), Value(type) });
        if (rs->Eof())
            return { QStringLiteral("-"), QStringLiteral("-") };
        return { rs->value(QStringLiteral("reported_stat")).toString(),
            rs->value(QStringLiteral("old_reported_stat")).toString() };
    }
    // The write as a screen makes it after its work: on a session of its own.
    void set(int state, bool create = true)
    {
        // Claimed under an empty name and given up when set() returns, so each call is a separate
        // claim.
        const DbSession session = DbSession::Claim({});
        const DbFault fault = WriteReportStatAfter(session, kReportResult, 7, kApril, state, create);
        EXPECT_FALSE(fault.isFault()) << fault.message.toStdString();
    }
};
using Row = std::pair<QString, QString>;
}

TEST_F(ReportStatTest, CreatesOnlyWhenAsked)
{
    set(1, false);
    EXPECT_EQ(row(), Row("-", "-"));
    set(0, true);
    // A new row has no earlier state, so old_reported_stat is null and reads as an empty text.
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
    // The steps build on each other and must stay in this order. The old state becomes the one
    // before the write, except that 2 and 4 are never kept: going 1, 2, 3 leaves old at 1, and 1,
    // 4, 5 does the same, while 3 to 1 leaves 3. Writing 2 twice changes nothing.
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
    // With -1 the create flag makes no difference: true creates no row here, and false below still
    // removes the one that exists.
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
        // The session inside set() has ended by now, yet the connection stays open for the outer
        // claim, which is still the only holder listed.
        EXPECT_TRUE(run.db().isOpen());
        EXPECT_EQ(ClaimHolders(), QStringList { QStringLiteral("CalCResult") });
    }
    EXPECT_FALSE(ClaimConnectionOpen());
    EXPECT_EQ(row(), Row("1", ""));
}

// A refused write is handed back, not swallowed: the caller shows it after
// its work, the heading first and the cause after CR LF, as a warning.
TEST_F(ReportStatTest, ARefusedWriteIsHandedBackForTheCallerToShow)
{
    {
        // The trigger refuses inserts only, which is enough here: the table has no row for this
        // report yet, so the write has to insert one.
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(QStringLiteral("CREATE TRIGGER refuse_state BEFORE INSERT ON t_report_printed "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const DbSession session = DbSession::Claim({});
    const DbFault fault = WriteReportStatAfter(session, kReportResult, 7, kApril, 3, true);
    ASSERT_TRUE(fault.isFault());
    EXPECT_TRUE(fault.message.contains(QStringLiteral("refused"))) << fault.message.toStdString();
    EXPECT_EQ(row(), Row("-", "-"));
    const DbFault shown = ReportStatNotWritten(QStringLiteral("見出し"), fault);
    EXPECT_EQ(shown.message, QStringLiteral("見出し\r\n") + fault.message);
    EXPECT_EQ(shown.style, win::vbExclamation);
}

// The recorder a write is handed collects the rows it moves under way (2 or
// 4), each once; other states and writes without a recorder collect nothing.
TEST_F(ReportStatTest, TheRecorderHandedToTheWritesCollectsTheRowsUnderWay)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    ReportStatRecorder recorder;
    WriteReportStat(*db, kReportResult, 7, kApril, 1, true, &recorder);
    WriteReportStat(*db, kReportResult, 7, kApril, 2, true, &recorder);
    WriteReportStat(*db, kReportResult, 7, kApril, 2, true, &recorder);
    WriteReportStat(*db, kReportSvcUse, 7, kApril, 2, true, nullptr);
    WriteReportStats(*db, { { kReportMedResult, 8, kApril.date() } }, 4, true, &recorder);
    WriteReportStats(*db, { { kReportMedResult, 9, kApril.date() } }, 4, false, &recorder); // no row
    // State 1 is not collected, the second write of 2 adds no duplicate, and patient 9 is absent
    // because without create there was no row to move. The keys stand in the order the rows were
    // first moved.
    EXPECT_EQ(recorder.moved(),
        (QList<ReportStatKey> {
            { kReportResult, 7, kApril.date() }, { kReportMedResult, 8, kApril.date() } }));
}
