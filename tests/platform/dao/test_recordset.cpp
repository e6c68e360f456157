// Recordsets: AutoNumber before Update, Seek, dynaset editing, Find,
// bookmarks, DAO's errors, and transactions.

#include "DaoTestUtil.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;

namespace {

// Exercises recordsets against a real database file: number allocation, index seeks, row editing,
// criteria searches, error numbers and transactions. Google Test builds a new fixture for each
// test, so SetUp gives each one its own temporary folder and a database holding an empty f_doc
// table. Tests that need data call fill() first, and its five rows are what the expected positions
// and counts below rest on. Positions are compared through current(), and outcomes are often
// checked a second time with plain SQL, so that a recordset's own view is not the only evidence.
class DaoRecordset : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDatabase(dir);
        // An AutoNumber that is not the primary key, as in the document tables.
        TableDef t = db->CreateTableDef(QStringLiteral("f_doc"));
        Field id = field(QStringLiteral("id"), dbLong);
        id.Attributes |= dbAutoIncrField;
        t.Fields().Append(id);
        t.Fields().Append(field(QStringLiteral("pat_id"), dbLong, 0, true));
        t.Fields().Append(field(QStringLiteral("kind"), dbText, 2, true));
        t.Fields().Append(field(QStringLiteral("day"), dbDate));
        t.Fields().Append(field(QStringLiteral("name"), dbText, 20, false, true));
        // The pair is the primary key, so a pat_id may repeat with another kind, while a second
        // (1, '01') is a duplicate key. The transaction test relies on that.
        t.Indexes().Append(
            index(QStringLiteral("pk"), { QStringLiteral("pat_id"), QStringLiteral("kind") }, true));
        // The leading minus makes day descending; rows of the same day then follow in ascending
        // pat_id.
        t.Indexes().Append(
            index(QStringLiteral("by_day"), { QStringLiteral("-day"), QStringLiteral("pat_id") }));
        db->TableDefs().Append(t);
    }

    // Rows leave id out, so the AutoNumber supplies it. The data holds deliberate ties: Tanaka and
    // tanaka differ only in case, and 2024-01-05 occurs twice, under pat_id 1 and 3.
    void fill()
    {
        const char* rows[][4] = {
            { "1", "01", "2024-01-05", "Tanaka" },
            { "1", "02", "2024-02-01", "tanaka" },
            { "2", "01", "2024-01-20", "Suzuki" },
            { "3", "01", "2024-03-01", "Sato" },
            { "3", "05", "2024-01-05", "Ito" },
        };
        for (auto& r : rows)
            db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind, day, name) VALUES (?, ?, ?, ?)"),
                dbFailOnError,
                { Value(r[0]), Value(r[1]), Value(DateTime::parse(QString::fromLatin1(r[2]))->dateOnly()),
                    Value(r[3]) });
    }

    // Gives the primary key of the current record as text, such as "1/02", which identifies one
    // row of f_doc. It needs a current record and a query that selects both fields.
    QString current(Recordset& rs)
    {
        return rs.value(QStringLiteral("pat_id")).toString() + QLatin1Char('/')
            + rs.value(QStringLiteral("kind")).toString();
    }

    // Declared before db, so it is destroyed after it: the database pointer is released before its
    // folder goes.
    tvn::test::TempDir dir;
    DatabasePtr db;
};

