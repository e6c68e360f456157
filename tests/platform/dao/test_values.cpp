// Values through the layer: how each Jet type is written, stored and read
// back, and Jet's rules for text fields on every write path.

#include "DaoTestUtil.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;

namespace {

// GoogleTest builds a fresh fixture for each test, so every test starts with an empty t_values in
// a temporary folder of its own. The table has one column for each Jet type the cases below
// exercise, and tests reach it through recordsets, through Execute, or through rawText where a
// value must get in as plain SQL puts it.
class DaoValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDatabase(dir);
        TableDef t = db->CreateTableDef(QStringLiteral("t_values"));
        Field id = field(QStringLiteral("id"), dbLong);
        // The tests insert rows without giving an id, which works because the column numbers
        // itself.
        id.Attributes |= dbAutoIncrField;
        t.Fields().Append(id);
        // Size 8 is just enough for the longest text stored here, '2024/1/5'; a longer sample
        // needs a larger size.
        t.Fields().Append(field(QStringLiteral("code"), dbText, 8, false, true));
        // A memo is declared with size 0, which sets no limit: the 3000-character case below
        // passes through it.
        t.Fields().Append(field(QStringLiteral("memo"), dbMemo, 0, false, true));
        t.Fields().Append(field(QStringLiteral("b"), dbByte));
        t.Fields().Append(field(QStringLiteral("i"), dbInteger));
        t.Fields().Append(field(QStringLiteral("n"), dbLong));
        t.Fields().Append(field(QStringLiteral("amount"), dbCurrency));
        t.Fields().Append(field(QStringLiteral("rate"), dbDouble));
        t.Fields().Append(field(QStringLiteral("day"), dbDate));
        t.Fields().Append(field(QStringLiteral("flag"), dbBoolean));
        t.Indexes().Append(index(QStringLiteral("pk"), { QStringLiteral("id") }, true));
        db->TableDefs().Append(t);
    }

    // Writes v into the field through a recordset and reads it back from a new one.
    Value roundTrip(const QString& f, const Value& v)
    {
        // Emptying the table first leaves the row written below as the only one, so the SELECT
        // needs no WHERE and its first row is the right one.
        db->Execute(QStringLiteral("DELETE FROM t_values"));
        {
            // The inner block ends this recordset before the reading one is opened, so the value
            // returned comes from the stored row and not from the recordset that was given it.
            auto rs = db->OpenRecordset(QStringLiteral("t_values"));
            rs->AddNew();
            rs->setValue(f, v);
            rs->Update();
        }
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM t_values"), dbOpenSnapshot);
        return rs->value(f);
    }

    // Members are destroyed in reverse order of declaration, so db is released before the folder
    // that holds its file. Keep dir declared first.
    tvn::test::TempDir dir;
    DatabasePtr db;
};

// `in` is what the caller sets and `out` what a new recordset must give back. They differ where
// the column's type converts the value, as text "12" into a long gives the number 12.
struct RoundTripCase {
    const char* name;
    const char* field;
    Value in;
    Value out;
};

