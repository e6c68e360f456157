/*
 * Runs the database upgrade on real SQLite files in a temporary folder and checks what it leaves
 * behind. A test first shapes data.tvn, either with prepare(), which rebuilds it as an earlier
 * version, or by taking tables, fields or rows out of the fresh current file. It then runs the
 * whole chain through upgrade(), UpgradeDataBase() or OpenAndUpgradeDB(), or one step through
 * runStep() or a direct call, and reads the result back with SQL. Hooks, the list dialog handler
 * and the fixed clock are shared by the whole process, so they are set before the run, and the
 * fixture's TearDown() clears them.
 */
#include "common/ListDialog.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "db/ShippedMasters.h"
#include "db/Upgrade.h"
#include "db/UpgradeSteps.h"
#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"
#include "tests/db/upgrade/OldDatabase.h"
#include "tests/db/upgrade/UpgradeFixture.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::db;
using tvn::test::DbWarnings;
using tvn::test::differences;
using tvn::test::s;
using tvn::test::shape;
using tvn::test::Upgrade;
using tvn::win::ScriptedMessages;

namespace {
// Joins two flag setters under the signature that runStep() takes. The stored version is ignored,
// and the flag of kind 31 is only tried when that of kind 43 succeeded.
bool SetPvdSvc43Flag_(dao::DatabasePtr& db, const QString&)
{
    return SetPvdSvc43Flag(db) && SetPvdSvc31Flag(db);
}
}

namespace {

// Counts the statements a connection runs and keeps those that write.
struct StatementTrace {
    int count = 0;
    // Reads of sqlite_master for one table by name, which is how the loading of a table's
    // definition shows in the trace.
    int tableLoads = 0;
    // SELECTs on the program's own tables; reads of the schema and of tvn_sys_ tables are left out
    // so that the limit in the test counts data reads alone.
    QStringList lookups;
    // Statements that SQLite does not class as read-only, without those that begin or commit a
    // transaction. An upgrade of a current file must leave this empty.
    QStringList writes;
    // Static because SQLite takes a plain function pointer; the object comes back through ctx, as
    // attach() passed it. For SQLITE_TRACE_STMT the third argument is the prepared statement.
    static int callback(unsigned, void* ctx, void* stmt, void*)
    {
        auto* self = static_cast<StatementTrace*>(ctx);
        // sqlite3_sql gives the text as prepared, with its parameters still written as ?, which
        // the comparison with "name=?" below relies on. Trimming lets the startsWith tests hold
        // for SQL with leading blanks.
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).trimmed();
        ++self->count;
        // Setting TVN_TRACE_SQL in the environment prints each statement, which helps to find the
        // one that broke a limit.
        if (qEnvironmentVariableIsSet("TVN_TRACE_SQL"))
            fprintf(stderr, "%s\n", qPrintable(sql));
        // Each step's transaction begins and ends; it writes nothing unless the step does.
        const bool transactionControl
            = sql.startsWith(QLatin1String("BEGIN")) || sql == QLatin1String("COMMIT");
        // SQLite reports BEGIN IMMEDIATE as not read-only, so without the second condition a
        // step's empty transaction would be listed as a write. The order of the branches matters
        // too: a write that contains a SELECT ends here and is not taken for a lookup.
        if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(stmt)) && !transactionControl)
            self->writes << sql;
        else if (sql.contains(QLatin1String("FROM sqlite_master WHERE type='table' AND name=?")))
            ++self->tableLoads;
        else if (sql.startsWith(QLatin1String("SELECT")) && !sql.contains(QLatin1String("pragma_"))
            && !sql.contains(QLatin1String("sqlite_master")) && !sql.contains(QLatin1String("tvn_sys_")))
            self->lookups << sql;
        // SQLite's interface asks trace callbacks to return zero.
        return 0;
    }
    // The connection keeps a bare pointer to this object, so detach() must come before the object
    // goes away.
    void attach(dao::Database& db)
    {
        // A connection has one trace callback; this call replaces one set earlier.
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &StatementTrace::callback, this);
    }
    // A zero mask with a null callback switches the tracing off.
    void detach(dao::Database& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); }
};

// Hashes the whole content, so two equal results mean that not one byte changed, the file header
// included.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Versions are compared as texts, not as numbers. The upgrade steps depend on this order, above
// all for versions with a letter, for the empty version and for the text that stands for an
// unknown version.
TEST(UpgradeVersions, CompareAsTextsCharacterByCharacter)
{
    // A text that is the beginning of another sorts below it, so "3." lies under every version
    // that starts with "3.".
    EXPECT_TRUE(versionBelow(QStringLiteral("3."), QStringLiteral("3.00.00")));
    // The texts part at their seventh character, "3" against "4"; the letter b after it is never
    // looked at.
    EXPECT_TRUE(versionBelow(QStringLiteral("2.01.03b"), QStringLiteral("2.01.04")));
    EXPECT_TRUE(versionBelow(QStringLiteral("4.00.01"), QStringLiteral("4.00.01a")));
    EXPECT_TRUE(versionBelow(QStringLiteral("4.00.01a"), QStringLiteral("4.00.02")));
    // An empty version is below all others, so a file whose version row holds no value gets every
    // step that tests for an older version.
    EXPECT_TRUE(versionBelow(QStringLiteral(""), QStringLiteral("1.00.02")));
    // The half-width katakana lie far above the digits in Unicode, so the unknown version counts
    // as newer than any number. Steps that ask for an older version therefore pass over such a
    // file.
    EXPECT_FALSE(versionBelow(QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明"), QStringLiteral("5.00.07")));
    // versionAtMost includes the version itself.
    EXPECT_TRUE(versionAtMost(QStringLiteral("4.01.06"), QStringLiteral("4.01.06")));
}

// A file of each earlier version reaches the current schema and version.
struct OldVersionCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // The version to build the file for; the empty text gives a version row whose value is null.
    const char* version;
};

// Upgrade already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class UpgradeFromVersion : public Upgrade, public ::testing::WithParamInterface<OldVersionCase> { };

TEST_P(UpgradeFromVersion, ReachesTheCurrentSchema)
{
    prepare(QString::fromLatin1(GetParam().version));
    // Made before the run so that a message box shown by a step is recorded here; the test expects
    // none.
    ScriptedMessages msgs;
    QStringList shown;
    // Starts from baseHooks() because setUpgradeHooks() sets all hooks together; with an empty set
    // the compaction would reopen the file without the faster sync setting.
    UpgradeHooks hooks = baseHooks();
    hooks.showVersion = [&](const QString& v) { shown << v; };
    setUpgradeHooks(hooks);
    // Made after prepare(), so that only warnings of the upgrade itself are collected.
    DbWarnings warnings;

    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join(u'\n').toStdString();
    // Comparing the whole list also proves that the version is shown once and that no version in
    // between is shown.
    EXPECT_EQ(shown, QStringList { kCurrentSchemaVersion });
    EXPECT_TRUE(msgs.asked().isEmpty()) << msgs.prompts().join(u'\n').toStdString();
    auto db = open();
    // The comparison goes both ways: it names fields that are absent or of another type or size,
    // and fields that should have been removed. shape() walks the tables of the current schema
    // only, so a leftover table does not appear here.
    const QStringList diff = differences(currentShape(), shape(*db));
    EXPECT_TRUE(diff.isEmpty()) << diff.join(u'\n').toStdString();
    // 3.02.11 ran for every file below it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp WHERE pub_exp_no IN (5401, 5402, 6201)"))
                  .toInt(),
        3);
}

