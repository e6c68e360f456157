// What each connection keeps (translated SQL, prepared statements, the
// plans of recordsets) and the connections kept after a database closes.

#include "DaoTestUtil.h"
#include "tests/support/Files.h"
#include "tests/support/OtherProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;

namespace {

Workspace& workspace()
{
    return DBEngine::defaultWorkspace();
}

QList<qint64> idsOf(Recordset& rs)
{
    QList<qint64> out;
    for (; !rs.Eof(); rs.MoveNext())
        out << rs.value(0).toInt();
    return out;
}

// A statement that a recordset is still stepping is never handed to a
// second user of the same text: each recordset walks its own rows, and
// writes in between reuse their own statements.
TEST(DaoStatements, RecordsetsOfTheSameTextEachWalkTheirOwnRows)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 6);
    auto db = workspace().OpenDatabase(path);
    const QString sql = QStringLiteral("SELECT id FROM t_big WHERE id <= ? ORDER BY id");
    for (int type : { dbOpenDynaset, dbOpenSnapshot, dbOpenForwardOnly }) {
        SCOPED_TRACE(type);
        auto first = db->OpenRecordset(sql, type, 0, { 6 });
        first->MoveNext();
        first->MoveNext();
        auto second = db->OpenRecordset(sql, type, 0, { 4 });
        EXPECT_EQ(idsOf(*second), (QList<qint64> { 1, 2, 3, 4 }));
        EXPECT_EQ(idsOf(*first), (QList<qint64> { 3, 4, 5, 6 }));
        // Opened again after both closed: the kept statement, bound anew.
        first.reset();
        second.reset();
        auto again = db->OpenRecordset(sql, type, 0, { 2 });
        EXPECT_EQ(idsOf(*again), (QList<qint64> { 1, 2 }));
    }
    // An INSERT in a loop while a query of the same table is open.
    auto open = db->OpenRecordset(QStringLiteral("SELECT id FROM t_big ORDER BY id"), dbOpenForwardOnly);
    for (int i = 0; i < 50; ++i)
        db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES (?)"), dbFailOnError,
            { Value(QStringLiteral("loop %1").arg(i)) });
    EXPECT_EQ(idsOf(*open).size(), 6);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big WHERE body LIKE 'loop*'")), Value(50));
}

// The texts and dates of an Execute are bound in place for its run: every
// one lands as it was given, however many and long they are (past one
// block of kept bytes), and the kept statement run again with other values
// reads only those.
TEST(DaoStatements, ExecuteWritesEveryTextItBinds)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 0);
    auto db = workspace().OpenDatabase(path);
    const QList<Value> bodies { Value(), Value(QStringLiteral("1")), Value(QStringLiteral("訪問看護")),
        Value(QString(70, QLatin1Char('a'))), Value(QString(20000, QLatin1Char('b'))),
        Value(QStringLiteral("ｱｲｳ") + QString(5000, QChar(0x3042))),
        Value(DateTime::fromDate(QDate(2015, 5, 8))), Value(QStringLiteral("last")) };
    QString marks;
    for (qsizetype i = 0; i < bodies.size(); ++i)
        marks += (i ? QStringLiteral(", (?)") : QStringLiteral("(?)"));
    db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES %1").arg(marks), dbFailOnError, bodies);
    db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES %1").arg(marks), dbFailOnError,
        QList<Value>(bodies.size(), Value(QStringLiteral("again"))));
    auto rs = db->OpenRecordset(QStringLiteral("SELECT body FROM t_big ORDER BY id"), dbOpenSnapshot);
    QStringList read;
    for (; !rs->Eof(); rs->MoveNext())
        read << rs->value(0).toString();
    QStringList expected;
    for (const Value& v : bodies)
        expected << (v.isDate() ? QStringLiteral("2015-05-08") : v.toString());
    expected += QStringList(bodies.size(), QStringLiteral("again"));
    EXPECT_EQ(read, expected);
}

