/*
 * Tests how the main database file is opened, versioned, compacted, repaired and prepared at the
 * program's start. Most of these operations work on the file named by db::DbFilePath, which the
 * tests point at missing, unreadable or network files. ScriptedMessages answers message boxes in
 * the order queued with then and records them in asked, so whole dialogues run without a user. A
 * second process holding the file brings about the refusals, and LogCapture shows failures that
 * reach the log instead of a box. The last tests cover the copying of fresh test databases and the
 * version text.
 */
#include "tests/support/DbTest.h"
#include "tests/support/LogCapture.h"

#include "db/SettingValues.h"
#include "db/UpgradeSupport.h"
#include "platform/dao/Dao.h"
#include "tests/support/Files.h"
#include "tests/support/OtherProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace tvn;
using namespace tvn::db;
using tvn::test::LogCapture;
using tvn::win::ScriptedMessages;
using namespace tvn::win;

namespace {
class MainDatabase : public test::DbTest { };

// Uses a connection of its own that is released on return, so the check does not keep the file
// open.
QString version(const QString& path)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    return GetDBVersion(*db);
}
}

TEST_F(MainDatabase, NewDatabaseCarriesTheCurrentVersion)
{
    ScriptedMessages msgs;
    auto db = OpenMainDataBase();
    ASSERT_TRUE(db);
    QString display;
    // With a known version the display text equals it; without a version row the two differ, as
    // VersionRowNeverGoesDown shows.
    EXPECT_EQ(GetDBVersion(*db, &display), kCurrentSchemaVersion);
    EXPECT_EQ(display, kCurrentSchemaVersion);
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainDatabase, MissingFileOffersTheSettingsScreen)
{
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    {
        // No: the program ends after saying why.
        ScriptedMessages msgs;
        // No declines the settings screen and OK closes the notice that the program ends.
        msgs.then(vbNo).then(vbOK);
        EXPECT_FALSE(OpenMainDataBase());
        ASSERT_EQ(msgs.asked().size(), 2);
        EXPECT_EQ(msgs.asked()[0].prompt,
            QStringLiteral("ファイル '") + db::DbFilePath
                + QStringLiteral("' が見つかりませんでした。\n設定画面を表示しますか?"));
        EXPECT_EQ(msgs.asked()[0].style, vbCritical | vbYesNo);
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("データベースエラー"));
        EXPECT_EQ(msgs.asked()[1].prompt, QStringLiteral("データベースが開けないため終了します。"));
        // The request to end is merely counted here, so the test process goes on and the second
        // case can start from zero.
        EXPECT_EQ(ended(), 1);
    }
    {
        // Yes, and the settings screen names an existing file: opened without another box.
        programContext().endRequests = 0; // a program that has not been told to end
        // Plays the user who picks a file: it changes DbFilePath, and the opening is then tried
        // again with the new path.
        setSettingsScreenOpener([this] { db::DbFilePath = dbPath; });
        ScriptedMessages msgs;
        msgs.then(vbYes);
        EXPECT_TRUE(OpenMainDataBase());
        EXPECT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.unexpected(), 0);
    }
}