// The last argument builds the test names from the name field, because a version's dots are not
// allowed in them. One case then reads
// Versions/UpgradeFromVersion.ReachesTheCurrentSchema/At3_02_05.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromVersion,
    ::testing::Values(OldVersionCase { "NullVersion", "" }, OldVersionCase { "At2_01_04", "2.01.04" },
        OldVersionCase { "At3_02_05", "3.02.05" }, OldVersionCase { "At4_09_20", "4.09.20" }),
    [](const auto& info) { return std::string(info.param.name); });

// A start with a current file is the everyday case, so it must cost few reads and must not write
// at all.
TEST_F(Upgrade, CurrentDatabasePassesUnchangedWithAFewReads)
{
    auto db = open();
    // Taken before the run starts; the counterpart below is taken after Close(), when nothing of
    // this connection can still be waiting to be written.
    const QByteArray before = fileHash(dbPath);
    StatementTrace trace;
    trace.attach(*db);
    EXPECT_EQ(UpgradeDataBase(db), kCurrentSchemaVersion);
    // The trace is declared after db and so is destroyed first; detaching here keeps the
    // connection from calling an object that is gone.
    trace.detach(*db);
    db->Close();
    EXPECT_TRUE(trace.writes.isEmpty()) << trace.writes.join(u'\n').toStdString();
    // Whether a table or field exists is read from the schema SQLite holds;
    // only the tables whose fields' permission of the empty text the steps
    // check (f08sub, print_work01) and the tables of the version row and the
    // key rows are loaded. Then the version row twice and three key rows.
    EXPECT_LE(trace.tableLoads, 5);
    EXPECT_LE(trace.lookups.size(), 5) << trace.lookups.join(u'\n').toStdString();
    EXPECT_EQ(fileHash(dbPath), before);
}

