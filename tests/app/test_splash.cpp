/*
 * Drives the splash window and the start-up run behind it against a real database file in a
 * temporary folder. The window tests check layout, version label, hold time and cancelling by
 * mouse. The others write the ini, prepare a state on disk (a killed session, a damaged page,
 * leftover files), call RunStartUpSequence and compare the lines reported by msgShown, the prompts
 * and the files that remain. Whether the database is checked depends on the ini, on how the last
 * session ended and on a click, so the order of preparation matters.
 */
#include "AppFixture.h"

#include "app/frmSplash.h"
#include "app/update/UpdateCheck.h"
#include "platform/types/DateTime.h"
#include "tests/support/DamagePage.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvn;
using namespace tvn::app;

namespace {
class SplashTest : public test::AppTest {
protected:
    // Another process that had the database open is killed: its session did
    // not end cleanly.
    void killSession()
    {
        // The "ready" line comes first so that the other process surely has the file open; killed
        // any earlier, it might leave no trace of a session.
        test::OtherProcess other(dbPath, "hold-shared");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        other.kill();
    }
};
}

TEST_F(SplashTest, ModesLayOutTheWindow)
{
    frmSplash splash;
    splash.setSplashMode(true);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("起動中..."));
    EXPECT_TRUE(splash.lblOpening->isHidden());
    EXPECT_FALSE(splash.Image1->isHidden());
    EXPECT_TRUE(splash.lblDoing->alignment() & Qt::AlignLeft);
    // Turning splash mode on also sets the shared status text, which the version label then shows
    // as its second line.
    EXPECT_EQ(db::programContext().UpdateStatusText, QStringLiteral("更新チェック中..."));
    EXPECT_EQ(splash.lblVer->text(),
        QStringLiteral("PG:") + db::GetAppVersion() + QStringLiteral("\n更新チェック中..."));
    EXPECT_EQ(splash.size(), splash.Image1->pixmap().size()) << "the window takes the picture's size";

    splash.setSplashMode(false);
    EXPECT_EQ(splash.lblOpening->text(), QStringLiteral("Tavenna 起動中..."));
    EXPECT_FALSE(splash.lblOpening->isHidden());
    EXPECT_TRUE(splash.Image1->isHidden());
    EXPECT_TRUE(splash.lblDoing->alignment() & Qt::AlignHCenter);
}

TEST_F(SplashTest, VersionLabelHasProgramUpdateAndDatabaseLines)
{
    frmSplash splash;
    splash.setSplashMode(true);
    // Changing the status text alone does not redraw the label; setDBVersion builds it again from
    // the program version, the current status and the database version.
    db::programContext().UpdateStatusText = QStringLiteral("最新バージョンです (v5.00.09)");
    splash.setDBVersion(QStringLiteral("5.00.07"));
    EXPECT_EQ(splash.lblVer->text(),
        QStringLiteral("PG:") + db::GetAppVersion()
            + QStringLiteral("\n最新バージョンです (v5.00.09)\nDB:5.00.07"));
    // Empty parts leave out their whole line, so neither a blank line nor a bare "DB:" remains.
    db::programContext().UpdateStatusText.clear();
    splash.setDBVersion(QString());
    EXPECT_EQ(splash.lblVer->text(), QStringLiteral("PG:") + db::GetAppVersion());
}

TEST_F(SplashTest, EachLineIsHeldForTheHoldTime)
{
    // A short hold keeps the test quick while still being long enough to measure.
    frmSplash::setHoldTimeForTests(150);
    frmSplash splash;
    splash.setSplashMode(true);
    splash.show();
    QElapsedTimer t;
    t.start();
    splash.Msg(QStringLiteral("一"));
    EXPECT_TRUE(splash.MsgWaiting());
    splash.Msg(QStringLiteral("二"));
    // The limit is one millisecond below the hold time because elapsed() counts whole milliseconds
    // and the two clocks need not start together.
    EXPECT_GE(t.elapsed(), 149) << "the second line waited for the first";
    EXPECT_EQ(splash.lblDoing->text(), QStringLiteral("二"));
}

TEST_F(SplashTest, MousePressOnPictureOrLineCancelsTheCheck)
{
    for (const char* target : { "window", "Image1", "lblDoing" }) {
        SCOPED_TRACE(target);
        // Each target gets a new window, since a cancel from the previous one would hide a press
        // that has no effect.
        frmSplash splash;
        splash.setSplashMode(true);
        splash.show();
        EXPECT_FALSE(splash.CancelDBCheck());
        QWidget* w = QByteArray(target) == "window" ? static_cast<QWidget*>(&splash)
            : QByteArray(target) == "Image1"        ? static_cast<QWidget*>(splash.Image1)
                                                    : static_cast<QWidget*>(splash.lblDoing);
        // A press is enough, without a release, and the right button counts as well as the left.
        QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(splash.CancelDBCheck());
    }
}