TEST_F(MainDatabase, UnreadableFileGivesTheRetryBoxThenGivesUp)
{
    QFile f(dir.file(QStringLiteral("text.tvn")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but its bytes are no database, which leads to the retry box and not to the
    // offer of the settings screen.
    f.write(QByteArray(4096, 'x'));
    f.close();
    db::DbFilePath = f.fileName();
    ScriptedMessages msgs;
    // Retry opens the same bad bytes again and brings the box back, Cancel gives up, and OK closes
    // the final notice: three boxes in all.
    msgs.then(vbRetry).then(vbCancel).then(vbOK);
    EXPECT_FALSE(OpenMainDataBase());
    ASSERT_EQ(msgs.asked().size(), 3);
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("OpenMainDataBase"));
    EXPECT_EQ(msgs.asked()[0].style, vbRetryCancel);
    EXPECT_FALSE(msgs.asked()[0].prompt.isEmpty());
    EXPECT_EQ(msgs.asked()[2].prompt, QStringLiteral("データベースが開けません。"));
    EXPECT_EQ(msgs.asked()[2].title, QStringLiteral("データベースが開けません"));
    EXPECT_EQ(msgs.asked()[2].style, vbCritical);
}

TEST_F(MainDatabase, ErrorBoxPrompts)
{
    struct Row {
        int number;
        const char16_t* prompt;
        int style;
    };
    // For the first two lock errors the description follows the fixed text, while the next two
    // show the fixed text alone. 9999 has no text of its own and shows the description. An invalid
    // path offers the settings screen with Yes and No.
    const Row rows[] = {
        // The engine's refusal of these names who holds the file: it follows.
        { dao::errDatabaseLocked, u"ほかのユーザによって排他ロックされているようです。\r\n説明",
            vbRetryCancel },
        { dao::errTableLocked, u"ほかのユーザによって排他ロックされているようです。\r\n説明", vbRetryCancel },
        { dao::errCannotOpenFile, u"ほかのユーザによって排他ロックされているようです。", vbRetryCancel },
        { dao::errCannotUpdateField, u"ほかのユーザによって排他ロックされているようです。", vbRetryCancel },
        { 9999, u"説明", vbRetryCancel },
        { dao::errInvalidPath, u"データベースファイルのパスが不正です。\n設定画面を表示しますか?",
            vbCritical | vbYesNo },
    };
    for (const auto& r : rows) {
        ScriptedMessages msgs;
        // The answer must be a button the box has: Retry for the retry boxes, Yes for the settings
        // offer.
        msgs.then(r.style == vbRetryCancel ? vbRetry : vbYes);
        const int answer = ShowDBError(r.number, QStringLiteral("題"), QStringLiteral("説明"));
        ASSERT_EQ(msgs.asked().size(), 1) << r.number;
        EXPECT_EQ(msgs.asked()[0].prompt, QString::fromUtf16(r.prompt)) << r.number;
        EXPECT_EQ(msgs.asked()[0].style, r.style) << r.number;
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("題"));
        EXPECT_EQ(answer, vbRetry) << r.number; // the file exists, so the settings offer also says retry
    }
}