// The version row already holds the current version, so a step that tests only the version could
// not bring these tables back. The run has to look at which tables are there.
TEST_F(Upgrade, AFileAtTheCurrentVersionGetsTheTablesItLacks)
{
    {
        // The inner block lets this connection end before upgrade() opens its own.
        auto db = open();
        for (const char* t : { "w_print_queue", "r_wsp_week", "svc_dtl_temp_p" })
            db->TableDefs().Delete(QString::fromLatin1(t));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    auto db = open();
    for (const char* t : { "w_print_queue", "r_wsp_week", "svc_dtl_temp_p" })
        EXPECT_TRUE(db->TableDefs().contains(QString::fromLatin1(t))) << t;
}

// A print queue of the time before its lines were numbered is made anew
// (its rows are a run's work, refilled by every run) with the line number;
// the invoice totals join the file.
TEST_F(Upgrade, AnUnnumberedPrintQueueIsMadeAnewWithItsLineNumber)
{
    {
        auto db = open();
        db->TableDefs().Delete(QStringLiteral("w_print_queue"));
        db->TableDefs().Delete(QStringLiteral("r_nib_form011"));
        // The earlier layout has no id field, and its absence is what marks the table as one to be
        // made anew.
        db->Execute(QStringLiteral("CREATE TABLE w_print_queue (pat_id INTEGER, ym TEXT, pvd_no TEXT(10), "
                                   "opt_flg1 TEXT(1))"));
        // A row of the earlier layout, which must not turn up in the new table with a number.
        db->Execute(QStringLiteral("INSERT INTO w_print_queue (pat_id, pvd_no) VALUES (7, '1370000001')"));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    auto db = open();
    EXPECT_TRUE(db->TableDefs()[QStringLiteral("w_print_queue")].Fields().contains(QStringLiteral("id")));
    EXPECT_TRUE(db->TableDefs().contains(QStringLiteral("r_nib_form011")));
    // Leaves id out, so the table has to supply the number itself.
    db->Execute(QStringLiteral("INSERT INTO w_print_queue (pat_id, pvd_no) VALUES (8, '1370000001')"));
    // The count would be 0 if the new row had no number, and 2 if the earlier row had been copied
    // over and numbered.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM w_print_queue WHERE id IS NOT NULL")).toInt(), 1);
}

// The benefit-management sheets and the care-management statement rows
// join a file that lacks them; the sheet's later care level is there and
// reads empty.
TEST_F(Upgrade, TheBenefitSheetAndCareMgmtStatementTablesJoinTheFile)
{
    {
        auto db = open();
        for (const char* t : { "present_mng_header", "present_mng", "form_07" })
            db->TableDefs().Delete(QString::fromLatin1(t));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    auto db = open();
    for (const char* t : { "present_mng_header", "present_mng", "form_07" })
        EXPECT_TRUE(db->TableDefs().contains(QString::fromLatin1(t))) << t;
    // nurs_stat_new is not named here, so the check below sees the null of a value never given and
    // not a default text.
    db->Execute(QStringLiteral("INSERT INTO present_mng_header (svc_use_id, nurs_stat) VALUES (1, '23')"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT nurs_stat_new FROM present_mng_header")).isNull());
    // Codes keep their leading zeros.
    db->Execute(QStringLiteral("INSERT INTO form_07 (hokensha_no, unit_price) VALUES ('012345', '10.72')"));
    // The & is the text join of Access SQL, which the dao layer has to pass on as such, since
    // SQLite's own & works on bits. A numeric column would give 12345 for the first code.
    EXPECT_EQ(scalar(QStringLiteral("SELECT hokensha_no & '/' & unit_price FROM form_07")).toString(),
        QStringLiteral("012345/10.72"));
}

// A file made before the service-code master carried units gets the
// column, the units of the shipped codes and the codes it lacks.
TEST_F(Upgrade, AFileWithoutServiceCodeUnitsGetsThem)
{
    {
        auto db = open();
        // Without the column the file looks as it did before units were kept; the rows of the
        // other kinds stay and must be filled in place.
        db->TableDefs()[QStringLiteral("m_svc_cd")].Fields().Delete(QStringLiteral("svc_pts"));
        // The * is the wildcard of Access SQL. With all codes that start with 43 gone, the last
        // check below can only succeed if rows are added as well.
        db->Execute(QStringLiteral("DELETE FROM m_svc_cd WHERE svc_cd LIKE '43*'"));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    // This row was never deleted, so its 311 was written into an existing row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd='131010'")).toInt(), 311);
    // A code without units must read null and not 0.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd='138000'")).isNull());
    // This code was among those deleted above; its 1368 shows that the row came back together with
    // its units.
    EXPECT_EQ(scalar(QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd='431113'")).toInt(), 1368);
}

// A file whose receipt headers were keyed by "id" and held few columns, and
// whose invoices lacked their dates: the key becomes "mbid" with every value
// and the counter kept, and the missing columns join their tables.
TEST_F(Upgrade, AFileOfEarlierReceiptHeadersKeepsItsReceiptsUnderTheirNewKey)
{
    using namespace schemaText;
    {
        auto db = open();
        db->TableDefs().Delete(QStringLiteral("t_med_bill_header"));
        // The earlier layout, with id as the counting key and none of the later columns. Only a
        // table built this way makes the run carry rows over to the new key.
        createTables(*db,
            { { s(u"t_med_bill_header"),
                { AutoNumber(s(u"id")), Long(s(u"pat_id")), Text(s(u"pvd_no"), 10), Date(s(u"ym")),
                    Long(s(u"meisaishoid")) },
                { PrimaryKey({ s(u"id") }) } } });
        // Two rows with a gap between their ids, so that ids that were kept can be told from ids
        // numbered afresh.
        db->Execute(QStringLiteral("INSERT INTO t_med_bill_header (id, pat_id, pvd_no, meisaishoid) VALUES "
                                   "(3, 41, '1371234567', 12), (9, 42, '1371234567', NULL)"));
        // Deleting the highest row parts the counter from the data: the largest id left is 3, but
        // 9 has been handed out. A new table that went by its rows alone would continue with 4.
        db->Execute(QStringLiteral("DELETE FROM t_med_bill_header WHERE id=9"));
        db->TableDefs()[QStringLiteral("f10")].Fields().Delete(QStringLiteral("d00"));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    EXPECT_FALSE(hasField(QStringLiteral("t_med_bill_header"), QStringLiteral("id")));
    for (const char* column : { "mbid", "bill_no", "svc_days_list", "kingakukei", "jikofutan" })
        EXPECT_TRUE(hasField(QStringLiteral("t_med_bill_header"), QString::fromLatin1(column))) << column;
    EXPECT_TRUE(hasField(QStringLiteral("f10"), QStringLiteral("d00")));
    // Finding patient 41 under 3 proves that the value of id became mbid and was not renumbered.
    EXPECT_EQ(scalar(QStringLiteral("SELECT pat_id FROM t_med_bill_header WHERE mbid=3")).toInt(), 41);
    EXPECT_EQ(scalar(QStringLiteral("SELECT meisaishoid FROM t_med_bill_header WHERE mbid=3")).toInt(), 12);
    auto db = open();
    dao::TableDef table = db->TableDefs()[QStringLiteral("t_med_bill_header")];
    // An assertion that stops the test, because the next line follows the pointer.
    ASSERT_NE(table.Indexes().primary(), nullptr);
    EXPECT_EQ(table.Indexes().primary()->Fields, QStringList { QStringLiteral("mbid") });
    EXPECT_TRUE(table.Fields()[QStringLiteral("mbid")].autoIncrement());
    // A receipt id once handed out is not handed out again.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM t_med_bill_header WHERE mbid=0"));
    // The recordset is empty by its condition and serves only to add a row.
    rs->AddNew();
    // AddNew() already shows the number the row will get, before Update(). It is 10, one above the
    // deleted 9.
    EXPECT_EQ(rs->value(QStringLiteral("mbid")).toInt(), 10);
    rs->setValue(QStringLiteral("pat_id"), 43);
    rs->Update();
}

// A file whose document tables hold only the columns of the upgrade steps
// gains every column of the documents and their indexes by patient at
// start, texts with TEXT affinity so that a code such as "0123" keeps its
// leading zero.
TEST_F(Upgrade, AFileWithTheOldDocumentTablesGainsEveryDocumentColumn)
{
    {
        auto db = open();
        for (const char* table : { "f04b", "f06", "f08sub" })
            db->TableDefs().Delete(QString::fromLatin1(table));
        // Each table gets just its keys and one or two more columns. The run therefore has to add
        // columns to tables that exist, which is a different path from creating missing tables.
        createTables(*db,
            { { s(u"f04b"), { AutoNumber(s(u"ID")), Long(s(u"key_id")), Long(s(u"pat_id")), Date(s(u"d01")) },
                  { PrimaryKey({ s(u"ID") }) } },
                { s(u"f06"),
                    { AutoNumber(s(u"ID")), Long(s(u"key_id")), Long(s(u"pat_id")), Date(s(u"d01")) },
                    { PrimaryKey({ s(u"ID") }) } },
                { s(u"f08sub"), { AutoNumber(s(u"ID")), Long(s(u"key_id")), Memo(s(u"t01")) },
                    { PrimaryKey({ s(u"ID") }) } } });
        // A row present before the columns are added; its texts are filled in further down to see
        // the type the new columns really have.
        db->Execute(QStringLiteral("INSERT INTO f06 (ID, key_id, pat_id) VALUES (5, 5, 1)"));
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    auto db = open();
    const QMap<QString, QString> got = shape(*db);
    // Gathers all missing columns before failing, so that one run names them all. Both names are
    // put in lower case because shape() writes its keys so.
    QStringList missing;
    for (const TableSpec& spec : documentTables())
        for (const ColumnSpec& c : spec.columns)
            if (!got.contains(spec.name.toLower() + u'.' + c.name.toLower()))
                missing << spec.name + u'.' + c.name;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
    // The loop above follows documentTables(), so a column lost from that list would go unnoticed.
    // These names are written out to hold some columns independently of it.
    for (const char* column : { "f06.t53", "f06.o70", "f06.n05", "f06.d03", "f04b.o110", "f04b.c10",
             "f08sub.f8_id", "f08sub.d00", "f08sub.t00", "f07.form_type", "f08.form_type", "f05.o60" })
        EXPECT_TRUE(got.contains(QString::fromLatin1(column))) << column;
    // The field names are compared exactly, including their case, so F8_ID must be spelled as the
    // index spells it.
    for (const auto& [table, field] :
        { std::pair { "f06", "pat_id" }, { "f04b", "pat_id" }, { "f08sub", "F8_ID" } }) {
        // An index counts only when the given field is its single field; one over several fields
        // that begins with the same field would not do.
        bool indexed = false;
        const dao::TableDef def = db->TableDefs()[QString::fromLatin1(table)];
        for (const dao::Index& i : def.Indexes())
            indexed = indexed || i.Fields == QStringList { QString::fromLatin1(field) };
        EXPECT_TRUE(indexed) << table << "." << field;
    }
    // The texts consist of digits on purpose: a column with numeric affinity would turn '0123'
    // into the integer 123 and lose the zero.
    db->Execute(QStringLiteral("UPDATE f06 SET t00='0123', t04='0045', b00=2, o40=3, n00=85 WHERE ID=5"));
    auto rs
        = db->OpenRecordset(QStringLiteral("SELECT t00, t04, typeof(t00), typeof(t04) FROM f06 WHERE ID=5"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("0123"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("0045"));
    // typeof reports how SQLite stored the value, whatever type the dao layer gives back for it.
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("text"));
    EXPECT_EQ(rs->value(3).toString(), QStringLiteral("text"));
}

// A file of the current version without the view of the claim bases gains
// it at start, as missing tables do.
TEST_F(Upgrade, AFileWithoutTheClaimBaseViewGainsIt)
{
    {
        auto db = open();
        // The base row and the two sums below share patient, provider, month and form, which makes
        // them one claim. Dates between # signs are Access SQL.
        db->Execute(
            QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (1, '1371234567', "
                           "#2015/03/01#, '1')"));
        db->Execute(
            QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, ins_pts) VALUES "
                           "(1, '1371234567', #2015/03/01#, '1', '13', 1852)"));
        // A second service kind of the same claim, so that the view has something to add up.
        db->Execute(
            QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, ins_pts) VALUES "
                           "(1, '1371234567', #2015/03/01#, '1', '63', 100)"));
        // Sent straight to SQLite through the handle, past the dao layer.
        sqlite3_exec(db->handle(), "DROP VIEW q_npb_base", nullptr, nullptr, nullptr);
        db->Close();
    }
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    // The view gives one total for the claim over its service kinds: 1852 + 100 = 1952.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ins_pts FROM q_npb_base WHERE pat_id=1")).toInt(), 1952);
}

// With no version row there is no number to compare with, so only steps that look at the content
// of the file can find work. The file therefore stops at an older version than the current one.
TEST_F(Upgrade, WithoutVersionRowOnlyTheContentTestedStepsRun)
{
    prepare(QStringLiteral("2.01.04"),
        [](dao::Database& db) { db.Execute(QStringLiteral("DELETE FROM m_db_info")); });
    // Declared before the run so that a message box shown by a step goes to the script.
    ScriptedMessages msgs;
    // 3.00.00 to 3.02.10 find work and create the row; no step below "3."
    // and none with a version test runs.
    EXPECT_EQ(upgrade(), QStringLiteral("3.02.10"));
    // These two fields come from steps that test the content and so have run.
    EXPECT_TRUE(hasField(QStringLiteral("m_pvd"), QStringLiteral("area_type_old")));
    EXPECT_TRUE(hasField(QStringLiteral("m_insd"), QStringLiteral("command_start_m")));
    // These fields belong to steps that are not due without a version, so they must be absent
    // although the file lacks them.
    EXPECT_FALSE(hasField(QStringLiteral("f09"), QStringLiteral("t06")));
    EXPECT_FALSE(hasField(QStringLiteral("m_pvd"), QStringLiteral("pref_no")));
    auto db = open();
    EXPECT_FALSE(db->TableDefs().contains(QStringLiteral("m_med_sijisho_hist")));
}

TEST_F(Upgrade, AFileWithoutVersionRowAndNothingToDoShowsUnknownVersion)
{
    // The file is otherwise current, so no step finds work that would make it write a version row.
    open()->Execute(QStringLiteral("DELETE FROM m_db_info"));
    EXPECT_EQ(upgrade(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明"));
    // The unknown version is only shown; it must not be stored as if it were a version.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT COUNT(*) FROM m_db_info")).toInt() == 0);
}

TEST_F(Upgrade, StepsCompareWithTheVersionReadAtTheStart)
{
    prepare(QStringLiteral("3.02.05"), [](dao::Database& db) {
        // A rate that differs from the expected 80, so that the 80 below can only have been
        // written by a step.
        db.Execute(QStringLiteral("UPDATE m_pub_exp SET rate = 100 WHERE pub_exp_no = 5201"));
    });
    ScriptedMessages msgs;
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    // 3.02.11 wrote its version, and 4.00.00 still ran against "3.02.05".
    EXPECT_EQ(scalar(QStringLiteral("SELECT rate FROM m_pub_exp WHERE pub_exp_no=5201")).toInt(), 80);
    EXPECT_TRUE(hasField(QStringLiteral("m_pvd"), QStringLiteral("pref_no")));
}

// Runs two steps by themselves on a file with a null version. The template is the fixture's small
// one, so its rows can be counted.
TEST_F(Upgrade, ServiceCodeMasterIsReplacedFromTheTemplate)
{
    prepare({}, [](dao::Database& db) {
        // A code that the template does not have; it must be gone when the master has been
        // replaced.
        db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('130001', 'old')"));
        // The flags for 31 and 43 start as '1', so a change to '2' is visible.
        db.Execute(QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc13_flg, svc31_flg, svc43_flg) "
            "VALUES ('1310000001', 'own', '2', '2', '1', '1')"));
    });
    ScriptedMessages msgs;
    EXPECT_TRUE(runStep(SetPvdSvc43Flag_, {}));
    EXPECT_TRUE(runStep(UpdateDB_2_00_00, {}));
    EXPECT_TRUE(msgs.asked().isEmpty());
    // The fixture's template holds exactly two codes. A count of 3 would mean that the old row was
    // left beside them.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_svc_cd")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT svc_nm FROM m_svc_cd WHERE svc_cd='136101'")).toString(),
        s(u"訪看Ⅰ１"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT svc_type FROM m_svc_type_cd WHERE svc_type_cd='34'")).toString(),
        s(u"予防居宅療養管理指導"));
    // The three rows are those of the fixture's template, two for 1201 and one for 1202. Live rows
    // left under these numbers would raise the count.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix WHERE pub_exp_no IN (1201, 1202)"))
                  .toInt(),
        3);
    // The & joins the two flags as texts, so '22' means that each of them was raised to '2'.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT svc31_flg & svc43_flg FROM m_pvd")).toString(), QStringLiteral("22"));
}

// The same step as above, but with the full master, to see that the shipped data can be copied as
// it is.
TEST_F(Upgrade, ShippedTemplateRefreshesAnOldServiceCodeMaster)
{
    prepare({}, [](dao::Database& db) {
        db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('130001', 'old')"));
    });
    // The template as the build writes it, in place of the fixture's small master.
    QFile::remove(dir.file(QStringLiteral("empty.tvn")));
    // The fixture's file is removed first, so the template is written from nothing and has none of
    // the fixture's rows.
    createTemplateDatabase(dir.file(QStringLiteral("empty.tvn")));
    ScriptedMessages msgs;
    EXPECT_TRUE(runStep(UpdateDB_2_00_00, {}));
    EXPECT_TRUE(msgs.asked().isEmpty());
    // Compared with the list the program carries and not with a fixed number, so the test holds
    // when codes are added.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_svc_cd")).toInt(),
        shippedServiceCodeMasters().front().rows.size());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_svc_cd WHERE svc_cd='130001'")).toInt(), 0);
}

// Breaks the template in three ways. Each time the step must tell the user once, report failure
// and leave both the old codes and the stored version as they were.
TEST_F(Upgrade, FailedMasterCopyKeepsTheOldRowsAndWritesNoVersion)
{
    struct Case {
        const char* name;
        // Gets the path of empty.tvn and spoils that file; it is called after data.tvn has been
        // prepared.
        std::function<void(const QString& templatePath)> breakTemplate;
    };
    const Case cases[] = {
        { "template missing", [](const QString& path) { QFile::remove(path); } },
        { "template field the master lacks",
            [this](const QString& path) {
                // The added field has no counterpart in the live master, so the copy fails
                // although the template itself can be opened.
                auto t = open(path);
                t->TableDefs()[QStringLiteral("m_svc_cd_200904")].Fields().Append(
                    dao::TableDef::CreateField(QStringLiteral("extra"), dao::dbText, 10));
                t->Execute(QStringLiteral("UPDATE m_svc_cd_200904 SET extra='x' WHERE svc_cd='136101'"));
                t->Close();
            } },
        // As shipped until the masters come: the template tables have no rows.
        { "template table without rows",
            [this](const QString& path) {
                open(path)->Execute(QStringLiteral("DELETE FROM m_svc_cd_200904"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every case, so no case sees what the one before it left.
        prepare(QStringLiteral("2.00.00"), [](dao::Database& db) {
            // The version row is replaced by hand: the file has the schema of 2.00.00 but says
            // 1.00.04, a known version that the step must not overwrite.
            db.Execute(QStringLiteral("DELETE FROM m_db_info"));
            db.Execute(QStringLiteral(
                "INSERT INTO m_db_info ([_section], [_key], [_value]) VALUES ('db', 'version', '1.00.04')"));
            // The master has the code '130001' but not '136101', the code that the test of a
            // current master puts in. It therefore counts as old and the step turns to the
            // template.
            db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('130001', 'old')"));
        });
        c.breakTemplate(dir.file(QStringLiteral("empty.tvn")));
        ScriptedMessages msgs;
        auto db = open();
        // Called directly and not through runStep(), so that the checks below use the very
        // connection the step worked on.
        EXPECT_FALSE(UpdateDB_2_00_00(db, QStringLiteral("1.00.04")));
        EXPECT_EQ(msgs.prompts(), QStringList { s(u"サービスコードテーブルが読み込めませんでした。") });
        EXPECT_EQ(GetDBVersion(*db), QStringLiteral("1.00.04"));
        // The old code must still be found: the failure may not leave the master empty or half
        // filled.
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT svc_cd FROM m_svc_cd WHERE svc_cd='130001'"), dao::dbOpenSnapshot);
        EXPECT_FALSE(rs->Eof());
        rs->Close();
        // Closed before the next round, where prepare() deletes data.tvn; Windows does not delete
        // a file that is open.
        db->Close();
        QFile::remove(dir.file(QStringLiteral("empty.tvn")));
        // Gives the next case a whole template again; this one holds the shipped master, no longer
        // the fixture's small one.
        createTemplateDatabase(dir.file(QStringLiteral("empty.tvn")));
    }
}

// The codes are current here and only the matrix is due. An empty template table must count as a
// failure, not as a reason to empty the live table.
TEST_F(Upgrade, PublicExpenseMatrixKeepsItsRowsWhenTheTemplateHasNone)
{
    prepare({}, [](dao::Database& db) {
        // This code marks the service-code master as current, which leaves the matrix as the only
        // table to fetch.
        db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('136101', 'kept')"));
        // A coverage table from before the kind '34' asks for the template's.
        db.Execute(QStringLiteral("DELETE FROM m_pub_exp_matrix WHERE svc_type_cd='34'"));
        db.Execute(QStringLiteral(
            "INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES ('1', 9, '13')"));
    });
    open(dir.file(QStringLiteral("empty.tvn")))
        ->Execute(QStringLiteral("DELETE FROM m_pub_exp_matrix_200904"));
    const qint64 before = scalar(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix")).toInt();
    // Without this the later comparison could succeed with 0 on both sides.
    ASSERT_GT(before, 0);
    ScriptedMessages msgs;
    EXPECT_FALSE(runStep(UpdateDB_2_00_00, {}));
    EXPECT_EQ(msgs.prompts(), QStringList { s(u"サービスコードテーブルが読み込めませんでした。") });
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix")).toInt(), before);
    // prepare() with an empty version gave the row a null value, and a step that failed must leave
    // it so.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT [_value] FROM m_db_info")).isNull());
}

TEST_F(Upgrade, CurrentServiceCodeMasterNeverOpensTheTemplate)
{
    prepare({}, [](dao::Database& db) {
        // This code and the kind '34' below are the two marks of current tables; with both there
        // the step has nothing to fetch.
        db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('136101', 'kept')"));
        db.Execute(QStringLiteral(
            "INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES ('1', 9, '34')"));
    });
    // With the template gone, an attempt to read it would fail the step and show the message box,
    // so success proves that it was not needed.
    QFile::remove(dir.file(QStringLiteral("empty.tvn")));
    ScriptedMessages msgs;
    EXPECT_TRUE(runStep(UpdateDB_2_00_00, {}));
    // A step that finds nothing to copy has still done its work and writes its version.
    EXPECT_EQ(scalar(QStringLiteral("SELECT [_value] FROM m_db_info")).toString(), QStringLiteral("2.00.00"));
    EXPECT_TRUE(msgs.asked().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT svc_nm FROM m_svc_cd WHERE svc_cd='136101'")).toString(),
        QStringLiteral("kept"));
}

// Lets the compaction fail in two ways and checks that the run stops there, keeps what was
// committed and hands back a usable connection.
TEST_F(Upgrade, FailedCompactionEndsTheRunAndLeavesTheFileWhole)
{
    // The first compaction of a file below 2.00.10 is the one of 2.00.10,
    // after it dropped the old statement items and committed its work.
    struct Case {
        const char* name;
        // True runs the program's own compaction against a blocked path; false uses a hook that
        // throws.
        bool realCompaction;
    };
    for (const Case c :
        { Case { "failing compaction hook", false }, Case { "temporary file cannot be written", true } }) {
        SCOPED_TRACE(c.name);
        prepare(QStringLiteral("2.00.00"));
        if (c.realCompaction) {
            // With no hook set the program's own compaction is used, without the fixture's
            // wrapper.
            setUpgradeHooks({});
            // A folder where the compacted copy should be written.
            const QDateTime now(QDate(2024, 5, 1), QTime(9, 0, 0));
            // The name of the temporary copy holds the time, so the clock is fixed to make it
            // known beforehand. Here it is data.tvn_20240501090000.tmp.
            Clock::setFixed(now);
            // A folder of that name keeps a file of the same name from being created, whatever
            // rights the user has.
            ASSERT_TRUE(QDir().mkpath(
                dbPath + u'_' + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".tmp")));
        } else {
            UpgradeHooks hooks = baseHooks();
            // Fails at the worst moment: the connection is closed and the pointer is null when the
            // error is thrown, so the caller has to open the file again.
            hooks.compact = [](dao::DatabasePtr& db) {
                db->Close();
                db.reset();
                throw dao::Error(3051, QStringLiteral("compaction failed"));
            };
            setUpgradeHooks(hooks);
        }
        ScriptedMessages msgs;
        DbWarnings warnings;
        auto db = open();
        const QString result = UpgradeDataBase(db);
        // The pointer was passed by reference and may have been reset on the way. The test stops
        // here if it is null, since the lines below use it.
        ASSERT_TRUE(db) << "the connection is given back";
        // 2.00.10 compacts after its committed work; nothing after it ran.
        EXPECT_EQ(result, QStringLiteral("2.00.10"));
        // Only a part of the text is compared, because the log line goes on with details that
        // differ between the two cases.
        EXPECT_TRUE(warnings.lines.join(u'\n').contains(
            QStringLiteral("upgrade UpdateDB_2_00_10: the compaction failed")))
            << warnings.lines.join(u'\n').toStdString();
        // The table and the field f95 were removed before the compaction, so their absence shows
        // that this work was not undone by its failure.
        EXPECT_FALSE(db->TableDefs().contains(QStringLiteral("med_meisai")));
        EXPECT_FALSE(
            db->TableDefs()[QStringLiteral("print_work01")].Fields().contains(QStringLiteral("f95")));
        auto check = db->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), dao::dbOpenSnapshot);
        EXPECT_EQ(check->value(0).toString(), QStringLiteral("ok"));
        check->Close();
        db->Close();
        // The hooks and the clock are put back before the second upgrade and the next case, which
        // would otherwise fail in the same way.
        setUpgradeHooks(baseHooks());
        Clock::setFixed(QDateTime());
        if (!c.realCompaction) {
            // The next start finishes the work.
            EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
        }
    }
}

// 32767 is the largest 16-bit integer. Patient 40000 would not fit a history column of that size,
// so the table must use a long.
TEST_F(Upgrade, InstructionHistoryHoldsPatientsAbove32767)
{
    prepare(QStringLiteral("3.02.05"), [](dao::Database& db) {
        // One ordinary period, two special ones and a lone command_start_m, so that the copy of
        // each group can be told by its start date.
        db.Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_nm, command_start, command_end, "
                           "sp_command_start, sp_command_end, "
                           "sp_command_start2, sp_command_end2, command_start_m) "
                           "VALUES (40000, 'a', #2024/01/01#, #2024/06/30#, #2024/02/01#, #2024/02/14#, "
                           "#2024/03/01#, #2024/03/14#, #2024/01/01#)"));
    });
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    auto db = open();
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT pat_id, hist_type, valid_from FROM m_med_sijisho_hist ORDER BY sh_id"),
        dao::dbOpenSnapshot);
    // One line per history row: patient, type, start. The ordinary period gives type 0, and the
    // two special ones give type 1 in the order in which they were added.
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(rs->value(0).toInt())
                    .arg(rs->value(1).toInt())
                    .arg(rs->value(2).toString());
    // A period with a start and no end (type 2) is not carried over.
    EXPECT_EQ(rows,
        (QStringList { QStringLiteral("40000 0 2024/01/01"), QStringLiteral("40000 1 2024/02/01"),
            QStringLiteral("40000 1 2024/03/01") }));
    EXPECT_EQ(db->TableDefs()[QStringLiteral("m_med_sijisho_hist")].Fields()[QStringLiteral("pat_id")].Type,
        dao::dbLong);
}

// A step whose work cannot be done must leave neither its version nor half of its changes, so that
// it can be run again later.
TEST_F(Upgrade, StepWhoseWorkFailedWritesNoVersion)
{
    // The planners cannot be copied: the patient rows have no planner.
    prepare(QStringLiteral("3.02.11"), [](dao::Database& db) {
        // The step copies this field from the patient rows into the history, so its absence makes
        // the copy fail.
        db.TableDefs()[QStringLiteral("m_insd")].Fields().Delete(QStringLiteral("planner"));
    });
    auto db = open();
    db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_nm) VALUES (5, 'a')"));
    // The history row that should receive the planner; without a row there would be nothing to
    // copy.
    db->Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat) VALUES (5, '21')"));
    {
        // The failure is passed over without a box, and logged.
        DbWarnings warnings;
        EXPECT_FALSE(UpdateDB_4_00_00(db, QStringLiteral("3.02.11")));
        // Stops the test if the list is empty, because its first line is read next.
        ASSERT_EQ(warnings.lines.size(), 1);
        EXPECT_TRUE(warnings.lines[0].startsWith(QStringLiteral("upgrade: passed over a failure")))
            << warnings.lines[0].toStdString();
        EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("planner"))) << warnings.lines[0].toStdString();
    }
    EXPECT_EQ(GetDBVersion(*db), QStringLiteral("3.02.11"));
    // The field belongs to the step's own changes, and finding it here would mean that part of the
    // failed work was kept.
    EXPECT_FALSE(
        db->TableDefs()[QStringLiteral("m_nurs_stat_hist")].Fields().contains(QStringLiteral("planner")));
    // With the work possible the next run does all of it and writes its version.
    db->TableDefs()[QStringLiteral("m_insd")].Fields().Append(
        dao::TableDef::CreateField(QStringLiteral("planner"), dao::dbText, 1));
    db->Execute(QStringLiteral(
        "UPDATE m_insd SET planner='1', planner_no='1310000009', planner_nm='x', ins_rate=90"));
    // Runs on the same connection with the same stored version, as a later start would, and must
    // find nothing in its way from the first attempt.
    EXPECT_TRUE(UpdateDB_4_00_00(db, QStringLiteral("3.02.11")));
    EXPECT_EQ(GetDBVersion(*db), QStringLiteral("4.00.00"));
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT planner & '/' & planner_no & '/' & ins_rate FROM m_nurs_stat_hist"),
        dao::dbOpenSnapshot);
    // The three parts are the planner, planner number and rate given to patient 5 above, now read
    // from the history row.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("1/1310000009/90"));
}

