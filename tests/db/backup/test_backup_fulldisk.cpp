// Backup copies and joined pieces on a full disk: the failure is shown, and
// the file that stood there before stays whole; a disk with less room than
// a piece is told as full.

#include "tests/db/backup/BackupFixture.h"
#include "tests/support/FileDenials.h"
#include "tests/support/Files.h"
#include "tests/support/WriteFault.h"

#include "platform/win/Drives.h"
#include "platform/win/FileDialog.h"

using namespace tvn;
using namespace tvn::test;

namespace {

TEST_F(BackupTest, AFullDiskFailsTheCopyAndTheJoinAndKeepsTheOldFiles)
{
    const QString noSpace = noSpaceText();
    const QString source = root.file(QStringLiteral("small.bin"));
    writeAll(source, "this month");
    const QString target = media + QStringLiteral("/tv.bak");
    writeAll(media + QStringLiteral("/tv.l00"), "AAA");
    writeAll(media + QStringLiteral("/tv.l01"), "BBB");
    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    for (const auto& [name, fault] : fullDiskFaults()) {
        SCOPED_TRACE(name);
        writeAll(target, "last month");
        writeAll(temp + QStringLiteral("/tv.lzh"), "last month");
        WriteFaultScope full(fault);
        {
            RuleMessages messages(&usualAnswer);
            EXPECT_EQ(db::DivideFile(source, target, QStringLiteral("b"), 0), db::kDivideFailed);
            EXPECT_TRUE(messages.anyContains(noSpace)) << messages.prompts().join(u'\n').toStdString();
            EXPECT_EQ(readAll(target), QByteArray("last month"));
            EXPECT_EQ(namesIn(media),
                (QStringList {
                    QStringLiteral("tv.bak"), QStringLiteral("tv.l00"), QStringLiteral("tv.l01") }));
        }
        {
            RuleMessages messages(&usualAnswer);
            EXPECT_EQ(db::JoinDividedFiles(temp, media + QStringLiteral("/tv.l00")), QString());
            EXPECT_FALSE(messages.asked.isEmpty());
            EXPECT_EQ(readAll(temp + QStringLiteral("/tv.lzh")), QByteArray("last month"));
            EXPECT_EQ(namesIn(temp), QStringList { QStringLiteral("tv.lzh") });
        }
    }
}

// A divided backup onto a disk with less room than its piece: the piece is
// refused before it is written, in the words every writer uses for a full
// disk, and the run stops when the user gives up.
TEST_F(BackupTest, ADiskWithLessRoomThanAPieceIsToldAsFull)
{
    const qint64 piece = original.size() / 2 + 1;
    db::programContext().settings.BackupFileCutSize = static_cast<qint32>(piece);
    SmallDisk disk(media, 64 * 1024);
    if (!disk.active())
        GTEST_SKIP() << "the sandbox allows no mount namespace for a small disk";
    ASSERT_LT(win::freeBytes(media), piece);
    int writes = 0;
    RuleMessages messages([&](const win::MsgBoxRequest& r) {
        if (r.prompt.contains(QStringLiteral("を書きこみます。")) && ++writes == 2)
            return int(win::vbCancel);
        if (r.prompt == QStringLiteral("分割せずにバックアップしますか？"))
            return int(win::vbNo);
        return usualAnswer(r);
    });
    win::ScriptedFileDialogs dialogs;
    dialogs.then(media + QStringLiteral("/tv250401.bak"));
    EXPECT_FALSE(db::BackupDataBase(db::BackupDivided));
    EXPECT_TRUE(messages.anyContains(QStringLiteral("書きこみエラーが発生しました。\n61:") + noSpaceText()))
        << messages.prompts().join(u'\n').toStdString();
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

// Whether a box names a full disk: the system's words, or the archiver's.
bool namesAFullDisk(const RuleMessages& messages)
{
    return messages.anyContains(noSpaceText())
        || messages.anyContains(QStringLiteral("ﾃﾞｨｽｸの空きが足りません"));
}

// A full disk met while packing, copying or unpacking an LZH backup is told
// by its cause, never as an unknown error; the database stays as it was. A
// restore names the folder in the program's folder whose disk is full, and
// leaves no temporary folder.
TEST_F(BackupTest, AFullDiskDuringAnLzhBackupOrARestoreIsToldByItsCause)
{
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(9, 8, 7)));
    const QString archive = media + QStringLiteral("/tv250401.lzh");
    const QString plain = media + QStringLiteral("/tv250401.bak");
    const QString divided = media + QStringLiteral("/tv250402.bak");
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(archive).then(plain).then(divided);
        ASSERT_TRUE(db::BackupDataBase(db::BackupLzh));
        ASSERT_TRUE(db::BackupDataBase(db::BackupPlain));
        db::programContext().settings.BackupFileCutSize = static_cast<qint32>(original.size() / 2 + 1);
        ASSERT_TRUE(db::BackupDataBase(db::BackupDivided));
    }
    const QByteArray stored = readAll(archive);
    const QString temp = app + QStringLiteral("/$temp_25040109080700");
    const auto notWritten = [&](const char* file) {
        return QStringLiteral("フォルダ '%1' に '%2' を書き込めません (%3)")
            .arg(temp, QLatin1String(file), noSpaceText());
    };
    for (const auto& [name, fault] : fullDiskFaults()) {
        SCOPED_TRACE(name);
        const struct {
            const char* what;
            bool restore;
            int kind;
            QString file;
            QStringList told; // the boxes of a restore, every one
        } runs[] = {
            { "LZH backup", false, db::BackupLzh, archive, {} },
            { "LZH divided backup", false, db::BackupLzhDivided, archive, {} },
            { "LZH restore", true, db::BackupLzh, archive,
                { QStringLiteral("展開する為のﾃﾞｨｽｸの空きが足りません。\n(展開先のフォルダ '%1')").arg(temp),
                    QStringLiteral("解凍されたファイルが存在しません") } },
            { "restore", true, db::BackupPlain, plain, { notWritten("$temp.tvn") } },
            { "divided restore", true, db::BackupDivided, media + QStringLiteral("/tv250402.b00"),
                { notWritten("tv250402.bak") } },
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.what);
            RuleMessages messages(&usualAnswer);
            win::ScriptedFileDialogs dialogs;
            dialogs.then(run.file);
            WriteFaultScope full(fault);
            EXPECT_FALSE(run.restore ? db::RestoreDataBase(run.kind) : db::BackupDataBase(run.kind));
            if (run.restore) {
                EXPECT_EQ(messages.prompts(), run.told);
            }
            EXPECT_TRUE(namesAFullDisk(messages)) << messages.prompts().join(u'\n').toStdString();
            EXPECT_FALSE(messages.anyContains(QStringLiteral("Unknown error")));
            EXPECT_EQ(readAll(dbPath), original);
            EXPECT_EQ(readAll(archive), stored);
            EXPECT_TRUE(tempDirsLeft().isEmpty());
        }
    }
}

// A restore onto a program's folder whose disk has room for the checked
// copy but not for the file that is to replace the database beside it: the
// box names that folder and the cause before the failure is told, and the
// database and the folder are left as they were.
TEST_F(BackupTest, ARestoreOntoAFullDiskNamesTheFolderOfTheDatabase)
{
    const QString backup = media + QStringLiteral("/tv250401.bak");
    writeAll(backup, original);
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray spoiled = readAll(dbPath);
    // Room for the database and one copy of it.
    SmallDisk disk(app, 2 * original.size() + 256 * 1024);
    if (!disk.active())
        GTEST_SKIP() << "the sandbox allows no mount namespace for a small disk";
    writeAll(dbPath, spoiled);
    EXPECT_EQ(lastTwo(restoreRefused(backup)),
        replacementFailed(
            QStringLiteral("フォルダ '%1' に 'data.tvn' を書き込めません (%2)").arg(app, noSpaceText())));
    EXPECT_EQ(readAll(dbPath), spoiled);
    EXPECT_EQ(namesIn(app), (QStringList { QStringLiteral("data.tvn"), QStringLiteral("data.tvn.lck") }));
}

} // namespace