TEST_F(MainDatabase, VersionRowNeverGoesDown)
{
    ScriptedMessages msgs;
    auto db = OpenMainDataBase();
    db->Execute(QStringLiteral("UPDATE m_db_info SET [_value]='3.00.00' WHERE [_key]='version'"));
    // 2.01.04 is below the stored 3.00.00, so the call returns false and the row stays.
    EXPECT_FALSE(SetDBVersion(*db, QStringLiteral("2.01.04")));
    EXPECT_EQ(GetDBVersion(*db), "3.00.00");
    // With two rows, the highest one is compared and raised.
    db->Execute(QStringLiteral(
        "INSERT INTO m_db_info ([_section],[_key],[_value]) VALUES ('db','version','2.00.00')"));
    // The rows hold 3.00.00 and 2.00.00. The new 3.01.00 is above the higher one, which is
    // rewritten, and 2.00.00 stays as it is.
    EXPECT_TRUE(SetDBVersion(*db, QStringLiteral("3.01.00")));
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT [_value] FROM m_db_info ORDER BY [_value]"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toString(), "2.00.00");
    rs->MoveNext();
    EXPECT_EQ(rs->value(0).toString(), "3.01.00");
    // No row at all: unknown version, and the first write adds the row.
    db->Execute(QStringLiteral("DELETE FROM m_db_info"));
    QString display;
    EXPECT_EQ(GetDBVersion(*db, &display), "");
    EXPECT_EQ(display, QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明"));
    EXPECT_TRUE(SetDBVersion(*db, QStringLiteral("1.00.00")));
    EXPECT_EQ(GetDBVersion(*db), "1.00.00");
}

TEST_F(MainDatabase, CareManagementOfficeIsRecognised)
{
    ScriptedMessages msgs;
    for (const char* facType : { "1", "2", "02" }) {
        {
            // The block releases this handle before OpenAndUpgradeDB opens the file for itself.
            auto db = OpenMainDataBase();
            db->Execute(QStringLiteral("UPDATE m_user_fac_type SET fac_type=?"), dao::dbFailOnError,
                { Value(QString::fromLatin1(facType)) });
        }
        OpenAndUpgradeDB();
        // The stored text is not compared as a number with padding removed: 1 gives 1, while 2 and
        // 02 both give 0.
        EXPECT_EQ(UserFacTypeFlag, QByteArray(facType) == "1" ? 1 : 0) << facType;
    }
}

TEST_F(MainDatabase, WithoutTvnPathTheFileBesideTheProgramIsUsed)
{
    db::DbFilePath.clear();
    OpenAndUpgradeDB();
    // The start writes the path it settled on back to DbFilePath. The test's directory takes the
    // place of the program's folder.
    EXPECT_EQ(db::DbFilePath, dir.path() + QStringLiteral("/data.tvn"));
}

// The start removes the full copies of the database that a killed
// compaction or restore left, only those, and not while another program has
// the file open.
TEST_F(MainDatabase, TheStartRemovesTheDatabaseCopiesAKilledRunLeft)
{
    ScriptedMessages msgs;
    // Names to be removed start with the database's full file name, followed by a 14-digit stamp
    // or by replace, compact or repair with two numbers. A journal beside such a copy goes too.
    const QStringList stale { QStringLiteral("data.tvn_20250401090000.tmp"),
        QStringLiteral("data.tvn.replace-4242-1.tmp"), QStringLiteral("data.tvn.replace-4242-1.tmp-journal"),
        QStringLiteral("data.tvn.compact-77-3.tmp"), QStringLiteral("data.tvn.repair-77-4.tmp") };
    // Each of these misses the pattern in one respect: the ending, a stamp of 4 digits, another
    // file's name, a letter where a number belongs, or an unlisted word. A looser pattern would
    // delete files that are not leftovers.
    const QStringList kept { QStringLiteral("data.tvn.bak"), QStringLiteral("data.tvn_2025.tmp"),
        QStringLiteral("other.tvn_20250401090000.tmp"), QStringLiteral("data.tvn.replace-x-1.tmp"),
        QStringLiteral("Tavenna.ini_20250401090000.tmp"), QStringLiteral("data.tvn.snapshot-1-1.tmp") };
    for (const QString& name : stale + kept) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a copy");
    }
    // Looks for the listed names alone, so the database itself does not disturb the comparison,
    // and sorts them because the expected lists are sorted too.
    const auto present = [&] {
        QStringList names = QDir(dir.path()).entryList(stale + kept, QDir::Files);
        names.sort();
        return names;
    };
    QStringList all = stale + kept;
    all.sort();
    {
        test::OtherProcess other(dbPath, "hold-shared");
        OpenAndUpgradeDB();
        EXPECT_EQ(present(), all) << "another program has the file open";
    }
    // The other process ended with the block above, so this start may clean up: the five stale
    // names go and the six similar ones stay.
    OpenAndUpgradeDB();
    QStringList left = kept;
    left.sort();
    EXPECT_EQ(present(), left);
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainDatabase, CompactionKeepsDataAndAFailureLeavesTheFileWhole)
{
    ScriptedMessages msgs;
    auto db = OpenMainDataBase();
    db->Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('130001', '訪看Ⅰ１')"));
    CompactMainDataBase(db);
    // The handle is passed by reference because compaction replaces the file beneath it; after
    // success it is open again and usable.
    ASSERT_TRUE(db);
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT svc_nm FROM m_svc_cd WHERE svc_cd='130001'"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("訪看Ⅰ１"));
    // The recordset and the connection are let go before the test overwrites the file further
    // down.
    rs.reset();
    db->Close();
    // A successful run leaves neither its working copy nor a backup behind.
    EXPECT_EQ(
        QDir(dir.path()).entryList({ QStringLiteral("*.tmp"), QStringLiteral("*.bak") }, QDir::Files).size(),
        0);

    // A file that is no database cannot be compacted: it stays as it was.
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a database");
    f.close();
    // With no handle to close, the function still goes to the file at DbFilePath, whose content
    // makes it throw.
    dao::DatabasePtr none;
    EXPECT_THROW(CompactMainDataBase(none), dao::Error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files).size(), 0);
}