TEST_F(Upgrade, HistoryTablesAreSeededFromThePatientRows)
{
    prepare(QStringLiteral("2.01.03b"), [](dao::Database& db) {
        const QString insd
            = QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, med_insr_no, med_insd_no, "
                             "med_ins_type, med_valid_thru) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // Patient 1 has an insurer number but no end date. Either this number or the insured
        // number is enough for a history row, as patient 3 shows.
        db.Execute(insd, dao::dbFailOnError,
            { 1, QStringLiteral("P1"), s(u"一郎"), s(u"ｲﾁﾛｳ"), QStringLiteral("06130012"), {},
                QStringLiteral("1"), {} });
        // Patient 2 has neither number and must get no row.
        db.Execute(insd, dao::dbFailOnError, { 2, {}, s(u"二郎"), s(u"ｼﾞﾛｳ"), {}, {}, {}, {} });
        // Patient 3 has only the insured number and an end in 2087, a date that stands for no end.
        db.Execute(insd, dao::dbFailOnError,
            { 3, QStringLiteral("P3"), s(u"三郎"), s(u"ｻﾌﾞﾛｳ"), {}, QStringLiteral("12-34"),
                QStringLiteral("10"), tvn::Value(DateTime::fromDate(QDate(2087, 12, 31))) });
        const QString pub = QStringLiteral(
            "INSERT INTO m_insd_pub_exp (pat_id, pub_exp_no, pub_j_no, pub_exp_flg) VALUES (?, ?, ?, ?)");
        // Changes the rate in the master, so that the 90 in the history shows it was read from
        // there.
        db.Execute(QStringLiteral("UPDATE m_pub_exp SET rate = 90 WHERE pub_exp_no = 1202"));
        db.Execute(pub, dao::dbFailOnError, { 1, 1202, QStringLiteral("1234567"), QStringLiteral("2") });
        db.Execute(pub, dao::dbFailOnError, { 1, 9999, QStringLiteral("7654321"), QStringLiteral("2") });
        // Flagged '1', while the two rows of patient 1 are flagged '2'. The expected list has no
        // row for patient 2, so this one is not carried over.
        db.Execute(pub, dao::dbFailOnError, { 2, 1202, QStringLiteral("1111111"), QStringLiteral("1") });
    });
    QList<ListDialogRequest> dialogs;
    // Records each request and answers 0 at once, so the test does not wait for a window.
    setListDialogHandler([&](const ListDialogRequest& r) {
        dialogs << r;
        return 0;
    });
    int offers = 0;
    UpgradeHooks hooks = baseHooks();
    // The check inside the hook fixes the order: the history table must exist by the time the
    // receipts are offered.
    hooks.offerReceipts = [&](dao::DatabasePtr& db) {
        ++offers;
        EXPECT_TRUE(db->TableDefs().contains(QStringLiteral("m_med_ins_hist")));
    };
    setUpgradeHooks(hooks);

    EXPECT_TRUE(runStep(UpdateDB_2_01_04, QStringLiteral("2.01.03b")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT [_value] FROM m_db_info")).toString(), QStringLiteral("2.01.04"));
    EXPECT_EQ(offers, 1);
    // Nobody has two open periods here, so the check of the histories has nothing to list.
    EXPECT_TRUE(dialogs.isEmpty());
    auto db = open();
    auto rs = db->OpenRecordset(
        QStringLiteral(
            "SELECT pat_id, med_ins_type, valid_from, valid_thru FROM m_med_ins_hist ORDER BY pat_id"),
        dao::dbOpenSnapshot);
    // Null dates become empty texts, so an expected line such as "1 1  " ends in two blanks: no
    // start and no end.
    QStringList med;
    for (; !rs->Eof(); rs->MoveNext())
        med << QStringLiteral("%1 %2 %3 %4")
                   .arg(rs->value(0).toInt())
                   .arg(rs->value(1).toString(), rs->value(2).toString(), rs->value(3).toString());
    // The far-future end became an open end; patient 2 has no numbers.
    EXPECT_EQ(med, (QStringList { QStringLiteral("1 1  "), QStringLiteral("3 10  ") }));
    rs = db->OpenRecordset(
        QStringLiteral("SELECT pat_id, pub_exp_no, rate FROM m_pub_exp_hist ORDER BY pub_exp_no"),
        dao::dbOpenSnapshot);
    QStringList pub;
    for (; !rs->Eof(); rs->MoveNext())
        pub << QStringLiteral("%1 %2 %3")
                   .arg(rs->value(0).toInt())
                   .arg(rs->value(1).toInt())
                   .arg(rs->value(2).toString());
    // Kind 9999 is not in m_pub_exp: its rate stays null.
    EXPECT_EQ(pub, (QStringList { QStringLiteral("1 1202 90"), QStringLiteral("1 9999 ") }));
}

TEST_F(Upgrade, MedicalHistoryCheckListsPatientsWithTwoOpenPeriods)
{
    prepare(QStringLiteral("2.01.03b"));
    {
        // A history table of an earlier build, with a one-character insurance type.
        auto db = open();
        // The table exists before the step runs, so the step has to change it and keep its rows
        // instead of creating it.
        dao::TableDef def = db->CreateTableDef(QStringLiteral("m_med_ins_hist"));
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("pat_id"), dao::dbLong));
        // One character wide, which is too short for a type such as "10"; the step must widen the
        // field to two.
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("med_ins_type"), dao::dbText, 1));
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("valid_from"), dao::dbDate));
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("valid_thru"), dao::dbDate));
        db->TableDefs().Append(def);
        const QString insd
            = QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm) VALUES (?, ?, ?, ?)");
        db->Execute(insd, dao::dbFailOnError, { 1, QStringLiteral("P1"), s(u"一郎"), s(u"ｲ") });
        db->Execute(insd, dao::dbFailOnError, { 2, {}, s(u"二郎"), s(u"ｱ") });
        db->Execute(insd, dao::dbFailOnError, { 3, QStringLiteral("P3"), s(u"三郎"), s(u"ｳ") });
        const QString hist = QStringLiteral(
            "INSERT INTO m_med_ins_hist (pat_id, med_ins_type, valid_thru) VALUES (?, ?, ?)");
        // Patients 1 and 2 get two open periods each, patient 3 gets one.
        for (int pat : { 1, 1, 2, 2, 3 })
            db->Execute(hist, dao::dbFailOnError, { pat, QStringLiteral("2"), {} });
        // A second period for patient 3, but an ended one, so this patient must not be listed.
        db->Execute(hist, dao::dbFailOnError,
            { 3, QStringLiteral("1"), tvn::Value(DateTime::fromDate(QDate(2020, 3, 31))) });
    }
    QList<ListDialogRequest> dialogs;
    setListDialogHandler([&](const ListDialogRequest& r) {
        dialogs << r;
        return 0;
    });
    EXPECT_TRUE(runStep(UpdateDB_2_01_04, QStringLiteral("2.01.03b")));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, s(u"履歴確認"));
    EXPECT_EQ(dialogs[0].message,
        s(u"以下の利用者の医療保険履歴に問題があります。\n利用者基本情報の修正を行ってください。"));
    EXPECT_EQ(dialogs[0].mode, 0);
    // The list follows the kana and not the id: ｱ of patient 2 comes before ｲ of patient 1. The
    // patient code stands in brackets before the name and is left out where there is none.
    EXPECT_EQ(dialogs[0].items, (QStringList { s(u"二郎"), s(u"(P1)一郎") }));
    auto db = open();
    const auto def = db->TableDefs()[QStringLiteral("m_med_ins_hist")];
    EXPECT_EQ(def.Fields()[QStringLiteral("med_ins_type")].Size, 2);
    // No field of this name may remain in the table after the widening.
    EXPECT_FALSE(def.Fields().contains(QStringLiteral("mit")));
    // All five rows of type '2' are still there with their value, so the widening lost nothing.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist WHERE med_ins_type='2'")).toInt(), 5);
}

