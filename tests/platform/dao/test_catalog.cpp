// The catalogue: table definitions with their field and index properties,
// and changes to live tables that keep the data.

#include "DaoTestUtil.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;

namespace {

// Gives each test a fresh database with one table, built through the definition objects, and two
// rows for pat_id 7. The tests rely on these rows: the counts, the duplicate keys and the expected
// defaults all follow from them.
class DaoCatalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDatabase(dir);
        TableDef t = db->CreateTableDef(QStringLiteral("m_med_ins_hist"));
        Field id = field(QStringLiteral("id"), dbLong);
        id.Attributes |= dbAutoIncrField;
        t.Fields().Append(id);
        t.Fields().Append(field(QStringLiteral("pat_id"), dbLong, 0, true));
        t.Fields().Append(field(QStringLiteral("med_ins_type"), dbText, 1, false, true));
        Field rate = field(QStringLiteral("rate"), dbInteger);
        rate.DefaultValue = QStringLiteral("0");
        t.Fields().Append(rate);
        // Size 0 leaves the length to the engine; the first test expects it to read back as 255.
        Field label = field(QStringLiteral("label"), dbText, 0);
        // The default is an expression, so a text value carries its own quotes. It reads back as a
        // bare 1.
        label.DefaultValue = QStringLiteral("\"1\"");
        t.Fields().Append(label);
        t.Fields().Append(field(QStringLiteral("valid_thru"), dbDate));
        t.Indexes().Append(index(QStringLiteral("primarykey"), { QStringLiteral("id") }, true));
        // The minus sign asks for descending order on valid_thru and stays part of the name when
        // the index is read back.
        t.Indexes().Append(index(QStringLiteral("unqkey1"),
            { QStringLiteral("pat_id"), QStringLiteral("-valid_thru") }, false, true));
        db->TableDefs().Append(t);
        // Names neither rate, label nor valid_thru, so the first two take their defaults and
        // valid_thru stays Null. That Null keeps this row apart from the next one in unqkey1,
        // although both have pat_id 7.
        db->Execute(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_ins_type) VALUES (7, '1')"));
        db->Execute(QStringLiteral(
            "INSERT INTO m_med_ins_hist (pat_id, med_ins_type, valid_thru) VALUES (7, '2', #2020/03/31#)"));
    }
    // Declared before db, so that it is destroyed after it: the database pointer is released
    // before the folder goes.
    tvn::test::TempDir dir;
    DatabasePtr db;
};

