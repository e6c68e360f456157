// Backups and restores killed midway: a second program (tvn_backup_child)
// runs one operation and kills itself (SIGKILL) at the n-th step of the work,
// for every step or a spread of them. After each kill the database opens,
// passes the integrity check and holds the old or the new content whole; the
// backup left behind either restores whole or is refused; and the next
// start's cleanup leaves no temporary folder.

#include "tests/db/backup/BackupFixture.h"

#include <QCoreApplication>
#include <QProcess>

using namespace tvn;
using namespace tvn::test;

namespace {

QString integrity(const QString& path)
{
    return queryColumn(path, QStringLiteral("PRAGMA integrity_check")).join(u'|');
}

// What a restored database holds, for copies whose bytes differ from the
// source (the personal-data backup is rebuilt): the patients' names and the
// bulk rows.
QString content(const QString& path)
{
    return queryColumn(path,
               QStringLiteral(
                   "SELECT group_concat(pat_nm, ',') FROM (SELECT pat_nm FROM m_insd ORDER BY pat_id)"))
               .join(QString())
        + u'/'
        + queryColumn(path,
            QStringLiteral(
                "SELECT count(*) || ':' || substr(min(x), 1, 12) || ':' || substr(max(x), 1, 12) || ':' || "
                "(SELECT substr(x, 1, 12) FROM bulk ORDER BY rowid LIMIT 1) || ':' || "
                "(SELECT substr(x, 1, 12) FROM bulk ORDER BY rowid DESC LIMIT 1) FROM bulk"))
              .join(QString());
}

void copyFolder(const QString& from, const QString& to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(from + u'/' + f, to + u'/' + f)) << f.toStdString();
}

struct ChildResult {
    bool killed = false;
    QString output;
};

ChildResult runChild(
    const QString& prog, const QString& operation, const QString& chosen, qint32 cutSize, long killAt)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_backup_child"),
        { prog, operation, chosen, QString::number(cutSize), QString::number(killAt) });
    EXPECT_TRUE(p.waitForFinished(30000)) << operation.toStdString();
    ChildResult r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return r;
}

// The steps to kill at: all of them when there are few, else a spread that
// keeps the first and the last.
QList<long> killPoints(long steps)
{
    constexpr long kMost = 30;
    QList<long> points;
    if (steps <= kMost) {
        for (long n = 1; n <= steps; ++n)
            points << n;
    } else {
        for (long i = 0; i < kMost; ++i)
            points << 1 + i * (steps - 1) / (kMost - 1);
    }
    return points;
}

