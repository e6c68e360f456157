// The two readers of the earlier version's database: the Jet reader on
// files of the test generator, checked against mdbtools' own mdb-export, and
// the reader of the tests' own form, which must give the same values.

#include "db/Schema.h"
#include "import/OldDatabase.h"
#include "import/SqliteOldDatabase.h"
#include "import/jetreader/JetReaderExit.h"
#include "import/jetreader/JetStage.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Error.h"
#include "tests/import/JetLayout.h"
#include "tests/import/OldSource.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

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

// The tables of the files written by OldDatabaseTest::write.
const QStringList kSampleTables { "t_sample", "m_insr", "t_fixed" };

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
    auto db = import::OpenJetOldDatabase(file, kSampleTables);
    QStringList tables = db->tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({ "m_insr", "t_fixed", "t_sample" }));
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
    auto jet = import::OpenJetOldDatabase(jetFile, kSampleTables);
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

// Names Jet never gives, which could not stand in a statement, are not read
// (in a table of the import's own, whose names are plain, such a name is
// damage that refuses the file).
TEST_F(OldDatabaseTest, NamesThatCannotBeQuotedAreNotRead)
{
    const QString path = dir.file(QStringLiteral("names.tvn"));
    const QList<JetColumn> columns { { QStringLiteral("pat_id"), JetType::Long },
        { QStringLiteral("x]) ; DROP TABLE t_notes; --"), JetType::Text, 20 } };
    WriteJetFile(path,
        { { QStringLiteral("t_notes"), columns, { { 1, QStringLiteral("a") } } },
            { QStringLiteral("t]x"), columns, { { 2, QStringLiteral("b") } } } });
    auto db = import::OpenJetOldDatabase(path, { QStringLiteral("t_notes"), QStringLiteral("t]x") });
    EXPECT_EQ(db->tables(), QStringList { "t_notes" });
    EXPECT_EQ(db->columns(QStringLiteral("t_notes")), QStringList { "pat_id" });
    auto rows = db->rows(QStringLiteral("t_notes"));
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

namespace {

// A source of the import's own tables: the patients span many data pages,
// the documents carry memos in the row, on one long-value page and on
// chains of them, and the public-expense kinds fill one page.
QList<JetTableData> stationTables()
{
    JetTableData insd = OldTable(QStringLiteral("m_insd"));
    for (int i = 1; i <= 400; ++i)
        AddOldRow(insd,
            { { "pat_id", i }, { "pat_cd", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) },
                { "pat_nm", QStringLiteral("利用者%1").arg(i) } });
    JetTableData docs = OldTable(QStringLiteral("f05"), {}, { { QStringLiteral("note"), JetType::Memo } });
    for (int i = 1; i <= 40; ++i)
        AddOldRow(
            docs, { { "id", i }, { "pat_id", i }, { "note", kMemoLine.repeated(i % 4 == 0 ? 300 : i) } });
    JetTableData kinds = OldTable(QStringLiteral("m_pub_exp"));
    for (int i = 1; i <= 60; ++i)
        AddOldRow(kinds, { { "pub_exp_no", i }, { "pub_exp_nm", QStringLiteral("公費%1").arg(i) } });
    return { insd, docs, kinds };
}

// The rows of each table of an opened source, by table.
QMap<QString, int> rowCounts(OldDatabase& db)
{
    QMap<QString, int> out;
    for (const QString& t : db.tables())
        out.insert(t.toLower(), int(readAll(*db.rows(t)).size()));
    return out;
}

// The data pages of a Jet 4 file (page type 1) by the page of the table
// definition that owns them.
QMap<quint32, QList<int>> dataPages(const QByteArray& file)
{
    QMap<quint32, QList<int>> out;
    for (int page = 1; page * 4096 < file.size(); ++page) {
        const char* p = file.constData() + page * 4096;
        if (p[0] == 0x01 && p[1] == 0x01)
            out[qFromLittleEndian<quint32>(p + 4)] << page;
    }
    return out;
}

} // namespace

