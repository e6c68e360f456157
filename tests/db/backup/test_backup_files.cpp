/*
 * Checks the building blocks of backup and restore one by one on real files in the fixture's
 * folders: the temporary folder, dividing and joining, copying with a question, unpacking an
 * archive and reading free space. Message boxes are answered by the function given to
 * RuleMessages, which also records them, so a case can check wording as well as files. File
 * dialogs take their answers from ScriptedFileDialogs in the order they were queued. The cut size
 * is read from the program context, so a case sets it before the call it is meant for.
 */
#include "tests/db/backup/BackupFixture.h"

#include "platform/lzh/LzhArchive.h"
#include "platform/types/DateTime.h"

using namespace tvn;
using namespace tvn::test;

namespace {

// The i / 251 term shifts the sequence as it goes: byte 251 is (1757 + 1) & 0xFF = 222, where i *
// 7 alone would give 221. The bytes repeat after 32128, which does not divide 1440000, so the
// first two pieces of a large file differ and a join in the wrong order would show.
QByteArray pattern(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return b;
}

TEST_F(BackupTest, TempDirIsMadeInTheProgramFolderAndRemovedWithItsFiles)
{
    // The folder name is built from the clock, 250401 and 090807, followed by a two-digit number;
    // a fixed time makes it predictable.
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(9, 8, 7)));
    RuleMessages messages(&usualAnswer);
    // With number 00 taken, MakeTempDir has to go on to 01.
    ASSERT_TRUE(QDir().mkdir(app + QStringLiteral("/$temp_25040109080700")));
    const QString dir = db::MakeTempDir();
    EXPECT_EQ(dir, app + QStringLiteral("/$temp_25040109080701"));
    writeAll(dir + QStringLiteral("/x.tvn"), "abc");
    db::RemoveTempDir(dir);
    EXPECT_FALSE(QFileInfo::exists(dir));

    // Folder 00 still stands from above and 01 was just removed, so making 01 to 99 uses up all
    // hundred names for this second. MakeTempDir then gives an empty string and one message.
    for (int i = 1; i < 100; ++i)
        QDir().mkdir(app + QStringLiteral("/$temp_250401090807%1").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(db::MakeTempDir(), QString());
    EXPECT_EQ(
        messages.prompts(), QStringList { QStringLiteral("テンポラリディレクトリが作成できませんでした") });
}

// RemoveTempDir deletes nothing outside the program's folder, whatever path
// it is handed.
TEST_F(BackupTest, RemoveTempDirKeepsToTheProgramFolder)
{
    RuleMessages messages(&usualAnswer);
    const QString sibling = root.file(QStringLiteral("prog-old")); // same prefix, other component
    const QString outside = root.file(QStringLiteral("outside"));
    for (const QString& d : { sibling, outside }) {
        QDir().mkpath(d);
        writeAll(d + QStringLiteral("/keep.txt"), "keep");
    }
    // A link inside the program folder that points outside it.
    ASSERT_TRUE(QFile::link(outside, app + QStringLiteral("/$temp_link")));

    // The last two paths begin with the program folder's own text and still lead out of it, so
    // comparing the start of the path is not enough; it has to be resolved first. The sibling
    // shows that the comparison must also end at a path separator.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        { "empty", QString() },
        { "program folder itself", app },
        { "program folder with slash", app + u'/' },
        { "sibling with the same prefix", sibling },
        { "dot-dot out of the folder", app + QStringLiteral("/../outside") },
        { "link leading outside", app + QStringLiteral("/$temp_link") },
    };
    // The same three files are checked after every path, since a wrong deletion could strike a
    // folder other than the one named.
    for (const auto& c : cases) {
        db::RemoveTempDir(c.path);
        EXPECT_TRUE(QFileInfo::exists(sibling + QStringLiteral("/keep.txt"))) << c.name;
        EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt"))) << c.name;
        EXPECT_TRUE(QFileInfo::exists(dbPath)) << c.name;
    }
    EXPECT_TRUE(messages.asked.isEmpty());
}