struct KillCase {
    const char* name;
    bool restore; // the killed operation is a restore (else a backup)
    int kind;
    const char* chosen; // the file the operation is given, in the media folder
    const char* restoreName; // what a restore of the backup chooses
    int restoreKind;
    int piecesOfNew; // the piece size divides the new database into this many
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

// A program folder with an old and a new database of different contents.
class BackupKills : public BackupTest, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        scratch = original;
        // The old and the new database differ in their values only, not in
        // the places of their pages: a file joined from pieces of both would
        // pass the integrity check, and only its content shows the mix.
        exec(dbPath,
            QStringLiteral("CREATE TABLE bulk (x TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1600)"
                           "INSERT INTO bulk SELECT hex(randomblob(500)) FROM n;"));
        const QString old = root.file(QStringLiteral("old.tvn"));
        const QString neu = root.file(QStringLiteral("new.tvn"));
        ASSERT_TRUE(QFile::copy(dbPath, old));
        ASSERT_TRUE(QFile::copy(dbPath, neu));
        exec(old, QStringLiteral("UPDATE bulk SET x = hex(randomblob(500))"));
        exec(neu,
            QStringLiteral("UPDATE bulk SET x = hex(randomblob(500));"
                           "UPDATE m_insd SET pat_nm = '山田一郎' WHERE pat_id = 1"));
        oldBytes = readAll(old);
        newBytes = readAll(neu);
        ASSERT_EQ(oldBytes.size(), newBytes.size());
        ASSERT_EQ(integrity(old), QStringLiteral("ok"));
    }

    // A folder with a program folder holding the database and a media folder.
    QString makeRun(const QString& name, const QByteArray& database, const QString& mediaFrom)
    {
        const QString run = root.file(name);
        QDir().mkpath(run + QStringLiteral("/prog"));
        writeAll(run + QStringLiteral("/prog/data.tvn"), database);
        if (mediaFrom.isEmpty())
            QDir().mkpath(run + QStringLiteral("/media"));
        else
            copyFolder(mediaFrom, run + QStringLiteral("/media"));
        return run;
    }

    // Restores what the media folder holds into a database with the scratch
    // content: either it is refused and the database is untouched, or it
    // holds one of the expected contents whole.
    void checkRestoreOfMedia(const QString& run, const KillCase& c, const QStringList& expected, long killAt)
    {
        const QString live = run + QStringLiteral("/live.tvn");
        writeAll(live, scratch);
        db::setAppPathForTests(run + QStringLiteral("/prog"));
        db::DbFilePath = live;
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(run + QStringLiteral("/media/") + QLatin1String(c.restoreName)).thenCancel();
        const bool restored = db::RestoreDataBase(c.restoreKind);
        EXPECT_EQ(integrity(live), QStringLiteral("ok")) << "kill at " << killAt;
        if (restored)
            EXPECT_TRUE(expected.contains(content(live)))
                << "kill at " << killAt << ": " << content(live).toStdString();
        else
            EXPECT_EQ(readAll(live), scratch) << "kill at " << killAt;
        EXPECT_FALSE(messages.anyContains(QStringLiteral("が完了しました")) && !restored)
            << "kill at " << killAt;
        EXPECT_TRUE(tempDirsLeftIn(run + QStringLiteral("/prog")).isEmpty());
    }

    static QStringList tempDirsLeftIn(const QString& prog)
    {
        return QDir(prog).entryList(
            { QStringLiteral("$temp_*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QByteArray scratch, oldBytes, newBytes;
};

TEST_P(BackupKills, LeaveTheOldOrTheNewWholeAndNoTemporaryFolder)
{
    const KillCase& c = GetParam();
    const qint32 cut = static_cast<qint32>(newBytes.size() / c.piecesOfNew + 1);
    const QString operation = QString::fromLatin1(c.restore ? "restore %1" : "backup %1").arg(c.kind);

    // The media as the operation finds it: for a backup an earlier backup of
    // the old database under the same name, for a restore the backup of the
    // new database.
    const QString prepared = makeRun(QStringLiteral("prepared"), c.restore ? newBytes : oldBytes, {});
    const int preparedKind = c.restore ? c.restoreKind : c.kind;
    const QString preparedChosen
        = prepared + QStringLiteral("/media/") + QLatin1String(c.restore ? "tv250401.bak" : c.chosen);
    const ChildResult made = runChild(prepared + QStringLiteral("/prog"),
        QStringLiteral("backup %1").arg(preparedKind), preparedChosen, cut, 0);
    ASSERT_TRUE(made.output.endsWith(QLatin1String(" ok"))) << made.output.toStdString();
    const QString media = prepared + QStringLiteral("/media");

    const QByteArray before = c.restore ? oldBytes : newBytes;
    const auto contentOf = [&](const QByteArray& bytes) {
        const QString f = root.file(QStringLiteral("content.tvn"));
        writeAll(f, bytes);
        if (c.kind == db::BackupSecret) {
            RuleMessages quiet(&usualAnswer);
            EXPECT_TRUE(db::ErasePersonalInfo(f));
        }
        const QString text = content(f);
        QFile::remove(f);
        return text;
    };
    const QStringList wholeContents { contentOf(oldBytes), contentOf(newBytes) };

    // The whole run, unkilled, counts the steps.
    const QString whole = makeRun(QStringLiteral("whole"), before, media);
    const ChildResult full = runChild(whole + QStringLiteral("/prog"), operation,
        whole + QStringLiteral("/media/") + QLatin1String(c.chosen), cut, 0);
    ASSERT_TRUE(full.output.endsWith(QLatin1String(" ok"))) << full.output.toStdString();
    const long steps = full.output.section(u' ', 1, 1).toLong();
    ASSERT_GE(steps, 2);

    for (const long killAt : killPoints(steps)) {
        const QString run = makeRun(QStringLiteral("kill%1").arg(killAt), before, media);
        const QString prog = run + QStringLiteral("/prog");
        const ChildResult r = runChild(
            prog, operation, run + QStringLiteral("/media/") + QLatin1String(c.chosen), cut, killAt);
        ASSERT_TRUE(r.killed) << "kill at " << killAt << ": " << r.output.toStdString();

        const QString live = prog + QStringLiteral("/data.tvn");
        EXPECT_EQ(integrity(live), QStringLiteral("ok")) << "kill at " << killAt;
        const QByteArray after = readAll(live);
        if (c.restore)
            EXPECT_TRUE(after == oldBytes || after == newBytes) << "kill at " << killAt;
        else
            EXPECT_EQ(after, newBytes) << "a backup changed the database; kill at " << killAt;

        // The next start.
        db::setAppPathForTests(prog);
        db::RemoveLeftoverTempDirs();
        EXPECT_TRUE(tempDirsLeftIn(prog).isEmpty()) << "kill at " << killAt;

        if (!c.restore)
            checkRestoreOfMedia(run, c, wholeContents, killAt);
        if (HasFailure())
            break;
    }
    // Unkilled, the backup restores the new content.
    if (!c.restore)
        checkRestoreOfMedia(whole, c, { wholeContents[1] }, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, BackupKills,
    ::testing::Values(
        KillCase { "Plain", false, db::BackupPlain, "tv250401.bak", "tv250401.bak", db::BackupPlain, 1 },
        KillCase { "Lzh", false, db::BackupLzh, "tv250401.lzh", "tv250401.lzh", db::BackupLzh, 1 },
        KillCase {
            "Divided", false, db::BackupDivided, "tv250401.bak", "tv250401.b00", db::BackupDivided, 8 },
        KillCase { "LzhDivided", false, db::BackupLzhDivided, "tv250401.lzh", "tv250401.l00",
            db::BackupLzhDivided, 8 },
        KillCase { "Secret", false, db::BackupSecret, "tv250401.sbk", "tv250401.sbk", db::BackupPlain, 1 },
        KillCase { "DividedRestore", true, db::BackupDivided, "tv250401.b00", "", db::BackupDivided, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

// A folder another running program is using is left alone; once that program
// is killed, the next start removes it.
TEST_F(BackupTest, TemporaryFolderOfALiveProgramIsKeptUntilItEnds)
{
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_backup_child"),
        { app, QStringLiteral("hold"), QString(), QStringLiteral("0"), QStringLiteral("0") });
    ASSERT_TRUE(holder.waitForStarted());
    while (!holder.canReadLine() && holder.waitForReadyRead(10000)) { }
    const QString held = QString::fromUtf8(holder.readLine()).trimmed();
    ASSERT_TRUE(held.startsWith(app + QStringLiteral("/$temp_"))) << held.toStdString();

    EXPECT_EQ(db::RemoveLeftoverTempDirs(), QStringList());
    EXPECT_TRUE(QFileInfo(held).isDir());

    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(db::RemoveLeftoverTempDirs(), QStringList { held });
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

} // namespace