// Every way of replacing the file is refused, naming the other process,
// while another process has it open; the file is left as it was.
TEST_F(MainDatabase, CompactionAndRepairAreRefusedWhileAnotherProcessHasTheFileOpen)
{
    // Taken before the other process starts and compared byte for byte after all the refusals.
    QByteArray before;
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    test::OtherProcess other(dbPath, "hold-shared");
    ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
    const QString holder = QStringLiteral("プロセス %1").arg(other.pid());
    // Runs one operation and expects a lock error whose description contains the other process's
    // number. ADD_FAILURE is reached when f() returns without throwing.
    const auto expectRefused = [&](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "the compaction went through";
        } catch (const dao::Error& e) {
            EXPECT_EQ(e.number(), dao::errDatabaseLocked);
            EXPECT_TRUE(e.description().contains(holder)) << e.description().toStdString();
        }
    };
    {
        ScriptedMessages msgs;
        auto db = OpenMainDataBase();
        expectRefused([&] { CompactMainDataBase(db); });
        // A refused compaction leaves the caller's handle null, so the database must be opened
        // again before further use.
        EXPECT_FALSE(db);
        expectRefused([&] { CompactDatabaseFile(dbPath); });
        // Repair reports the refusal by returning false, where both compactions throw; none of the
        // three shows a box.
        EXPECT_FALSE(RepairMainDataBase());
        EXPECT_TRUE(msgs.asked().isEmpty());
    }
    {
        // The upgrade's compaction tells the user who has the file open.
        ScriptedMessages msgs;
        auto db = OpenMainDataBase();
        // Here the refusal becomes a box, with the error number before the text, and RunEnds then
        // stops the upgrade.
        EXPECT_THROW(upgrade::compact(db), upgrade::RunEnds);
        ASSERT_EQ(msgs.prompts().size(), 1);
        EXPECT_TRUE(msgs.prompts().first().startsWith(QStringLiteral("3006:")))
            << msgs.prompts().first().toStdString();
        EXPECT_TRUE(msgs.prompts().first().contains(holder)) << msgs.prompts().first().toStdString();
    }
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files), QStringList());

    // Once the other process is gone the same call succeeds, so its hold on the file was the only
    // obstacle.
    other.finish();
    ScriptedMessages msgs;
    auto db = OpenMainDataBase();
    CompactMainDataBase(db);
    EXPECT_TRUE(db);
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainDatabase, RepairSkipsNetworkPathsAndReportsFailure)
{
    LogCapture log("tvn.db");
    EXPECT_TRUE(RepairMainDataBase());
    EXPECT_EQ(version(dbPath), kCurrentSchemaVersion);
    EXPECT_TRUE(log.warnings().isEmpty());
    db::DbFilePath = QStringLiteral("//server/share/data.tvn");
    EXPECT_FALSE(RepairMainDataBase()); // it cannot even be made writable
    EXPECT_TRUE(log.has({ "repair", "//server/share/data.tvn" }));
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    EXPECT_FALSE(RepairMainDataBase());
    // The capture spans the whole test: none after the successful repair, then two in total for
    // the two failures.
    EXPECT_EQ(log.warnings().size(), 2);
}