TEST_F(DaoRecordset, AutoNumberCanBeReadBeforeUpdate)
{
    auto rs = db->OpenRecordset(QStringLiteral("f_doc"));
    rs->AddNew();
    rs->setValue(QStringLiteral("pat_id"), Value(1));
    rs->setValue(QStringLiteral("kind"), Value("01"));
    // The row is not saved yet, so the number must have been taken by AddNew itself.
    EXPECT_EQ(rs->value(QStringLiteral("id")), Value(1));
    // A second recordset adding at the same time gets the next number.
    auto other = db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc"));
    other->AddNew();
    // Row 1 is still pending and the table is empty, so a number worked out from the stored rows
    // would be 1 again.
    EXPECT_EQ(other->value(QStringLiteral("id")), Value(2));
    other->setValue(QStringLiteral("pat_id"), Value(2));
    other->setValue(QStringLiteral("kind"), Value("01"));
    rs->Update();
    other->Update();
    // An INSERT that leaves the field out numbers on; a cancelled number stays used.
    db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind) VALUES (3, '01')"));
    // The INSERT above took 3, so this AddNew takes 4 and the cancel discards it. The next one
    // gets 5, which leaves the saved ids 1, 2, 3 and 5, with a sum of 11.
    rs->AddNew();
    EXPECT_EQ(rs->value(QStringLiteral("id")), Value(4));
    rs->CancelUpdate();
    rs->AddNew();
    rs->setValue(QStringLiteral("pat_id"), Value(4));
    rs->setValue(QStringLiteral("kind"), Value("01"));
    rs->Update();
    // Saving an added row does not make it the current one; the bookmark in lastModified moves
    // there.
    rs->setBookmark(rs->lastModified());
    EXPECT_EQ(rs->value(QStringLiteral("id")), Value(5));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Sum(id) FROM f_doc")), Value(1 + 2 + 3 + 5));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT id FROM f_doc WHERE pat_id = 2")), Value(2));
}

TEST_F(DaoRecordset, SeekOnCompoundAndDescendingIndexes)
{
    fill();
    auto rs = db->OpenRecordset(QStringLiteral("f_doc"), dbOpenTable);
    rs->setIndex(QStringLiteral("pk"));
    // In pk order the rows are 1/01, 1/02, 2/01, 3/01, 3/05. Fewer keys than index fields compare
    // as a prefix: "=" with 3 lands on the first of that group, 3/01, ">" with 1 skips both rows
    // of 1 and gives 2/01, and "<" with 3 gives the last row before the group, also 2/01.
    struct Case {
        const char* cmp;
        QList<Value> keys;
        const char* expected; // "" for no match
    } cases[] = {
        { "=", { Value(1), Value("02") }, "1/02" },
        { "=", { Value(3) }, "3/01" },
        { "=", { Value("2"), Value("01") }, "2/01" }, // keys are converted to the field's type
        { "=", { Value(2), Value("02") }, "" },
        { ">=", { Value(2), Value("02") }, "3/01" },
        { ">=", { Value(1), Value("02") }, "1/02" },
        { ">", { Value(1) }, "2/01" },
        { ">", { Value(3), Value("05") }, "" },
        { "<=", { Value(3), Value("04") }, "3/01" },
        { "<", { Value(3) }, "2/01" },
        { "<", { Value(1), Value("01") }, "" },
    };
    for (const auto& c : cases) {
        // Starts each case from the same record, whatever the case before it did, including a Seek
        // without a match.
        rs->MoveFirst();
        rs->Seek(QString::fromLatin1(c.cmp), c.keys);
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(rs->NoMatch(), expected.isEmpty()) << c.cmp << ' ' << c.expected;
        // After a Seek without a match no position is checked, only NoMatch.
        if (!expected.isEmpty()) {
            EXPECT_EQ(current(*rs), expected) << c.cmp;
        }
    }
    // After a Seek the recordset goes on in index order.
    rs->Seek(QStringLiteral("="), { Value(1), Value("02") });
    rs->MoveNext();
    EXPECT_EQ(current(*rs), QStringLiteral("2/01"));

    rs->setIndex(QStringLiteral("by_day")); // day descending, then pat_id
    // In this index the days run 03-01, 02-01, 01-20, 01-05, 01-05. Here ">=" means at or after
    // the key in index order, so 01-31 falls between 02-01 and 01-20 and finds the latter.
    rs->Seek(QStringLiteral(">="), { Value(DateTime::fromDate(QDate(2024, 1, 31))) });
    EXPECT_EQ(current(*rs), QStringLiteral("2/01")); // the first day on or before 01-31 in descending order
    // The text key is converted to a date. Two rows share the day, and Seek stops at the first of
    // them by pat_id; MoveNext then reaches the other.
    rs->Seek(QStringLiteral("="), { Value("2024-01-05") });
    EXPECT_EQ(current(*rs), QStringLiteral("1/01"));
    rs->MoveNext();
    EXPECT_EQ(current(*rs), QStringLiteral("3/05"));

    auto dyn = db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc"));
    EXPECT_EQ(errorOf([&] { dyn->Seek(QStringLiteral("="), { Value(1) }); }), errNotSupported);
    // A bare table name gives a recordset that can Seek, but no index has been set, which is a
    // different error from the unsupported Seek on a query.
    auto noIndex = db->OpenRecordset(QStringLiteral("f_doc"));
    EXPECT_EQ(errorOf([&] { noIndex->Seek(QStringLiteral("="), { Value(1) }); }), 3019);
}

