// The Jet reader as a process of the program: how its end is told and
// logged, the path it is given, and what a program killed while it opens a
// source leaves (tvn_jet_open_child, killed before, during and after the
// reader's run): no reader, and a staging folder that the next opening
// removes while a folder another live program holds stays.

#include "db/TempFolders.h"
#include "import/OldDatabase.h"
#include "tests/import/OldSource.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace tvn;
using namespace tvn::test;

namespace {

class JetReaderProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(temp())); }

    // The system's temporary folder of the test and the programs it starts.
    QString temp() const { return dir.file(QStringLiteral("temp")); }

    // A small sound Jet file with one patient.
    QString source()
    {
        JetTableData insd = OldTable(QStringLiteral("m_insd"));
        AddOldRow(insd, { { "pat_id", 1 }, { "pat_cd", QStringLiteral("0001") } });
        const QString path = dir.file(QStringLiteral("v4.tvn"));
        WriteJetFile(path, { insd });
        return path;
    }

    // A stand-in reader: a shell script with the given body.
    QString standIn(const QString& name, const QByteArray& body)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The staging folders in the temporary folder.
    QStringList staged() const
    {
        return QDir(temp()).entryList({ QStringLiteral("tvn-*") }, QDir::Dirs | QDir::Hidden);
    }

    TempDir dir;
    TempPathScope tmp { dir.file(QStringLiteral("temp")) };
};

// The patients of an opened source.
int patients(import::OldDatabase& db)
{
    int n = 0;
    for (auto rows = db.rows(QStringLiteral("m_insd")); rows->next();)
        ++n;
    return n;
}

