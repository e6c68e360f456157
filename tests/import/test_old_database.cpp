// The two readers of the earlier version's database: the Jet reader on
// files of the test generator, checked against mdbtools' own mdb-export, and
// the reader of the tests' own form, which must give the same values.

#include "db/Schema.h"
#include "import/OldDatabase.h"
#include "import/jetreader/JetReaderExit.h"
#include "import/jetreader/JetStage.h"
#include "platform/dao/Error.h"
#include "tests/import/OldSource.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// Damaged copies of a sound file (cut at many lengths, bytes changed at
// fixed seeds, bytes at random) are each refused or read whole: every table
// with the rows of the sound file. None takes the test's process down (the
// reader runs apart) or runs past the reader's time limit.
TEST_F(OldDatabaseTest, ADamagedFileIsRefusedOrReadWhole)
{
    import::SetJetReaderForTests({ {}, 30'000 });
    const QString sound = dir.file(QStringLiteral("sound.tvn"));
    WriteJetFile(sound, stationTables());
    const QMap<QString, int> whole = rowCounts(*import::OpenJetOldDatabase(sound));
    ASSERT_EQ(whole, (QMap<QString, int> { { "m_insd", 400 }, { "f05", 40 }, { "m_pub_exp", 60 } }));
    const QByteArray bytes = readFile(sound);
    ASSERT_EQ(bytes.size() % 4096, 0);

    struct Damage {
        QString name;
        QByteArray bytes;
        bool refused = false; // must be refused, not merely may
    };
    QList<Damage> cases;
    cases << Damage { QStringLiteral("the last page cut off"), bytes.left(bytes.size() - 4096), true };
    for (const qsizetype cut : { qsizetype(0), qsizetype(100), qsizetype(4096), qsizetype(4096 * 3 + 7),
             bytes.size() / 2, bytes.size() / 2 + 123, bytes.size() - 4096 * 3, bytes.size() - 4096 * 2,
             bytes.size() - 2048, bytes.size() - 1 })
        cases << Damage { QStringLiteral("cut at %1").arg(cut), bytes.left(cut) };
    for (quint32 seed = 1; seed <= 24; ++seed) {
        QRandomGenerator random(seed);
        QByteArray changed = bytes;
        for (int i = 0; i < 40; ++i)
            changed[random.bounded(qsizetype(changed.size()))] = char(random.bounded(256));
        cases << Damage { QStringLiteral("40 bytes changed, seed %1").arg(seed), changed };
    }
    for (quint32 seed = 1; seed <= 3; ++seed) {
        QRandomGenerator random(seed);
        QByteArray noise(4096 * 8, '\0');
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        cases << Damage { QStringLiteral("random bytes, seed %1").arg(seed), noise };
        // The sound file's header page, then noise.
        cases << Damage { QStringLiteral("a sound header and random bytes, seed %1").arg(seed),
            bytes.left(4096) + noise };
    }

    int refused = 0;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.file(QStringLiteral("damaged.tvn"));
        writeFile(path, c.bytes);
        QElapsedTimer clock;
        clock.start();
        try {
            auto db = import::OpenJetOldDatabase(path);
            EXPECT_FALSE(c.refused) << "opened";
            const QMap<QString, int> read = rowCounts(*db);
            for (auto it = read.begin(); it != read.end(); ++it)
                EXPECT_EQ(it.value(), whole.value(it.key())) << it.key().toStdString();
        } catch (const dao::Error& e) {
            ++refused;
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_LT(clock.elapsed(), 40'000);
    }
    EXPECT_GT(refused, cases.size() / 2);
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
