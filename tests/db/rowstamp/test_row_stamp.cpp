/*
 * Checks that RowStamp, a value computed from the rows of a query, differs once those rows change
 * and is equal again once they are changed back. The fixture keeps one connection open for reading
 * stamps, while the changes come from outside through ChangeOnOtherPc. Stamps are compared over
 * whole rows and over a list of named columns.
 */
#include "db/RowStamp.h"
#include "tests/support/DbTest.h"
#include "tests/support/OtherPc.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;
using db::RowStamp;

namespace {

class RowStampTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the connection below needs its database.
        DbTest::SetUp();
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        for (const char* no : { "1", "2", "3" })
            conn->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES (?, 'n')"),
                dao::dbFailOnError, { QString::fromLatin1(no) });
    }
    void TearDown() override
    {
        // Lets go of the connection before the base class clears up the database behind it.
        conn.reset();
        DbTest::TearDown();
    }
    RowStamp all(const char* order = "insr_no")
    {
        // The order goes into the SQL text itself, because a bound parameter would be a constant
        // value and not a column to sort by.
        return RowStamp::Read(*conn, QStringLiteral("SELECT * FROM m_insr ORDER BY %1").arg(order));
    }
    dao::DatabasePtr conn;
};

} // namespace

// The rows' order does not count; every change of the rows does, a null
// becoming an empty text included, and one made by another program too.
TEST_F(RowStampTest, TellsEveryChangeOfTheRowsButTheirOrder)
{
    const RowStamp loaded = all();
    EXPECT_EQ(loaded.rowCount(), 3);
    EXPECT_EQ(all("insr_no DESC"), loaded);

    // Each undo brings the rows back to what was loaded, so every entry starts from the same three
    // rows.
    const struct {
        const char* name;
        const char* change;
        const char* undo;
    } changes[] = {
        { "a value", "UPDATE m_insr SET insr_nm = 'm' WHERE insr_no = '2'",
            "UPDATE m_insr SET insr_nm = 'n' WHERE insr_no = '2'" },
        { "null to empty", "UPDATE m_insr SET insr_tel = '' WHERE insr_no = '3'",
            "UPDATE m_insr SET insr_tel = NULL WHERE insr_no = '3'" },
        { "a row added", "INSERT INTO m_insr (insr_no, insr_nm) VALUES ('4', 'n')",
            "DELETE FROM m_insr WHERE insr_no = '4'" },
        { "a row deleted", "DELETE FROM m_insr WHERE insr_no = '1'",
            "INSERT INTO m_insr (insr_no, insr_nm) VALUES ('1', 'n')" },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Exactly one row must have changed; a statement that met no row would make the comparison
        // after it worthless.
        ASSERT_EQ(ChangeOnOtherPc(dbPath, QString::fromLatin1(c.change)), 1);
        EXPECT_NE(all(), loaded);
        ASSERT_EQ(ChangeOnOtherPc(dbPath, QString::fromLatin1(c.undo)), 1);
        // Even the row deleted and inserted again gives the old stamp: what counts is what the
        // rows hold, not that they were touched.
        EXPECT_EQ(all(), loaded);
    }
}

TEST_F(RowStampTest, NoRowsIsTheStampOfARecordNotStoredAndOnlyTheColumnsNamedCount)
{
    const QString one = QStringLiteral("SELECT * FROM m_insr WHERE insr_no = ?");
    EXPECT_EQ(RowStamp::Read(*conn, one, { "9" }), RowStamp());
    const RowStamp whole = RowStamp::Read(*conn, one, { "1" });
    EXPECT_NE(whole, RowStamp());
    const QStringList named { QStringLiteral("insr_no"), QStringLiteral("insr_nm") };
    RowStamp fromRow;
    // Adding a row by hand with the same column names must give the same stamp as Read does for
    // that row.
    fromRow.addRow(*conn->OpenRecordset(QStringLiteral("SELECT * FROM m_insr WHERE insr_no = '1'")), named);
    EXPECT_EQ(RowStamp::Read(*conn, one, { "1" }, named), fromRow);

    ASSERT_EQ(ChangeOnOtherPc(dbPath, QStringLiteral("UPDATE m_insr SET insr_tel = ? WHERE insr_no = ?"),
                  { QStringLiteral("03"), QStringLiteral("1") }),
        1);
    // The telephone number is outside the named columns, so the stamp of the whole row changes
    // while the named one stays equal.
    EXPECT_NE(RowStamp::Read(*conn, one, { "1" }), whole);
    EXPECT_EQ(RowStamp::Read(*conn, one, { "1" }, named), fromRow);
}
