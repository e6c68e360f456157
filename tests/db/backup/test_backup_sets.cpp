// Divided backups as whole sets, the flows of a divided backup that is not
// divided and of a restore that finds no whole set, and the removal of
// temporary folders left behind.

#include "tests/db/backup/BackupFixture.h"

#include "db/BackupSet.h"

#include <QDateTime>
#include <QDirIterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvn;
using namespace tvn::test;

namespace {

// The seed moves every byte by a fixed amount, so files made with seeds 1 and 2 differ at each
// position: byte 0 is 101 in one and 202 in the other. A piece taken from the wrong file therefore
// cannot match by chance.
QByteArray bytes(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 13 + seed * 101 + i / 97) & 0xFF);
    return b;
}

// Moves every file of one folder into another (a disk taken out of the
// drive, or put in).
void moveFiles(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        // QFile::rename does not overwrite, so a file of the same name in the target folder has to
        // go first, or the move would fail and leave the old one there.
        QFile::remove(to + u'/' + f);
        QFile::rename(from + u'/' + f, to + u'/' + f);
    }
}

TEST(DividedSetText, ReadsBackOnlyAWholeConsistentSet)
{
    db::backup_detail::DividedSet set;
    set.id = QStringLiteral("5e0c3c2e-0d7e-4f55-9f0b-1d2b3c4d5e6f");
    set.size = 30;
    set.sha256 = QByteArray(32, '\x11');
    // The piece sizes 16 and 14 add up to the 30 given above. fromText refuses a set whose sum
    // differs, so these numbers have to be changed together.
    set.pieces = { { 0, 16, QByteArray(32, '\x22') }, { 1, 14, QByteArray(32, '\x33') } };
    const QByteArray text = set.toText();
    const auto back = db::backup_detail::DividedSet::fromText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, set.id);
    EXPECT_EQ(back->size, 30);
    EXPECT_EQ(back->pieces.size(), 2);
    EXPECT_EQ(back->piece(1)->sha256, set.pieces[1].sha256);
    // Pieces are looked up by number from 0; a number past the last gives a null pointer.
    EXPECT_EQ(back->piece(2), nullptr);

    // Each entry breaks one rule of the text and leaves the rest as it was. The edits work on
    // QByteArray(text), a copy, because replace changes the array in place and the next entries
    // need the whole text. The digest bytes 0x11 are written as 64 digits '1', so replacing them
    // by 62 makes a digest one byte short. Turning "piece 1" into "piece 2" leaves the numbers 0
    // and 2, a gap where 1 should follow.
    const struct {
        const char* name;
        QByteArray text;
    } broken[] = {
        { "cut before the end", text.left(text.indexOf("\nend")) },
        { "cut inside a piece line", text.left(text.indexOf("piece 1") + 9) },
        { "other format", QByteArray(text).replace("TavennaDividedBackup 1", "TavennaDividedBackup 2") },
        { "sizes do not add up", QByteArray(text).replace("size 30", "size 31") },
        { "short digest", QByteArray(text).replace(QByteArray(64, '1'), QByteArray(62, '1')) },
        { "pieces out of order", QByteArray(text).replace("piece 1 ", "piece 2 ") },
        { "no id", QByteArray(text).replace("id " + set.id.toLatin1() + '\n', "") },
        { "text after the end", text + "piece 2 1 " + QByteArray(64, '4') + '\n' },
        { "empty", QByteArray() },
    };
    for (const auto& b : broken)
        EXPECT_FALSE(db::backup_detail::DividedSet::fromText(b.text)) << b.name;
}

// Joining the pieces on the media folder, after the case has left them there.
struct JoinCase {
    // Also used as the suffix of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char* name;
    // Divides the new file (and maybe an older one first) into the media
    // folder as the case needs; target is the chosen backup name.
    std::function<void(
        const QString& media, const QString& target, const QByteArray& older, const QByteArray& newer)>
        prepare;
    bool joined; // true: the new file comes back whole
    const char* message; // what the refusal says, "" when joined
};

