// The preparation and the editors' writes against other programs. Killed at
// any moment, a second program that prepares and deletes care plans leaves
// every plan with all its problem rows and no problem row without its plan;
// another program writing to the file refuses a preparation or a save as a
// whole.

#include "documents/CarePlan.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentRow.h"
#include "tests/documents/DocumentsFixture.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

namespace tvn::documents {
namespace {

using test::date;

// Each test seeds the file through the fixture's connection, brings in a second process, and then
// judges the outcome by querying the tables. The kill test gives up its own connection while the
// child runs, whereas the refusal test keeps it open, because its own writes are the ones that
// must fail.
class DocumentKills : public test::DocumentsTest {
protected:
    // Reads only the first field of each record, so a COUNT query gives a list of one string and
    // an empty result gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList out;
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }
};

TEST_F(DocumentKills, EveryPlanKeepsAllItsProblemRows)
{
    addPatient(1);
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, d01) VALUES (1, 1, 1, ?)"),
        { date("2020-06-01") });
    // These three rows set the number that the HAVING clause below expects of every plan.
    for (const char* t : { "一", "二", "三" })
        exec(QStringLiteral("INSERT INTO f08sub (F8_ID, t00) VALUES (1, ?)"), { test::text(t) });
    conn->Close();
    conn.reset();
    // The file is not reset between rounds, so each kill lands on what the earlier ones left, and
    // the counts cover all plans accumulated so far.
    for (int made : { 1, 2, 3, 4, 6, 9, 13 }) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(test::KillAfterLines(
            QStringLiteral("tvn_documents_child"), { dbPath, QStringLiteral("1000") }, "made", made));
        // A fresh connection makes SQLite roll back any unfinished transaction of the killed child
        // before the checks read the file.
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
        // A plan with two rows fails the HAVING test, drops out of the inner list and is counted
        // here, as is a plan with none.
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM f08 WHERE ID NOT IN (SELECT F8_ID FROM f08sub "
                                        "GROUP BY F8_ID HAVING COUNT(*) = 3)")),
            QStringList { QStringLiteral("0") })
            << "a plan without its three rows";
        EXPECT_EQ(
            column(QStringLiteral("SELECT COUNT(*) FROM f08sub WHERE F8_ID NOT IN (SELECT ID FROM f08)")),
            QStringList { QStringLiteral("0") })
            << "a problem row without its plan";
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM f08 WHERE key_id <> ID")),
            QStringList { QStringLiteral("0") });
        conn->Close();
        conn.reset();
    }
}

TEST_F(DocumentKills, AnotherProgramsWriteRefusesThePreparationAndTheSaveWhole)
{
    addPatient(1);
    exec(QStringLiteral("CREATE TABLE t_big (body TEXT)"));
    const qint32 key = prepare(kDocRecord1, 1, "2020-06-01").key;
    ASSERT_GT(key, 0);
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id) VALUES (1, 1, 1)"));
    exec(QStringLiteral("INSERT INTO f08sub (ID, F8_ID, t00) VALUES (1, 1, '元の行')"));
    const qint32 plan = 1;
    {
        // Waiting for "ready" ensures the hold is in place before the first write is tried.
        test::OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        // A refused preparation is reported in its result, while the save and delete calls below
        // throw.
        const PrepareResult refused = prepare(kDocRecord1, 1, "2020-06-01");
        EXPECT_EQ(refused.key, -1);
        EXPECT_TRUE(refused.fault.isFault());
        EXPECT_THROW(
            SaveDocumentRow(*conn, QStringLiteral("f06"), key,
                { { QStringLiteral("t03"), QStringLiteral("看護") }, { QStringLiteral("n00"), 80.0 } }),
            dao::Error);
        EXPECT_THROW(DeleteDocumentRow(*conn, QStringLiteral("f06"), key), dao::Error);
        CarePlanLineChanges lines;
        // One save combines an added line, a deleted line and a changed field, so a partly applied
        // save would show in the checks after the hold.
        lines.added << CarePlanLine { 0, plan, QDate(2020, 6, 3), QStringLiteral("追加"), QString() };
        lines.deleted << 1;
        EXPECT_THROW(SaveCarePlan(*conn, plan, { { QStringLiteral("t05"), QStringLiteral("目標") } }, lines),
            dao::Error);
        other.finish();
    }
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("ID, F8_ID, t00")), QStringList { "1 1 元の行" })
        << "the plan's save is refused whole";
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05"), plan), QStringLiteral("-"));
    // One row means that the refused preparation added none and the refused deletion removed none.
    EXPECT_EQ(count("f06"), 1);
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t03, n00"), key), QStringLiteral("- -"));
    // The same save now succeeds on the same connection, so the refusals left no transaction open
    // on it.
    SaveDocumentRow(*conn, QStringLiteral("f06"), key,
        { { QStringLiteral("t03"), QStringLiteral("看護") }, { QStringLiteral("n00"), 80.0 } });
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t03, n00"), key), QStringLiteral("看護 80"));
    EXPECT_GT(prepare(kDocRecord1, 1, "2020-06-01").key, key);
}

} // namespace
} // namespace tvn::documents
