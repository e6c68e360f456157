// Database files: opening errors, creation, compaction, repair, and
// exclusive use across two processes.

#include "DaoTestUtil.h"
#include "platform/dao/Dao.h"
#include "tests/support/FileDenials.h"
#include "tests/support/Files.h"
#include "tests/support/OtherProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;

using tvn::test::writeFile;

namespace {

Workspace& ws()
{
    return DBEngine::defaultWorkspace();
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(DaoFiles, OpeningErrorsCarryJetNumbers)
{
    tvn::test::TempDir dir;
    writeFile(
        dir.file(QStringLiteral("text.tvn")), "this is not a database at all, just some text to fill a page");
    writeFile(dir.file(QStringLiteral("empty.tvn")), "");
    makeBigDatabase(dir.file(QStringLiteral("ro.tvn")), 1);
    // A file the user may only read (another user's when the test runs as
    // root), in a folder the user may write to.
    ASSERT_TRUE(QFile::setPermissions(
        dir.file(QStringLiteral("ro.tvn")), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::WriteOther | QFile::ExeOther);
    struct Case {
        const char* name;
        QString path;
        int error;
    } cases[] = {
        { "missing file", dir.file(QStringLiteral("missing.tvn")), errFileNotFound },
        { "missing folder", dir.file(QStringLiteral("nofolder/data.tvn")), errInvalidPath },
        { "empty path", QString(), errInvalidPath },
        { "a folder", dir.path() + QStringLiteral("/"), errBadFileName },
        { "not a database", dir.file(QStringLiteral("text.tvn")), errUnrecognizedFormat },
        { "empty file", dir.file(QStringLiteral("empty.tvn")), errUnrecognizedFormat },
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { ws().OpenDatabase(c.path); }), c.error) << c.name;
    const bool userRefused = tvn::test::ordinaryUserIsRefused({ dir.file(QStringLiteral("ro.tvn")) });
    if (userRefused) {
        tvn::test::AsOrdinaryUser user;
        EXPECT_EQ(errorOf([&] { ws().OpenDatabase(dir.file(QStringLiteral("ro.tvn"))); }), errCannotOpenFile);
    }
    auto ro = ws().OpenDatabase(dir.file(QStringLiteral("ro.tvn")), false, true);
    EXPECT_EQ(scalar(*ro, QStringLiteral("SELECT Count(*) FROM t_big")), Value(1));
    EXPECT_EQ(errorOf([&] { ro->Execute(QStringLiteral("DELETE FROM t_big")); }), errReadOnly);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.tvn")))); // never created by opening
    EXPECT_EQ(
        errorOf([&] { DBEngine::CreateDatabase(dir.file(QStringLiteral("text.tvn"))); }), errDatabaseExists);
    if (!userRefused)
        GTEST_SKIP() << tvn::test::kPermissionsDoNotStop;
}

TEST(DaoFiles, DatabasesUseTheRollbackJournal)
{
    tvn::test::TempDir dir;
    auto db = DBEngine::CreateDatabase(dir.file(QStringLiteral("data.tvn")));
    EXPECT_EQ(scalar(*db, QStringLiteral("PRAGMA journal_mode")), Value("delete"));
}

TEST(DaoFiles, CompactionWritesANewFileAndNeverReplacesOne)
{
    tvn::test::TempDir dir;
    const QString src = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(src, 300);
    {
        auto db = ws().OpenDatabase(src);
        db->Execute(QStringLiteral("DELETE FROM t_big WHERE id > 10"));
    }
    const QByteArray before = fileHash(src);
    const QString dst = dir.file(QStringLiteral("compact.tvn"));
    DBEngine::CompactDatabase(src, dst);
    EXPECT_EQ(fileHash(src), before);
    EXPECT_LT(QFileInfo(dst).size(), QFileInfo(src).size());
    auto db = ws().OpenDatabase(dst);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big")), Value(10));
    db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES ('next')"));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Max(id) FROM t_big")),
        Value(301)); // the AutoNumber counter came along

    const QByteArray dstBefore = fileHash(dst);
    EXPECT_EQ(errorOf([&] { DBEngine::CompactDatabase(src, dst); }), errDatabaseExists);
    EXPECT_EQ(fileHash(dst), dstBefore);
    EXPECT_EQ(errorOf([&] { DBEngine::CompactDatabase(src, dir.file(QStringLiteral("no/x.tvn"))); }),
        errInvalidPath);
    EXPECT_EQ(errorOf([&] {
        DBEngine::CompactDatabase(dir.file(QStringLiteral("none.tvn")), dir.file(QStringLiteral("y.tvn")));
    }),
        errFileNotFound);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp")), QStringList());
}