namespace {

// ---- A damaged file, read by the reader program as the program reads it ----

// A table of a staged copy as the program reads it: its columns (names and
// types, in order) and its rows in the order the file holds them.
struct StagedTable {
    QList<std::pair<QString, int>> columns;
    QList<QList<Value>> rows;
};
// The tables of a staged copy, by name in lower case.
using StagedCopy = QMap<QString, StagedTable>;

StagedCopy readStagedCopy(const QString& copy)
{
    StagedCopy out;
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(copy, false, true);
    {
        import::SqliteOldDatabase old(db);
        for (const QString& name : old.tables()) {
            StagedTable t;
            const dao::TableDef def = db->TableDefs()[name];
            for (const dao::Field& f : def.Fields())
                t.columns << std::pair { f.Name, f.Type };
            t.rows = readAll(*old.rows(name));
            out.insert(name.toLower(), t);
        }
    }
    db->Close();
    return out;
}

// How the reader ended on a file: the copy it staged, or why not.
struct StagingEnd {
    bool read = false;
    // Not read, and ended with one of the reader's refusals of a file: no
    // Jet file, a table that cannot be read whole, a file cut short. A
    // signal (a crash, or the kill of a reader that hangs) or any other end
    // is no refusal.
    bool refused = false;
    QString refusal; // the exit code and the table it named, or the crash
    StagedCopy copy;
};

// Runs the reader program on each file as the program runs it (the import's
// tables asked for, a copy the program opens only after an end with 0),
// several at once, and reads each copy staged.
std::vector<StagingEnd> stageEach(const QString& dir, const QList<QByteArray>& files)
{
    struct Running {
        std::unique_ptr<QProcess> process;
        qsizetype index = 0;
        QElapsedTimer clock;
    };
    const QString program
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tvn-jet-reader"));
    const qsizetype parallel = std::clamp(QThread::idealThreadCount(), 1, 4);
    std::vector<StagingEnd> ends(size_t(files.size()));
    std::vector<Running> running;
    const auto file = [&](qsizetype i, const char* kind) {
        return QDir(dir).filePath(QStringLiteral("case%1.%2").arg(i).arg(QLatin1String(kind)));
    };
    const auto finish = [&](Running& r) {
        StagingEnd& end = ends[size_t(r.index)];
        QProcess& p = *r.process;
        if (p.exitStatus() != QProcess::NormalExit) {
            end.refusal = QStringLiteral("crashed");
        } else if (p.exitCode() != import::jetreader::kRead) {
            end.refused = p.exitCode() == import::jetreader::kNotJet
                || p.exitCode() == import::jetreader::kTableUnreadable
                || p.exitCode() == import::jetreader::kCutShort;
            end.refusal = QStringLiteral("exit %1 %2")
                              .arg(p.exitCode())
                              .arg(QString::fromUtf8(p.readAllStandardOutput()));
        } else {
            try {
                end.copy = readStagedCopy(file(r.index, "copy"));
                end.read = true;
            } catch (const dao::Error& e) {
                end.refusal = QStringLiteral("no copy: ") + e.description();
            }
        }
        for (const char* kind : { "tvn", "copy" })
            QFile::remove(file(r.index, kind));
    };
    for (qsizetype next = 0; next < files.size() || !running.empty();) {
        while (qsizetype(running.size()) < parallel && next < files.size()) {
            writeFile(file(next, "tvn"), files[next]);
            Running r;
            r.process = std::make_unique<QProcess>();
            r.process->setProgram(program);
            r.process->setArguments(
                QStringList { file(next, "tvn"), file(next, "copy") } + import::SourceTables());
            r.process->setStandardInputFile(QProcess::nullDevice());
            // libmdb's warnings on damaged pages are many: they go nowhere.
            r.process->setStandardErrorFile(QProcess::nullDevice());
            r.process->start();
            r.index = next++;
            r.clock.start();
            running.push_back(std::move(r));
        }
        for (auto it = running.begin(); it != running.end();) {
            if (!it->process->waitForFinished(5) && it->process->state() != QProcess::NotRunning) {
                // The program's time limit refuses a file that hangs its reader.
                if (it->clock.elapsed() < 30'000) {
                    ++it;
                    continue;
                }
                it->process->kill();
                it->process->waitForFinished(-1);
            }
            finish(*it);
            it = running.erase(it);
        }
    }
    return ends;
}

QString valueKey(const QString& table, int row, const QString& column)
{
    return QStringLiteral("value %1 %2 %3").arg(table).arg(row).arg(column.toLower());
}
QString rowKey(const QString& table, int row)
{
    return QStringLiteral("row %1 %2").arg(table).arg(row);
}
QString tableKey(const QString& table)
{
    return QStringLiteral("table ") + table;
}
QString columnKey(const QString& table, const QString& column)
{
    return QStringLiteral("column %1 %2").arg(table, column.toLower());
}

// What a staged copy holds that the sound file's staging does not, less
// the differences `mayDiffer` names (by the keys above).
QStringList differences(const StagedCopy& sound, const StagedCopy& read, const QSet<QString>& mayDiffer)
{
    QStringList out;
    const auto note = [&](const QString& key, const QString& what) {
        if (!mayDiffer.contains(key))
            out << what;
    };
    for (auto it = read.begin(); it != read.end(); ++it)
        if (!sound.contains(it.key()))
            out << QStringLiteral("a table the file has not: ") + it.key();
    for (auto it = sound.begin(); it != sound.end(); ++it) {
        const QString& t = it.key();
        if (!read.contains(t)) {
            note(tableKey(t), QStringLiteral("%1 missing").arg(t));
            continue;
        }
        const StagedTable& a = it.value();
        const StagedTable& b = read[t];
        if (a.columns.size() != b.columns.size()) {
            out << QStringLiteral("%1 with %2 columns of %3")
                       .arg(t)
                       .arg(b.columns.size())
                       .arg(a.columns.size());
            continue;
        }
        for (qsizetype c = 0; c < a.columns.size(); ++c) {
            if (a.columns[c].first.compare(b.columns[c].first, Qt::CaseInsensitive) != 0)
                note(columnKey(t, a.columns[c].first),
                    QStringLiteral("%1.%2 named %3").arg(t, a.columns[c].first, b.columns[c].first));
            if (a.columns[c].second != b.columns[c].second)
                out << QStringLiteral("%1.%2 of type %3").arg(t, a.columns[c].first).arg(b.columns[c].second);
        }
        if (a.rows.size() != b.rows.size()) {
            out << QStringLiteral("%1 with %2 rows of %3").arg(t).arg(b.rows.size()).arg(a.rows.size());
            continue;
        }
        for (qsizetype r = 0; r < a.rows.size(); ++r)
            for (qsizetype c = 0; c < a.columns.size(); ++c)
                if (a.rows[r][c] != b.rows[r][c] && !mayDiffer.contains(rowKey(t, int(r))))
                    note(valueKey(t, int(r), a.columns[c].first),
                        QStringLiteral("%1 row %2 %3: \"%4\" for \"%5\"")
                            .arg(t)
                            .arg(r)
                            .arg(a.columns[c].first, b.rows[r][c].toString().left(40),
                                a.rows[r][c].toString().left(40)));
    }
    return out;
}

// A name as the import's tables and columns are named: letters A-Z and
// a-z, digits and "_".
bool allowedLetters(const QString& name)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z0-9_]+$"));
    return letters.match(name).hasMatch();
}

