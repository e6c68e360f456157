// The two readers of the earlier version's database: the Jet reader on
// files of the test generator, checked against mdbtools' own mdb-export, and
// the reader of the tests' own form, which must give the same values.

#include "db/Schema.h"
#include "import/OldDatabase.h"
#include "platform/dao/Error.h"
#include "tests/import/OldSource.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;
using tvn::import::OldDatabase;
using tvn::import::OldRows;

namespace {

const QString kMemoLine = QStringLiteral("訪問看護計画：褥瘡の予防と観察。\r\n");

JetTableData sampleTable()
{
    JetTableData t { QStringLiteral("t_sample"),
        { { QStringLiteral("pat_id"), JetType::Long }, { QStringLiteral("pat_nm"), JetType::Text, 20 },
            { QStringLiteral("memo"), JetType::Memo }, { QStringLiteral("amount"), JetType::Currency },
            { QStringLiteral("visit"), JetType::Date }, { QStringLiteral("done"), JetType::Bool },
            { QStringLiteral("svc_m"), JetType::Integer }, { QStringLiteral("kind"), JetType::Byte },
            { QStringLiteral("rate"), JetType::Double } },
        {} };
    const auto date = [](int y, int m, int d) { return Value(DateTime::fromDate(QDate(y, m, d))); };
    t.rows << QList<Value> { 3, QStringLiteral("山田　太郎"), QStringLiteral("短いメモ"),
        Currency::fromRaw(12345678), date(2015, 3, 1), true, 3, 2, 0.9 };
    // A memo on a chain of long-value pages, a time of day, negative money.
    t.rows << QList<Value> { 40000, QStringLiteral("Suzuki"), kMemoLine.repeated(200), Currency::fromRaw(-5),
        Value(DateTime::fromDateTime(QDate(2015, 3, 31), QTime(13, 45, 10))), false, 12, 255, -2.25 };
    // Memos on one long-value page: compressed and UCS-2.
    t.rows << QList<Value> { 1, Value(), QStringLiteral("x").repeated(3000), Value(), Value(), true, -3, 0,
        0.0 };
    t.rows << QList<Value> { 2, QStringLiteral("①髙橋"), QStringLiteral("髙").repeated(1500),
        Currency::fromInt(0), date(1930, 12, 31), false, 0, 1, 1e-3 };
    t.rows << QList<Value> { 5, Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value() };
    return t;
}

JetTableData secondTable()
{
    JetTableData t { QStringLiteral("m_insr"),
        { { QStringLiteral("insr_no"), JetType::Text, 8 }, { QStringLiteral("insr_nm"), JetType::Text, 64 } },
        {} };
    for (int i = 0; i < 300; ++i)
        t.rows << QList<Value> { QStringLiteral("%1").arg(131000 + i, 8, 10, QLatin1Char('0')),
            QStringLiteral("保険者%1").arg(i) };
    return t;
}

// A table of fixed-size columns alone, whose rows have no variable part.
JetTableData fixedTable()
{
    JetTableData t { QStringLiteral("t_fixed"),
        { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("ok"), JetType::Bool },
            { QStringLiteral("fee"), JetType::Currency } },
        {} };
    t.rows << QList<Value> { 1, true, Currency::fromInt(500) } << QList<Value> { 2, false, Value() };
    return t;
}

class OldDatabaseTest : public ::testing::Test {
protected:
    QString write(OldForm form)
    {
        const QString path
            = dir.file(form == OldForm::Jet ? QStringLiteral("v4.tvn") : QStringLiteral("v4.sqlite"));
        WriteOldFile(form, path, { sampleTable(), secondTable(), fixedTable() });
        return path;
    }
    TempDir dir;
};

// Every row's values, in the read's order, as the reader gives them.
QList<QList<Value>> readAll(OldRows& rows)
{
    QList<QList<Value>> out;
    while (rows.next()) {
        QList<Value> row;
        for (int i = 0; i < rows.columnCount(); ++i)
            row << rows.value(i);
        out << row;
    }
    return out;
}

// mdb-export's rows: fields split by 0x1F, rows by 0x1E, null as "<null>".
QList<QStringList> exportRows(const QString& file, const QString& table)
{
    QProcess p;
    p.start(QStringLiteral("mdb-export"),
        { QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"),
            QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-0"), QStringLiteral("<null>"),
            QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table });
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> out;
    for (const QString& line :
        QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x1e), Qt::SkipEmptyParts))
        out << line.split(QChar(0x1f));
    return out;
}