TEST_F(DaoValues, EachTypeReadsBackAsItsJetType)
{
    const DateTime day = DateTime::fromDate(QDate(2024, 1, 5));
    const DateTime moment = DateTime::fromDateTime(QDate(2024, 1, 5), QTime(9, 30, 0));
    // Currency::fromRaw counts in units of 1/10000, so raw 12345678 is 1234.5678 and raw 3000 is
    // 0.3. The sum 0.1 + 0.2 is 0.30000000000000004 as a double and must still land on raw 3000.
    // Rounding to a whole number goes half to even: 2.5 becomes 2, not 3.
    const RoundTripCase cases[] = {
        { "text keeps leading zeros", "code", Value("0123"), Value("0123") },
        { "number into text", "code", Value(12), Value("12") },
        { "memo", "memo", Value(QString(3000, QChar(u'あ'))), Value(QString(3000, QChar(u'あ'))) },
        { "text into long", "n", Value("12"), Value(12) },
        { "double into long rounds half to even", "n", Value(2.5), Value(2) },
        { "byte", "b", Value(255), Value(255) },
        { "integer", "i", Value(-32768), Value(-32768) },
        { "currency exact", "amount", Value(Currency::fromRaw(12345678)),
            Value(Currency::fromRaw(12345678)) },
        { "currency from text", "amount", Value("0.3"), Value(Currency::fromRaw(3000)) },
        { "currency from a sum of doubles", "amount", Value(0.1 + 0.2), Value(Currency::fromRaw(3000)) },
        { "double", "rate", Value(0.125), Value(0.125) },
        { "date", "day", Value(day), Value(day) },
        { "date with time", "day", Value(moment), Value(moment) },
        { "date from text", "day", Value("2024/01/05"), Value(day) },
        { "yes", "flag", Value(true), Value(true) },
        { "no", "flag", Value(false), Value(false) },
        { "yes from -1", "flag", Value(-1), Value(true) },
        { "null", "n", Value(), Value() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTrip(QString::fromLatin1(c.field), c.in), c.out) << c.name;
}

TEST_F(DaoValues, StorageFormsAreJetsAndCurrencyRoundsOnRead)
{
    db->Execute(QStringLiteral("INSERT INTO t_values (day, flag, amount, code) VALUES (?, ?, ?, ?)"),
        dbFailOnError,
        { Value(DateTime::fromDate(QDate(2024, 1, 5))), Value(true), Value(Currency::fromRaw(15000)),
            Value("0123") });
    // Plain SQL shows the stored forms that a recordset would convert: the date is ISO text with
    // no time part, True is -1, the currency amount is a REAL, and the text keeps its leading
    // zero.
    EXPECT_EQ(rawText(*db, "SELECT day || '|' || flag || '|' || typeof(amount) || '|' || code FROM t_values"),
        QStringLiteral("2024-01-05|-1|real|0123"));
    // A REAL that is not a whole number of 1/10000 reads back rounded.
    db->Execute(QStringLiteral("UPDATE t_values SET amount = 0.30000000000000004"));
    auto rs = db->OpenRecordset(QStringLiteral("t_values"));
    // 0.30000000000000004 times 10000 rounds to 3000, so the exact comparison with raw 3000 holds
    // although the stored double is not 0.3.
    EXPECT_EQ(rs->value(QStringLiteral("amount")), Value(Currency::fromRaw(3000)));
    // Text comparison ignores case, as in Jet.
    db->Execute(QStringLiteral("UPDATE t_values SET code = 'abc'"));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM t_values WHERE code = 'ABC'")), Value(1));
}

// A REAL in a whole-number column beyond every whole number reads as the
// number it is, not as a made-up one; whole-number reads of it refuse it.
TEST_F(DaoValues, ARealBeyondEveryWholeNumberInALongColumnReadsAsItIs)
{
    // The largest 64-bit whole number is about 9.22e18, so 9.3e18 checks just past the edge and
    // the other two far beyond it on both sides.
    for (const double stored : { 1e300, -1e300, 9.3e18 }) {
        SCOPED_TRACE(stored);
        db->Execute(QStringLiteral("DELETE FROM t_values"));
        db->Execute(QStringLiteral("INSERT INTO t_values (n) VALUES (?)"), dbFailOnError, { Value(stored) });
        auto rs = db->OpenRecordset(QStringLiteral("t_values"));
        const Value read = rs->value(QStringLiteral("n"));
        EXPECT_EQ(read, Value(stored));
        // The Value keeps the double, so the refusal comes from the conversion: toInt throws
        // instead of clamping or wrapping.
        EXPECT_THROW(read.toInt(), std::overflow_error);
    }
}

// A whole-number column holding a REAL reads rounded, as Jet stored it; its
// stored value is the REAL itself, in a snapshot read again and in a table
// recordset, until a write of that column, through the recordset or by
// another program, replaces it. A whole number, a text and null read the
// same both ways.
TEST_F(DaoValues, AWholeNumberColumnsStoredValueIsTheNumberItHolds)
{
    // The row goes in by plain SQL because a recordset would round 7.5 before storing it. The ids
    // run from 1 to 5 in the order of the table of expectations below, which is matched by
    // position.
    rawText(*db, "INSERT INTO t_values (id, n) VALUES (1, 7.5), (2, 7), (3, NULL), (4, '7割'), (5, -0.4)");
    // `read` is what value() gives and `stored` what storedValue() gives. Half to even takes 7.5
    // up to 8, since 8 is the even neighbour, and -0.4 to 0.
    const struct {
        const char* name;
        Value read;
        Value stored;
    } rows[] = {
        { "a fraction", Value(8), Value(7.5) },
        { "a whole number", Value(7), Value(7) },
        { "null", Value(), Value() },
        { "a text", Value("7割"), Value("7割") },
        { "a fraction below zero", Value(0), Value(-0.4) },
    };
    // Needs a recordset standing on its first row and leaves it past the last one, hence the
    // MoveFirst before each further use. A failed ASSERT here leaves only the lambda, and the test
    // goes on.
    const auto readAll = [&rows](Recordset& rs, const char* how) {
        for (const auto& row : rows) {
            ASSERT_FALSE(rs.Eof()) << how;
            EXPECT_EQ(rs.value(QStringLiteral("n")), row.read) << how << ": " << row.name;
            EXPECT_EQ(rs.storedValue(QStringLiteral("n")), row.stored) << how << ": " << row.name;
            rs.MoveNext();
        }
    };
    auto snapshot
        = db->OpenRecordset(QStringLiteral("SELECT id, n FROM t_values ORDER BY id"), dbOpenSnapshot);
    readAll(*snapshot, "snapshot");
    snapshot->MoveFirst();
    readAll(*snapshot, "snapshot read again");
    // Opened by table name with no ORDER BY, so the position-by-position check also needs the rows
    // to come in id order.
    auto table = db->OpenRecordset(QStringLiteral("t_values"));
    readAll(*table, "table");
    table->MoveFirst();
    // Back on row 1, which holds 7.5. Writing only code must not put the rounded 8 into n; the
    // second edit, which does set n, must make the stored value 9.
    table->Edit();
    table->setValue(QStringLiteral("code"), Value("a"));
    table->Update();
    EXPECT_EQ(table->storedValue(QStringLiteral("n")), Value(7.5)) << "another column written";
    table->Edit();
    table->setValue(QStringLiteral("n"), Value(9));
    table->Update();
    EXPECT_EQ(table->storedValue(QStringLiteral("n")), Value(9)) << "the column written";
    // The table recordset reads its row again when it comes back to it from
    // another.
    const auto writtenElsewhere = [&](const char* sql) {
        // The change bypasses the recordset, which has to stand on row 1 here. Stepping to row 2
        // and back brings about the new read; the id check confirms that it really left the row.
        rawText(*db, sql);
        table->MoveNext();
        EXPECT_EQ(table->value(QStringLiteral("id")), Value(2));
        table->MovePrevious();
        return table->storedValue(QStringLiteral("n"));
    };
    EXPECT_EQ(writtenElsewhere("UPDATE t_values SET n = 6.5 WHERE id = 1"), Value(6.5));
    // The column held 6.5 just before, so a REAL remembered from the earlier read would show up
    // here in place of 6.
    EXPECT_EQ(writtenElsewhere("UPDATE t_values SET n = 6 WHERE id = 1"), Value(6))
        << "a REAL written over by another program";
}

// A date column holding a number that is no date (outside the years 100 to
// 9999) opens and reads as the number it is, as one holding an unreadable
// text reads as its text, never as a made-up date; a write of another
// column of the row keeps it as stored. The layer's own date columns have
// TEXT affinity; a number stays a number in one another program declared
// DATETIME.
TEST(DaoStoredValues, ANumberThatIsNoDateInADateColumnReadsAndStaysAsStored)
{
    tvn::test::TempDir dir;
    // This must be the name newDatabase gives its file, because the same database is opened again
    // by this path below.
    const QString path = dir.file(QStringLiteral("data.tvn"));
    {
        DatabasePtr db = newDatabase(dir);
        rawText(*db, "CREATE TABLE t_dates (id INTEGER PRIMARY KEY, day DATETIME, n LONG INTEGER)");
        // SQLite reads 1e999 as infinity, as it is too large for a double. Day number 2958465 is
        // 9999-12-31, so 2958465.5 is noon on the last valid day and 2958466.5 is already past the
        // range.
        rawText(*db,
            "INSERT INTO t_dates (id, day, n) VALUES (1, 1e300, 0), (2, -1e300, 0), (3, 1e999, 0), "
            "(4, 2958466.5, 0), (5, 3000000, 0), (6, 'tomorrow', 0), (7, 2958465.5, 0)");
        // The reads below go through a second connection, which finds the table in the file rather
        // than having created it.
        db->Close();
    }
    const struct {
        const char* name;
        Value read;
    } rows[] = {
        { "far beyond", Value(1e300) },
        { "far before", Value(-1e300) },
        { "infinity", Value(std::numeric_limits<double>::infinity()) },
        { "the day after 9999-12-31", Value(2958466.5) },
        { "a whole number past 9999-12-31", Value(3000000) },
        { "an unreadable text", Value("tomorrow") },
        { "9999-12-31 as a number", Value(DateTime::fromDateTime(QDate(9999, 12, 31), QTime(12, 0))) },
    };
    DatabasePtr db = DBEngine::defaultWorkspace().OpenDatabase(path);
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM t_dates ORDER BY id"));
        // Field 1 is day, after id. The column still reports the date type although most of its
        // values are no dates, so callers must look at the value and not just at the field type.
        ASSERT_EQ(rs->fieldInfo(1).Type, int(dbDate));
        for (const auto& row : rows) {
            ASSERT_FALSE(rs->Eof());
            EXPECT_EQ(rs->value(QStringLiteral("day")), row.read) << row.name;
            // toDate() gives an empty result for whatever is not a date, so only the last row,
            // 9999-12-31 at noon, may convert.
            EXPECT_EQ(bool(rs->value(QStringLiteral("day")).toDate()), row.read.isDate()) << row.name;
            // Each row is updated through n alone, which gives the layer a chance to write day
            // back in a changed form; the snapshot below shows whether it did.
            rs->Edit();
            rs->setValue(QStringLiteral("n"), Value(1));
            rs->Update();
            rs->MoveNext();
        }
    }
    auto rs = db->OpenRecordset(QStringLiteral("SELECT day, n FROM t_dates ORDER BY id"), dbOpenSnapshot);
    for (const auto& row : rows) {
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->value(0), row.read) << row.name;
        // A 1 here proves that the update reached the row, without which the unchanged day would
        // prove nothing.
        EXPECT_EQ(rs->value(1), Value(1)) << row.name;
        rs->MoveNext();
    }
}

