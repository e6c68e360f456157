#include "tests/db/backup/BackupFixture.h"

#include "platform/dao/Dao.h"
#include "platform/lzh/LzhArchive.h"
#include "platform/types/DateTime.h"
#include "tests/support/FileDenials.h"
#include "tests/support/Files.h"
#include "tests/support/OtherProcess.h"

#include <QLocale>
#include <QtEndian>

#include <optional>

using namespace tvn;
using namespace tvn::test;

namespace {

// A folder every user may enter, read and write.
constexpr QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

// Gives a folder that a test closed back to its owner when the test ends.
struct Reopen {
    QString folder;
    ~Reopen() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
};

struct RoundTrip {
    const char* name;
    int kind;
    const char* backupName; // in the media folder
    const char* restoreName; // the file chosen for the restore
    const char* piecePattern; // pieces expected, "" for none
    // Gives the live database an unusual but sound form before the backup.
    void (*shape)(const QString& database) = nullptr;
};

// A database header's big-endian 4-byte number at offset.
quint32 headerNumber(const QByteArray& file, int offset)
{
    return qFromBigEndian<quint32>(file.constData() + offset);
}

// The database with 65,536-byte pages (its header stores the size as 1).
void withLargestPages(const QString& database)
{
    exec(database, QStringLiteral("PRAGMA page_size=65536; VACUUM"));
    ASSERT_EQ(readAll(database).mid(16, 2), QByteArray::fromHex("0001"));
}

// The database as it stood with free pages (a table made and dropped
// leaves one), and as VACUUM left it then, whole pages shorter.
struct Shrunk {
    QByteArray before, after;
};
Shrunk shrink(const QString& database)
{
    exec(database, QStringLiteral("CREATE TABLE scratch (x); DROP TABLE scratch"));
    Shrunk s { readAll(database), {} };
    exec(database, QStringLiteral("VACUUM"));
    s.after = readAll(database);
    EXPECT_LT(s.after.size(), s.before.size());
    return s;
}

// A writer older than the header's page count shrank the database: the
// count and its valid-for number are those it found, larger than the file
// and no longer the change counter. SQLite takes the file's size.
void withStalePageCount(const QString& database)
{
    const Shrunk s = shrink(database);
    QByteArray legacy = s.after;
    legacy.replace(28, 4, s.before.mid(28, 4)).replace(92, 4, s.before.mid(92, 4));
    writeAll(database, legacy);
    ASSERT_NE(headerNumber(legacy, 92), headerNumber(legacy, 24));
    ASSERT_GT(qint64(headerNumber(legacy, 28)) * 4096, legacy.size());
}

// A commit that could not cut the file's end: the pages past the header's
// count are left as they were, and SQLite reads no further than the count.
void withPagesPastItsCount(const QString& database)
{
    const Shrunk s = shrink(database);
    writeAll(database, s.after + s.before.mid(s.after.size()));
    ASSERT_EQ(headerNumber(s.after, 92), headerNumber(s.after, 24));
}

class BackupRoundTrip : public BackupTest, public ::testing::WithParamInterface<RoundTrip> { };

// Backs up, spoils the live database, restores: the database is back byte
// for byte, and nothing is left in the program's folder.
TEST_P(BackupRoundTrip, RestoresTheDatabaseByteForByte)
{
    const RoundTrip& p = GetParam();
    if (p.shape) {
        ASSERT_NO_FATAL_FAILURE(p.shape(dbPath));
        original = readAll(dbPath);
    }
    if (p.kind == db::BackupDivided)
        db::programContext().settings.BackupFileCutSize = static_cast<qint32>(original.size() / 3 + 1);
    if (p.kind == db::BackupLzhDivided)
        db::programContext().settings.BackupFileCutSize = 2048;
    const QString chosen = media + u'/' + QLatin1String(p.backupName);
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(chosen);
        ASSERT_TRUE(db::BackupDataBase(p.kind)) << messages.prompts().join(u'|').toStdString();
        EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのバックアップが完了しました"));
        EXPECT_TRUE(messages.asked.first().prompt.contains(QStringLiteral("' という名前で")));
        if (p.kind == db::BackupDivided) {
            EXPECT_TRUE(messages.anyContains(QStringLiteral("ファイルを3個に分割しました")));
        }
        EXPECT_EQ(dialogs.asked().first().fileName.left(2), QStringLiteral("tv"));
    }
    EXPECT_EQ(readAll(dbPath), original) << "the backup changed the live database";
    if (*p.piecePattern) {
        EXPECT_FALSE(QFileInfo::exists(chosen));
        EXPECT_GE(QDir(media).entryList({ QLatin1String(p.piecePattern) }).size(), 2);
    } else {
        EXPECT_TRUE(QFileInfo::exists(chosen));
    }
    EXPECT_TRUE(tempDirsLeft().isEmpty());

    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    ASSERT_NE(readAll(dbPath), original);

    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(media + u'/' + QLatin1String(p.restoreName));
    ASSERT_TRUE(db::RestoreDataBase(p.kind)) << messages.prompts().join(u'|').toStdString();
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのリストアが完了しました"));
    EXPECT_EQ(readAll(dbPath), original);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
    // The settings screen opens the restored database when it closes; from
    // then on the checked copy's space is the disk's again.
    dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath)->Close();
    EXPECT_EQ(deletedFilesHeldOpenUnder(app), QStringList());
    EXPECT_EQ(queryColumn(dbPath, QStringLiteral("SELECT pat_nm FROM m_insd ORDER BY pat_id")),
        (QStringList { QStringLiteral("山田太郎"), QStringLiteral("鈴木花子"), QStringLiteral("佐藤次郎") }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackupRoundTrip,
    ::testing::Values(RoundTrip { "Plain", db::BackupPlain, "tv250401.bak", "tv250401.bak", "" },
        RoundTrip { "Lzh", db::BackupLzh, "tv250401.lzh", "tv250401.lzh", "" },
        RoundTrip { "Divided", db::BackupDivided, "tv250401.bak", "tv250401.b00", "tv250401.b*" },
        RoundTrip { "LzhDivided", db::BackupLzhDivided, "tv250401.lzh", "tv250401.l00", "tv250401.l*" },
        RoundTrip { "LargestPages", db::BackupPlain, "tv250401.bak", "tv250401.bak", "", &withLargestPages },
        RoundTrip {
            "StalePageCount", db::BackupPlain, "tv250401.bak", "tv250401.bak", "", &withStalePageCount },
        RoundTrip { "PagesPastItsCount", db::BackupPlain, "tv250401.bak", "tv250401.bak", "",
            &withPagesPastItsCount }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, PersonalDataBackupErasesTheCopyOnlyAndRestoresAsItIs)
{
    const QString chosen = media + QStringLiteral("/tv250401.sbk");
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(chosen);
        ASSERT_TRUE(db::BackupDataBase(db::BackupSecret));
        EXPECT_TRUE(
            messages.asked.first().prompt.endsWith(QStringLiteral("個人情報を消去してバックアップします。")));
        EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのバックアップが完了しました"));
    }
    EXPECT_EQ(readAll(dbPath), original);

    EXPECT_EQ(
        queryColumn(chosen,
            QStringLiteral("SELECT pat_nm || '/' || pat_knm || '/' || pat_zip_code || '/' || pat_address"
                           " || '/' || pat_tel || '/' || insd_no FROM m_insd ORDER BY pat_id")),
        (QStringList { QStringLiteral("利用者1/リヨウシャ1////0000000001"),
            QStringLiteral("利用者2/リヨウシャ2////0000000002"),
            QStringLiteral("利用者42/リヨウシャ42////0000000042") }));
    EXPECT_EQ(queryColumn(chosen, QStringLiteral("SELECT med_insd_no FROM m_med_ins_hist")),
        QStringList { QStringLiteral("0") });
    EXPECT_EQ(queryColumn(chosen, QStringLiteral("SELECT pub_j_no FROM m_pub_exp_hist")),
        QStringList { QStringLiteral("0") });
    EXPECT_EQ(queryColumn(chosen, QStringLiteral("SELECT pat_nm FROM t_med_bill_header")),
        QStringList { QStringLiteral("利用者42") });
    EXPECT_EQ(queryColumn(chosen, QStringLiteral("SELECT f18 FROM print_work01")),
        QStringList { QStringLiteral("利用者1") });
    // Nothing of the erased texts is left anywhere in the file.
    const QByteArray bytes = readAll(chosen);
    for (const char* secret : { "山田太郎", "ヤマダタロウ", "千代田1-1", "03-1111-2222", "1234567890",
             "記号123番号456", "98765432" })
        EXPECT_FALSE(bytes.contains(secret)) << secret;

    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);
    ASSERT_TRUE(db::RestoreDataBase(db::BackupPlain));
    EXPECT_EQ(readAll(dbPath), bytes);
}