// Each end of the reader is told by its cause: the file's damage as the
// file's, the program's own failures (the reader called wrongly or missing,
// the copy unwritable) naming the reader or the folder. Every end but a
// sound one is logged with its code or signal and the end of the reader's
// error output, which the program keeps to its last 2 KB.
TEST_F(JetReaderProcess, EachEndOfTheReaderIsToldByItsCauseAndLogged)
{
    const QString file = source();
    const QString damaged
        = QStringLiteral("データベース '%1' を読めません。ファイルが壊れている可能性があります。").arg(file);
    const QString missing = dir.file(QStringLiteral("no-such-reader"));
    const QString usage = standIn(
        QStringLiteral("usage.sh"), "echo 'usage: tvn-jet-reader JET-FILE COPY-FILE TABLE...' >&2\nexit 2");
    const struct {
        const char* name;
        QString reader;
        int number;
        QString text;
        QStringList logged;
    } cases[] = {
        { "cuts the file short", standIn(QStringLiteral("cut.sh"), "exit 8"), dao::errCorrupt,
            QStringLiteral("データベース '%1' は途中で切れています。ファイルが壊れている可能性があります。")
                .arg(file),
            { "exit code 8" } },
        { "is called wrongly", usage, dao::errEngine,
            QStringLiteral("読み込みプログラム '%1' の呼び出しが正しくありません。").arg(usage),
            { "exit code 2", "usage: tvn-jet-reader JET-FILE" } },
        { "cannot write the copy", standIn(QStringLiteral("copy.sh"), "echo 'disk I/O error' >&2\nexit 7"),
            dao::errCannotOpenFile,
            QStringLiteral("一時フォルダにデータベースの写しを書き込めません。(%1)").arg(temp()),
            { "exit code 7", "disk I/O error" } },
        { "crashes",
            standIn(QStringLiteral("crash.sh"), "echo 'page 42 points past the end' >&2\nkill -SEGV $$"),
            dao::errCorrupt, damaged, { "by signal 11", "page 42 points past the end" } },
        { "writes much before it fails",
            standIn(QStringLiteral("much.sh"),
                "head -c 300000 /dev/zero | tr '\\000' w >&2\necho 'the last words' >&2\nexit 1"),
            dao::errCorrupt, damaged, { "exit code 1", "wwwwthe last words" } },
        { "is missing", missing, dao::errCannotOpenFile,
            QStringLiteral("読み込みプログラム '%1' を起動できません。").arg(missing),
            { "cannot be started" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        import::SetJetReaderForTests({ c.reader, 20'000 });
        LogCapture log("tvn.import");
        try {
            import::OpenJetOldDatabase(file);
            ADD_FAILURE() << "opened";
        } catch (const import::UnreadableSource& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), c.text);
        }
        EXPECT_TRUE(log.has(c.logged)) << log.warnings().join(u'|').left(4000).toStdString();
        for (const QString& w : log.warnings())
            EXPECT_LT(w.size(), 2048 + 400);
        EXPECT_TRUE(staged().isEmpty()) << staged().join(u' ').toStdString();
    }
}

// A program started under a hard limit of file sizes (ulimit -Hf) lower
// than the reader's own bound of the copy: the reader cannot lift it (as a
// user who is not root; a root test runs the reader without the right to).
// A sound file whose copy passes that limit is refused as stopped by the
// session's limit, not as damaged, with the current database unchanged;
// one whose copy fits is read.
TEST_F(JetReaderProcess, TheSessionsFileSizeLimitIsToldAsSuchAndACopyWithinItIsRead)
{
    const QString withoutTheRight
        = QStringLiteral("setpriv --bounding-set -sys_resource --inh-caps -sys_resource");
    if (geteuid() == 0
        && QProcess::execute(
               QStringLiteral("sh"), { QStringLiteral("-c"), withoutTheRight + QStringLiteral(" true") })
            != 0)
        GTEST_SKIP() << "the sandbox lets root run no program without the right to raise its limits";
    const QString file = source();
    const QString reader = QCoreApplication::applicationDirPath() + QStringLiteral("/tvn-jet-reader");
    // The reader under a hard limit of the given 512-byte blocks.
    const auto limited = [&](int blocks) {
        return standIn(QStringLiteral("limited%1.sh").arg(blocks),
            QStringLiteral("ulimit -f %1 || exit 99\n"
                           "[ \"$(id -u)\" != 0 ] || exec %3 '%2' \"$@\"\n"
                           "exec '%2' \"$@\"")
                .arg(blocks)
                .arg(reader, withoutTheRight)
                .toUtf8());
    };
    // 8 KB: the copy of the source (some 28 KB) passes it.
    {
        import::SetJetReaderForTests({ limited(16), 20'000 });
        LogCapture log("tvn.import");
        try {
            import::OpenJetOldDatabase(file);
            ADD_FAILURE() << "opened";
        } catch (const import::UnreadableSource& e) {
            EXPECT_EQ(e.number(), dao::errDiskFull);
            EXPECT_EQ(e.description(),
                QStringLiteral(
                    "このセッション（システム）のファイルサイズの上限（ulimit）のため、"
                    "データベース '%1' の写しを作れませんでした。ファイルが壊れているのではありません。"
                    "上限を引き上げてから、もう一度読み込んでください。"
                    "現在のデータベースは変更していません。")
                    .arg(file));
        }
        EXPECT_TRUE(log.has({ "exit code 9" })) << log.warnings().join(u'|').left(4000).toStdString();
        EXPECT_TRUE(staged().isEmpty()) << staged().join(u' ').toStdString();
    }
    // 4 MB, below the reader's own bound (16 MB at least): the copy fits.
    import::SetJetReaderForTests({ limited(8 * 1024), 20'000 });
    try {
        auto db = import::OpenJetOldDatabase(file);
        EXPECT_EQ(patients(*db), 1);
    } catch (const dao::Error& e) {
        ADD_FAILURE() << e.number() << ' ' << e.description().toStdString();
    }
}

// The reader runs in its staging folder: a relative path is read from the
// program's current folder all the same.
TEST_F(JetReaderProcess, ARelativePathIsReadFromTheCurrentFolder)
{
    source();
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    try {
        auto db = import::OpenJetOldDatabase(QStringLiteral("v4.tvn"));
        EXPECT_EQ(patients(*db), 1);
    } catch (const dao::Error& e) {
        ADD_FAILURE() << e.number() << ' ' << e.description().toStdString();
    }
    QDir::setCurrent(saved);
}

// A run of tvn_jet_open_child: what it printed, and its kill.
class OpeningChild {
public:
    OpeningChild(const QString& source, const char* point, const QString& reader = {})
    {
        p_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_jet_open_child"),
            { source, QString::fromLatin1(point), reader });
    }
    ~OpeningChild() { kill(); }

    // Reads its lines until one that begins with the word; false when it
    // ends or stays silent for ten seconds before.
    bool waitFor(const QByteArray& word)
    {
        for (;;) {
            if (!p_.canReadLine() && !p_.waitForReadyRead(10000))
                return false;
            const QByteArray line = p_.readLine().trimmed();
            const QByteArray rest = line.mid(line.indexOf(' ') + 1);
            if (line.startsWith("folder "))
                folder = QString::fromUtf8(rest);
            else if (line.startsWith("reader "))
                readerPid = rest.toLongLong();
            if (line.startsWith(word))
                return true;
        }
    }
    void kill()
    {
        p_.kill();
        p_.waitForFinished();
    }

    QString folder;
    qint64 readerPid = 0;

private:
    QProcess p_;
};

// Whether the process has ended (gone, or a zombie its new parent has not
// reaped yet), looked at for up to ten seconds.
bool ended(qint64 pid)
{
    const QDeadlineTimer deadline(10000);
    do {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
        if (state == "Z" || state == "X")
            return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

TEST_F(JetReaderProcess, AProgramKilledWhileItOpensASourceLeavesNoReaderAndItsFolderGoesAtTheNextOpening)
{
    const QString file = source();
    // A reader that never ends, once it has begun its copy.
    const QString endless = standIn(QStringLiteral("endless.sh"), "printf partial > \"$2\"\nexec sleep 600");
    // Another program that keeps its source open all along.
    OpeningChild live(file, "after");
    ASSERT_TRUE(live.waitFor("opened"));
    ASSERT_TRUE(QFileInfo(live.folder).isDir());
    // This program's own opening of before stays open too.
    QString ownFolder;
    import::JetReaderStepsForTests steps;
    steps.folderHeld = [&ownFolder](const QString& folder) { ownFolder = folder; };
    import::SetJetReaderStepsForTests(steps);
    std::unique_ptr<import::OldDatabase> previous;
    QString previousFolder;

    const struct {
        const char* point;
        QByteArray killedAfter;
        QString reader;
    } points[] = {
        { "before", "folder", {} },
        { "during", "reader", endless },
        { "after", "opened", {} },
    };
    for (const auto& at : points) {
        SCOPED_TRACE(at.point);
        OpeningChild killed(file, at.point, at.reader);
        ASSERT_TRUE(killed.waitFor(at.killedAfter));
        killed.kill();
        if (killed.readerPid != 0) {
            EXPECT_TRUE(ended(killed.readerPid))
                << "the reader " << killed.readerPid << " outlived the program";
        }
        ASSERT_TRUE(QFileInfo(killed.folder).isDir()) << "the kill left the folder";

        auto next = import::OpenJetOldDatabase(file);
        EXPECT_EQ(patients(*next), 1);
        EXPECT_FALSE(QFileInfo::exists(killed.folder));
        EXPECT_TRUE(QFileInfo(live.folder).isDir());
        if (previous) {
            EXPECT_TRUE(QFileInfo(previousFolder).isDir());
        }
        EXPECT_EQ(staged().size(), previous ? 3 : 2) << staged().join(u' ').toStdString();
        previous = std::move(next);
        previousFolder = ownFolder;
    }
    // Its own folder goes when the source closes; the other program's once
    // that program is killed, at the next start.
    previous.reset();
    EXPECT_FALSE(QFileInfo::exists(previousFolder));
    live.kill();
    EXPECT_EQ(db::RemoveLeftoverStagingFolders(), QStringList { live.folder });
    EXPECT_TRUE(staged().isEmpty()) << staged().join(u' ').toStdString();
}

} // namespace