QString textAt(const QByteArray& file, const std::vector<qint64>& bytes)
{
    QByteArray b;
    for (qint64 at : bytes)
        b.append(file[at]);
    return import::jetreader::DecodeJet4Text(
        reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size()));
}

// What the bytes a damaged copy changed store (by the keys above): the
// values they belong to or place, and the names they changed into other
// allowed letters. Jet keeps no checksums: such a change reads as a
// different value or name, and no reader can tell it from what was
// written. Every other change must be refused or change nothing.
QSet<QString> changedValuesAndNames(
    const JetLayout& layout, const QByteArray& sound, const QByteArray& damaged)
{
    QSet<QString> out;
    const int nameColumn = layout.column(layout.catalogue, QStringLiteral("Name"));
    for (qint64 at = 0; at < sound.size(); ++at) {
        const unsigned flipped = static_cast<unsigned char>(sound[at] ^ damaged[at]);
        if (flipped == 0)
            continue;
        for (const JetLayout::Owner& o : layout.owners[size_t(at)]) {
            const JetLayout::Table& t = layout.tables[size_t(o.table)];
            const QString table = t.name.toLower();
            switch (o.kind) {
            case JetLayout::Owner::Value:
                if (o.bit < 0 || ((flipped >> o.bit) & 1))
                    out << valueKey(table, o.row, t.columns[size_t(o.column)].name);
                break;
            case JetLayout::Owner::Row:
                out << rowKey(table, o.row);
                break;
            case JetLayout::Owner::TableName:
                if (allowedLetters(textAt(
                        damaged, layout.catalogue.rows[size_t(t.catalogueRow)].values[size_t(nameColumn)])))
                    out << tableKey(table);
                break;
            case JetLayout::Owner::ColumnName:
                if (allowedLetters(textAt(damaged, t.columns[size_t(o.column)].nameBytes)))
                    out << columnKey(table, t.columns[size_t(o.column)].name);
                break;
            }
        }
    }
    return out;
}

// A value of the column for the row of a corpus table, null now and then.
Value corpusValue(const JetColumn& c, int row, int column)
{
    if ((row * 7 + column) % 5 == 4)
        return {};
    switch (c.type) {
    case JetType::Bool:
        return (row + column) % 2 == 0;
    case JetType::Byte:
        return (row * 31 + column) % 256;
    case JetType::Integer:
        return row * 100 - column;
    case JetType::Long:
        return qint64(row) * 100000 + column;
    case JetType::Currency:
        return Currency::fromRaw(qint64(row) * 123456 - column * 7);
    case JetType::Single:
        return (row + 1) * 0.5 + column;
    case JetType::Double:
        return row / 3.0 + column;
    case JetType::Date:
        return DateTime::fromDate(QDate(2014, 1 + column % 12, 1 + row));
    case JetType::Text:
        return QStringLiteral("%1 %2").arg(c.name).arg(row).left(c.size);
    case JetType::Memo:
        return QStringLiteral("記録 %1/%2").arg(row).arg(column);
    case JetType::Guid:
    case JetType::Decimal:
        return {};
    }
    return {};
}

// An import table with the current columns (and more up to `columns`) and
// rows of corpus values.
JetTableData corpusTable(const QString& name, int rows, int columns = 0)
{
    JetTableData t = OldTable(name);
    const JetType kinds[] = { JetType::Bool, JetType::Byte, JetType::Integer, JetType::Long,
        JetType::Currency, JetType::Single, JetType::Double, JetType::Date, JetType::Memo, JetType::Text };
    for (qsizetype i = t.columns.size(); i < columns; ++i)
        t.columns << JetColumn { QStringLiteral("extra_%1").arg(i), kinds[i % 10], 30 };
    for (int r = 0; r < rows; ++r) {
        QList<Value> row;
        for (qsizetype c = 0; c < t.columns.size(); ++c)
            row << corpusValue(t.columns[c], r, int(c));
        t.rows << row;
    }
    return t;
}

void setCorpusValue(JetTableData& t, int row, const QString& column, const Value& v)
{
    for (qsizetype c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].name == column)
            t.rows[row][c] = v;
}