TEST_F(Upgrade, WeeklyPlanViewIndexIsLoweredOnce)
{
    prepare({}, [](dao::Database& db) {
        const QString sql = QStringLiteral(
            "INSERT INTO t_weekly_svc_plan (pat_id, plan_type, view_index) VALUES (1, ?, ?)");
        // 13 is the value to be lowered. The 9 of the same plan type and the 4 of type M must stay
        // as they are.
        db.Execute(sql, dao::dbFailOnError, { QStringLiteral("3"), 13 });
        db.Execute(sql, dao::dbFailOnError, { QStringLiteral("3"), 9 });
        db.Execute(sql, dao::dbFailOnError, { QStringLiteral("M"), 4 });
    });
    QStringList status;
    UpgradeHooks hooks = baseHooks();
    hooks.showStatus = [&](const QString& text) { status << text; };
    setUpgradeHooks(hooks);
    auto db = open();
    FixWeeklyPlanViewIndex(db, {});
    // The second call must find nothing to do. The status text is expected only once, and lowering
    // by 4 again would turn the 9 into 5.
    FixWeeklyPlanViewIndex(db, {});
    EXPECT_EQ(status, QStringList { s(u"週間プランのIndexを更新中...") });
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT view_index FROM t_weekly_svc_plan ORDER BY plan_type, view_index"),
        dao::dbOpenSnapshot);
    QList<qint64> got;
    // The rows come by plan type, '3' before 'M': 13 - 4 = 9, the untouched 9, and the 4.
    for (; !rs->Eof(); rs->MoveNext())
        got << rs->value(0).toInt();
    EXPECT_EQ(got, (QList<qint64> { 9, 9, 4 }));
}