// Reads the table of SetUp back through the catalogue and compares each property with what was
// asked for, including those the engine filled in itself, such as sizes given as 0.
TEST_F(DaoCatalog, DefinitionsReadBackWithTheirProperties)
{
    EXPECT_EQ(db->TableDefs().names(), QStringList { QStringLiteral("m_med_ins_hist") }); // no system tables
    // Looked up in capitals on purpose: names match without regard to case, and Name keeps the
    // spelling of the creation.
    const TableDef t = db->TableDefs()[QStringLiteral("M_MED_INS_HIST")];
    EXPECT_EQ(t.Name, QStringLiteral("m_med_ins_hist"));
    EXPECT_EQ(
        t.Fields().names(), (QStringList { "id", "pat_id", "med_ins_type", "rate", "label", "valid_thru" }));
    const Field& id = t.Fields()[QStringLiteral("id")];
    EXPECT_EQ(id.Type, int(dbLong));
    EXPECT_TRUE(id.autoIncrement());
    const Field& pat = t.Fields()[QStringLiteral("pat_id")];
    EXPECT_TRUE(pat.Required);
    // The field was made with size 0; a Long reports its 4 bytes.
    EXPECT_EQ(pat.Size, 4);
    const Field& type = t.Fields()[QStringLiteral("med_ins_type")];
    EXPECT_EQ(type.Type, int(dbText));
    EXPECT_EQ(type.Size, 1);
    EXPECT_TRUE(type.AllowZeroLength);
    EXPECT_FALSE(type.Required);
    EXPECT_EQ(t.Fields()[QStringLiteral("label")].Size, 255);
    EXPECT_EQ(t.Fields()[QStringLiteral("label")].DefaultValue, QStringLiteral("1"));
    EXPECT_EQ(t.Fields()[QStringLiteral("rate")].DefaultValue, QStringLiteral("0"));
    EXPECT_EQ(t.Fields()[QStringLiteral("valid_thru")].Type, int(dbDate));
    ASSERT_NE(t.Indexes().primary(), nullptr);
    EXPECT_EQ(t.Indexes().primary()->Name, QStringLiteral("primarykey"));
    const Index& u = t.Indexes()[QStringLiteral("unqkey1")];
    EXPECT_TRUE(u.Unique);
    EXPECT_FALSE(u.Primary);
    EXPECT_EQ(u.Fields, (QStringList { "pat_id", "-valid_thru" }));
    EXPECT_EQ(errorOf([&] { t.Fields()[QStringLiteral("nothing")]; }), errItemNotFound);
    // Defaults apply to new rows, and the new record shows them before Update.
    auto rs = db->OpenRecordset(QStringLiteral("m_med_ins_hist"));
    rs->AddNew();
    EXPECT_EQ(rs->value(QStringLiteral("label")), Value("1"));
    // Row 1 was inserted without label and rate, so the stored defaults '1' and 0 join to "1/0".
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT label & '/' & rate FROM m_med_ins_hist WHERE id = 1")),
        Value("1/0"));
    // The same index name may serve another table.
    TableDef other = db->CreateTableDef(QStringLiteral("m_pub_exp_hist"));
    other.Fields().Append(field(QStringLiteral("rowid"), dbLong));
    // SQLite keeps index names unique across a whole database, so a second primarykey works only
    // if the engine keeps the two tables' indexes apart.
    other.Indexes().Append(index(QStringLiteral("primarykey"), { QStringLiteral("rowid") }, true));
    db->TableDefs().Append(other);
    EXPECT_EQ(errorOf([&] { db->TableDefs().Append(db->CreateTableDef(QStringLiteral("m_pub_exp_hist"))); }),
        errTableExists);
}

TEST_F(DaoCatalog, WideningAFieldThroughATemporaryFieldKeepsTheData)
{
    // The way the schema upgrade widens med_ins_type from 1 to 2 characters.
    TableDef t = db->TableDefs()[QStringLiteral("m_med_ins_hist")];
    // The order matters: the values are copied to mit before the old field is deleted, and copied
    // back before mit goes. Deleting first would lose them.
    t.Fields().Append(field(QStringLiteral("mit"), dbText, 2, false, true));
    db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET mit = med_ins_type"));
    t.Fields().Delete(QStringLiteral("med_ins_type"));
    t.Fields().Append(field(QStringLiteral("med_ins_type"), dbText, 2, false, true));
    db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type = mit"));
    t.Fields().Delete(QStringLiteral("mit"));

    // The new med_ins_type was appended, so it now stands last instead of third.
    EXPECT_EQ(
        t.Fields().names(), (QStringList { "id", "pat_id", "rate", "label", "valid_thru", "med_ins_type" }));
    // Fetched anew from the database, so that the stored definition is checked and not just the
    // object t that made the changes.
    EXPECT_EQ(
        db->TableDefs()[QStringLiteral("m_med_ins_hist")].Fields()[QStringLiteral("med_ins_type")].Size, 2);
    EXPECT_EQ(
        scalar(*db, QStringLiteral("SELECT Count(*) FROM m_med_ins_hist WHERE med_ins_type IN ('1', '2')")),
        Value(2));
    // Two characters fit now, and three in the next statement do not. Both rows may hold '12',
    // since unqkey1 does not cover this field.
    db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type = '12'"));
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type = '123'")); }),
        errFieldTooSmall);
    // The indexes survive the changes.
    EXPECT_EQ(errorOf([&] {
        // Repeats the pat_id and valid_thru of the second row of SetUp, so it fails only if
        // unqkey1 is still enforced.
        db->Execute(
            QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, valid_thru) VALUES (7, #2020/03/31#)"));
    }),
        errDuplicateKey);
}