// The sound file of the damaged copies: a provider table of 100 columns
// whose definition spans pages, patients with names in CJK and beyond the
// basic plane, documents with memos in the row, on one long-value page and
// on a chain of two, and the insurers.
QList<JetTableData> corpusTables()
{
    JetTableData pvd = corpusTable(QStringLiteral("m_pvd"), 3, 100);
    JetTableData insd = corpusTable(QStringLiteral("m_insd"), 3);
    setCorpusValue(insd, 0, QStringLiteral("pat_nm"), QStringLiteral("山田　花子"));
    setCorpusValue(insd, 1, QStringLiteral("pat_nm"), QStringLiteral("𠮷田　髙橋"));
    JetTableData docs = corpusTable(QStringLiteral("f05"), 3);
    docs.columns << JetColumn { QStringLiteral("note"), JetType::Memo };
    // The memo on one long-value page comes last, alone on its page.
    const QString notes[]
        = { QStringLiteral("短いメモ"), kMemoLine.repeated(150), QStringLiteral("x").repeated(1000) };
    for (int r = 0; r < 3; ++r)
        docs.rows[r] << notes[r];
    return { pvd, insd, docs, corpusTable(QStringLiteral("m_insr"), 2) };
}

// What a damaged copy must come to.
enum class Outcome {
    Same, // every table, column and value of the sound file, or refused
    Whole, // every table, column and value of the sound file
    Refused,
    LacksTable, // the Same less one table, or refused
    Changed, // the Same but for what its changed bytes store, or refused
};

struct DamagedCopy {
    DamagedCopy(QString name_, QByteArray bytes_, Outcome outcome_ = Outcome::Same, QString table_ = {})
        : name(std::move(name_))
        , bytes(std::move(bytes_))
        , outcome(outcome_)
        , table(std::move(table_))
    {
    }
    QString name;
    QByteArray bytes;
    Outcome outcome;
    QString table; // for LacksTable
};