TEST_F(SplashTest, PicturesOfTheImageFolderReplaceTheBuiltInOne)
{
    frmSplash builtIn;
    builtIn.setSplashMode(true);
    const QSize builtInSize = builtIn.size();

    QDir(dir.path()).mkdir(QStringLiteral("img"));
    // An odd size that shows which picture was loaded, as the window takes the size of its
    // picture. The last check makes sure that the built-in picture does not happen to have it too.
    QImage img(123, 77, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("img/tvcimg01.bmp")), "BMP"));
    frmSplash splash;
    splash.setSplashMode(true);
    EXPECT_EQ(splash.size(), QSize(123, 77));
    EXPECT_NE(builtInSize, QSize(123, 77));
}

TEST_F(SplashTest, StartUpRunShowsItsLinesAndSettlesTheDatabase)
{
    struct Row {
        const char* name;
        QList<std::pair<const char*, const char*>> ini;
        bool killedSession; // another process had the file open and was killed
        QStringList lines;
    };
    // The check runs only when repair is on and the last session was killed. The rows share one
    // database file, so their order matters: the second row counts as a clean start only because
    // the first row's run has opened and closed the file since the kill.
    const QList<Row> rows = {
        { "no repair", { { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" } }, true,
            { "設定を取得しています...", "データベースを開いています...", "終了しました" } },
        { "repair on, a clean start does not check",
            { { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" } }, false,
            { "設定を取得しています...", "データベースを開いています...", "終了しました" } },
        { "repair after a killed session, and the splash setting does not matter",
            { { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" }, { "ShowSplashWindow", "0" } }, true,
            { "設定を取得しています...", "データベースを開いています...", "データベースを調査しています...",
                "終了しました" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeIni(row.ini);
        if (row.killedSession)
            killSession();
        // Cleared so that the path checked below must come from this run and not from the one
        // before.
        db::DbFilePath.clear();
        frmSplash splash;
        splash.setSplashMode(true);
        QStringList lines;
        // Connected before the run starts, or the first lines would be missed.
        QObject::connect(&splash, &frmSplash::msgShown, [&lines](const QString& t) { lines << t; });
        win::ScriptedMessages msgs;
        EXPECT_TRUE(RunStartUpSequence(splash));
        EXPECT_EQ(lines, row.lines);
        EXPECT_TRUE(splash.SplashMode());
        EXPECT_EQ(db::DbFilePath, dbPath);
        EXPECT_EQ(db::programContext().UpdateStatusText, QStringLiteral("更新チェックをスキップ"));
        EXPECT_TRUE(msgs.asked().isEmpty());
    }
}

TEST_F(SplashTest, ClickDuringTheFirstLineSkipsTheRepair)
{
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" } });
    // Without the killed session the check would be left out anyway and the click would prove
    // nothing.
    killSession();
    frmSplash splash;
    splash.setSplashMode(true);
    splash.show();
    QStringList lines;
    // The handler runs inside the signal, so the press arrives while the first line is showing and
    // before the sequence decides on the check.
    QObject::connect(&splash, &frmSplash::msgShown, [&](const QString& t) {
        lines << t;
        if (lines.size() == 1)
            QTest::mousePress(splash.lblDoing, Qt::LeftButton, {}, QPoint(2, 2));
    });
    RunStartUpSequence(splash);
    EXPECT_FALSE(lines.contains(QStringLiteral("データベースを調査しています...")));
    // Three lines, as in a run with repair off: the click skips the check but does not stop the
    // start.
    EXPECT_EQ(lines.size(), 3);
}

// One page of the patients' table overwritten: a clean start does not read
// the file; a start after a killed session checks it, rebuilds it from what
// can be read, keeps the damaged file beside it and tells the user.
TEST_F(SplashTest, AStartAfterAKilledSessionRepairsADamagedFileAndKeepsIt)
{
    // Enough rows to spread the table over many pages, so that losing one leaves most of the
    // others readable.
    constexpr int kPatients = 3000;
    {
        // The block closes the database before its file is damaged, so nothing held in memory can
        // be written over the damage.
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        dao::Transaction tx(*db);
        for (int i = 1; i <= kPatients; ++i)
            db->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm) VALUES (?, ?)"),
                dao::dbFailOnError,
                { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                    QStringLiteral("訪問 花子%1").arg(i) });
        tx.commit();
    }
    // The returned bytes are the whole damaged file; they serve below to show first that the file
    // is unchanged and later that the kept copy is exact.
    const QByteArray damaged = test::DamageLastLeafOf(dbPath, "m_insd");
    ASSERT_FALSE(damaged.isEmpty());
    // One complete program start with its own window; returns the lines it showed.
    const auto start = [&] {
        frmSplash splash;
        splash.setSplashMode(true);
        QStringList lines;
        QObject::connect(&splash, &frmSplash::msgShown, [&lines](const QString& t) { lines << t; });
        EXPECT_TRUE(RunStartUpSequence(splash));
        return lines;
    };
    const auto fileBytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" } });
    {
        win::ScriptedMessages msgs;
        EXPECT_EQ(start().size(), 3);
        EXPECT_TRUE(msgs.asked().isEmpty());
        EXPECT_EQ(fileBytes(dbPath), damaged); // not read, not changed
    }
    killSession();
    // Declared after the clean start's own messages have ended, so the single prompt counted below
    // belongs to the repair.
    win::ScriptedMessages msgs;
    EXPECT_TRUE(start().contains(QStringLiteral("データベースを調査しています...")));
    ASSERT_EQ(msgs.prompts().size(), 1);
    const QStringList kept
        = QDir(dir.path()).entryList({ QStringLiteral("data.tvn_*.damaged") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(dir.file(kept.first())), damaged);
    EXPECT_TRUE(msgs.prompts().first().contains(QStringLiteral("復元できませんでした")));
    EXPECT_TRUE(msgs.prompts().first().contains(dir.file(kept.first())))
        << msgs.prompts().first().toStdString();
    // An empty string means that no problem was found: the rebuilt file is sound.
    EXPECT_EQ(dao::DBEngine::IntegrityProblem(dbPath), QString());
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    const qint64 left = db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM m_insd"))->value(0).toInt();
    // The exact loss depends on how many rows the page held, so only the bounds are checked: some
    // patients survive, but not all 3000.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, kPatients);
}

// What a killed update check left in the program's folder goes at the next
// start: the version file's copy and the updater's unverified download.
// The updater itself, every file of another name and a link named like a
// leftover (whatever it points at is not the check's) stay. A folder holds
// one entry of a name: the files meet one start, the links another.
TEST_F(SplashTest, AStartRemovesWhatAKilledUpdateLeft)
{
    enum class Kind { File, Link };
    // The copy's name must match as a whole: "$", twelve digits and ".$$$". Ten digits, a further
    // suffix or a leading letter make it another file, which stays.
    const struct {
        const char* name;
        Kind kind;
        bool goes;
    } rows[] = {
        { "$251217013000.$$$", Kind::File, true },
        { "tvupdate.exe.download", Kind::File, true },
        { "$2512170130.$$$", Kind::File, false },
        { "$251217013000.$$$.txt", Kind::File, false },
        { "tvupdate.exe", Kind::File, false },
        { "tvupdate.exe.download.old", Kind::File, false },
        { "x$251217013000.$$$", Kind::File, false },
        { "$251217013000.$$$", Kind::Link, false },
        { "tvupdate.exe.download", Kind::Link, false },
    };
    // The targets of the links lie outside the program's folder, so a link that was followed would
    // show as a missing target.
    const QString elsewhere = dir.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const Kind kind : { Kind::File, Kind::Link }) {
        SCOPED_TRACE(kind == Kind::File ? "files" : "links");
        for (const auto& row : rows) {
            if (row.kind != kind)
                continue;
            const QString name = QString::fromUtf8(row.name);
            const QString file = kind == Kind::File ? dir.file(name) : elsewhere + u'/' + name;
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.name);
            f.close();
            if (kind == Kind::Link) {
                ASSERT_TRUE(QFile::link(file, dir.file(name)));
            }
        }
        frmSplash splash;
        splash.setSplashMode(true);
        win::ScriptedMessages msgs;
        EXPECT_TRUE(RunStartUpSequence(splash));
        for (const auto& row : rows) {
            if (row.kind != kind)
                continue;
            const QString name = QString::fromUtf8(row.name);
            // A link is looked at itself, not at what it points to.
            const QFileInfo entry(dir.file(name));
            // exists() follows a link and is false when its target is gone, so isSymLink is asked
            // as well; otherwise a link left dangling would pass for a removed one.
            EXPECT_EQ(entry.exists() || entry.isSymLink(), !row.goes) << row.name;
            if (kind == Kind::Link) {
                EXPECT_TRUE(QFileInfo::exists(elsewhere + u'/' + name)) << row.name;
                // Removes the link itself, not its target.
                QFile::remove(dir.file(name));
            }
        }
        EXPECT_TRUE(QFileInfo::exists(dbPath));
        EXPECT_TRUE(msgs.asked().isEmpty());
    }
}

// A second program, refused because a first one runs, leaves the first's
// update files alone: that one may be reading its version file's copy or
// downloading the updater right now. Once the first has ended, the next
// start removes them.
TEST_F(SplashTest, AStartRefusedWhileAnotherProgramRunsLeavesItsUpdateFiles)
{
    registerProviderInsurerPatient();
    // The copy's name is made from the current time by the program's own function, so it is a name
    // that the clean-up would take.
    const QStringList names { versionCopyName(Clock::now()), QString::fromLatin1(kUpdaterDownloadName) };
    for (const QString& name : names) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    {
        // The first program holds the lock as the program's own guard does.
        SingleInstanceGuard first(dir.file(QStringLiteral("tavenna.lock")));
        ASSERT_EQ(first.tryAcquire(), SingleInstanceGuard::Result::Acquired);
        win::ScriptedMessages msgs;
        // The refusal is a message box; the queued OK answers it so that Load can return.
        msgs.then(win::vbOK);
        frmMainMenu second;
        EXPECT_FALSE(second.Load());
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("Tavennaはすでに起動しています") });
        for (const QString& name : names)
            EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    }
    // The first guard went out of scope with the block above, which frees the lock as the end of
    // that program would.
    win::ScriptedMessages msgs;
    frmMainMenu next;
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(msgs.asked().isEmpty());
    for (const QString& name : names)
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
}

// The copies of data that killed runs staged in the system's temporary
// folder go at the next start: a folder whose lock no program holds any
// more, and one without a lock file unchanged for hours. A folder that
// another program holds, one just being made and whatever is not named as
// the program names them stay; a link is not followed.
TEST_F(SplashTest, AStartRemovesTheStagedCopiesThatKilledRunsLeft)
{
    const QString temp = dir.file(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // Points the temporary folder at one inside the test's own, so the clean-up cannot touch the
    // real one and the listing below holds only what is made here.
    const test::TempPathScope tmp(temp);
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Makes a folder with a staged copy in it and, if asked, a lock file carrying a holder's
    // record. The record alone does not hold the folder; only a lock on the file does.
    const auto make = [&](const char* name, bool lockFile) {
        const QString folder = temp + u'/' + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        write(folder + QStringLiteral("/ver4.tvn"), "patients");
        if (lockFile)
            write(folder + QStringLiteral("/.lock"), dao::HolderRecord());
        return folder;
    };
    const QString killed = make("tvn-import-Kx3a9Q", true);
    const QString old = make("tvn-import-Ol4b8R", false);
    // Three hours back, 10800 seconds, set as both access and modification time. It is done after
    // the folder is filled, because creating a file in it would renew its modification time.
    const qint64 hoursAgo = QDateTime::currentSecsSinceEpoch() - 3 * 3600;
    const timespec times[2] = { { hoursAgo, 0 }, { hoursAgo, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0), 0);
    // The same as the old folder but with a fresh time, like one whose lock file is still to be
    // written.
    make("tvn-import-Fr5c7S", false);
    const QString held = make("tvn-import-Hd6d6T", true);
    // flock belongs to the open file description, so this lock stops the clean-up even though it
    // runs in the same process. It is closed only after the run.
    const int lock = ::open(QFile::encodeName(held + QStringLiteral("/.lock")).constData(), O_RDWR);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The name has five characters after the prefix where the others have six, so it stays
    // although nobody holds its lock.
    make("tvn-import-short", true);
    // This folder's lock is free, so a clean-up that followed the link would empty it; the staged
    // file is looked for at the end.
    const QString outside = make("elsewhere", true);
    ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/tvn-import-Ln7e5U")));

    frmSplash splash;
    splash.setSplashMode(true);
    win::ScriptedMessages msgs;
    EXPECT_TRUE(RunStartUpSequence(splash));
    ::close(lock);

    // The System filter lists links whose target is gone too, so the link would show up even then.
    QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    // Only the killed run's folder and the old one without a lock file are missing.
    EXPECT_EQ(left,
        (QStringList { "elsewhere", "tvn-import-Fr5c7S", "tvn-import-Hd6d6T", "tvn-import-Ln7e5U",
            "tvn-import-short" }));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/ver4.tvn")));
    EXPECT_TRUE(msgs.asked().isEmpty());
}