TEST(DaoFiles, RepairRebuildsADamagedFileAndLeavesOthersAlone)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 2000);

    // A sound file stays byte for byte, and nothing is kept beside it.
    QByteArray sound = fileHash(path);
    const QString keep = dir.file(QStringLiteral("data.tvn_20261214093000.damaged"));
    const DBEngine::RepairOutcome none = DBEngine::RepairDatabase(path, keep);
    EXPECT_FALSE(none.rebuilt);
    EXPECT_FALSE(none.rowsLost);
    EXPECT_EQ(fileHash(path), sound);
    EXPECT_FALSE(QFile::exists(keep));

    // Damage one page in the middle of the table.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 pages = f.size() / 4096;
        ASSERT_GT(pages, 100);
        f.seek((pages / 2) * 4096);
        f.write(QByteArray(4096, '\x5a'));
    }
    {
        auto db = ws().OpenDatabase(path);
        EXPECT_NE(scalar(*db, QStringLiteral("PRAGMA integrity_check")), Value("ok"));
        // Repair refuses while this process has the file open.
        EXPECT_EQ(errorOf([&] { DBEngine::RepairDatabase(path); }), errFileInUse);
    }
    const QByteArray damaged = fileHash(path);
    const DBEngine::RepairOutcome outcome = DBEngine::RepairDatabase(path, keep);
    EXPECT_TRUE(outcome.rebuilt);
    EXPECT_TRUE(outcome.rowsLost);
    EXPECT_EQ(outcome.keptAs, keep);
    EXPECT_EQ(fileHash(keep), damaged); // the damaged file, as it was
    auto db = ws().OpenDatabase(path);
    EXPECT_EQ(scalar(*db, QStringLiteral("PRAGMA integrity_check")), Value("ok"));
    const qint64 kept = scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big")).toInt();
    EXPECT_GT(kept, 1800);
    EXPECT_LT(kept, 2000);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big WHERE id = 2000")),
        Value(1)); // rows past the damage
    // The rules came along.
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("UPDATE t_big SET body = '' WHERE id = 1")); }),
        errZeroLength);
}

// A session that ended without closing the file (killed, or its computer
// stopped) is seen once: at the next opening of the file or when asked.
TEST(DaoFiles, ASessionThatDidNotEndCleanlyIsSeenOnce)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 20);
    EXPECT_FALSE(DBEngine::TakeUncleanEnd(path)); // this process closed it

    {
        tvn::test::OtherProcess other(path, "hold-shared");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        EXPECT_FALSE(DBEngine::TakeUncleanEnd(path)); // at work, not ended
        other.finish();
    }
    EXPECT_FALSE(DBEngine::TakeUncleanEnd(path)); // closed it

    const struct {
        const char* mode;
        bool openFirst; // this process opens the file before it asks
        bool leftoversFirst; // and looks for copies left beside it before that
    } kills[]
        = { { "hold-shared", false, false }, { "hold-shared", true, false }, { "hold-shared", true, true },
              { "hold-spilled-transaction", false, false }, { "hold-spilled-transaction", true, true } };
    for (const auto& k : kills) {
        SCOPED_TRACE(std::string(k.mode) + (k.openFirst ? " opened first" : "")
            + (k.leftoversFirst ? " after the look for leftover copies" : ""));
        {
            tvn::test::OtherProcess other(path, k.mode);
            ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
            other.kill();
        }
        const auto openAndRead = [&] {
            auto db = ws().OpenDatabase(path); // its record takes a slot; a journal is played back
            EXPECT_EQ(
                scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big WHERE body = 'pending'")), Value(0));
        };
        if (k.leftoversFirst) {
            EXPECT_EQ(DBEngine::RemoveLeftoverCopies(path), QStringList());
        }
        if (k.openFirst)
            openAndRead();
        EXPECT_TRUE(DBEngine::TakeUncleanEnd(path));
        openAndRead();
        EXPECT_FALSE(DBEngine::TakeUncleanEnd(path));
    }
}

TEST(DaoFiles, AFailedRepairLeavesTheOriginalWhole)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    writeFile(path, QByteArray(8192, 'q'));
    const QByteArray before = fileHash(path);
    EXPECT_EQ(errorOf([&] { DBEngine::RepairDatabase(path); }), errUnrecognizedFormat);
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp")), QStringList());
}

// ---- exclusive use across processes -----------------------------------------

using tvn::test::OtherProcess;

TEST(DaoLock, AnotherProcessHoldingTheFileExclusivelyIsNamed)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 1);
    OtherProcess holder(path, "hold-exclusive");
    ASSERT_EQ(holder.firstLine(), QStringLiteral("ready"));
    const QString description = descriptionOf([&] { ws().OpenDatabase(path); });
    EXPECT_EQ(errorOf([&] { ws().OpenDatabase(path); }), errDatabaseLocked);
    EXPECT_TRUE(description.contains(QStringLiteral("プロセス %1").arg(holder.pid())))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("排他的に使用中"))) << description.toStdString();
    EXPECT_EQ(errorOf([&] { ws().OpenDatabase(path, true); }), errDatabaseLocked);
    EXPECT_EQ(errorOf([&] { ws().OpenDatabase(path, false, true); }), errDatabaseLocked);
}