void put16At(QByteArray& b, qint64 at, unsigned v)
{
    qToLittleEndian<quint16>(quint16(v), b.data() + at);
}
void put32At(QByteArray& b, qint64 at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}
unsigned get16At(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 get32At(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The catalogue and the user tables.
std::vector<const JetLayout::Table*> everyTable(const JetLayout& layout)
{
    std::vector<const JetLayout::Table*> all { &layout.catalogue };
    for (const JetLayout::Table& t : layout.tables)
        all.push_back(&t);
    return all;
}

// What a page of the sound file holds.
QString pageHolds(const JetLayout& layout, std::uint32_t page)
{
    if (page == 0)
        return QStringLiteral("the header");
    const auto has = [page](const std::vector<std::uint32_t>& pages) {
        return std::find(pages.begin(), pages.end(), page) != pages.end();
    };
    for (const JetLayout::Table* t : everyTable(layout)) {
        const auto d = std::find(t->definitionPages.begin(), t->definitionPages.end(), page);
        if (d != t->definitionPages.end())
            return QStringLiteral("%1's definition, part %2")
                .arg(t->name)
                .arg(d - t->definitionPages.begin() + 1);
        if (has(t->dataPages))
            return QStringLiteral("%1's rows").arg(t->name);
    }
    if (has(layout.longValuePages))
        return QStringLiteral("long values");
    return QStringLiteral("page maps");
}

// The page of the sound file with what it holds, for the names of the
// cases.
QString pageName(const JetLayout& layout, std::uint32_t page)
{
    return QStringLiteral("page %1 (%2)").arg(page).arg(pageHolds(layout, page));
}

// The bytes of a page that hold something: a definition's bytes, or a
// data page's header, row offsets and rows.
QList<qint64> usedBytes(const QByteArray& file, const JetLayout& layout, std::uint32_t page)
{
    QList<qint64> out;
    const qint64 p = JetLayout::pageAt(page);
    if (file[p] == 0x02) {
        for (const JetLayout::Table* t : everyTable(layout)) {
            qint64 left = t->definitionBytes;
            for (size_t i = 0; i < t->definitionPages.size(); ++i) {
                const qint64 header = i == 0 ? 0 : 8;
                const qint64 here = std::min<qint64>(4096 - header, left);
                if (t->definitionPages[i] == page)
                    for (qint64 b = 0; b < header + here; ++b)
                        out << p + b;
                left -= here;
            }
        }
        return out;
    }
    const unsigned rows = get16At(file, p + 12);
    unsigned lowest = 4096;
    for (unsigned r = 0; r < rows; ++r)
        lowest = std::min(lowest, get16At(file, p + 14 + 2 * r) & 0x1FFF);
    for (qint64 b = 0; b < 4096; ++b)
        if (b < 14 + 2 * qint64(rows) || b >= lowest)
            out << p + b;
    return out;
}

} // namespace

// Damaged copies of a sound file are each refused or read whole: the
// staged copy the program would open holds the sound file's tables, with
// the same columns (names, types, order) and rows, or the reader refuses
// the file, ending with one of its refusals (no Jet file, a table that
// cannot be read whole, a file cut short): a crash, a hang or any other end
// fails the case. Each case states what it must come to; none takes the
// test's process down (the reader runs apart).
TEST_F(OldDatabaseTest, ADamagedFileIsRefusedOrReadWhole)
{
    const QString soundPath = dir.file(QStringLiteral("sound.tvn"));
    WriteJetFile(soundPath, corpusTables());
    const QByteArray sound = readFile(soundPath);
    ASSERT_EQ(sound.size() % 4096, 0);
    const JetLayout layout = ReadJetLayout(sound);
    const JetLayout::Table& pvd = layout.tables[size_t(layout.table(QStringLiteral("m_pvd")))];
    ASSERT_EQ(pvd.columns.size(), 100u);
    ASSERT_GE(pvd.definitionPages.size(), 2u) << "the definition should span pages";
    const JetLayout::Table& docs = layout.tables[size_t(layout.table(QStringLiteral("f05")))];
    const auto chain = std::find_if(docs.longValues.begin(), docs.longValues.end(),
        [](const JetLayout::LongValue& v) { return v.chained; });
    const auto single = std::find_if(docs.longValues.begin(), docs.longValues.end(),
        [](const JetLayout::LongValue& v) { return !v.chained; });
    ASSERT_TRUE(chain != docs.longValues.end() && single != docs.longValues.end());
    ASSERT_GE(chain->pieces.size(), 2u);

    const std::vector<StagingEnd> soundEnd = stageEach(dir.path(), { sound });
    ASSERT_TRUE(soundEnd[0].read) << soundEnd[0].refusal.toStdString();
    const StagedCopy whole = soundEnd[0].copy;
    {
        // The reader's staging is the program's: what it opens of the file.
        auto db = import::OpenJetOldDatabase(soundPath);
        EXPECT_EQ(rowCounts(*db),
            (QMap<QString, int> { { "m_pvd", 3 }, { "m_insd", 3 }, { "f05", 3 }, { "m_insr", 2 } }));
        EXPECT_EQ(readAll(*db->rows(QStringLiteral("f05"))), whole[QStringLiteral("f05")].rows);
        EXPECT_EQ(whole[QStringLiteral("m_pvd")].columns.size(), 100);
    }

    QList<DamagedCopy> cases;
    const int pages = int(sound.size() / 4096);
    // Cuts at every page boundary and at odd lengths.
    for (int page = 0; page < pages; ++page) {
        cases << DamagedCopy { QStringLiteral("cut before ") + pageName(layout, std::uint32_t(page)),
            sound.left(qint64(page) * 4096) };
    }
    for (const qint64 odd :
        { qint64(1), qint64(100), qint64(4096 * 3 + 7), sound.size() / 2 + 123, sound.size() - 1 })
        cases << DamagedCopy { QStringLiteral("cut at byte %1").arg(odd), sound.left(odd) };
    // Each page zeroed.
    for (int page = 0; page < pages; ++page) {
        QByteArray b = sound;
        b.replace(qint64(page) * 4096, 4096, QByteArray(4096, '\0'));
        cases << DamagedCopy { pageName(layout, std::uint32_t(page)) + QStringLiteral(" zeroed"), b };
    }
    // Bytes changed at fixed seeds on the definitions, the catalogue and the
    // data and long-value pages. Jet keeps no checksums: a change inside a
    // stored value, or inside a name that stays in plain letters, reads as
    // another value or name. Such a difference is allowed for the values
    // and names whose own bytes the case changed, and for no other.
    {
        std::vector<std::uint32_t> targets = layout.catalogue.definitionPages;
        targets.insert(targets.end(), layout.catalogue.dataPages.begin(), layout.catalogue.dataPages.end());
        for (const JetLayout::Table& t : layout.tables) {
            targets.insert(targets.end(), t.definitionPages.begin(), t.definitionPages.end());
            targets.insert(targets.end(), t.dataPages.begin(), t.dataPages.end());
        }
        targets.insert(targets.end(), layout.longValuePages.begin(), layout.longValuePages.end());
        for (const std::uint32_t page : targets) {
            const QList<qint64> used = usedBytes(sound, layout, page);
            for (quint32 seed = 1; seed <= 3; ++seed) {
                QRandomGenerator random(seed * 7919 + page);
                QByteArray b = sound;
                const int n = 1 + int(seed % 3);
                for (int i = 0; i < n; ++i) {
                    const qint64 at = used[random.bounded(used.size())];
                    b[at] = char(b[at] ^ char(1 + random.bounded(255)));
                }
                cases << DamagedCopy {
                    QStringLiteral("bytes changed in %1, seed %2").arg(pageName(layout, page)).arg(seed), b,
                    Outcome::Changed
                };
            }
        }
    }
    // Each table's row of the catalogue changed.
    const JetLayout::Table& catalogue = layout.catalogue;
    const auto field = [&](const JetLayout::Table& t, const char* column) {
        return catalogue.rows[size_t(t.catalogueRow)]
            .values[size_t(layout.column(catalogue, QLatin1String(column)))];
    };
    for (size_t i = 0; i < layout.tables.size(); ++i) {
        const JetLayout::Table& t = layout.tables[i];
        const JetLayout::Table& other = layout.tables[(i + 1) % layout.tables.size()];
        const qint64 lastLetter = field(t, "Name").back();
        QByteArray renamed = sound;
        renamed[lastLetter] = renamed[lastLetter] == 'q' ? 'z' : 'q';
        QByteArray flipped = sound;
        flipped[lastLetter] = char(flipped[lastLetter] | 0x80);
        QByteArray system = sound;
        put32At(system, field(t, "Flags").front(), 0x80000002u);
        QByteArray query = sound;
        put16At(query, field(t, "Type").front(), 5);
        QByteArray pointed = sound;
        put32At(pointed, field(t, "Id").front(), other.definitionPages.front());
        // A name changed into other letters, or a row made a system
        // table's or a query's, may read as a table the file lacks, and
        // nothing else may differ: the run names a table its source lacks
        // to the user before it changes anything. A name whose changed bit
        // leaves CP932 is a table the import does not read, as a table of
        // the station's own may be. A row that names another table's
        // definition is damage the reader can see and refuses the file.
        cases << DamagedCopy { t.name + QStringLiteral(" renamed to other allowed letters"), renamed,
            Outcome::LacksTable, t.name }
              << DamagedCopy { t.name + QStringLiteral(" renamed: a bit of its last letter flipped"), flipped,
                     Outcome::LacksTable, t.name }
              << DamagedCopy { t.name + QStringLiteral(" flagged as a system table"), system,
                     Outcome::LacksTable, t.name }
              << DamagedCopy { t.name + QStringLiteral(" given a query's type"), query, Outcome::LacksTable,
                     t.name }
              << DamagedCopy { t.name + QStringLiteral(" pointed at ") + other.name
                         + QStringLiteral("'s definition"),
                     pointed, Outcome::Refused };
    }
    // Damage to one structure the reader follows, which it can see: each
    // must be refused.
    const JetLayout::Table& insd = layout.tables[size_t(layout.table(QStringLiteral("m_insd")))];
    const JetLayout::Row& lastListed = catalogue.rows.back();
    const quint32 lastPiece = chain->pieces.back();
    const quint32 singlePiece = single->pieces.front();
    const qint64 singleRowAt = JetLayout::pageAt(singlePiece >> 8) + 14 + 2 * (singlePiece & 0xFF);
    const qint64 inlineMemoAt = docs.rows.front().values.back().front();
    const qint64 pvdEndOfName = [&] {
        const int name = layout.column(pvd, QStringLiteral("pvd_nm"));
        return pvd.rows.front().varOffsetAt[size_t(pvd.columns[size_t(name)].varIndex) + 1];
    }();
    // Two columns of m_insd whose names differ in one letter.
    qint64 letterAt = -1;
    char otherLetter = 0;
    for (const JetLayout::Column& a : insd.columns)
        for (const JetLayout::Column& b : insd.columns)
            if (letterAt < 0 && a.name.size() == b.name.size() && a.name != b.name)
                for (qsizetype k = 0; k < a.name.size(); ++k)
                    if (a.name.left(k) + b.name.mid(k, 1) + a.name.mid(k + 1) == b.name) {
                        letterAt = a.nameBytes[size_t(2 * k)];
                        otherLetter = char(b.name[k].unicode());
                    }
    ASSERT_GE(letterAt, 0);
    const int firstText
        = int(std::find_if(insd.columns.begin(), insd.columns.end(), [](const JetLayout::Column& c) {
              return !c.fixed;
          }) - insd.columns.begin());
    // Two fixed columns of m_insd, one right after the other in the rows'
    // fixed part, and the column that ends the fixed part; a column's entry
    // keeps its place 21 bytes after its type.
    const JetLayout::Column* before = nullptr;
    const JetLayout::Column* after = nullptr;
    const JetLayout::Column* last = nullptr;
    for (const JetLayout::Column& a : insd.columns) {
        if (a.size == 0)
            continue;
        if (!last || a.fixedOffset > last->fixedOffset)
            last = &a;
        for (const JetLayout::Column& b : insd.columns)
            if (!before && b.size > 0 && b.fixedOffset == a.fixedOffset + a.size) {
                before = &a;
                after = &b;
            }
    }
    ASSERT_TRUE(before && after && last);
    ASSERT_EQ(insd.definitionPages.size(), 1u);
    const struct {
        const char* name;
        std::function<void(QByteArray&)> change;
    } refusals[] = {
        // The catalogue no longer gives every row its definition counts.
        { "the catalogue's page counts a row fewer",
            [&](QByteArray& b) {
                put16At(b, JetLayout::pageAt(lastListed.page) + 12, unsigned(lastListed.number));
            } },
        { "a catalogue row marked deleted",
            [&](QByteArray& b) {
                const qint64 at = catalogue.rows.front().offsetEntryAt;
                put16At(b, at, get16At(b, at) | 0x4000);
            } },
        { "a catalogue row claims more columns than the catalogue has",
            [&](QByteArray& b) { put16At(b, lastListed.at, unsigned(catalogue.columns.size()) + 0x7900); } },
        // Column entries.
        { "a column of m_insd given a type Jet does not have",
            [&](QByteArray& b) { b[insd.columns[1].typeAt] = char(0xE1); } },
        { "a column of m_insd renamed to another column's name",
            [&](QByteArray& b) { b[letterAt] = otherLetter; } },
        { "a fixed column of m_insd moved onto its neighbour's bytes",
            [&](QByteArray& b) { put16At(b, after->typeAt + 21, unsigned(before->fixedOffset)); } },
        { "a fixed column of m_insd moved past the rows' fixed part",
            [&](QByteArray& b) { put16At(b, last->typeAt + 21, unsigned(last->fixedOffset + last->size)); } },
        // Rows.
        { "a row of m_insd ends before its first text column",
            [&](QByteArray& b) { put16At(b, insd.rows.front().at, unsigned(firstText)); } },
        { "a text of m_pvd runs past the end of its page",
            [&](QByteArray& b) {
                const JetLayout::Row& row = pvd.rows.front();
                put16At(b, pvdEndOfName, unsigned(JetLayout::pageAt(row.page) + 4096 + 100 - row.at));
            } },
        // Long values.
        { "a memo in its row announces more than its field holds",
            [&](QByteArray& b) { put32At(b, inlineMemoAt, get32At(b, inlineMemoAt) + 10); } },
        { "a memo on one page announces more than its row holds",
            [&](QByteArray& b) { put32At(b, single->fieldAt, get32At(b, single->fieldAt) + 100); } },
        { "a memo on one page announces less than its row holds",
            [&](QByteArray& b) { put32At(b, single->fieldAt, get32At(b, single->fieldAt) - 100); } },
        { "two memos share one chain",
            [&](QByteArray& b) {
                put32At(b, single->fieldAt, get32At(b, chain->fieldAt));
                put32At(b, single->fieldAt + 4, chain->pieces.front());
            } },
        { "a memo's row begins past the end of its page",
            [&](QByteArray& b) { put16At(b, singleRowAt, 0x1F00); } },
        { "a memo's row begins among its page's row offsets",
            [&](QByteArray& b) { put16At(b, singleRowAt, 14); } },
        { "a memo on a row past its page's rows",
            [&](QByteArray& b) {
                put32At(b, single->fieldAt + 4,
                    (singlePiece & ~0xFFu) | get16At(b, JetLayout::pageAt(singlePiece >> 8) + 12));
            } },
        { "a memo's last piece on a row its page does not count",
            [&](QByteArray& b) { put16At(b, JetLayout::pageAt(lastPiece >> 8) + 12, lastPiece & 0xFF); } },
        { "a memo's chain loops back to its first piece",
            [&](QByteArray& b) { put32At(b, chain->pieceAt.back(), chain->pieces.front()); } },
        { "a memo's chain goes on past its length",
            [&](QByteArray& b) { put32At(b, chain->pieceAt.back(), singlePiece); } },
        { "a memo announces more than its chain holds",
            [&](QByteArray& b) { put32At(b, chain->fieldAt, get32At(b, chain->fieldAt) + 100); } },
        { "a memo announces less than its chain holds",
            [&](QByteArray& b) { put32At(b, chain->fieldAt, get32At(b, chain->fieldAt) - 2); } },
        { "a memo announces a length beyond the file",
            [&](QByteArray& b) { put32At(b, chain->fieldAt, 0x3FFFFFFF); } },
    };
    for (const auto& r : refusals) {
        QByteArray b = sound;
        r.change(b);
        cases << DamagedCopy { QLatin1String(r.name), b, Outcome::Refused };
    }
    // A sound file that also holds a table of the station's own, named
    // with characters CP932 lacks: the import's tables are read whole.
    {
        const QString path = dir.file(QStringLiteral("own.tvn"));
        WriteJetFile(path,
            corpusTables() << JetTableData {
                QStringLiteral("Café"), { { QStringLiteral("id"), JetType::Long } }, { { 1 } } });
        cases << DamagedCopy { QStringLiteral("a table of the station's own named Café"), readFile(path),
            Outcome::Whole };
    }
    // Noise, and the sound header before noise.
    {
        QRandomGenerator random(1);
        QByteArray noise(4096 * 8, '\0');
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        cases << DamagedCopy { QStringLiteral("random bytes"), noise }
              << DamagedCopy { QStringLiteral("a sound header and random bytes"), sound.left(4096) + noise };
    }

    QList<QByteArray> files;
    for (const DamagedCopy& c : cases)
        files << c.bytes;
    const std::vector<StagingEnd> ends = stageEach(dir.path(), files);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const DamagedCopy& c = cases[i];
        const StagingEnd& end = ends[size_t(i)];
        if (!end.read) {
            if (c.outcome == Outcome::Whole || !end.refused)
                ADD_FAILURE() << c.name.toStdString() << ": not read but " << end.refusal.toStdString();
            continue;
        }
        QSet<QString> mayDiffer;
        if (c.outcome == Outcome::LacksTable)
            mayDiffer << tableKey(c.table);
        if (c.outcome == Outcome::Changed)
            mayDiffer = changedValuesAndNames(layout, sound, c.bytes);
        const QStringList diff = differences(whole, end.copy, mayDiffer);
        if (c.outcome == Outcome::Refused)
            ADD_FAILURE() << c.name.toStdString() << ": read, not refused"
                          << (diff.isEmpty()
                                     ? QString()
                                     : QStringLiteral("; ") + diff.mid(0, 5).join(QStringLiteral("; ")))
                                 .toStdString();
        else if (!diff.isEmpty())
            ADD_FAILURE() << c.name.toStdString() << ": read with " << diff.size()
                          << " differences: " << diff.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    }
}

