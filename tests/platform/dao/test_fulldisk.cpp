// A full or failing disk under the database: the layer reports the engine's
// error number (never success), and the file afterwards opens, passes the
// integrity check and holds what it held before the failed write.

#include "DaoTestUtil.h"
#include "tests/support/FaultVfs.h"

#include <QCryptographicHash>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;
using tvn::test::FaultVfs;

namespace {

constexpr int kRows = 120;

// A table spread over a few dozen pages, so that one change touches many.
void fill(Database& db)
{
    TableDef t = db.CreateTableDef(QStringLiteral("t_visit"));
    t.Fields().Append(field(QStringLiteral("id"), dbLong, 0, true));
    t.Fields().Append(field(QStringLiteral("note"), dbMemo));
    t.Indexes().Append(index(QStringLiteral("PrimaryKey"), { QStringLiteral("id") }, true));
    db.TableDefs().Append(t);
    Transaction tx(db);
    for (int i = 1; i <= kRows; ++i)
        db.Execute(QStringLiteral("INSERT INTO t_visit (id, note) VALUES (?, ?)"), dbFailOnError,
            { Value(i), Value(QStringLiteral("visit %1 ").arg(i) + QString(900, QChar(u'看'))) });
    tx.commit();
}

// Every row, as one digest.
QByteArray rowsDigest(Database& db)
{
    return QCryptographicHash::hash(
        rawText(db, "SELECT group_concat(id || '=' || note, ',') FROM (SELECT * FROM t_visit ORDER BY id)")
            .toUtf8(),
        QCryptographicHash::Sha256);
}

using Change = std::function<void(Database&)>;

const Change kUpdateAll
    = [](Database& db) { db.Execute(QStringLiteral("UPDATE t_visit SET note = note & 'x'")); };
const Change kInsertInTransaction = [](Database& db) {
    Transaction tx(db);
    for (int i = kRows + 1; i <= kRows + 30; ++i)
        db.Execute(QStringLiteral("INSERT INTO t_visit (id, note) VALUES (?, ?)"), dbFailOnError,
            { Value(i), Value(QString(900, QChar(u'護'))) });
    tx.commit();
};
const Change kAddNewAndUpdate = [](Database& db) {
    auto rs = db.OpenRecordset(QStringLiteral("t_visit"), dbOpenTable);
    rs->AddNew();
    rs->setValue(QStringLiteral("id"), Value(kRows + 1));
    rs->setValue(QStringLiteral("note"), Value(QString(3000, QChar(u'訪'))));
    rs->Update();
};

struct Case {
    const char* name;
    std::function<void(FaultVfs&)> fault;
    Change change;
    int expected;
    bool hotJournal;
};

TEST(DaoFullDisk, AFailedWriteIsAnErrorAndTheDatabaseKeepsItsContent)
{
    using T = FaultVfs::Target;
    const Case cases[] = {
        { "the journal cannot grow", [](FaultVfs& v) { v.failWrites(1, SQLITE_FULL, T::Journal); },
            kUpdateAll, errDiskFull, false },
        { "the disk fills while the database file is written, and stays full",
            [](FaultVfs& v) { v.failWrites(3, SQLITE_FULL, T::MainDb); }, kUpdateAll, errDiskFull, true },
        { "a transaction's commit meets a full disk",
            [](FaultVfs& v) { v.failWrites(2, SQLITE_FULL, T::MainDb); }, kInsertInTransaction, errDiskFull,
            true },
        { "a recordset's update meets a full disk",
            [](FaultVfs& v) { v.failWrites(2, SQLITE_FULL, T::MainDb); }, kAddNewAndUpdate, errDiskFull,
            true },
        { "one write of the database file fails",
            [](FaultVfs& v) { v.failWrites(2, SQLITE_IOERR_WRITE, T::MainDb, true); }, kUpdateAll, errDiskIo,
            false },
        { "the journal cannot be synced", [](FaultVfs& v) { v.failSyncs(SQLITE_IOERR_FSYNC, T::Journal); },
            kInsertInTransaction, errDiskIo, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvn::test::TempDir dir;
        const QString path = dir.file(QStringLiteral("data.tvn"));
        FaultVfs vfs;
        QByteArray before;
        {
            auto db = DBEngine::CreateDatabase(path);
            fill(*db);
            before = rowsDigest(*db);
        }
        {
            auto db = DBEngine::defaultWorkspace().OpenDatabase(path);
            c.fault(vfs);
            EXPECT_EQ(errorOf([&] { c.change(*db); }), c.expected);
            EXPECT_GT(vfs.refused(), 0);
            // The connection goes while the disk is still bad.
        }
        // A disk that stayed full kept SQLite from undoing the half-written
        // change at once: the journal it left undoes it at the next opening.
        EXPECT_EQ(QFile::exists(path + QStringLiteral("-journal")), c.hotJournal);
        vfs.heal();
        auto db = DBEngine::defaultWorkspace().OpenDatabase(path);
        EXPECT_EQ(rawText(*db, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(rowsDigest(*db), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        // And the database takes the change once the disk is well.
        EXPECT_EQ(errorOf([&] { c.change(*db); }), 0);
    }
}

} // namespace