TEST_F(OldDatabaseTest, TheJetReaderReadsWhatMdbExportReads)
{
    const QString file = write(OldForm::Jet);
    auto db = import::OpenJetOldDatabase(file);
    EXPECT_EQ(db->tables(), QStringList({ "t_sample", "m_insr", "t_fixed" }));
    for (const QString& table : db->tables()) {
        SCOPED_TRACE(table.toStdString());
        const QList<QList<Value>> ours = readAll(*db->rows(table));
        const QList<QStringList> theirs = exportRows(file, table);
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype r = 0; r < ours.size(); ++r) {
            ASSERT_EQ(ours[r].size(), theirs[r].size());
            for (qsizetype c = 0; c < ours[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                const Value& v = ours[r][c];
                const QString& e = theirs[r][c];
                if (v.isNull()) {
                    EXPECT_EQ(e, QStringLiteral("<null>"));
                } else if (v.isBool()) {
                    EXPECT_EQ(e, v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                } else if (v.isDate()) {
                    EXPECT_EQ(e, v.toDate()->toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                } else if (v.kind() == Value::Kind::Currency) {
                    EXPECT_EQ(Currency::parse(e), v.toCurrency()) << e.toStdString();
                } else if (v.kind() == Value::Kind::Double) {
                    EXPECT_DOUBLE_EQ(e.toDouble(), v.toDouble()) << e.toStdString();
                } else {
                    EXPECT_EQ(e, v.toString());
                }
            }
        }
    }
}

TEST_F(OldDatabaseTest, BothReadersGiveTheSameValues)
{
    const JetTableData sample = sampleTable();
    const QString jetFile = write(OldForm::Jet);
    const QString sqliteFile = write(OldForm::Sqlite);
    auto jet = import::OpenJetOldDatabase(jetFile);
    auto own = import::OpenSqliteOldDatabase(sqliteFile);
    for (OldDatabase* db : { jet.get(), own.get() }) {
        EXPECT_EQ(db->columns(QStringLiteral("T_SAMPLE")).size(), sample.columns.size());
        EXPECT_EQ(readAll(*db->rows(QStringLiteral("t_sample"))).size(), sample.rows.size());
    }
    struct Read {
        const char* name;
        QList<import::OldCondition> where;
        QStringList order;
        int rows;
    };
    const Read reads[] = {
        { "whole table in patient order", {}, { QStringLiteral("pat_id") }, 5 },
        { "one patient above 32767", { { QStringLiteral("PAT_ID"), 40000 } }, {}, 1 },
        { "two conditions", { { QStringLiteral("pat_id"), 3 }, { QStringLiteral("svc_m"), 3 } }, {}, 1 },
        { "a text key", {},
            { QStringLiteral("pat_nm"), QStringLiteral("no_such_column"), QStringLiteral("pat_id") }, 5 },
        { "a condition on a missing column", { { QStringLiteral("svc_y"), 2015 } }, {}, 0 },
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        const QList<QList<Value>> a = readAll(*jet->rows(QStringLiteral("t_sample"), r.where, r.order));
        const QList<QList<Value>> b = readAll(*own->rows(QStringLiteral("t_sample"), r.where, r.order));
        EXPECT_EQ(a.size(), r.rows);
        EXPECT_EQ(a, b);
    }
    // What the generator was given comes back, by patient.
    const QList<QList<Value>> byPatient
        = readAll(*jet->rows(QStringLiteral("t_sample"), {}, { QStringLiteral("pat_id") }));
    EXPECT_EQ(byPatient[2][1].toString(), QStringLiteral("山田　太郎"));
    EXPECT_EQ(byPatient[4][2].toString(), kMemoLine.repeated(200));
    EXPECT_EQ(byPatient[4][3], Value(Currency::fromRaw(-5)));
    EXPECT_EQ(byPatient[1][2].toString(), QStringLiteral("髙").repeated(1500));
    EXPECT_EQ(byPatient[0][5], Value(true));
    EXPECT_EQ(byPatient[3][5], Value(false));
    for (OldDatabase* db : { jet.get(), own.get() }) {
        EXPECT_FALSE(db->rows(QStringLiteral("m_pvd"))->next());
        EXPECT_TRUE(db->columns(QStringLiteral("m_pvd")).isEmpty());
        EXPECT_TRUE(db->hasColumn(QStringLiteral("M_INSR"), QStringLiteral("INSR_NO")));
        EXPECT_FALSE(db->hasColumn(QStringLiteral("m_insr"), QStringLiteral("pvd_no")));
    }
}

// Names Jet never gives, which could not stand in a statement, are not read.
TEST_F(OldDatabaseTest, NamesThatCannotBeQuotedAreNotRead)
{
    const QString path = dir.file(QStringLiteral("names.tvn"));
    const QList<JetColumn> columns { { QStringLiteral("pat_id"), JetType::Long },
        { QStringLiteral("x]) ; DROP TABLE m_insd; --"), JetType::Text, 20 } };
    WriteJetFile(path,
        { { QStringLiteral("m_insd"), columns, { { 1, QStringLiteral("a") } } },
            { QStringLiteral("t]x"), columns, { { 2, QStringLiteral("b") } } } });
    auto db = import::OpenJetOldDatabase(path);
    EXPECT_EQ(db->tables(), QStringList { "m_insd" });
    EXPECT_EQ(db->columns(QStringLiteral("m_insd")), QStringList { "pat_id" });
    auto rows = db->rows(QStringLiteral("m_insd"));
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->columnCount(), 1);
    EXPECT_EQ(rows->value(QStringLiteral("pat_id")), Value(1));
    EXPECT_FALSE(rows->next());
}

TEST_F(OldDatabaseTest, TheJetReaderRefusesWhatIsNoJetDatabase)
{
    const QString current = dir.file(QStringLiteral("data.tvn"));
    db::createNewDatabase(current);
    const QString text = dir.file(QStringLiteral("notes.tvn"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    const struct {
        QString path;
        int number;
    } cases[] = {
        { current, dao::errUnrecognizedFormat },
        { text, dao::errUnrecognizedFormat },
        { dir.file(QStringLiteral("missing.tvn")), dao::errFileNotFound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            import::OpenJetOldDatabase(c.path);
            ADD_FAILURE() << "opened";
        } catch (const dao::Error& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains(c.path)) << e.description().toStdString();
        }
    }
}

} // namespace