TEST_F(BackupTest, FailedErasureIsReportedAsFailureAndLeavesNoBackup)
{
    // A statement of the erasure fails on this database.
    exec(dbPath,
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON t_med_bill_header BEGIN SELECT RAISE(ABORT, "
                       "'refused'); END"));
    const QString chosen = media + QStringLiteral("/tv250401.sbk");
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);
    EXPECT_FALSE(db::BackupDataBase(db::BackupSecret));
    EXPECT_TRUE(messages.anyContains(
        QStringLiteral("個人情報の消去中(医療保険明細書情報修正中)にエラーが発生しました。")));
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのバックアップに失敗しました"));
    EXPECT_FALSE(messages.anyContains(QStringLiteral("完了")));
    EXPECT_FALSE(QFileInfo::exists(chosen)) << "a copy with personal data must not be left";
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

TEST_F(BackupTest, CancelledConfirmationReturnsToTheFileChoice)
{
    RuleMessages messages([](const win::MsgBoxRequest&) { return win::vbCancel; });
    win::ScriptedFileDialogs dialogs;
    dialogs.then(media + QStringLiteral("/a.bak")).thenCancel();
    EXPECT_FALSE(db::BackupDataBase(db::BackupPlain));
    EXPECT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(messages.asked.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(media + QStringLiteral("/a.bak")));
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

// Copies that must never reach the live database: the box names the backup
// and says why, in Japanese, and the restore ends.
struct Refusal {
    const char* name;
    // Spoils the backup (a copy of the database) and answers the file the
    // user chooses.
    std::function<QString(const QString& backup)> spoil;
    int kind;
    // The box, given the backup as the restore names it and the database's
    // size.
    std::function<QString(const QString& named, qint64 size)> told;
};

// The refusals of a copy cut short, and of one that is no sound database.
QString cutShort(const QString& named, const QString& cause)
{
    return QStringLiteral(
        "バックアップファイル '%1' は途中で切れているか壊れているため、リストアできません。\n%2\n"
        "現在のデータベースは変更していません。")
        .arg(named, cause);
}
QString unusable(const QString& named, const QString& cause)
{
    return QStringLiteral(
        "バックアップファイル '%1' はデータベースとして開けないため、リストアできません。\n%2\n"
        "現在のデータベースは変更していません。")
        .arg(named, cause);
}
QString grouped(qint64 n)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(n);
}
// The cause of a file of size bytes that is no whole number of pages.
QString partPage(qint64 size)
{
    return QStringLiteral(
        "ファイルの大きさ（%1 バイト）が、ページの大きさ（4,096 バイト）の倍数ではありません。")
        .arg(grouped(size));
}