TEST_F(DaoRecordset, DynasetEditsEachRowOnceEvenWhenTheOrderColumnChanges)
{
    fill();
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT pat_id, kind, name FROM f_doc WHERE pat_id >= ? ORDER BY name"), dbOpenDynaset,
        0, { Value(1) });
    ASSERT_TRUE(rs->updatable());
    int visited = 0;
    while (!rs->Eof()) {
        rs->Edit();
        // The z prefix moves the row behind the unedited ones in name order. A recordset that
        // followed the live order would meet it again and make it "zz...".
        rs->setValue(QStringLiteral("name"),
            Value(QStringLiteral("z") + rs->value(QStringLiteral("name")).toString()));
        rs->Update();
        ++visited;
        // Stops the loop if rows come round again; otherwise it might not end.
        ASSERT_LE(visited, 5);
        rs->MoveNext();
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(scalar(*db,
                  QStringLiteral("SELECT count(*) FROM f_doc WHERE name LIKE 'z*' AND name NOT LIKE 'zz*'")),
        Value(5));

    // A dynaset reads a row again when it comes back to it; a snapshot keeps its copy.
    auto snap = db->OpenRecordset(QStringLiteral("SELECT name FROM f_doc ORDER BY name"), dbOpenSnapshot);
    // This is the first row of both recordsets: Ito sorted first when rs was opened, and zIto when
    // snap was.
    db->Execute(QStringLiteral("UPDATE f_doc SET name = 'changed' WHERE name = 'zIto'"));
    rs->MoveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("name")), Value("changed"));
    EXPECT_EQ(snap->value(QStringLiteral("name")), Value("zIto"));

    rs->MoveFirst();
    const QByteArray first = rs->bookmark();
    // Delete leaves the position on the deleted row, so reading fails until a move. The count
    // drops from 5 to 4, and the bookmark taken before no longer leads anywhere.
    rs->Delete();
    EXPECT_EQ(errorOf([&] { rs->value(0); }), errRecordDeleted);
    rs->MoveNext();
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(errorOf([&] { rs->setBookmark(first); }), 3159);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM f_doc")), Value(4));
}

TEST_F(DaoRecordset, DaoErrors)
{
    fill();
    auto snap = db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc"), dbOpenSnapshot);
    EXPECT_EQ(errorOf([&] { snap->Edit(); }), errReadOnly);
    // A grouped row stands for several table rows, so there is no single one to write back to.
    auto grouped
        = db->OpenRecordset(QStringLiteral("SELECT pat_id, Count(*) AS n FROM f_doc GROUP BY pat_id"));
    EXPECT_FALSE(grouped->updatable());
    auto table = db->OpenRecordset(QStringLiteral("f_doc"));
    EXPECT_EQ(errorOf([&] { table->Update(); }), errUpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { table->setValue(QStringLiteral("name"), Value("x")); }), errUpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { table->value(QStringLiteral("nothing")); }), errItemNotFound);
    // Even within an Edit the AutoNumber field is refused. CancelUpdate then ends the edit before
    // the moves below.
    table->Edit();
    EXPECT_EQ(errorOf([&] { table->setValue(QStringLiteral("id"), Value(99)); }), errCannotUpdateField);
    table->CancelUpdate();
    table->MoveLast();
    // Stepping past the last record is allowed and sets Eof; only a further MoveNext from there is
    // an error.
    table->MoveNext();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(errorOf([&] { table->value(0); }), errNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { table->MoveNext(); }), errNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { table->Edit(); }), errNoCurrentRecord);
    auto empty = db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc WHERE pat_id = 99"));
    EXPECT_TRUE(empty->Eof() && empty->Bof());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), errNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("no_such_table")); }), errInputTableNotFound);
    // The table has no field x and the parameter gets no value; the error reported is the one for
    // too few parameters.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc WHERE x = ?")); }),
        errTooFewParameters);
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("SELECT * FROM f_doc")); }), errCannotExecuteSelect);
    // Closing the database invalidates recordsets still held, so table reports an invalid object
    // rather than a missing record.
    db->Close();
    EXPECT_EQ(errorOf([&] { table->MoveFirst(); }), errObjectInvalid);
}