// A change of the schema, on this connection or another, is seen by the
// next opening of the same text (a SELECT * changes shape).
TEST(DaoStatements, TheNextOpeningSeesAChangedSchema)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 3);
    auto db = workspace().OpenDatabase(path);
    auto other = workspace().OpenDatabase(path);
    const auto names = [&](const QString& source) {
        auto rs = db->OpenRecordset(source);
        QStringList out;
        for (int i = 0; i < rs->fieldCount(); ++i)
            out << rs->fieldName(i);
        return out;
    };
    for (const QString& source : { QStringLiteral("SELECT * FROM t_big"), QStringLiteral("t_big") })
        EXPECT_EQ(names(source), (QStringList { "id", "body" }));
    db->Execute(QStringLiteral("ALTER TABLE t_big ADD COLUMN note TEXT(10)"));
    for (const QString& source : { QStringLiteral("SELECT * FROM t_big"), QStringLiteral("t_big") })
        EXPECT_EQ(names(source), (QStringList { "id", "body", "note" }));
    other->Execute(QStringLiteral("ALTER TABLE t_big ADD COLUMN memo TEXT(10)"));
    for (const QString& source : { QStringLiteral("SELECT * FROM t_big"), QStringLiteral("t_big") })
        EXPECT_EQ(names(source), (QStringList { "id", "body", "note", "memo" }));
    // The new field's rules hold for writes through the kept statements.
    EXPECT_EQ(errorOf([&] {
        db->Execute(QStringLiteral("UPDATE t_big SET memo = ? WHERE id = 1"), dbFailOnError,
            { Value(QStringLiteral("more than ten characters")) });
    }),
        errFieldTooSmall);
}

// A connection kept after its database closed serves the next opening only
// while the file at the path is the one it had, unchanged since.
TEST(DaoKeptConnections, AReopenedFileIsReadAsItIsNow)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 3, QStringLiteral("old "));
    makeBigDatabase(dir.file(QStringLiteral("new.tvn")), 5, QStringLiteral("new "));
    makeBigDatabase(dir.file(QStringLiteral("moved.tvn")), 7, QStringLiteral("moved "));
    const auto rows = [&] {
        auto db = workspace().OpenDatabase(path);
        return scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big")).toInt();
    };
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(rows(), 3);
    // Put in place by the engine (a restore).
    DBEngine::ReplaceDatabase(path, dir.file(QStringLiteral("new.tvn")));
    EXPECT_EQ(rows(), 5);
    // Renamed over it by another program.
    ASSERT_EQ(::rename(QFile::encodeName(dir.file(QStringLiteral("moved.tvn"))).constData(),
                  QFile::encodeName(path).constData()),
        0);
    EXPECT_EQ(rows(), 7);
    // Written by another process: read as it is now.
    {
        auto db = workspace().OpenDatabase(path);
        tvn::test::OtherProcess other(path, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        EXPECT_EQ(other.finish(), QStringList { "committed" });
    }
    EXPECT_EQ(rows(), 8);
    // Overwritten in place by another program: no longer a database.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_EQ(errorOf([&] { workspace().OpenDatabase(path); }), errUnrecognizedFormat);
}

// A connection kept for a file that is then deleted (the checked copy of a
// restore, with its temporary folder) or replaced is closed at the next
// opening or closing of a database, so the disk gets the old file's space
// back while the program runs.
TEST(DaoKeptConnections, AConnectionOfAFileThatIsGoneIsClosedAtTheNextOpening)
{
    tvn::test::TempDir dir;
    const QString copy = dir.file(QStringLiteral("copy.tvn"));
    const QString live = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(copy, 3, QStringLiteral("copy "));
    makeBigDatabase(live, 5, QStringLiteral("live "));
    workspace().OpenDatabase(copy, false, true)->Close();
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_EQ(tvn::test::deletedFilesHeldOpenUnder(dir.path()), QStringList { QStringLiteral("copy.tvn") })
        << "the closed database's connection is kept";
    workspace().OpenDatabase(live)->Close();
    EXPECT_EQ(tvn::test::deletedFilesHeldOpenUnder(dir.path()), QStringList());
    EXPECT_EQ(
        scalar(*workspace().OpenDatabase(live), QStringLiteral("SELECT Count(*) FROM t_big")).toInt(), 5);
}