// The cause of a file of size bytes that holds fewer pages than the header
// of the whole file of wholeSize bytes names.
QString fewerPages(qint64 size, qint64 wholeSize)
{
    return QStringLiteral(
        "ファイルの大きさ（%1 バイト）が、ヘッダーにあるページ数（%2 ページ、%3 バイト）に足りません。")
        .arg(grouped(size), grouped(wholeSize / 4096), grouped(wholeSize));
}

// The file cut to its first size bytes.
void cutTo(const QString& file, qint64 size)
{
    writeAll(file, readAll(file).left(size));
}

// A refusal of a plain backup cut by the given number of bytes.
Refusal cutBy(const char* name, qint64 bytes)
{
    return { name,
        [bytes](const QString& f) {
            cutTo(f, readAll(f).size() - bytes);
            return f;
        },
        db::BackupPlain,
        [bytes](const QString& named, qint64 size) { return cutShort(named, partPage(size - bytes)); } };
}

class RestoreRefusal : public BackupTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(RestoreRefusal, LeavesTheLiveDatabaseWhole)
{
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(9, 8, 7)));
    const QString backup = media + QStringLiteral("/tv250401.bak");
    QFile::copy(dbPath, backup);
    const QString chosen = GetParam().spoil(backup);
    // A divided set is named as the file its pieces were joined into.
    const QString named = GetParam().kind == db::BackupDivided
        ? app + QStringLiteral("/$temp_25040109080700/tv250402.bak")
        : chosen;
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);
    // "Yes" would force a copy without a version: the refusals must not ask.
    EXPECT_FALSE(db::RestoreDataBase(GetParam().kind));
    ASSERT_FALSE(messages.asked.isEmpty());
    EXPECT_EQ(messages.asked.last().prompt, GetParam().told(named, original.size()));
    EXPECT_EQ(messages.asked.last().icon(), win::vbCritical);
    EXPECT_FALSE(messages.anyContains(QStringLiteral("強制的に上書き")));
    EXPECT_FALSE(messages.anyContains(QStringLiteral("完了")));
    EXPECT_EQ(readAll(dbPath), original);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Copies, RestoreRefusal,
    ::testing::Values(Refusal { "NotADatabase",
                          [](const QString& f) {
                              writeAll(f, QByteArray(8192, 'x'));
                              return f;
                          },
                          db::BackupPlain,
                          [](const QString& named, qint64) {
                              return unusable(
                                  named, QStringLiteral("データベースのファイルではありません。"));
                          } },
        Refusal { "CutShort",
            [](const QString& f) {
                cutTo(f, readAll(f).size() / 2);
                return f;
            },
            db::BackupPlain,
            [](const QString& named, qint64 size) {
                const qint64 half = size / 2;
                return cutShort(named, half % 4096 ? partPage(half) : fewerPages(half, size));
            } },
        // SQLite reads the missing end of a page as zeros: the copy passes its
        // integrity check with the values there cut.
        cutBy("CutByOneByte", 1), cutBy("CutByAHundredBytes", 100), cutBy("CutByAPageLessOneByte", 4095),
        Refusal { "CutByOneWholePage",
            [](const QString& f) {
                cutTo(f, readAll(f).size() - 4096);
                return f;
            },
            db::BackupPlain,
            [](const QString& named, qint64 size) {
                return cutShort(named, fewerPages(size - 4096, size));
            } },
        // Pieces written before sets carried a set file are joined as found:
        // the joined file is checked as a plain copy is.
        Refusal { "DividedWithoutSetFileLastPieceCut",
            [](const QString& f) {
                const QString media = QFileInfo(f).absolutePath();
                db::programContext().settings.BackupFileCutSize
                    = static_cast<qint32>(QFileInfo(f).size() / 2 + 1);
                RuleMessages messages(&usualAnswer);
                EXPECT_EQ(
                    db::DivideFile(f, media + QStringLiteral("/tv250402.bak"), QStringLiteral("b"), 0), 1);
                QFile::remove(media + QStringLiteral("/tv250402.bset"));
                const QString last = media + QStringLiteral("/tv250402.b01");
                cutTo(last, QFileInfo(last).size() - 1);
                return media + QStringLiteral("/tv250402.b00");
            },
            db::BackupDivided,
            [](const QString& named, qint64 size) { return cutShort(named, partPage(size - 1)); } },
        // A page of the file's own list of tables overwritten, as a failing
        // disk would.
        Refusal { "Damaged",
            [](const QString& f) {
                QFile file(f);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(200));
                file.write(QByteArray(3000, 'Z'));
                return f;
            },
            db::BackupPlain,
            [](const QString& named, qint64) {
                return unusable(named, QStringLiteral("ファイルが壊れています。"));
            } },
        // A later page overwritten: the engine's finding follows for a
        // technician.
        Refusal { "DamagedPage",
            [](const QString& f) {
                QFile file(f);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(2 * 4096));
                file.write(QByteArray(4096, 'Z'));
                return f;
            },
            db::BackupPlain,
            [](const QString& named, qint64) {
                return unusable(named,
                    QStringLiteral(
                        "ファイルが壊れています。（データベースの検査結果：Page 3: btreeInitPage() "
                        "returns error code 11）"));
            } },
        Refusal { "OldVersion",
            [](const QString& f) {
                exec(f, QStringLiteral("UPDATE m_db_info SET _value='2.01.04' WHERE _key='version'"));
                return f;
            },
            db::BackupPlain,
            [](const QString&, qint64) {
                return QStringLiteral("指定されたファイルは古いバージョンのデータベースです。\n2.01.04");
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// A backup that cannot be read when the restore copies it: the box names
// the file and the cause in Japanese, and the file choice comes again; the
// database is untouched and no temporary folder is left.
TEST_F(BackupTest, ABackupThatCannotBeReadIsToldWhyInJapanese)
{
    // The program's folder open to the ordinary user, so that only the
    // backup's folder stands in the way.
    ASSERT_TRUE(QFile::setPermissions(root.path(), kOpen) && QFile::setPermissions(app, kOpen));
    const QString locked = media + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::copy(dbPath, locked + QStringLiteral("/tv250401.bak")));
    // Closed to everyone: another user's folder to root acting as the
    // ordinary user, and one its owner may not enter either.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const Reopen reopen { locked };
    const QString folder = media + QStringLiteral("/tv250402.bak");
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        const char* name;
        QString backup;
        QString cause;
        bool asUser = false;
    } cases[] = {
        { "in a folder that is gone", media + QStringLiteral("/gone/tv250401.bak"),
            QStringLiteral("指定されたファイルが見つかりません。") },
        { "a folder, not a file", folder,
            QStringLiteral("ファイルではなく、フォルダーが指定されています。") },
        { "in a folder the user may not enter", locked + QStringLiteral("/tv250401.bak"),
            QStringLiteral("このファイルを読み取る権限がありません。"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asUser) {
            AsOrdinaryUser user;
            if (QFile(c.backup).open(QIODevice::ReadOnly))
                GTEST_SKIP() << kPermissionsDoNotStop;
        }
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(c.backup).thenCancel();
        {
            std::optional<AsOrdinaryUser> user;
            if (c.asUser)
                user.emplace();
            EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
        }
        EXPECT_EQ(messages.prompts(),
            QStringList { QStringLiteral("ファイル '%1' を開けません (%2)").arg(c.backup, c.cause) });
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(readAll(dbPath), original);
        EXPECT_TRUE(tempDirsLeft().isEmpty());
    }
}

// A plain backup into a place it cannot write: the box names the file and
// the file layer's cause in Japanese (no disk or network error), the file
// choice comes again, and nothing is left there or in the program's folder.
TEST_F(BackupTest, APlainBackupIntoAPlaceItCannotWriteIsToldWhy)
{
    // The program's folder open to the ordinary user, so that only the
    // backup's folder stands in the way.
    ASSERT_TRUE(QFile::setPermissions(root.path(), kOpen) && QFile::setPermissions(app, kOpen));
    const QString locked = media + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    // Without write permission for anyone: another user's folder to root
    // acting as the ordinary user, and one its owner may not write either.
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const Reopen reopen { locked };
    // What the backup into chosen told after its confirmation.
    const auto backUp = [&](const QString& chosen) {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(chosen).thenCancel();
        EXPECT_FALSE(db::BackupDataBase(db::BackupPlain));
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(messages.asked.size(), 2);
        return messages.asked.size() == 2 ? messages.asked[1].prompt : QString();
    };
    const auto told = [](const QString& chosen, const QString& cause) {
        return QStringLiteral("ファイル '%1' に書き込めません。%2").arg(chosen, cause);
    };
    const QString gone = media + QStringLiteral("/gone/tv250401.bak");
    EXPECT_EQ(backUp(gone), told(gone, QStringLiteral("指定されたフォルダーが見つかりません。")));

    const QString unwritable = locked + QStringLiteral("/tv250401.bak");
    if (ordinaryUserIsRefused({ locked })) {
        AsOrdinaryUser user;
        EXPECT_EQ(
            backUp(unwritable), told(unwritable, QStringLiteral("この場所に書き込む権限がありません。")));
    }
    EXPECT_TRUE(namesIn(locked).isEmpty());

    const QString readOnly = media + QStringLiteral("/tv250401.bak");
    const ChildRun run = inReadOnlyFolder(media,
        [&] { EXPECT_EQ(backUp(readOnly), told(readOnly, QStringLiteral("読み取り専用の場所です。"))); });
    EXPECT_FALSE(QFile::exists(readOnly));
    // A copy past the session's limit of file sizes is told as that limit
    // alone, as a full disk is: no disk or file is at fault.
    underFileSizeLimit(original.size() / 2, [&] {
        EXPECT_EQ(backUp(readOnly),
            QStringLiteral("このセッション（システム）のファイルサイズの上限（ulimit）のため、"
                           "書き込めませんでした。ディスクやファイルが壊れているのではありません。"
                           "上限を引き上げてから、もう一度実行してください。"));
    });
    EXPECT_EQ(namesIn(media), QStringList { QStringLiteral("locked") });
    EXPECT_EQ(readAll(dbPath), original);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
    if (!run.made)
        GTEST_SKIP() << run.notMade;
    if (!ordinaryUserIsRefused({ locked }))
        GTEST_SKIP() << kPermissionsDoNotStop;
}

// A restore into a database whose folder the user may not write (the file
// and its lock file may be written): the copy that is to replace the file
// cannot be made beside it, and the box names the database and the file
// layer's cause before the failure is told; the database is left as it was.
TEST_F(BackupTest, ARestoreBesideADatabaseInAFolderItCannotWriteIsToldWhy)
{
    ASSERT_TRUE(QFile::setPermissions(root.path(), kOpen) && QFile::setPermissions(app, kOpen)
        && QFile::setPermissions(media, kOpen));
    const QString backup = media + QStringLiteral("/tv250401.bak");
    writeAll(backup, original);
    const QString data = root.file(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkdir(data));
    const QString live = data + QStringLiteral("/data.tvn");
    writeAll(live, original);
    exec(live, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray spoiled = readAll(live);
    writeAll(live + QStringLiteral(".lck"), {});
    const QFile::Permissions readWrite
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(live, readWrite)
        && QFile::setPermissions(live + QStringLiteral(".lck"), readWrite));
    ASSERT_TRUE(
        QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const Reopen reopen { data };
    if (!ordinaryUserIsRefused({ data }))
        GTEST_SKIP() << kPermissionsDoNotStop;
    db::DbFilePath = live;

    AsOrdinaryUser user;
    EXPECT_EQ(lastTwo(restoreRefused(backup)),
        replacementFailed(
            QStringLiteral("ファイル '%1' に書き込めません。この場所に書き込む権限がありません。")
                .arg(live)));
    EXPECT_EQ(readAll(live), spoiled);
    EXPECT_EQ(namesIn(data), (QStringList { QStringLiteral("data.tvn"), QStringLiteral("data.tvn.lck") }));
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

// A restore whose checked copy is there but cannot be opened when it is to
// replace the database (the user lost the right to read it after the last
// question): the box names the copy and why it cannot be opened, not that
// it is missing, before the failure is told; the database is left as it
// was and nothing is left behind.
TEST_F(BackupTest, ARestoreWhoseCopyCannotBeOpenedIsToldWhy)
{
    ASSERT_TRUE(QFile::setPermissions(root.path(), kOpen) && QFile::setPermissions(app, kOpen)
        && QFile::setPermissions(media, kOpen));
    const QString backup = media + QStringLiteral("/tv250401.bak");
    writeAll(backup, original);
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray spoiled = readAll(dbPath);
    for (const QString& f : QDir(app).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::setPermissions(
            app + u'/' + f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));

    AsOrdinaryUser user;
    // A file of the user's own without permissions must be refused to it.
    const QString own = app + QStringLiteral("/own");
    writeAll(own, "own");
    QFile::setPermissions(own, {});
    const bool refused = !QFile(own).open(QIODevice::ReadOnly);
    QFile::remove(own);
    if (!refused)
        GTEST_SKIP() << kPermissionsDoNotStop;
    QString copy;
    const QStringList told = restoreRefused(backup, [&](const win::MsgBoxRequest& r) {
        if (r.prompt.startsWith(QStringLiteral("リストアはファイルを直接上書き"))) {
            const QStringList temp = tempDirsLeft();
            if (temp.size() == 1) {
                copy = app + u'/' + temp[0] + QStringLiteral("/$temp.tvn");
                QFile::setPermissions(copy, {});
            }
        }
        return usualAnswer(r);
    });
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(lastTwo(told),
        replacementFailed(
            QStringLiteral("ファイル '%1' を開けません。このファイルを読み取る権限がありません。")
                .arg(copy)));
    EXPECT_EQ(readAll(dbPath), spoiled);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
    EXPECT_EQ(QDir(app).entryList({ QStringLiteral("*.tmp") }, QDir::Files), QStringList());
}

// A restore whose reads of the disk fail part-way with an I/O error: while
// the chosen backup is copied into the program's folder, the box names the
// backup and the cause, and the file choice comes again; while the checked
// copy is put in the database's place, the box names that copy and the
// cause (no write of the database is at fault) before the failure is told.
// Either way the database is left as it was and nothing is left behind.
TEST_F(BackupTest, ARestoreWhoseReadsFailNamesTheFileItCouldNotReadAndWhy)
{
    const QString backup = media + QStringLiteral("/tv250401.bak");
    writeAll(backup, original);
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray spoiled = readAll(dbPath);
    const QString cause
        = QStringLiteral("ファイルの読み書きでシステムのエラーが発生しました。（エラー番号 5）");
    const struct {
        const char* name;
        bool fromTheStart; // else from the last question on
    } cases[] = { { "the chosen backup", true }, { "its checked copy as it replaces the database", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = withFailingReads(EIO, [&](const std::function<void()>& failReads) {
            if (c.fromTheStart)
                failReads();
            QString copy;
            RuleMessages messages([&](const win::MsgBoxRequest& r) {
                if (r.prompt.startsWith(QStringLiteral("リストアはファイルを直接上書き"))) {
                    const QStringList temp = tempDirsLeft();
                    if (temp.size() == 1)
                        copy = app + u'/' + temp[0] + QStringLiteral("/$temp.tvn");
                    failReads();
                }
                return usualAnswer(r);
            });
            win::ScriptedFileDialogs dialogs;
            dialogs.then(backup);
            if (c.fromTheStart)
                dialogs.thenCancel();
            EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
            EXPECT_TRUE(dialogs.allAnswered());
            if (c.fromTheStart) {
                EXPECT_EQ(messages.prompts(),
                    QStringList { QStringLiteral("ファイル '%1' を読めません (%2)").arg(backup, cause) });
            } else {
                ASSERT_FALSE(copy.isEmpty());
                ASSERT_GE(messages.asked.size(), 2);
                EXPECT_EQ(messages.prompts().mid(messages.asked.size() - 2),
                    (QStringList { QStringLiteral("ファイル '%1' を読めません。%2").arg(copy, cause),
                        QStringLiteral("データのリストアに失敗しました") }));
            }
        });
        if (!run.made)
            GTEST_SKIP() << run.notMade;
        EXPECT_EQ(readAll(dbPath), spoiled);
        EXPECT_TRUE(tempDirsLeft().isEmpty());
        EXPECT_EQ(QDir(app).entryList({ QStringLiteral("*.tmp") }, QDir::Files), QStringList());
    }
}

// A program folder in which the restore cannot make its temporary folder:
// the box under the title MakeTempDir names the folder and the cause, and
// the file choice comes again; the database is left as it was.
TEST_F(BackupTest, ARestoreInAProgramFolderItCannotWriteIsToldWhy)
{
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(9, 8, 7)));
    ASSERT_TRUE(QFile::setPermissions(root.path(), kOpen));
    const QString backup = media + QStringLiteral("/tv250401.bak");
    writeAll(backup, original);
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray spoiled = readAll(dbPath);
    const auto restore = [&](const QString& cause) {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(backup).thenCancel();
        EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
        EXPECT_TRUE(dialogs.allAnswered());
        ASSERT_EQ(messages.prompts(),
            QStringList {
                QStringLiteral("フォルダ '%1/$temp_25040109080700' を作成できません (%2)").arg(app, cause) });
        EXPECT_EQ(messages.asked[0].style, win::vbCritical);
        EXPECT_EQ(messages.asked[0].title, QStringLiteral("MakeTempDir"));
    };
    const struct {
        const char* name;
        bool readOnly; // else without write permission for the ordinary user
        QString cause;
    } cases[] = {
        { "a read-only folder", true, QStringLiteral("読み取り専用の場所です。") },
        { "a folder the user may not write", false, QStringLiteral("この場所に書き込む権限がありません。") },
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly) {
            const ChildRun run = inReadOnlyFolder(app, [&] { restore(c.cause); });
            if (!run.made)
                skipped = run.notMade;
        } else {
            ASSERT_TRUE(QFile::setPermissions(
                app, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            const Reopen reopen { app };
            if (!ordinaryUserIsRefused({ app })) {
                skipped = kPermissionsDoNotStop;
                continue;
            }
            AsOrdinaryUser user;
            restore(c.cause);
        }
        EXPECT_EQ(readAll(dbPath), spoiled);
        EXPECT_TRUE(tempDirsLeft().isEmpty());
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

TEST_F(BackupTest, CopyWithoutVersionIsRestoredOnlyWhenForced)
{
    const QString backup = media + QStringLiteral("/tv250401.bak");
    QFile::copy(dbPath, backup);
    exec(backup, QStringLiteral("DELETE FROM m_db_info"));
    const QByteArray backupBytes = readAll(backup);
    for (const int answer : { win::vbNo, win::vbYes }) {
        RuleMessages messages([answer](const win::MsgBoxRequest& r) {
            return r.title == QStringLiteral("DBが違います") ? answer : usualAnswer(r);
        });
        win::ScriptedFileDialogs dialogs;
        dialogs.then(backup);
        EXPECT_EQ(db::RestoreDataBase(db::BackupPlain), answer == win::vbYes);
        EXPECT_TRUE(messages.anyContains(QStringLiteral("(ﾊﾞｰｼﾞｮﾝ不明)\n強制的に上書きを行いますか？")));
        EXPECT_EQ(readAll(dbPath), answer == win::vbYes ? backupBytes : original);
    }
}

TEST_F(BackupTest, RestoreRefusesANetworkPathAndStopsOnNo)
{
    db::DbFilePath = QStringLiteral("\\\\server\\share\\data.tvn");
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
        EXPECT_EQ(messages.prompts(),
            QStringList { QStringLiteral("ローカルにないデータベースに対してリストアすることはできません") });
        EXPECT_TRUE(dialogs.asked().isEmpty());
    }
    db::DbFilePath = dbPath;
    const QString backup = media + QStringLiteral("/tv250401.bak");
    QFile::copy(dbPath, backup);
    exec(backup, QStringLiteral("DELETE FROM m_insd"));
    RuleMessages messages([](const win::MsgBoxRequest& r) {
        return r.prompt.startsWith(QStringLiteral("リストアはファイルを直接上書き")) ? win::vbNo
                                                                                     : usualAnswer(r);
    });
    win::ScriptedFileDialogs dialogs;
    dialogs.then(backup);
    EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのリストアを中止しました"));
    EXPECT_EQ(readAll(dbPath), original);
}

TEST_F(BackupTest, RestoreIsRefusedNamingTheOtherProcessWhileItHasTheDatabaseOpen)
{
    const QString backup = media + QStringLiteral("/tv250401.bak");
    QFile::copy(dbPath, backup);
    exec(backup, QStringLiteral("DELETE FROM m_insd"));
    {
        OtherProcess other(dbPath, "hold-shared");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(backup);
        EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
        EXPECT_TRUE(messages.anyContains(QStringLiteral("プロセス %1").arg(other.pid())))
            << messages.prompts().join(u'|').toStdString();
        EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのリストアに失敗しました"));
        EXPECT_FALSE(messages.anyContains(QStringLiteral("完了")));
        EXPECT_EQ(readAll(dbPath), original);
        EXPECT_TRUE(tempDirsLeft().isEmpty());
        EXPECT_EQ(QDir(app).entryList({ QStringLiteral("*.tmp") }, QDir::Files), QStringList());
    }
    // Once it has closed the database, the restore goes through.
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(backup);
    EXPECT_TRUE(db::RestoreDataBase(db::BackupPlain));
    EXPECT_EQ(readAll(dbPath), readAll(backup));
}

TEST_F(BackupTest, LzhChosenForDividedArchiveRestoresAsPlainArchive)
{
    const QString archive = media + QStringLiteral("/tv250401.lzh");
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(archive);
        ASSERT_TRUE(db::BackupDataBase(db::BackupLzh));
    }
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(archive);
    ASSERT_TRUE(db::RestoreDataBase(db::BackupLzhDivided));
    EXPECT_FALSE(messages.anyContains(QStringLiteral("が見つかりません")));
    EXPECT_TRUE(messages.anyContains(QStringLiteral("の中の 'data.tvn' を\n現在のデータベース(")));
    EXPECT_EQ(readAll(dbPath), original);
}

TEST_F(BackupTest, HiddenArchiveCommandPacksTheDatabaseBesideIt)
{
    EXPECT_EQ(db::ArchiveCommandLine(), QStringLiteral("a \"%1.lzh\" \"%1\"").arg(dbPath));
    EXPECT_EQ(db::RunArchiveCommand(), QString());
    const QString out = root.file(QStringLiteral("out"));
    const lzh::Result r = lzh::extractArchive(dbPath + QStringLiteral(".lzh"), out, {});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList { QStringLiteral("data.tvn") });
    EXPECT_EQ(readAll(out + QStringLiteral("/data.tvn")), original);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

TEST_F(BackupTest, MenusOfferTheKindsWithTheSecretItemOnlyForBackup)
{
    const auto backup = db::BackupMenuItems(false);
    const auto restore = db::BackupMenuItems(true);
    ASSERT_EQ(backup.size(), 6);
    ASSERT_EQ(restore.size(), 6);
    EXPECT_EQ(backup[4].caption, QStringLiteral("LZH形式で圧縮後分割してバックアップ(&B)"));
    EXPECT_EQ(restore[1].caption, QStringLiteral("LZH形式のファイルを解凍してリストア(&L)"));
    EXPECT_EQ(backup[2].caption, QStringLiteral("-"));
    EXPECT_TRUE(backup[5].visible);
    EXPECT_FALSE(restore[5].visible);
}

} // namespace