TEST_F(DaoRecordset, FindWithJetCriteria)
{
    fill();
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM f_doc ORDER BY pat_id, kind"), dbOpenSnapshot);
    // Text comparison ignores case, so TANAKA finds Tanaka in 1/01. FindNext searches after the
    // current record and reaches 1/02, and a third search finds nothing more.
    rs->FindFirst(QStringLiteral("name = 'TANAKA'"));
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(current(*rs), QStringLiteral("1/01"));
    rs->FindNext(QStringLiteral("name = \"tanaka\""));
    EXPECT_EQ(current(*rs), QStringLiteral("1/02"));
    rs->FindNext(QStringLiteral("name = 'tanaka'"));
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(current(*rs), QStringLiteral("1/02")); // the current record stays
    // Only 1/01 and 3/05 have this day: the search from the end meets 3/05, and the one backwards
    // from there meets 1/01.
    rs->FindLast(QStringLiteral("day = #2024/01/05#"));
    EXPECT_EQ(current(*rs), QStringLiteral("3/05"));
    rs->FindPrevious(QStringLiteral("day = #2024/01/05#"));
    EXPECT_EQ(current(*rs), QStringLiteral("1/01"));
    // Both Suzuki (2/01) and Sato (3/01) match; the query's order by pat_id decides which is
    // first.
    rs->FindFirst(QStringLiteral("pat_id > 1 AND name Like 's*'"));
    EXPECT_EQ(current(*rs), QStringLiteral("2/01"));
    const QByteArray mark = rs->bookmark();
    rs->MoveLast();
    rs->setBookmark(mark);
    EXPECT_EQ(current(*rs), QStringLiteral("2/01"));
}

TEST_F(DaoRecordset, TransactionsAndTheGuard)
{
    auto count = [&] { return scalar(*db, QStringLiteral("SELECT count(*) FROM f_doc")).toInt(); };
    try {
        // The exception leaves this block before the commit, so the guard's destructor rolls back
        // and the first, valid INSERT is undone too: the count is 0, not 1.
        Transaction tx(*db);
        db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind) VALUES (1, '01')"));
        db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind) VALUES (1, '01')")); // duplicate: throws
        tx.commit();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errDuplicateKey);
    }
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(db->transactionLevel(), 0);
    {
        Transaction tx(*db);
        db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind) VALUES (1, '01')"));
        db->BeginTrans(); // nested: a savepoint
        db->Execute(QStringLiteral("INSERT INTO f_doc (pat_id, kind) VALUES (2, '01')"));
        // Undoes only the row with pat_id 2 and returns to the outer level, whose commit keeps the
        // row with pat_id 1.
        db->Rollback();
        tx.commit();
    }
    EXPECT_EQ(count(), 1);
    // No transaction is open at this point, so there is nothing to commit.
    EXPECT_EQ(errorOf([&] { db->CommitTrans(); }), 3034);
    // A recordset's writes belong to the transaction too.
    db->BeginTrans();
    auto rs = db->OpenRecordset(QStringLiteral("f_doc"));
    rs->AddNew();
    rs->setValue(QStringLiteral("pat_id"), Value(5));
    rs->setValue(QStringLiteral("kind"), Value("01"));
    rs->Update();
    // The recordset's Update had already succeeded, yet its row goes with the rollback and the
    // count stays at 1.
    db->Rollback();
    EXPECT_EQ(count(), 1);
}

} // namespace