// An exclusive opening refused because another process has the file open
// names that process too, whether this process had the file open or not.
TEST(DaoLock, AnotherProcessHavingTheFileOpenIsNamedToAnExclusiveOpening)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 1);
    OtherProcess holder(path, "hold-shared");
    ASSERT_EQ(holder.firstLine(), QStringLiteral("ready"));
    const QString who = QStringLiteral("プロセス %1").arg(holder.pid());
    EXPECT_EQ(errorOf([&] { ws().OpenDatabase(path, true); }), errFileInUse);
    EXPECT_TRUE(descriptionOf([&] { ws().OpenDatabase(path, true); }).contains(who));
    auto shared = ws().OpenDatabase(path);
    const QString description = descriptionOf([&] { ws().OpenDatabase(path, true); });
    EXPECT_EQ(errorOf([&] { ws().OpenDatabase(path, true); }), errFileInUse);
    EXPECT_TRUE(description.contains(who)) << description.toStdString();
}

TEST(DaoLock, ThisProcessKeepsWorkingWhileItHoldsTheFile)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 1);
    {
        auto shared = ws().OpenDatabase(path);
        // Others may share; nobody else gets it exclusively while this process has it open.
        EXPECT_EQ(OtherProcess::tryOpen(path, "try-shared"), QStringLiteral("ok"));
        EXPECT_TRUE(OtherProcess::tryOpen(path, "try-exclusive").startsWith(QStringLiteral("error 3045")));

        auto exclusive = ws().OpenDatabase(path, true);
        EXPECT_TRUE(OtherProcess::tryOpen(path, "try-shared").startsWith(QStringLiteral("error 3006")));
        // This process's own openings go on working, reading and writing.
        auto second = ws().OpenDatabase(path);
        second->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES ('mine')"));
        EXPECT_EQ(scalar(*shared, QStringLiteral("SELECT Count(*) FROM t_big")), Value(2));
        exclusive->Close();
        // Back to shared use once the exclusive opening is closed.
        EXPECT_EQ(OtherProcess::tryOpen(path, "try-shared"), QStringLiteral("ok"));
    }
    EXPECT_EQ(OtherProcess::tryOpen(path, "try-exclusive"), QStringLiteral("ok"));
}

// Another program writing to the file (its change already in the file) at
// the moment of an opening: the refusal names it as a refusal later on does.
// A holder that left no record (a program not of ours) is "ほかのユーザー",
// with no stray spaces around it.
TEST(DaoLock, AnOpeningOrAReadRefusedByAnotherWriterNamesIt)
{
    // Another program's hold refuses each statement after a short wait
    // rather than the program's 3 s.
    dao::setBusyTimeoutForTests(200);
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 300);
    const QString file = QFileInfo(path).canonicalFilePath();
    {
        OtherProcess writer(path, "hold-spilled-transaction");
        ASSERT_EQ(writer.firstLine(), QStringLiteral("ready"));
        try {
            ws().OpenDatabase(path);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errDatabaseLocked);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("データベース '%1' は ").arg(file)))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("（プロセス %1、").arg(writer.pid())))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().endsWith(QStringLiteral(" が使用中のため、開けませんでした。")))
                << e.description().toStdString();
        }
    }
    auto opened = ws().OpenDatabase(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(descriptionOf([&] { ws().OpenDatabase(path, false, true); }),
        QStringLiteral("データベース '%1' はほかのユーザーが使用中のため、開けませんでした。").arg(file));
    EXPECT_EQ(descriptionOf([&] { scalar(*opened, QStringLiteral("SELECT Count(*) FROM t_big")); }),
        QStringLiteral("データベース '%1' はほかのユーザーが使用中のため、ロックできませんでした。")
            .arg(file));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(DaoLock, ALockFileLeftByAKilledHolderDoesNotBlock)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("data.tvn"));
    makeBigDatabase(path, 1);
    {
        OtherProcess holder(path, "hold-exclusive");
        ASSERT_EQ(holder.firstLine(), QStringLiteral("ready"));
        holder.kill();
    }
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".lck")));
    auto db = ws().OpenDatabase(path, true);
    EXPECT_TRUE(db->exclusive());
    QFile lck(path + QStringLiteral(".lck"));
    ASSERT_TRUE(lck.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        lck.readAll().contains(QStringLiteral("pid=%1").arg(QCoreApplication::applicationPid()).toUtf8()));
}

} // namespace