// A table whose rows read fall short of its definition's row count (a data
// page that no longer counts its rows) is refused with the table named,
// though libmdb ends its reading as at the last row.
TEST_F(OldDatabaseTest, ATableReadShortIsRefusedWithItsName)
{
    // The patients and the public-expense kinds, whose data pages hold rows
    // alone (the documents' long-value pages would count as data pages).
    const QString path = dir.file(QStringLiteral("short.tvn"));
    const QList<JetTableData> tables = stationTables();
    WriteJetFile(path, { tables[0], tables[2] });
    QByteArray bytes = readFile(path);
    // The table with the most data pages is m_insd; its second page loses
    // the count of its rows.
    const QMap<quint32, QList<int>> pages = dataPages(bytes);
    QList<int> most;
    for (const QList<int>& p : pages)
        if (p.size() > most.size())
            most = p;
    ASSERT_GE(most.size(), 3);
    qToLittleEndian<quint16>(0, bytes.data() + most[1] * 4096 + 12);
    writeFile(path, bytes);
    try {
        auto db = import::OpenJetOldDatabase(path);
        ADD_FAILURE() << "opened with " << readAll(*db->rows(QStringLiteral("m_insd"))).size() << " patients";
    } catch (const import::UnreadableSource& e) {
        EXPECT_EQ(e.number(), dao::errCorrupt);
        EXPECT_TRUE(e.description().contains(QStringLiteral("テーブル 'm_insd' を読めません")))
            << e.description().toStdString();
    }
}