TEST_F(Upgrade, StatementTableIsRestructured)
{
    prepare(QStringLiteral("3.02.00"), [](dao::Database& db) {
        auto def = db.TableDefs()[QStringLiteral("print_work01")];
        // Both added names are an f and five more characters, but only f12345 has digits there.
        // The step drops that one and must leave Fabcde alone.
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("Fabcde"), dao::dbText, 10));
        def.Fields().Append(dao::TableDef::CreateField(QStringLiteral("f12345"), dao::dbText, 10));
        // f127 is a text here and becomes a date in the step. The 'x' is no date, so the field
        // must read null afterwards.
        db.Execute(QStringLiteral("INSERT INTO print_work01 (f00, f127) VALUES (1, 'x')"));
    });
    EXPECT_TRUE(runStep(UpdateDB_3_02_01, QStringLiteral("3.02.00")));
    EXPECT_TRUE(hasField(QStringLiteral("print_work01"), QStringLiteral("Fabcde")));
    EXPECT_FALSE(hasField(QStringLiteral("print_work01"), QStringLiteral("f12345")));
    EXPECT_FALSE(hasField(QStringLiteral("print_work01"), QStringLiteral("f31")));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT f127 FROM print_work01")).isNull());
    auto db = open();
    EXPECT_EQ(
        db->TableDefs()[QStringLiteral("print_work01")].Fields()[QStringLiteral("f127")].Type, dao::dbDate);
}