TEST_F(MainDatabase, StartWithoutTheFileLeavesATrace)
{
    ASSERT_TRUE(QFile::remove(dbPath));
    LogCapture log("tvn.db");
    OpenAndUpgradeDB();
    // The start keeps the configured path although no file is there, and the log entry names that
    // path.
    EXPECT_EQ(db::DbFilePath, dbPath);
    EXPECT_TRUE(log.has({ "no database file", dbPath }));
}

namespace {
// What a file holds: each table's definition and its rows, in order.
QStringList fileContents(const QString& path)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    QStringList out;
    // Objects whose names begin with sqlite are left out. Ordering by type and name, and rows by
    // rowid, lets the lists of two files be compared entry by entry.
    auto tables = db->OpenRecordset(QStringLiteral(
        "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY type, name"));
    for (; !tables->Eof(); tables->MoveNext()) {
        // The definition is taken for every object listed, indexes included; the check below then
        // skips those that have no rows of their own.
        out << tables->value(2).toString();
        if (tables->value(0).toString() != QStringLiteral("table"))
            continue;
        out << test::rowTexts(
            *db, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(tables->value(1).toString()));
    }
    return out;
}
}

// A test's new file is a copy of one its program made: a copy an older build
// left is made again, and the copy holds what a file made anew holds.
TEST_F(MainDatabase, ATestsNewFileIsWhatTheProgramMakesAnew)
{
    const QString made = dir.file(QStringLiteral("made.tvn"));
    // Plain text, so if this file were copied as it stands the copy could not be read as a
    // database.
    test::writeFile(made, "an older build's file");
    QFile stale(made);
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    // One minute older than the running test program, which is what marks the file as left by an
    // older build.
    ASSERT_TRUE(
        stale.setFileTime(QFileInfo(QCoreApplication::applicationFilePath()).lastModified().addSecs(-60),
            QFileDevice::FileModificationTime));
    stale.close();
    test::createFreshDatabaseFrom(made, dir.file(QStringLiteral("copy.tvn")));
    const QStringList copied = fileContents(dir.file(QStringLiteral("copy.tvn")));
    // Keeps the comparison below from passing on two nearly empty lists.
    EXPECT_GT(copied.size(), 100);
    db::createNewDatabase(dir.file(QStringLiteral("anew.tvn")));
    EXPECT_EQ(copied, fileContents(dir.file(QStringLiteral("anew.tvn"))));
    // Equal bytes show that made itself was built again and then copied, not just that the copy
    // was built properly.
    EXPECT_EQ(test::readFile(made), test::readFile(dir.file(QStringLiteral("copy.tvn"))));

    // A copy this build made is taken as it is.
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(made);
    // No new database has this table, so finding it in second.tvn proves that made was copied and
    // not built again. The write also makes the file newer than the program.
    db->Execute(QStringLiteral("CREATE TABLE made_mark (n INTEGER)"));
    db.reset();
    test::createFreshDatabaseFrom(made, dir.file(QStringLiteral("second.tvn")));
    EXPECT_TRUE(fileContents(dir.file(QStringLiteral("second.tvn")))
                    .join(u'\n')
                    .contains(QStringLiteral("made_mark")));
}

TEST(AppVersion, FormatsMajorMinorRevisionAndDescriptionSuffix)
{
    // Minor and revision are padded to two digits and major is not: 5, 0, 9 becomes 5.00.09.
    EXPECT_EQ(FormatAppVersion(5, 0, 9, {}), "5.00.09");
    EXPECT_EQ(FormatAppVersion(5, 0, 9, QStringLiteral("v5.0.9")), "5.00.09");
    // What follows the matching version in the description is appended, here b. The bare version
    // adds nothing, nor does a description that is no version.
    EXPECT_EQ(FormatAppVersion(5, 0, 9, QStringLiteral("v5.0.9b")), "5.00.09b");
    EXPECT_EQ(FormatAppVersion(5, 1, 12, QStringLiteral("Tavenna")), "5.01.12");
    // Tied to the program's current version, so this expectation has to change along with it.
    EXPECT_EQ(GetAppVersion(), "5.00.09");
}