// Walks one live table through a chain of changes, each step building on the last. Refused changes
// are mixed in, and the row count near the end shows that they cost no data.
TEST_F(DaoCatalog, FieldPropertiesAndIndexesChangeOnTheLiveTable)
{
    TableDef t = db->TableDefs()[QStringLiteral("m_med_ins_hist")];
    // A new text field without AllowZeroLength refuses "", until it gets it.
    t.Fields().Append(field(QStringLiteral("planner"), dbText, 10));
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET planner = ''")); }),
        errZeroLength);
    t.Fields().setAllowZeroLength(QStringLiteral("planner"), true);
    db->Execute(QStringLiteral("UPDATE m_med_ins_hist SET planner = ''"));
    EXPECT_EQ(db->RecordsAffected(), 2);
    EXPECT_TRUE(t.Fields()[QStringLiteral("planner")].AllowZeroLength);
    // Required can be taken off.
    t.Fields().setRequired(QStringLiteral("pat_id"), false);
    // Leaves pat_id out, which the field's Required would have refused before. This is the third
    // row, counted below.
    db->Execute(QStringLiteral("INSERT INTO m_med_ins_hist (med_ins_type) VALUES ('3')"));
    // A field in an index cannot be dropped; the index can, and then the field.
    EXPECT_EQ(errorOf([&] { t.Fields().Delete(QStringLiteral("valid_thru")); }), errFieldInIndex);
    // unqkey1 is the index that covers valid_thru, so it has to go before the field can.
    t.Indexes().Delete(QStringLiteral("unqkey1"));
    EXPECT_FALSE(t.Indexes().contains(QStringLiteral("unqkey1")));
    t.Fields().Delete(QStringLiteral("valid_thru"));
    EXPECT_FALSE(
        db->TableDefs()[QStringLiteral("m_med_ins_hist")].Fields().contains(QStringLiteral("valid_thru")));
    // A unique index over duplicates is refused, and the table stays as it was.
    EXPECT_EQ(errorOf([&] {
        // Both rows of SetUp have pat_id 7, so a unique index on that field alone cannot be built.
        t.Indexes().Append(index(QStringLiteral("by_pat"), { QStringLiteral("pat_id") }, false, true));
    }),
        errDuplicateKey);
    EXPECT_FALSE(
        db->TableDefs()[QStringLiteral("m_med_ins_hist")].Indexes().contains(QStringLiteral("by_pat")));
    // The table already has primarykey as its primary index, and a second one is refused.
    EXPECT_EQ(errorOf([&] {
        t.Indexes().Append(index(QStringLiteral("pk2"), { QStringLiteral("pat_id") }, true));
    }),
        3283);
    // Differs from pat_id only in case, which counts as the same name.
    EXPECT_EQ(errorOf([&] { t.Fields().Append(field(QStringLiteral("PAT_ID"), dbLong)); }), errFieldExists);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Count(*) FROM m_med_ins_hist")), Value(3));
    db->TableDefs().Delete(QStringLiteral("m_med_ins_hist"));
    EXPECT_FALSE(db->TableDefs().contains(QStringLiteral("m_med_ins_hist")));
}

// Here the table comes from SQL text instead of definition objects; the length limits must hold
// all the same.
TEST_F(DaoCatalog, TablesMadeBySqlGetTheRulesToo)
{
    db->Execute(QStringLiteral("CREATE TABLE t_sql (code TEXT(3) COLLATE NOCASE, n INTEGER)"));
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("INSERT INTO t_sql (code) VALUES ('abcd')")); }),
        errFieldTooSmall);
    const TableDef t = db->TableDefs()[QStringLiteral("t_sql")];
    EXPECT_EQ(t.Fields()[QStringLiteral("code")].Size, 3);
    // A column declared INTEGER in SQL reads back as a Long.
    EXPECT_EQ(t.Fields()[QStringLiteral("n")].Type, int(dbLong));
    // SQL that drops a column meets no rule trigger on the way; the rules follow.
    db->Execute(QStringLiteral("ALTER TABLE t_sql DROP COLUMN code"));
    db->Execute(QStringLiteral("ALTER TABLE t_sql ADD COLUMN code2 TEXT(2) COLLATE NOCASE"));
    // Three characters against the limit of 2: the column added after the drop is held to its own
    // size.
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("INSERT INTO t_sql (code2) VALUES ('abc')")); }),
        errFieldTooSmall);
}

} // namespace