TEST_F(BackupTest, DivideFileMakesPiecesOfTheCutSize)
{
    const QString source = root.file(QStringLiteral("big.bin"));
    const QByteArray data = pattern(3'000'000);
    writeAll(source, data);
    RuleMessages messages(&usualAnswer);
    // The result is the number of the last piece, not the count: 3000000 bytes make 1440000 +
    // 1440000 + 120000, which are pieces 0 to 2. The "b" becomes the first letter of each piece's
    // extension.
    EXPECT_EQ(db::DivideFile(source, media + QStringLiteral("/tv250401.bak"), QStringLiteral("b"), 0), 2);
    EXPECT_EQ(QDir(media).entryList(QDir::Files),
        (QStringList { QStringLiteral("tv250401.b00"), QStringLiteral("tv250401.b01"),
            QStringLiteral("tv250401.b02"), QStringLiteral("tv250401.bset") }));
    EXPECT_EQ(QFileInfo(media + QStringLiteral("/tv250401.b00")).size(), 1440000);
    EXPECT_EQ(QFileInfo(media + QStringLiteral("/tv250401.b02")).size(), 3'000'000 - 2 * 1440000);
    EXPECT_EQ(messages.asked.first().prompt, QStringLiteral("ファイルを 3個に分割します"));

    // Joined again in order; the question after the last piece is answered No.
    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    // The join is given the middle piece on purpose: it still has to begin at b00, or the first
    // 1440000 bytes would be lacking.
    const QString joined = db::JoinDividedFiles(temp, media + QStringLiteral("/tv250401.b01"));
    EXPECT_EQ(joined, temp + QStringLiteral("/tv250401.bak"));
    EXPECT_EQ(readAll(joined), data);
}

TEST_F(BackupTest, DivideFileCopiesASmallFileWhole)
{
    const QString source = root.file(QStringLiteral("small.bin"));
    writeAll(source, "small");
    RuleMessages messages(&usualAnswer);
    // A file that needs no dividing goes under the target's own name, and the result is 0.
    EXPECT_EQ(db::DivideFile(source, media + QStringLiteral("/tv.bak"), QStringLiteral("b"), 0), 0);
    EXPECT_EQ(readAll(media + QStringLiteral("/tv.bak")), QByteArray("small"));
    EXPECT_TRUE(messages.asked.isEmpty());
}

TEST_F(BackupTest, DivideFileStopsWhenCancelledOrAPieceCannotBeWritten)
{
    const QString source = root.file(QStringLiteral("big.bin"));
    writeAll(source, pattern(10'000));
    // 10000 bytes cut at 4000 make pieces of 4000, 4000 and 2000, so a cancel at the second prompt
    // falls in the middle of the run.
    db::programContext().settings.BackupFileCutSize = 4000;
    {
        // Cancel at the second piece's disk prompt.
        int prompts = 0;
        RuleMessages messages([&](const win::MsgBoxRequest& r) {
            // The counter stands behind the && so that it moves only for write prompts; other
            // boxes do not shift the count.
            if (r.prompt.contains(QStringLiteral("を書きこみます。")) && ++prompts == 2)
                return int(win::vbCancel);
            return usualAnswer(r);
        });
        EXPECT_EQ(db::DivideFile(source, media + QStringLiteral("/tv.bak"), QStringLiteral("b"), 0),
            db::kDivideCancelled);
        EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("分割処理を中断しました"));
        EXPECT_EQ(messages.asked.last().title, QStringLiteral("分割中断"));
    }
    {
        // The pieces' folder is missing: each write fails, is shown and asked
        // again until the user gives up.
        int writes = 0;
        RuleMessages messages([&](const win::MsgBoxRequest& r) {
            if (r.prompt.contains(QStringLiteral("を書きこみます。")) && ++writes == 3)
                return int(win::vbCancel);
            return usualAnswer(r);
        });
        EXPECT_EQ(db::DivideFile(source, media + QStringLiteral("/gone/tv.bak"), QStringLiteral("b"), 0),
            db::kDivideCancelled);
        EXPECT_TRUE(messages.anyContains(QStringLiteral("書きこみエラーが発生しました。\n76:")));
        // A missing folder is reported, not created.
        EXPECT_FALSE(QFileInfo::exists(media + QStringLiteral("/gone")));
    }
}

TEST_F(BackupTest, DividedBackupCancelledAtAPieceOffersTheUndividedCopy)
{
    // Half the size plus one always gives two pieces: 10000 bytes would make 5001 and 4999. The
    // prompt for b01 is therefore the one for the last piece.
    db::programContext().settings.BackupFileCutSize = static_cast<qint32>(original.size() / 2 + 1);
    const QString chosen = media + QStringLiteral("/tv250401.bak");
    RuleMessages messages([](const win::MsgBoxRequest& r) {
        if (r.prompt.contains(QStringLiteral("b01' を書きこみます。")))
            return int(win::vbCancel);
        return usualAnswer(r);
    });
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);
    // True although the division was cancelled: usualAnswer accepts the offer of an undivided
    // copy, and that copy lands under the chosen name.
    EXPECT_TRUE(db::BackupDataBase(db::BackupDivided));
    EXPECT_TRUE(messages.anyContains(QStringLiteral("分割せずにバックアップしますか？")));
    EXPECT_EQ(readAll(chosen), original);
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのバックアップが完了しました"));
}