TEST_F(DaoValues, ExpressionColumnsComeBackByStorageClassAndIsoTextAsDate)
{
    db->Execute(QStringLiteral("INSERT INTO t_values (day, n, code) VALUES (#2024/01/05#, 7, '2024/1/5')"));
    // An expression has no declared type, so its value is judged by what comes back: Max(day)
    // yields '2024-01-05', which is taken for a date, while code & '' yields '2024/1/5', which is
    // not in ISO form and stays text.
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT Max(day) AS d, n * 2 AS twice, code & '' AS c, rate FROM t_values"),
        dbOpenSnapshot);
    EXPECT_EQ(rs->value(QStringLiteral("d")), Value(DateTime::fromDate(QDate(2024, 1, 5))));
    EXPECT_EQ(rs->value(QStringLiteral("twice")), Value(14));
    EXPECT_EQ(rs->value(QStringLiteral("c")), Value("2024/1/5"));
    // Type 0 stands for an expression without a declared type; rate is a plain column and keeps
    // dbDouble, even though its value in this row is null.
    EXPECT_EQ(rs->fieldInfo(0).Type, 0);
    EXPECT_EQ(rs->fieldInfo(3).Type, int(dbDouble));
}

TEST_F(DaoValues, ValuesThatDoNotFitAreRefused)
{
    struct Case {
        const char* name;
        const char* field;
        Value v;
        int error;
    } cases[] = {
        { "text into long", "n", Value("abc"), errTypeConversion },
        { "empty text into long", "n", Value(""), errTypeConversion },
        { "byte overflow", "b", Value(256), errNumericOverflow },
        { "integer overflow", "i", Value(40000), errNumericOverflow },
        { "not a date", "day", Value("tomorrow"), errTypeConversion },
        { "a number past 9999-12-31 as a date", "day", Value(2958466.0), errTypeConversion },
        { "a number beyond every date", "day", Value(1e300), errTypeConversion },
        { "not yes/no", "flag", Value("maybe"), errTypeConversion },
    };
    // setValue itself refuses these values, before any Update, so one pending new row serves all
    // the cases and is never saved.
    auto rs = db->OpenRecordset(QStringLiteral("t_values"));
    rs->AddNew();
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { rs->setValue(QString::fromLatin1(c.field), c.v); }), c.error) << c.name;
}