// A reader that crashes, hangs, fails or leaves no copy refuses the file;
// a hang is cut at the time limit.
TEST_F(OldDatabaseTest, AReaderThatDoesNotEndWellRefusesTheFile)
{
    const QString source = write(OldForm::Jet);
    const struct {
        const char* name;
        const char* script;
        int number;
    } cases[] = {
        { "crashes", "kill -SEGV $$", dao::errCorrupt },
        { "hangs", "exec sleep 60", dao::errCorrupt },
        { "ends with 1", "exit 1", dao::errCorrupt },
        { "names an unreadable table", "printf m_insd; exit 5", dao::errCorrupt },
        { "finds the temporary folder full", "exit 6", dao::errDiskFull },
        { "ends well but leaves no copy", "exit 0", dao::errFileNotFound },
    };
    // The temporary folders go to a folder of the test's own.
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString temp = dir.file(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = dir.file(QStringLiteral("reader.sh"));
        writeFile(reader, QByteArray("#!/bin/sh\n") + c.script + "\n");
        QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        import::SetJetReaderForTests({ reader, 1500 });
        QElapsedTimer clock;
        clock.start();
        try {
            import::OpenJetOldDatabase(source, kSampleTables);
            ADD_FAILURE() << "opened";
        } catch (const dao::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            if (c.number == dao::errDiskFull) {
                EXPECT_EQ(
                    e.description(), QStringLiteral("ディスクの空き容量が不足しています。(%1)").arg(temp));
            }
        }
        EXPECT_LT(clock.elapsed(), 10'000);
    }
    const QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
}

// Characters beyond the basic plane (surrogate pairs) and texts of Jet 4's
// compressed form arrive as the file holds them, for the import's checks to
// see; nothing is turned into "?".
TEST_F(OldDatabaseTest, TextsArriveAsTheFileHoldsThem)
{
    const QString name = QStringLiteral("𠮷田😀花子");
    JetTableData insd = OldTable(QStringLiteral("m_insd"));
    AddOldRow(insd, { { "pat_id", 1 }, { "pat_nm", name } });
    JetTableData docs = OldTable(QStringLiteral("f05"), {}, { { QStringLiteral("note"), JetType::Memo } });
    AddOldRow(docs, { { "id", 1 }, { "pat_id", 1 }, { "note", name.repeated(400) } });
    const QString path = dir.file(QStringLiteral("plane.tvn"));
    WriteJetFile(path, { insd, docs });
    auto db = import::OpenJetOldDatabase(path);
    auto patient = db->rows(QStringLiteral("m_insd"));
    ASSERT_TRUE(patient->next());
    EXPECT_EQ(patient->value(QStringLiteral("pat_nm")).toString(), name);
    auto doc = db->rows(QStringLiteral("f05"));
    ASSERT_TRUE(doc->next());
    EXPECT_EQ(doc->value(QStringLiteral("note")).toString(), name.repeated(400));

    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } forms[] = {
        { "UTF-16 with a pair", QByteArray("\x42\xD8\xB7\xDF\x3D\xD8\x00\xDE", 8), QStringLiteral("𠮷😀") },
        { "compressed",
            QByteArray("\xFF\xFE"
                       "ab\xE9",
                5),
            QStringLiteral("abé") },
        { "compressed, then UTF-16 and back",
            QByteArray("\xFF\xFE"
                       "a\x00\x42\xD8\xB7\xDF\x00z",
                10),
            QStringLiteral("a𠮷z") },
        { "an odd byte at the end", QByteArray("a\x00q", 3), QStringLiteral("a") },
        // Half of a pair, which UTF-8 cannot hold: the import's check refuses
        // U+FFFD as CP932 lacks it.
        { "a lone surrogate",
            QByteArray("\x42\xD8"
                       "a\x00\xB7\xDF",
                6),
            QStringLiteral("\uFFFDa\uFFFD") },
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(import::jetreader::DecodeJet4Text(
                      reinterpret_cast<const unsigned char*>(f.bytes.constData()), size_t(f.bytes.size())),
            f.text);
    }
}

// The disk of the temporary folder fills while the reader writes its copy:
// the reader says so (and the screen names the folder).
TEST_F(OldDatabaseTest, AFullTemporaryFolderIsToldApart)
{
    const QString source = write(OldForm::Jet);
    for (int nth : { 1, 3, 10 }) {
        SCOPED_TRACE(nth);
        const QString copy = dir.file(QStringLiteral("copy%1.tvn").arg(nth));
        import::jetreader::StageResult r;
        {
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_FULL);
            r = import::jetreader::StageJetFile(source, copy, kSampleTables);
        }
        EXPECT_EQ(r.exit, import::jetreader::kDiskFull);
    }
}