TEST_F(BackupTest, CopyFileWithConfirmAsksBeforeOverwriting)
{
    const QString source = root.file(QStringLiteral("s.bin"));
    const QString target = media + QStringLiteral("/t.bin");
    writeAll(source, "new");
    writeAll(target, "old");
    {
        RuleMessages messages([](const win::MsgBoxRequest&) { return int(win::vbNo); });
        EXPECT_FALSE(db::CopyFileWithConfirm(source, target));
        EXPECT_EQ(readAll(target), QByteArray("old"));
        EXPECT_EQ(messages.asked.first().title, QStringLiteral("上書き確認"));
    }
    RuleMessages messages(&usualAnswer);
    EXPECT_TRUE(db::CopyFileWithConfirm(source, target));
    EXPECT_EQ(readAll(target), QByteArray("new"));
    // Source and target are the same file here, and the call still counts as a success.
    EXPECT_TRUE(db::CopyFileWithConfirm(target, target));
    // Hidden entries are listed too, so a helper file left beside the target by one of the copies
    // would show.
    EXPECT_EQ(QDir(media).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("t.bin") });
}

TEST_F(BackupTest, JoinAsksForAMissingPieceAndJoinsWhatWasFound)
{
    writeAll(media + QStringLiteral("/tv.l00"), "AAA");
    writeAll(media + QStringLiteral("/tv.l01"), "BBB");
    writeAll(media + QStringLiteral("/tv.l03"), "DDD"); // beyond the missing piece 02
    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    {
        // "Yes" once (the disk is set), then "No".
        int asked = 0;
        // After the Yes the join looks for piece 02 again, does not find it and asks once more;
        // the No then ends it with pieces 00 and 01. No set file lies beside these pieces, so the
        // short result is accepted.
        RuleMessages messages(
            [&](const win::MsgBoxRequest&) { return ++asked == 1 ? int(win::vbYes) : int(win::vbNo); });
        const QString joined = db::JoinDividedFiles(temp, media + QStringLiteral("/tv.l00"));
        // The piece's letter decides the extension of the joined file: l gives lzh, as b gives
        // bak.
        EXPECT_EQ(joined, temp + QStringLiteral("/tv.lzh"));
        EXPECT_EQ(readAll(joined), QByteArray("AAABBB"));
        ASSERT_EQ(messages.asked.size(), 2);
        EXPECT_TRUE(messages.asked[0].prompt.contains(
            QStringLiteral("バックアップファイル 'tv.l02' が入ったディスク")));
        EXPECT_EQ(messages.asked[0].defaultAnswer(), win::vbNo);
    }
    RuleMessages messages(&usualAnswer);
    EXPECT_EQ(db::JoinDividedFiles(temp, media + QStringLiteral("/none.b00")), QString());
}

TEST_F(BackupTest, ArchiveWithTwoDatabasesAsksWhichToRestore)
{
    const QString a = root.file(QStringLiteral("a.tvn"));
    const QString b = root.file(QStringLiteral("b.tvn"));
    writeAll(a, "A");
    writeAll(b, "B");
    const QString archive = root.file(QStringLiteral("two.lzh"));
    ASSERT_EQ(lzh::addToArchive(archive, { a, b }).code, 0);
    const QString temp = root.file(QStringLiteral("unpack"));
    QDir().mkpath(temp);
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    // The answer has to name the unpacked copy in temp, not the b.tvn in the root folder that went
    // into the archive.
    dialogs.then(temp + QStringLiteral("/b.tvn"));
    EXPECT_EQ(db::GetUnpackedFileName(archive, temp), temp + QStringLiteral("/b.tvn"));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().first().title, QStringLiteral("リストアするファイル名を入力"));

    // An archive without a database: said so, nothing answered.
    const QString other = root.file(QStringLiteral("x.txt"));
    writeAll(other, "x");
    const QString archive2 = root.file(QStringLiteral("none.lzh"));
    ASSERT_EQ(lzh::addToArchive(archive2, { other }).code, 0);
    const QString temp2 = root.file(QStringLiteral("unpack2"));
    EXPECT_EQ(db::GetUnpackedFileName(archive2, temp2), QString());
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("解凍されたファイルが存在しません"));
}

} // namespace

#include "platform/win/Drives.h"

namespace {

TEST_F(BackupTest, FreeSpaceIsReadAtTheNearestExistingFolder)
{
    const qint64 free = win::freeBytes(media);
    // Only the sign is checked, because the amount depends on the machine that runs the test.
    EXPECT_GT(free, 0);
    // A piece's folder that is not there yet is asked at its parent.
    EXPECT_GT(win::freeBytes(media + QStringLiteral("/not/yet/tv.b00")), 0);
}

} // namespace