// ---- Jet's rules for text fields --------------------------------------------

class DaoTextRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDatabase(dir);
        TableDef t = db->CreateTableDef(QStringLiteral("m_rule"));
        // The last two arguments are Required and AllowZeroLength: code refuses Null, name accepts
        // Null but not "", and note accepts both.
        t.Fields().Append(field(QStringLiteral("code"), dbText, 4, true, false));
        t.Fields().Append(field(QStringLiteral("name"), dbText, 10, false, false));
        t.Fields().Append(field(QStringLiteral("note"), dbText, 10, false, true));
        t.Fields().Append(field(QStringLiteral("remark"), dbMemo, 0, false, false));
        t.Indexes().Append(index(QStringLiteral("pk"), { QStringLiteral("code") }, true));
        db->TableDefs().Append(t);
        // This row is what the duplicate-key cases collide with, and its name 'x' is what the
        // refused updates must leave in place.
        db->Execute(QStringLiteral("INSERT INTO m_rule (code, name) VALUES ('A001', 'x')"));
    }
    tvn::test::TempDir dir;
    DatabasePtr db;
};

// One row to insert and the error expected from it, where 0 means that it is accepted. `name` is
// only the label of the case; the text for the name column is in nameValue.
struct RuleCase {
    const char* name;
    Value code;
    Value nameValue;
    Value note;
    Value remark;
    int error;
};