// Each JoinCase runs as a test of its own on a new fixture object, so pieces left by one case are
// not meant to reach the next.
class DividedJoin : public BackupTest, public ::testing::WithParamInterface<JoinCase> { };

// Divides data with the usual answers, or with cancel at the given piece prompt.
void divide(const QString& root, const QString& target, const QByteArray& data, int cancelAtPiece = -1)
{
    // The callers pass the parent of the media folder as root, which keeps the source file from
    // lying among the pieces.
    const QString source = root + QStringLiteral("/source.bin");
    writeAll(source, data);
    int prompts = 0;
    RuleMessages messages([&](const win::MsgBoxRequest& r) {
        // Write prompts are counted from 0 and compared before the count goes up: with
        // cancelAtPiece 1 the first prompt compares 0 and goes on, the second compares 1 and is
        // cancelled. The default -1 matches no prompt.
        if (r.prompt.contains(QStringLiteral("を書きこみます。")) && prompts++ == cancelAtPiece)
            return int(win::vbCancel);
        return usualAnswer(r);
    });
    // The result is not checked, since a cancelled division is just what one of the cases needs.
    db::DivideFile(source, target, QStringLiteral("b"), 0);
}

TEST_P(DividedJoin, JoinsOnlyOneWholeSet)
{
    // At 1000 bytes a piece the older file makes b00 to b05 and the newer one b00 to b02. Dividing
    // the newer over the older therefore leaves b03 to b05 of the earlier set in the folder, which
    // the join must not append.
    db::programContext().settings.BackupFileCutSize = 1000;
    const QByteArray older = bytes(5500, 1); // six pieces
    const QByteArray newer = bytes(2500, 2); // three pieces
    const QString target = media + QStringLiteral("/tv250401.bak");
    GetParam().prepare(media, target, older, newer);

    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    RuleMessages messages(&usualAnswer);
    const QString joined = db::JoinDividedFiles(temp, media + QStringLiteral("/tv250401.b00"));
    if (GetParam().joined) {
        EXPECT_EQ(joined, temp + QStringLiteral("/tv250401.bak"));
        EXPECT_EQ(readAll(joined), newer);
        EXPECT_FALSE(messages.anyContains(QStringLiteral("リストアできません")));
    } else {
        EXPECT_EQ(joined, QString());
        EXPECT_TRUE(messages.anyContains(QString::fromUtf8(GetParam().message)))
            << messages.prompts().join(u'|').toStdString();
        // A refused join leaves no partly joined file behind that a later step could take for a
        // database.
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, DividedJoin,
    ::testing::Values(
        JoinCase { "WholeSetOverALongerEarlierOne",
            [](const QString& m, const QString& t, const QByteArray& older, const QByteArray& newer) {
                divide(m + QStringLiteral("/.."), t, older);
                divide(m + QStringLiteral("/.."), t, newer);
                // Without this leftover piece the case would prove nothing. A failing ASSERT
                // returns from the lambda only, and the test body still goes on to the join.
                ASSERT_TRUE(QFileInfo::exists(m + QStringLiteral("/tv250401.b05"))); // the earlier set's tail
            },
            true, "" },
        JoinCase { "StoppedAtTheSecondPieceOverALongerEarlierOne",
            [](const QString& m, const QString& t, const QByteArray& older, const QByteArray& newer) {
                divide(m + QStringLiteral("/.."), t, older);
                // Prompt 1 belongs to the second piece, so b00 is already the new one while b01 to
                // b05 are still the older ones. The join has to stop at b01 instead of mixing the
                // two files.
                divide(m + QStringLiteral("/.."), t, newer, 1);
            },
            false, "'tv250401.b01' が見つからないか、別のバックアップ" },
        JoinCase { "PieceOfAnotherSet",
            [](const QString& m, const QString& t, const QByteArray& older, const QByteArray& newer) {
                divide(m + QStringLiteral("/.."), t, older);
                // The older b02 is put aside because the next division would overwrite it. It
                // comes back in place of the newer one with 1000 bytes where the set expects 500.
                QFile::rename(m + QStringLiteral("/tv250401.b02"), m + QStringLiteral("/older.b02"));
                divide(m + QStringLiteral("/.."), t, newer);
                QFile::remove(m + QStringLiteral("/tv250401.b02"));
                QFile::rename(m + QStringLiteral("/older.b02"), m + QStringLiteral("/tv250401.b02"));
            },
            false, "'tv250401.b02' が見つからないか" },
        JoinCase { "MissingLastPiece",
            [](const QString& m, const QString& t, const QByteArray&, const QByteArray& newer) {
                divide(m + QStringLiteral("/.."), t, newer);
                // Numbering alone cannot show this loss, because b00 and b01 follow each other
                // without a gap; it takes the set file to know that a third piece belongs to them.
                QFile::remove(m + QStringLiteral("/tv250401.b02"));
            },
            false, "ファイルがそろっていないため、リストアできません。" },
        JoinCase { "BrokenSetFile",
            [](const QString& m, const QString& t, const QByteArray&, const QByteArray& newer) {
                divide(m + QStringLiteral("/.."), t, newer);
                const QString set = m + QStringLiteral("/tv250401.bset");
                // 60 bytes cannot hold even one digest of 64 digits, let alone the closing end
                // line, so the text is refused as a set.
                writeAll(set, readAll(set).left(60));
            },
            false, "tv250401.bset' が壊れているため、リストアできません。" },
        // Pieces written before sets carried a set file are joined as found.
        JoinCase { "EarlierVersionWithoutSetFile",
            [](const QString& m, const QString& t, const QByteArray&, const QByteArray& newer) {
                // Only the newer file is divided here: without a set file the join goes on as long
                // as it finds the next number, so there must be no longer tail from an older file.
                divide(m + QStringLiteral("/.."), t, newer);
                QFile::remove(m + QStringLiteral("/tv250401.bset"));
            },
            true, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// One piece on each disk, the disk changed at each prompt: the set file goes
// with every piece, the pieces past the hundredth take the first names again,
// and joining asks for each disk in turn.
TEST_F(BackupTest, DividedSetTravelsOnOneDiskForEachPiece)
{
    // 1015 bytes cut at 10 make 101 full pieces and one of 5 bytes, numbered 0 to 101. The names
    // have two digits, so piece 100 is called b00 again and piece 101 b01.
    db::programContext().settings.BackupFileCutSize = 10;
    const QByteArray data = bytes(1015, 3); // 102 pieces
    const QString source = root.file(QStringLiteral("source.bin"));
    writeAll(source, data);
    const auto disk = [&](int n) { return root.file(QStringLiteral("disk%1").arg(n)); };
    int inDrive = -1;
    {
        RuleMessages messages([&](const win::MsgBoxRequest& r) {
            if (r.prompt.contains(QStringLiteral("を書きこみます。"))) {
                // The prompt comes before its piece is written, so the media folder still holds
                // the previous piece and its set file; these move to their disk now. At the first
                // prompt inDrive is -1 and there is nothing to take out.
                if (inDrive >= 0)
                    moveFiles(media, disk(inDrive));
                ++inDrive;
            }
            return usualAnswer(r);
        });
        EXPECT_EQ(db::DivideFile(source, media + QStringLiteral("/tv.bak"), QStringLiteral("b"), 0), 101);
        // The folder is empty at each piece, so neither the set file nor the reused name b00 may
        // bring up the question about an existing file.
        EXPECT_FALSE(messages.anyContains(QStringLiteral("既に存在します")));
        // No prompt follows the last piece, so its disk is taken out here.
        moveFiles(media, disk(inDrive));
    }
    // Disk 100 holds the hundred and first piece, which bears the first name again.
    EXPECT_EQ(QDir(disk(100)).entryList(QDir::Files),
        (QStringList { QStringLiteral("tv.b00"), QStringLiteral("tv.bset") }));

    moveFiles(disk(0), media);
    inDrive = 0;
    int asked = 0;
    RuleMessages messages([&](const win::MsgBoxRequest& r) {
        if (!r.prompt.contains(QStringLiteral("が見つかりません")))
            return usualAnswer(r);
        ++asked;
        // The old disk has to leave before the next one comes in: both carry a tv.bset, and
        // moveFiles would replace the one in the folder and lose it from its disk.
        moveFiles(media, disk(inDrive));
        ++inDrive;
        moveFiles(disk(inDrive), media);
        return int(win::vbYes);
    });
    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    EXPECT_EQ(readAll(db::JoinDividedFiles(temp, media + QStringLiteral("/tv.b00"))), data);
    // There are 102 disks and the first is already in the drive, so 101 changes are asked for.
    EXPECT_EQ(asked, 101);
}

TEST_F(BackupTest, SmallDividedBackupWhoseOverwriteIsRefusedIsNotDivided)
{
    const QString chosen = media + QStringLiteral("/tv250401.bak");
    writeAll(chosen, "older backup");
    RuleMessages messages([](const win::MsgBoxRequest& r) {
        // Only the overwrite question gets a No; the other boxes are answered as usual, so the run
        // reaches its closing message.
        return r.prompt.contains(QStringLiteral("上書きしますか？")) ? int(win::vbNo) : usualAnswer(r);
    });
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);
    EXPECT_FALSE(db::BackupDataBase(db::BackupDivided));
    EXPECT_TRUE(messages.anyContains(QStringLiteral("ファイルを分割しませんでした")));
    // That offer belongs to a division cancelled at a piece. This database fits in one piece, so
    // there was no division to fall back from.
    EXPECT_FALSE(messages.anyContains(QStringLiteral("分割せずにバックアップしますか？")));
    // Nothing was written, so nothing is said to be complete.
    EXPECT_EQ(messages.asked.last().prompt, QStringLiteral("データのバックアップを中止しました"));
    EXPECT_EQ(readAll(chosen), QByteArray("older backup"));
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

// Restores of pieces that are not one whole set: said why, never reported as
// done, the database untouched, and the file choice again.
struct IncompleteRestore {
    const char* name;
    // Runs on the media folder after a good divided backup, so the damage done here is the only
    // reason for a refusal.
    std::function<void(const QString& media)> spoil;
    const char* message;
};

class RestoreOfPieces : public BackupTest, public ::testing::WithParamInterface<IncompleteRestore> { };

TEST_P(RestoreOfPieces, RefusesWhatIsNotOneWholeSetAndChoosesAgain)
{
    // A third of the size plus one gives three pieces: 9000 bytes would make 3001, 3001 and 2998.
    db::programContext().settings.BackupFileCutSize = static_cast<qint32>(original.size() / 3 + 1);
    {
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(media + QStringLiteral("/tv250401.bak"));
        ASSERT_TRUE(db::BackupDataBase(db::BackupDivided));
    }
    GetParam().spoil(media);
    // The database is changed after the backup so that it differs from what the pieces hold; a
    // restore that went through by mistake would then show in the comparison with before.
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    const QByteArray before = readAll(dbPath);

    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    // The first answer picks a piece and leads to the refusal, after which the restore asks for a
    // file again; the queued cancel ends it. That makes the two dialogs counted below.
    dialogs.then(media + QStringLiteral("/tv250401.b01")).thenCancel();
    EXPECT_FALSE(db::RestoreDataBase(db::BackupDivided));
    EXPECT_TRUE(messages.anyContains(QString::fromUtf8(GetParam().message)))
        << messages.prompts().join(u'|').toStdString();
    EXPECT_FALSE(messages.anyContains(QStringLiteral("完了")));
    EXPECT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(readAll(dbPath), before);
    EXPECT_TRUE(tempDirsLeft().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pieces, RestoreOfPieces,
    ::testing::Values(IncompleteRestore { "FirstPieceMissing",
                          [](const QString& m) { QFile::remove(m + QStringLiteral("/tv250401.b00")); },
                          "tv250401.b00' が見つかりません。" },
        IncompleteRestore { "PieceChanged",
            [](const QString& m) {
                const QString piece = m + QStringLiteral("/tv250401.b01");
                QByteArray b = readAll(piece);
                // Flipping one bit keeps the size of the piece and of the whole, so only the
                // digest can tell that the piece was changed.
                b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
                writeAll(piece, b);
            },
            "ファイルがそろっていないため、リストアできません。" }),
    [](const auto& info) { return std::string(info.param.name); });

// Sets a folder's modification time the given number of hours back.
void age(const QString& path, int hours)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - qint64(hours) * 3600;
    const timespec times[2] = { { t, 0 }, { t, 0 } };
    // Creating a file in a folder renews the folder's modification time, so this has to be called
    // after the last file has been put there.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(BackupTest, LeftoverTempDirsAreRemovedOnlyWhenNobodyUsesThem)
{
    const auto dir = [&](const char* name) { return app + u'/' + QLatin1String(name); };
    const auto make = [&](const char* name, bool lockFile) {
        QDir().mkpath(dir(name));
        writeAll(dir(name) + QStringLiteral("/$temp.tvn"), "copy");
        // The text in the lock file names some other process but does not keep the folder: what
        // counts is whether somebody holds a lock on the file. The first folder below has this
        // file and no lock, and is removed.
        if (lockFile)
            writeAll(dir(name) + QStringLiteral("/.lock"), "4242 elsewhere\n");
    };
    make("$temp_25040109080700", true); // its program was killed
    make("$temp_25040109080701", false); // unlocked, unchanged for two days
    age(dir("$temp_25040109080701"), 48);
    make("$temp_25040109080702", false); // unlocked and fresh: may be being made
    make("$temp_25040109080703", true); // another program holds the lock
    const int held = ::open(
        QFile::encodeName(dir("$temp_25040109080703") + QStringLiteral("/.lock")).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file, not to the process, so a lock taken through this
    // descriptor also stands against another open of the same file in this program. That lets the
    // test play the other program. LOCK_NB makes a failure show at once instead of waiting.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    make("$temp_25040109080704", true); // holds a folder: not one of ours
    QDir().mkpath(dir("$temp_25040109080704") + QStringLiteral("/sub"));
    // These names have no digits, 13 digits and 15 digits where a real one has 14. They are old
    // and their lock files are free, so nothing but the name keeps them.
    for (const char* other : { "$temp_abc", "$temp_2504010908070", "$temp_250401090807050" }) {
        make(other, true);
        age(dir(other), 48);
    }
    const QString outside = root.file(QStringLiteral("outside"));
    QDir().mkpath(outside);
    writeAll(outside + QStringLiteral("/keep.txt"), "keep");
    writeAll(outside + QStringLiteral("/.lock"), "");
    // The link bears a proper name, and the folder behind it has a free lock file. A cleanup that
    // followed it would delete keep.txt.
    ASSERT_TRUE(QFile::link(outside, dir("$temp_25040109080799")));

    RuleMessages messages(&usualAnswer);
    // The folder this program is using itself must outlast the cleanup as well.
    const QString own = db::MakeTempDir();
    ASSERT_FALSE(own.isEmpty());

    EXPECT_EQ(db::RemoveLeftoverTempDirs(),
        (QStringList { dir("$temp_25040109080700"), dir("$temp_25040109080701") }));
    QStringList left = tempDirsLeft();
    QStringList kept { QStringLiteral("$temp_2504010908070"), QStringLiteral("$temp_25040109080702"),
        QStringLiteral("$temp_25040109080703"), QStringLiteral("$temp_25040109080704"),
        QStringLiteral("$temp_250401090807050"), QStringLiteral("$temp_25040109080799"),
        QStringLiteral("$temp_abc"), QFileInfo(own).fileName() };
    // Both lists are sorted because the expected names are not written in the order of a folder
    // listing, and the place of our own folder depends on its name.
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/.lock")));
    EXPECT_TRUE(messages.asked.isEmpty());

    // Once its program lets go, the locked folder is a leftover too; ours
    // goes with RemoveTempDir.
    ::close(held);
    // Closing the descriptor released the lock. The fresh folder without a lock file is still too
    // young, so the list holds one name.
    EXPECT_EQ(db::RemoveLeftoverTempDirs(), QStringList { dir("$temp_25040109080703") });
    db::RemoveTempDir(own);
    EXPECT_FALSE(QFileInfo::exists(own));
}

} // namespace