TEST_F(Upgrade, DocumentKeysFollowTheirIds)
{
    prepare(QStringLiteral("4.00.01"), [](dao::Database& db) {
        // One row whose key differs from its ID and, below, one where they already agree; both
        // must end with key_id equal to ID.
        db.Execute(QStringLiteral("INSERT INTO f05 (ID, key_id, pat_id) VALUES (7, 3, 1)"));
        db.Execute(QStringLiteral("INSERT INTO f05 (ID, key_id, pat_id) VALUES (8, 8, 1)"));
    });
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f05 WHERE key_id = ID")).toInt(), 2);
    // The same number of rows as before, so the keys were changed in place without losing or
    // doubling a document.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f05")).toInt(), 2);
}

// The renaming runs for files up to and including 4.01.06. From 4.01.07 on, a short name the user
// has entered is kept.
TEST_F(Upgrade, ShortNamesAreRenamedUpToTheirVersion)
{
    struct Case {
        const char* version;
        const char* expectedName;
        const char* expectedVersion;
    };
    for (const Case c :
        { Case { "4.01.06", "更生医療", "5.00.07" }, Case { "4.01.07", "user", "5.00.07" } }) {
        SCOPED_TRACE(c.version);
        prepare(QString::fromLatin1(c.version), [](dao::Database& db) {
            // A name of the user's own, so the check can tell whether the step wrote over it.
            db.Execute(QStringLiteral("UPDATE m_pub_exp SET pub_exp_snm = 'user' WHERE pub_exp_no = 1502"));
        });
        EXPECT_EQ(upgrade(), QString::fromLatin1(c.expectedVersion));
        // The expected name is read as UTF-8 because it may be Japanese; the version texts are
        // plain ASCII.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT pub_exp_snm FROM m_pub_exp WHERE pub_exp_no=1502")).toString(),
            QString::fromUtf8(c.expectedName));
    }
}

