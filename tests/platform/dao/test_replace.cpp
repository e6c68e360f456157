// Replacing the live database file (compaction in place, repair, restore of a
// copy) while other processes use it, and when the replacing process is
// killed at any point.

#include "DaoTestUtil.h"
#include "tests/support/Files.h"
#include "tests/support/OtherProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;
using tvn::test::OtherProcess;

namespace {

// A temporary folder with the live database and two other databases to put
// in its place, each with t_big rows of its own tag.
struct Files {
    Files(int liveRows, int aRows, int bRows)
    {
        makeBigDatabase(live, liveRows, QStringLiteral("old"));
        makeBigDatabase(a, aRows, QStringLiteral("a"));
        makeBigDatabase(b, bRows, QStringLiteral("b"));
    }
    QStringList temporaries() const
    {
        return QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp"));
    }
    tvn::test::TempDir dir;
    const QString live = dir.file(QStringLiteral("data.tvn"));
    const QString a = dir.file(QStringLiteral("a.tvn"));
    const QString b = dir.file(QStringLiteral("b.tvn"));
};

// What the file holds: "corrupt: ..." unless it opens and passes the
// integrity check, else the row count and a digest of every row in order.
QString contentOf(const QString& path)
{
    try {
        auto db = DBEngine::defaultWorkspace().OpenDatabase(path);
        const QString check = rawText(*db, "PRAGMA integrity_check");
        if (check != QLatin1String("ok"))
            return QStringLiteral("corrupt: ") + check;
        const QString rows = rawText(
            *db, "SELECT group_concat(id || ':' || body, '|') FROM (SELECT * FROM t_big ORDER BY id)");
        const QString count = rawText(*db, "SELECT count(*) FROM t_big");
        return count + QLatin1Char(' ')
            + QString::fromLatin1(
                QCryptographicHash::hash(rows.toUtf8(), QCryptographicHash::Sha256).toHex());
    } catch (const Error& e) {
        return QStringLiteral("error %1 %2").arg(e.number()).arg(e.description());
    }
}

qint64 countOf(const QString& path, const QString& like)
{
    auto db = DBEngine::defaultWorkspace().OpenDatabase(path);
    return scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big WHERE body LIKE ?"), { Value(like) })
        .toInt();
}

struct Replace {
    const char* name;
    std::function<void(const QString& live, const QString& copy)> run;
};

const Replace kReplaces[] = {
    { "compaction", [](const QString& live, const QString&) { DBEngine::CompactDatabaseInPlace(live); } },
    { "repair", [](const QString& live, const QString&) { DBEngine::RepairDatabase(live); } },
    { "restore", [](const QString& live, const QString& copy) { DBEngine::ReplaceDatabase(live, copy); } },
};

TEST(DaoReplace, RefusedWhileThisProcessHasTheFileOpen)
{
    Files f(20, 5, 0);
    const QString before = contentOf(f.live);
    {
        auto db = DBEngine::defaultWorkspace().OpenDatabase(f.live, false, true);
        for (const Replace& r : kReplaces)
            EXPECT_EQ(errorOf([&] { r.run(f.live, f.a); }), errFileInUse) << r.name;
    }
    EXPECT_EQ(contentOf(f.live), before);
    EXPECT_EQ(f.temporaries(), QStringList());
}

TEST(DaoReplace, ARestorePutsTheCopyInPlaceOfAMissingOrDamagedFileButNeverAFileThatIsNoDatabase)
{
    struct Case {
        const char* name;
        std::function<void(const QString& live)> spoil;
    } cases[] = {
        { "missing", [](const QString& live) { QFile::remove(live); } },
        { "no database", [](const QString& live) { tvn::test::writeFile(live, QByteArray(8192, 'x')); } },
        { "damaged",
            [](const QString& live) {
                QFile f(live);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.seek(4096);
                f.write(QByteArray(f.size() - 8192, '\x5a'));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files f(300, 5, 0);
        c.spoil(f.live);
        DBEngine::ReplaceDatabase(f.live, f.a);
        EXPECT_EQ(contentOf(f.live), contentOf(f.a));
        EXPECT_EQ(f.temporaries(), QStringList());
    }
    Files f(30, 0, 0);
    const QString before = contentOf(f.live);
    tvn::test::writeFile(f.a, QByteArray(8192, 'x'));
    EXPECT_EQ(errorOf([&] { DBEngine::ReplaceDatabase(f.live, f.a); }), errUnrecognizedFormat);
    EXPECT_EQ(contentOf(f.live), before);
    EXPECT_EQ(f.temporaries(), QStringList());
}

TEST(DaoReplace, RefusedNamingTheOtherProcessWhileItHasTheFileOpenAndNoCommittedRowIsLost)
{
    for (const char* mode : { "hold-shared", "hold-transaction", "write-loop" }) {
        SCOPED_TRACE(mode);
        Files f(50, 5, 0);
        const QString& live = f.live;
        const QString& copy = f.a;
        {
            auto db = DBEngine::defaultWorkspace().OpenDatabase(live);
            db->Execute(QStringLiteral("DELETE FROM t_big WHERE id > 40")); // something to compact
        }
        OtherProcess other(live, mode);
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        // Again and again while the other process writes.
        for (int round = 0; round < 5; ++round) {
            QThread::msleep(20);
            for (const Replace& r : kReplaces) {
                QString description;
                const int error = errorOf([&] {
                    try {
                        r.run(live, copy);
                    } catch (const Error& e) {
                        description = e.description();
                        throw;
                    }
                });
                EXPECT_EQ(error, errDatabaseLocked) << r.name;
                EXPECT_TRUE(description.contains(QStringLiteral("プロセス %1").arg(other.pid())))
                    << r.name << ": " << description.toStdString();
            }
        }
        const QStringList said = other.finish();
        qint64 written = 0;
        if (QLatin1String(mode) == QLatin1String("write-loop")) {
            ASSERT_FALSE(said.isEmpty());
            ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
            ASSERT_TRUE(said.last().startsWith(QStringLiteral("stopped "))) << said.join(u'|').toStdString();
            written = said.last().mid(8).toLongLong();
            EXPECT_GT(written, 0);
        }
        if (QLatin1String(mode) == QLatin1String("hold-transaction")) {
            ASSERT_EQ(said, QStringList { QStringLiteral("committed") });
        }

        // Every row the other process committed is in the file.
        EXPECT_EQ(countOf(live, QStringLiteral("old*")), 40);
        EXPECT_EQ(countOf(live, QStringLiteral("w*")), written);
        EXPECT_EQ(countOf(live, QStringLiteral("pending")),
            QLatin1String(mode) == QLatin1String("hold-transaction") ? 1 : 0);

        // Once it has gone, each goes through.
        const QString before = contentOf(live);
        DBEngine::CompactDatabaseInPlace(live);
        EXPECT_EQ(contentOf(live), before);
        DBEngine::RepairDatabase(live);
        EXPECT_EQ(contentOf(live), before);
        DBEngine::ReplaceDatabase(live, copy);
        EXPECT_EQ(contentOf(live), contentOf(copy));
        EXPECT_EQ(f.temporaries(), QStringList());
    }
}

// The file at path (stat only: no descriptor of it is opened and closed).
ino_t inodeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(DaoReplace, NoOtherProcessCanOpenTheFileWhileItIsReplaced)
{
    Files f(10, 10, 20);
    const QString& live = f.live;
    OtherProcess replacer(live, "restore-loop", { f.a, f.b });
    ASSERT_EQ(replacer.firstLine(), QStringLiteral("ready"));
    // Each opening either waits its turn (refused, naming the replacer) or
    // gets a whole file, and holds the replacer off while it is open.
    int opened = 0;
    for (int i = 0; i < 2000 && opened < 20; ++i) {
        try {
            auto db = DBEngine::defaultWorkspace().OpenDatabase(live);
            ++opened;
            const ino_t openedInode = inodeOf(live);
            const qint64 n = scalar(*db, QStringLiteral("SELECT Count(*) FROM t_big")).toInt();
            EXPECT_TRUE(n == 10 || n == 20) << n;
            QThread::msleep(5);
            // A rename would leave this connection on a file nobody else sees.
            EXPECT_EQ(inodeOf(live), openedInode) << "replaced while open";
            EXPECT_EQ(rawText(*db, "PRAGMA integrity_check"), QStringLiteral("ok"));
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errDatabaseLocked) << e.description().toStdString();
        }
    }
    EXPECT_GT(opened, 0);
    replacer.kill();
}

// A writer killed inside a transaction that had already written into the
// file leaves a hot journal beside it: the old file is rolled back, and the
// journal never stays beside the new file, where it would corrupt it.
TEST(DaoReplace, AJournalLeftByAKilledWriterNeverReachesTheNewFile)
{
    for (const Replace& r : kReplaces) {
        SCOPED_TRACE(r.name);
        Files f(300, 300, 0);
        const QString& live = f.live;
        const QString before = contentOf(live);
        const QByteArray bytesBefore = tvn::test::readFile(live);
        {
            OtherProcess writer(live, "hold-spilled-transaction");
            ASSERT_EQ(writer.firstLine(), QStringLiteral("ready"));
            writer.kill();
        }
        ASSERT_TRUE(QFile::exists(live + QStringLiteral("-journal")));
        ASSERT_NE(tvn::test::readFile(live), bytesBefore) << "the file was not written before the commit";
        r.run(live, f.a);
        EXPECT_FALSE(QFile::exists(live + QStringLiteral("-journal")));
        EXPECT_EQ(
            contentOf(live), QLatin1String(r.name) == QLatin1String("restore") ? contentOf(f.a) : before);
    }
}

// Kills a process that replaces the file in a loop at `kills` varied moments
// and checks after each that the file is one of `whole`.
void killDuringReplacement(
    const QString& live, const char* mode, const QStringList& files, const QStringList& whole)
{
    constexpr int kills = 30;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE(i);
        OtherProcess replacer(live, mode, files);
        ASSERT_EQ(replacer.firstLine(), QStringLiteral("ready"));
        QThread::usleep((i * 7919) % 25000); // 0 to 25 ms, spread over the cycle of the loop
        replacer.kill();
        const QString content = contentOf(live);
        EXPECT_TRUE(whole.contains(content)) << content.toStdString();
    }
}

TEST(DaoReplaceKill, ACompactionKilledAtAnyPointLeavesTheFileWhole)
{
    Files f(400, 0, 0);
    {
        auto db = DBEngine::defaultWorkspace().OpenDatabase(f.live);
        db->Execute(QStringLiteral("DELETE FROM t_big WHERE id Mod 3 = 0"));
    }
    const QString before = contentOf(f.live);
    ASSERT_TRUE(before.startsWith(QStringLiteral("267 "))) << before.toStdString();
    killDuringReplacement(f.live, "compact-loop", {}, { before });
}

TEST(DaoReplaceKill, ARestoreKilledAtAnyPointLeavesTheOldOrTheNewFileWhole)
{
    Files f(200, 300, 100);
    killDuringReplacement(
        f.live, "restore-loop", { f.a, f.b }, { contentOf(f.live), contentOf(f.a), contentOf(f.b) });
}

// The copies a killed compaction or restore leaves go at the next call, and
// never while another process is at work on the file: its copy may still be
// in the making.
TEST(DaoReplaceKill, LeftoverCopiesGoOnlyWhenNoProcessHasTheFile)
{
    Files f(400, 300, 100);
    const QStringList whole { contentOf(f.live), contentOf(f.a), contentOf(f.b) };
    int leftByKills = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        OtherProcess replacer(f.live, i % 2 ? "compact-loop" : "restore-loop", { f.a, f.b });
        ASSERT_EQ(replacer.firstLine(), QStringLiteral("ready"));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(DBEngine::RemoveLeftoverCopies(f.live), QStringList())
                << "a copy of the running process";
            QThread::usleep(((i + k) * 7919) % 6000);
        }
        // The kill falls at points spread over a replacement's length, which
        // a slower machine (or the sanitizers) stretches: the checks above
        // keep the replacer waiting while they look.
        QThread::usleep((i * 7919) % 40000);
        replacer.kill();
        const QStringList left = f.temporaries();
        leftByKills += int(left.size());
        const QStringList removed = DBEngine::RemoveLeftoverCopies(f.live);
        EXPECT_EQ(removed.size(), left.size()) << left.join(u' ').toStdString();
        EXPECT_EQ(f.temporaries(), QStringList());
        EXPECT_TRUE(whole.contains(contentOf(f.live)));
    }
    EXPECT_GT(leftByKills, 0) << "no kill fell inside a replacement";
}

} // namespace