// A read-only opening takes the kept read-write connection of the file, so
// that the schema is parsed once, and refuses every write on it as a
// read-only connection would: the layer with 3027, SQLite itself under
// query_only. The next read-write opening takes it back and writes. With a
// journal beside the file (another program's write, or one it left), the
// read-only opening gets a read-only connection of its own.
TEST(DaoKeptConnections, AReadOnlyOpeningSharesTheReadWriteConnectionAndRefusesWrites)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 3);
    sqlite3* shared = nullptr;
    {
        auto rw = workspace().OpenDatabase(path);
        shared = rw->handle();
    }
    {
        auto ro = workspace().OpenDatabase(path, false, true);
        EXPECT_EQ(ro->handle(), shared);
        EXPECT_EQ(scalar(*ro, QStringLiteral("SELECT Count(*) FROM t_big")).toInt(), 3);
        EXPECT_EQ(errorOf([&] { ro->Execute(QStringLiteral("DELETE FROM t_big")); }), errReadOnly);
        EXPECT_EQ(errorOf([&] {
            auto rs = ro->OpenRecordset(QStringLiteral("t_big"), dbOpenDynaset);
            rs->AddNew();
        }),
            errReadOnly);
        EXPECT_EQ(sqlite3_exec(ro->handle(), "DELETE FROM t_big", nullptr, nullptr, nullptr) & 0xff,
            SQLITE_READONLY);
    }
    {
        auto rw = workspace().OpenDatabase(path);
        EXPECT_EQ(rw->handle(), shared);
        rw->Execute(QStringLiteral("DELETE FROM t_big WHERE id = 1"));
        EXPECT_EQ(rw->RecordsAffected(), 1);
    }
    QFile journal(path + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    {
        auto ro = workspace().OpenDatabase(path, false, true);
        EXPECT_NE(ro->handle(), shared);
        EXPECT_EQ(scalar(*ro, QStringLiteral("SELECT Count(*) FROM t_big")).toInt(), 2);
    }
}

// Read-only and read-write openings taking turns on the kept connection
// keep its prepared statements while the read-only ones only read: switching
// the connection to query_only expires every statement (SQLite re-prepares
// each at its next step), so a read-only opening switches it only when
// something is about to write. A write then is refused as before, by the
// layer or by SQLite.
TEST(DaoKeptConnections, ReadOnlyOpeningsThatOnlyReadKeepTheConnectionsStatements)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 3);
    const QString count = QStringLiteral("SELECT Count(*) FROM t_big WHERE id > ?");
    sqlite3* shared = nullptr;
    const auto reprepared = [&] {
        int n = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(shared, nullptr); st; st = sqlite3_next_stmt(shared, st))
            n += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        return n;
    };
    const auto countOn = [&](Database& db) {
        auto rs = db.OpenRecordset(count, dbOpenSnapshot, dbReadOnly, { tvn::Value(0) });
        return rs->value(0).toInt();
    };
    {
        auto rw = workspace().OpenDatabase(path);
        shared = rw->handle();
        EXPECT_EQ(countOn(*rw), 3);
    }
    for (int round = 0; round < 3; ++round) {
        {
            auto ro = workspace().OpenDatabase(path, false, true);
            EXPECT_EQ(countOn(*ro), 3);
        }
        {
            auto rw = workspace().OpenDatabase(path);
            EXPECT_EQ(countOn(*rw), 3);
        }
    }
    EXPECT_EQ(reprepared(), 0);

    {
        auto ro = workspace().OpenDatabase(path, false, true);
        EXPECT_EQ(countOn(*ro), 3);
        EXPECT_EQ(
            errorOf([&] { ro->Execute(QStringLiteral("UPDATE t_big SET id = id + 10")); }), errReadOnly);
        // A write the layer does not check itself: SQLite refuses it.
        EXPECT_NE(
            errorOf([&] { ro->OpenRecordset(QStringLiteral("DELETE FROM t_big"), dbOpenForwardOnly); }), 0);
        EXPECT_EQ(countOn(*ro), 3);
    }
    {
        auto rw = workspace().OpenDatabase(path);
        EXPECT_EQ(rw->handle(), shared);
        rw->Execute(QStringLiteral("DELETE FROM t_big WHERE id = 1"));
        EXPECT_EQ(rw->RecordsAffected(), 1);
        EXPECT_EQ(countOn(*rw), 2);
    }
}

// A connection held by a static object closes cleanly when the program ends.
TEST(DaoKeptConnections, AStaticConnectionClosesAtTheEndOfTheProgram)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 1);
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_dao_lock_holder"),
        { path, QStringLiteral("static-exit") });
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
}

} // namespace