TEST_F(Upgrade, PartsOfFiveZeroZeroRunDownToTheStoredVersion)
{
    prepare(QStringLiteral("4.09.11"), [](dao::Database& db) {
        // Taken out by hand, because a file built for 4.09.11 has this column: only what newer
        // steps add is left out of it.
        db.TableDefs()[QStringLiteral("m_insd")].Fields().Delete(QStringLiteral("kijunkokuji2_1_cd"));
    });
    EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
    EXPECT_TRUE(hasField(QStringLiteral("print_work01"), QStringLiteral("f3001")));
    EXPECT_FALSE(hasField(QStringLiteral("print_work01"), QStringLiteral("jouhouteikyousaki")));
    // The part 4.09.07 does not run on a file above 4.09.07; the column it
    // would add comes back with the other columns a current file lacks, at
    // the end of the run.
    EXPECT_TRUE(hasField(QStringLiteral("m_insd"), QStringLiteral("kijunkokuji2_1_cd")));
}

// Goes through the program's own start-up function, which finds the file, opens it and upgrades
// it, where the other tests hand over an open connection.
TEST_F(Upgrade, StartUpBringsAnOldFileToTheCurrentVersion)
{
    prepare(QStringLiteral("4.09.20"));
    DbFilePath.clear(); // no TvnPath in the ini file: data.tvn beside the program
    QStringList shown;
    UpgradeHooks hooks = baseHooks();
    hooks.showVersion = [&](const QString& v) { shown << v; };
    setUpgradeHooks(hooks);
    OpenAndUpgradeDB();
    // The path was empty before the call, so start-up itself must have set it to the file beside
    // the program.
    EXPECT_EQ(DbFilePath, dbPath);
    EXPECT_EQ(shown, QStringList { kCurrentSchemaVersion }) << "the splash shows the version reached";
    // Read from the file with a separate connection, so the version was really stored and not only
    // shown.
    EXPECT_EQ(scalar(QStringLiteral("SELECT [_value] FROM m_db_info WHERE [_key]='version'")).toString(),
        kCurrentSchemaVersion);
}