// Both the recordset test and the SQL test run these cases, so the two write paths must give the
// same error for the same row. Ten characters fit name and eleven do not; ten kana fit as well,
// though they take 30 bytes in UTF-8.
const RuleCase kRuleCases[] = {
    { "fits", Value("B001"), Value("0123456789"), Value(""), Value("long text"), 0 },
    { "longer than the size", Value("B001"), Value("0123456789X"), Value(), Value(), errFieldTooSmall },
    { "size counts characters", Value("B001"), Value(u"あいうえおかきくけこ"), Value(), Value(), 0 },
    { "empty text without AllowZeroLength", Value("B001"), Value(""), Value(), Value(), errZeroLength },
    { "empty memo without AllowZeroLength", Value("B001"), Value(), Value(), Value(""), errZeroLength },
    { "null in a required field", Value(), Value("x"), Value(), Value(), errRequiredNull },
    { "duplicate primary key", Value("A001"), Value("y"), Value(), Value(), errDuplicateKey },
    { "duplicate differing in case only", Value("a001"), Value("y"), Value(), Value(), errDuplicateKey },
};

TEST_F(DaoTextRules, RecordsetUpdateKeepsTheRules)
{
    for (const auto& c : kRuleCases) {
        // Removes the B001 row of an accepted case, which would otherwise make the next B001 a
        // duplicate, and keeps A001 for the cases that need one.
        db->Execute(QStringLiteral("DELETE FROM m_rule WHERE code <> 'A001'"));
        auto rs = db->OpenRecordset(QStringLiteral("m_rule"));
        rs->AddNew();
        rs->setValue(QStringLiteral("code"), c.code);
        rs->setValue(QStringLiteral("name"), c.nameValue);
        rs->setValue(QStringLiteral("note"), c.note);
        rs->setValue(QStringLiteral("remark"), c.remark);
        // Only Update is inside errorOf: these rules are checked when the row is saved, and a
        // setValue that threw would fail the test. Type conversion errors, in contrast, come from
        // setValue.
        EXPECT_EQ(errorOf([&] { rs->Update(); }), c.error) << c.name;
        // A001 is always there, so a refused row leaves a count of 1 and an accepted one makes it
        // 2.
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM m_rule")), Value(c.error ? 1 : 2))
            << c.name;
    }
}

TEST_F(DaoTextRules, ExecuteInsertAndUpdateKeepTheRules)
{
    for (const auto& c : kRuleCases) {
        db->Execute(QStringLiteral("DELETE FROM m_rule WHERE code <> 'A001'"));
        const int error = errorOf([&] {
            db->Execute(QStringLiteral("INSERT INTO m_rule (code, name, note, remark) VALUES (?, ?, ?, ?)"),
                dbFailOnError, { c.code, c.nameValue, c.note, c.remark });
        });
        EXPECT_EQ(error, c.error) << c.name;
    }
    // The updates below have no WHERE, so the table must hold just the A001 row for the checks on
    // it to be clear.
    db->Execute(QStringLiteral("DELETE FROM m_rule WHERE code <> 'A001'"));
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE m_rule SET name = '01234567890'")); }),
        errFieldTooSmall);
    // In Jet's SQL a pair of double quotes is an empty text, so this must fail just as the ''
    // further down does.
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE m_rule SET name = \"\"")); }), errZeroLength);
    EXPECT_EQ(
        errorOf([&] { db->Execute(QStringLiteral("UPDATE m_rule SET code = Null")); }), errRequiredNull);
    // A refused statement must not leave a count behind from itself or from the DELETE before it.
    EXPECT_EQ(db->RecordsAffected(), 0);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT name FROM m_rule")), Value("x"));
    // The error names the field.
    EXPECT_TRUE(descriptionOf([&] {
        db->Execute(QStringLiteral("UPDATE m_rule SET name = ''"));
    }).contains(QStringLiteral("name")));
}

TEST_F(DaoTextRules, RecordsetEditKeepsTheRules)
{
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM m_rule"));
    rs->Edit();
    rs->setValue(QStringLiteral("name"), Value(""));
    EXPECT_EQ(errorOf([&] { rs->Update(); }), errZeroLength);
    // The failed Update leaves the edit pending with "" in name; cancelling it brings back the
    // stored 'x'.
    rs->CancelUpdate();
    EXPECT_EQ(rs->value(QStringLiteral("name")), Value("x"));
}

} // namespace
