// The file routines of backup and restore: temporary folders, dividing and
// joining pieces, copies and the consistent snapshot of the database file.

#include "db/Backup.h"
#include "db/BackupInternal.h"
#include "db/BackupSet.h"
#include "db/Log.h"

#include "common/DbHelpers.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "db/TempFolders.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"
#include "platform/types/Seams.h"
#include "platform/win/Drives.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <sys/stat.h>

namespace tvn::db {

using namespace win;
using namespace backup_detail;

namespace {

// The handler lives in a function-local static, so it is constructed on first use and exists even
// if another static object asks for it during start-up.
std::function<void(bool)>& waitCursorHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}
const SeamReset resetWaitCursorHandler([] { waitCursorHandler() = nullptr; });

// Pads with a zero and wraps at a hundred: 7 gives "07", 42 gives "42", 100 gives "00" again.
// Callers therefore have to stop before a hundredth repeat of the same base name.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace backup_detail {

// Without a handler this does nothing, so backup code can call it with no screen present.
void waitCursor(bool busy)
{
    if (waitCursorHandler())
        waitCursorHandler()(busy);
}

// Both files must exist: a missing file has an empty canonical path, so two different missing
// files would otherwise compare as equal. Canonical paths also see through links and relative
// spellings.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

bool openToRead(QFile& file, QString* error)
{
    // Cleared first, so that a value left by some earlier call is not reported as the cause of
    // this failure.
    errno = 0;
    if (file.open(QIODevice::ReadOnly))
        return true;
    // Qt refuses a folder itself, without an errno.
    const int e = errno == 0 && QFileInfo(file.fileName()).isDir() ? EISDIR : errno;
    if (error)
        *error = QStringLiteral("ファイル '%1' を開けません (%2)")
                     .arg(file.fileName(), fileErrorText(e, FileUse::Reading, file.errorString()));
    return false;
}

// The caller passes the errno it saved right after the read. When neither errno nor the device
// reports an error, the bytes were simply not those expected, as when DivideFile finds a short
// read or another digest, and the text says the file changed during reading.
QString readFailure(const QFile& file, int error)
{
    if (error == 0 && file.error() == QFileDevice::NoError)
        return QStringLiteral("ファイル '%1' が読み取り中に変わりました").arg(file.fileName());
    return QStringLiteral("ファイル '%1' を読めません (%2)")
        .arg(file.fileName(), fileErrorText(error, FileUse::Reading, file.errorString()));
}

QString writeFailure(const QString& file, const QString& cause)
{
    const QFileInfo info(file);
    return QStringLiteral("フォルダ '%1' に '%2' を書き込めません (%3)")
        .arg(info.absolutePath(), info.fileName(), cause);
}

// Copies in chunks through a SafeFile, so target takes the new content only at the commit; a read
// error returns before that. An empty source skips the loop and commits an empty target.
bool copyFileAtomically(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!openToRead(in, error))
        return false;
    SafeFile out(target);
    QString cause;
    // Captures cause by reference, so it reports whatever text the failed open or commit has just
    // put there.
    const auto writeFailed = [&] {
        if (error)
            *error = writeFailure(target, cause);
        return false;
    };
    if (!out.openForWriting(&cause))
        return writeFailed();
    QByteArray buffer;
    while (!in.atEnd()) {
        errno = 0;
        buffer = in.read(kReadChunk);
        // Saved at once, because the calls that follow may change errno before the message is
        // built.
        const int readError = errno;
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error)
                *error = readFailure(in, readError);
            return false;
        }
        // A short write only leaves the loop; the failure and its cause are then reported in one
        // place, by the commit below.
        if (out.write(buffer) != buffer.size())
            break;
        backupStep();
    }
    if (!out.commitOrCancel(&cause))
        return writeFailed();
    backupStep();
    return true;
}

} // namespace backup_detail

void setWaitCursorHandler(std::function<void(bool busy)> handler)
{
    waitCursorHandler() = std::move(handler);
}

// Turns the dao::Error exception into a false answer with its description. Other exception types
// pass through to the caller.
bool SnapshotDatabase(const QString& source, const QString& target, QString* error)
{
    try {
        backupStep();
        dao::DBEngine::SnapshotDatabase(source, target);
        backupStep();
        return true;
    } catch (const dao::Error& e) {
        if (error)
            *error = e.description();
        return false;
    }
}

// The name is built from the local time to the second plus a two-digit counter: 1 April 2025,
// 12:34:56 gives "$temp_25040112345600", and if that exists, the same name ending in "01". A name
// that already exists is skipped, never reused.
QString MakeTempDir()
{
    const QString base = JoinPath(AppPath(),
        QStringLiteral("$temp_") + DateTime::now().toQDateTime().toString(QStringLiteral("yyMMddHHmmss")));
    for (int i = 0; i < 100; ++i) {
        const QString name = base + twoDigits(i);
        if (QFileInfo::exists(name))
            continue;
        // The system call is used directly so that errno gives the reason for the message. A
        // failure here ends the search at once, since the other suffixes would go into the same
        // parent folder.
        if (::mkdir(QFile::encodeName(name).constData(), 0777) != 0) {
            const int e = errno;
            MsgBox(QStringLiteral("フォルダ '%1' を作成できません (%2)").arg(name, fileErrorText(e)),
                vbCritical, QStringLiteral("MakeTempDir"));
            return {};
        }
        // Takes the folder's lock straight after creation; RemoveLeftoverTempDirs leaves a folder
        // alone while a running program holds its lock.
        HoldFolder(name);
        backupStep();
        return name;
    }
    MsgBox(QStringLiteral("テンポラリディレクトリが作成できませんでした"), vbCritical,
        QStringLiteral("MakeTempDir"));
    return {};
}

// Deletes only the files directly in the folder, without descending. If a subfolder is there, the
// final rmdir fails and the user is told.
void RemoveTempDir(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfo dirInfo(folder);
    if (!dirInfo.exists() || !dirInfo.isDir() || dirInfo.isSymLink())
        return;
    // Whole path components of the resolved paths: "/opt/tv-old" is not
    // inside "/opt/tv", and a link cannot lead the deletion elsewhere.
    const QString app = QFileInfo(AppPath()).canonicalFilePath();
    const QString dir = dirInfo.canonicalFilePath();
    // This check matters for the prefix below: an empty program path would turn into the prefix
    // "/", which every absolute path starts with.
    if (app.isEmpty() || dir.isEmpty())
        return;
    // The added slash also excludes the program's folder itself, since "/opt/tv" does not start
    // with "/opt/tv/". A path that already ends in a slash, such as the root, does not get a
    // second one.
    const QString prefix = app.endsWith(u'/') ? app : app + u'/';
    if (!dir.startsWith(prefix) || dir.size() <= prefix.size())
        return;

    QDir d(dir);
    // Hidden and system entries are listed as well, because a single one left behind would make
    // rmdir fail.
    QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The lock file last: a folder without it may be taken as left behind.
    files.removeAll(QLatin1String(kFolderLockName));
    for (const QString& f : files) {
        QFile::remove(d.filePath(f)); // errors show up when the folder is removed
        backupStep();
    }
    QFile::remove(d.filePath(QLatin1String(kFolderLockName)));
    ReleaseFolder(dir);
    // Moves the process out of the folder before deleting it, in case it is the current directory.
    // This changes the working directory of the whole program, so relative paths resolve against
    // the program's folder afterwards.
    QDir::setCurrent(app);
    if (!QDir().rmdir(dir))
        MsgBox(QStringLiteral("フォルダを削除できません。") + u'\n' + folder, vbCritical,
            QStringLiteral("RemoveTempDir"));
}

namespace {

// Refused is kept apart from Failed because DivideFile answers 0 when the user declines to
// overwrite but kDivideFailed on an error.
enum class CopyOutcome { Copied, Refused, Failed };

// The overwrite question comes before the same-file test, so it is asked even when both names lead
// to one file. Copying a file onto itself then counts as done. The error text is filled only for
// Failed.
CopyOutcome copyWithConfirm(const QString& source, const QString& target, QString* error)
{
    if (QFileInfo::exists(target)) {
        if (MsgBox(QStringLiteral("ファイル '") + target + QStringLiteral("' は既に存在します。") + u'\n'
                    + QStringLiteral("上書きしますか？"),
                vbQuestion | vbYesNo, QStringLiteral("上書き確認"))
            == vbNo)
            return CopyOutcome::Refused;
    }
    if (sameFile(source, target))
        return CopyOutcome::Copied;
    return copyFileAtomically(source, target, error) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

// Shows a fixed heading and, on a second line, the number and the description joined by a colon.
void showWriteError(int number, const QString& description)
{
    MsgBox(QStringLiteral("書きこみエラーが発生しました。") + u'\n' + QString::number(number) + u':'
            + description,
        vbCritical);
}

// Writes one piece to a temporary file beside name and renames it into place.
bool writePiece(const QString& name, const QByteArray& data, int* number, QString* error)
{
    // The folder and the free space are tested before writing so that these two common cases get
    // their own error number; other failures to open or commit share kErrFileAccess.
    const QFileInfo info(name);
    if (!info.absoluteDir().exists()) {
        *number = kErrPathNotFound;
        *error = QStringLiteral("パスが見つかりません");
        return false;
    }
    // A negative answer is taken as "free space unknown" and skips the check, leaving a full disk
    // to show up when writing.
    const qint64 free = freeBytes(info.absolutePath());
    if (free >= 0 && free < data.size()) {
        *number = kErrDiskFull;
        *error = fileErrorText(ENOSPC);
        return false;
    }
    SafeFile out(name);
    if (out.openForWriting(error)) {
        // The result of the write is not looked at here; the commit decides whether the piece
        // counts as written.
        out.write(data);
        if (out.commitOrCancel(error)) {
            backupStep();
            return true;
        }
    }
    *number = kErrFileAccess;
    return false;
}

} // namespace

// Folds refusal and failure into false; only copyWithConfirm's own outcome tells them apart.
bool CopyFileWithConfirm(const QString& source, const QString& target)
{
    QString error;
    return copyWithConfirm(source, target, &error) == CopyOutcome::Copied;
}

int DivideFile(const QString& source, const QString& target, const QString& letter, int firstIndex)
{
    // A size of zero or less switches dividing off and also keeps the division further down from
    // dividing by zero. A source exactly one piece long is still divided, into a single piece.
    const qint64 pieceSize = settings().BackupFileCutSize;
    // With target "tv250401.bak" and letter "b" the pieces become "tv250401.b00", "tv250401.b01"
    // and so on.
    const QString base = RemoveFileExt(target);
    const qint64 size = QFileInfo(source).size();

    if (pieceSize <= 0 || size < pieceSize) {
        // Not divided: the answer is 0 whether the whole copy was written or
        // the user gave up; the caller sees which from target.
        for (;;) {
            // Repeats until the target's folder can be seen, for instance after a disk has been
            // inserted; only cancelling leaves the loop otherwise.
            if (QFileInfo(target).absoluteDir().exists())
                break;
            if (MsgBox(QStringLiteral("書き込み先ドライブを書きこみ可能な状態にしてから") + u'\n'
                        + QStringLiteral("[OK] を押してください。") + u'\n'
                        + QStringLiteral("中断する場合は [キャンセル] を押してください。"),
                    vbExclamation | vbOKCancel)
                == vbCancel)
                return 0;
        }
        QString error;
        if (copyWithConfirm(source, target, &error) == CopyOutcome::Failed) {
            MsgBox(error, vbCritical | vbOKCancel);
            return kDivideFailed;
        }
        return 0;
    }

    // Rounds up without counting an extra piece for an exact multiple: with pieces of 1000 bytes,
    // 2500 bytes give 2499 / 1000 + 1 = 3 and 2000 bytes give 1999 / 1000 + 1 = 2.
    const qint64 count = (size - 1) / pieceSize + 1;
    if (MsgBox(QStringLiteral("ファイルを ") + QString::number(count) + QStringLiteral("個に分割します"),
            vbInformation | vbOKCancel)
        == vbCancel)
        return kDivideCancelled;

    // The whole division is described before anything is written, because the set file goes out
    // with the first piece and already has to hold the size and digest of every piece and of the
    // whole.
    DividedSet set;
    QString readError;
    if (!describeDivision(source, pieceSize, firstIndex, &set, &readError)) {
        MsgBox(readError, vbCritical | vbOKCancel);
        return kDivideFailed;
    }
    const QByteArray setText = set.toText();
    const QString setFile = setFileName(base + u'.', letter);

    // The source is read a second time here, now for the data itself. The digest check in the loop
    // catches a source that changed between the two passes.
    QFile in(source);
    if (QString error; !openToRead(in, &error)) {
        MsgBox(error, vbCritical | vbOKCancel);
        return kDivideFailed;
    }
    // Pieces already written stay on their disks; only the answer tells the caller that the set is
    // incomplete.
    const auto interrupted = [] {
        MsgBox(QStringLiteral("分割処理を中断しました"), vbCritical, QStringLiteral("分割中断"));
        return kDivideCancelled;
    };
    int last = firstIndex;
    for (const DividedSet::Piece& expected : std::as_const(set.pieces)) {
        errno = 0;
        // The piece is held in memory as a whole, so a failed write can be tried again on another
        // disk without going back in the source.
        const QByteArray data = in.read(expected.size);
        const int readError = errno;
        // The pieces written are the ones the set file describes.
        if (data.size() != expected.size
            || QCryptographicHash::hash(data, QCryptographicHash::Sha256) != expected.sha256) {
            MsgBox(readFailure(in, readError), vbCritical | vbOKCancel);
            return kDivideFailed;
        }
        const QString name = base + u'.' + letter + twoDigits(expected.number);
        // Stays on the same piece until it is written. Cancelling, or refusing to overwrite an
        // existing piece, stops the whole division instead of skipping the piece.
        for (;;) {
            if (MsgBox(QStringLiteral("ファイル '") + name + QStringLiteral("' を書きこみます。") + u'\n'
                        + QStringLiteral("書き込み先ドライブの準備ができたら [OK] を押してください。") + u'\n'
                        + QStringLiteral("書きこみを中止する場合は [キャンセル] を押してください。"),
                    vbExclamation | vbOKCancel)
                == vbCancel)
                return interrupted();
            if (QFileInfo::exists(name)) {
                if (MsgBox(QStringLiteral("分割後のファイル '") + name
                            + QStringLiteral("' が既に存在します。") + u'\n'
                            + QStringLiteral("上書きしてもよろしいですか？"),
                        vbQuestion | vbYesNo, QStringLiteral("上書き確認"))
                    == vbNo)
                    return interrupted();
                // The old piece goes first, so its space counts as free when writePiece compares
                // the free bytes with the size of the new one.
                QFile::remove(name);
            }
            int number = 0;
            QString error;
            // The set file before the piece: a piece of this division never
            // stands on a disk without the set file that describes it, so
            // pieces left from an earlier set or a run stopped midway are
            // recognised when joining.
            if (writePiece(setFile, setText, &number, &error) && writePiece(name, data, &number, &error))
                break;
            showWriteError(number, error);
        }
        backupStep();
        // Ends as the number of the last piece, not the count: three pieces numbered from 1 answer
        // 3, numbered from 0 they answer 2.
        last = expected.number;
    }
    return last;
}

namespace {

// joinPieces treats Mismatch like a missing piece and asks for another disk, while ReadFailed and
// WriteFailed end the joining.
enum class Append { Appended, Mismatch, ReadFailed, WriteFailed };

// Appends the piece to out. With an expected digest, a piece whose bytes do
// not match is taken back out of out and answered as Mismatch.
Append appendPiece(const QString& piece, QFileDevice& out, const QByteArray* expected)
{
    QFile in(piece);
    if (!in.open(QIODevice::ReadOnly))
        return Append::ReadFailed;
    // Remembered so that a piece that turns out wrong can be cut off again; its bytes are written
    // while the digest is still being computed.
    const qint64 start = out.pos();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kReadChunk);
        // Bytes already appended stay in out here; the caller has to drop the whole output after a
        // read or write failure.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return Append::ReadFailed;
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size())
            return Append::WriteFailed;
    }
    // Both calls are needed: after resize alone the write position could still lie beyond the new
    // end, and the next piece would start after a gap.
    if (expected && hash.result() != *expected)
        return out.resize(start) && out.seek(start) ? Append::Mismatch : Append::WriteFailed;
    return Append::Appended;
}

// The digest and size of a whole file; false when it cannot be read.
bool digestOf(const QString& path, QByteArray* sha256, qint64* size)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end, so the digest covers the file as it now stands on disk.
    if (!hash.addData(&in))
        return false;
    *sha256 = hash.result();
    *size = in.size();
    return true;
}

void refuseSet(const QString& why)
{
    MsgBox(
        QStringLiteral("分割バックアップのファイルがそろっていないため、リストアできません。") + u'\n' + why,
        vbCritical);
}

} // namespace

namespace backup_detail {

// The chosen piece supplies only the folder, stem and letter; joining starts at piece 00 whichever
// piece was picked. The path in the result is set only when everything succeeded.
JoinResult joinPieces(const QString& folder, const QString& chosenPiece)
{
    JoinResult result;
    const QFileInfo chosen(chosenPiece);
    const QDir dir = chosen.absoluteDir();
    const QString chosenName = chosen.fileName();
    const QString ext = GetFileExt(chosenName);
    // "tv250401.b01": stem "tv250401.", letter "b".
    const QString stem = chosenName.left(chosenName.size() - ext.size());
    const QString letter = ext.left(1);
    // Filled in before the early returns so that the caller can name the first piece in its
    // message.
    result.firstPiece = dir.filePath(stem + letter + twoDigits(0));
    if (ext.isEmpty()) {
        result.status = JoinResult::FirstPieceMissing;
        return result;
    }
    // The letter decides the joined file's type, in either case: "b" gives "bak", "l" gives "lzh".
    // Another letter is put before the last two characters of the database file's extension, so
    // "x" with "tvn" gives "xvn".
    QString joinedExt;
    if (letter.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0)
        joinedExt = QStringLiteral("bak");
    else if (letter.compare(QLatin1String("l"), Qt::CaseInsensitive) == 0)
        joinedExt = QStringLiteral("lzh");
    else
        joinedExt = letter + GetFileExt(DbFilePath).right(2);
    const QString joined = JoinPath(folder, stem + joinedExt);

    // Opened before looking for pieces, so an unwritable folder is reported before the user is
    // asked to change disks.
    SafeFile out(joined);
    if (QString reason; !out.openForWriting(&reason)) {
        MsgBox(writeFailure(joined, reason), vbCritical | vbOKCancel);
        return result;
    }
    // Before the commit the joined file is dropped and whatever stood at its
    // name stays; a joined file refused after the commit is removed.
    const auto fail = [&](JoinResult::Status status) {
        out.cancel();
        result.status = status;
        return result;
    };
    const auto refuse = [&] {
        QFile::remove(joined);
        result.status = JoinResult::Refused;
        return result;
    };
    const QString setPath = dir.filePath(setFileName(stem, letter));
    // Empty means that no set file was found: pieces are then taken by name alone and without
    // digests.
    std::optional<DividedSet> set;
    qsizetype pieces = 0;
    QString pieceName;
    for (int n = 0;;) {
        // A set file names its pieces; without one the joining stops at the
        // hundredth (its name would be the first one's again).
        if (set ? pieces == set->pieces.size() : n >= 100)
            break;
        pieceName = stem + letter + twoDigits(n);
        const QString piece = dir.filePath(pieceName);
        const QFileInfo pieceInfo(piece);
        bool valid = false;
        // An empty file or a folder with the piece's name counts as missing.
        if (pieceInfo.isFile() && pieceInfo.size() > 0) {
            // The set file is read with the first piece: it is written on the
            // same disk before it.
            if (pieces == 0) {
                // The first piece may be tried several times with different disks, so a set read
                // from an earlier disk must not be used to judge the pieces of the next one.
                set.reset();
                if (QFileInfo::exists(setPath)) {
                    QFile f(setPath);
                    // Reads at most 16 MiB (1 << 24 bytes). A set file that exists but cannot be
                    // opened is refused like a damaged one, rather than falling back to joining
                    // without checks.
                    if (f.open(QIODevice::ReadOnly))
                        set = DividedSet::fromText(f.read(1 << 24));
                    if (!set) {
                        MsgBox(QStringLiteral("分割バックアップの情報ファイル '") + setPath
                                + QStringLiteral("' が壊れているため、リストアできません。"),
                            vbCritical);
                        return fail(JoinResult::Refused);
                    }
                }
            }
            // Null when the set has no piece of this number; the piece then counts as missing.
            const DividedSet::Piece* expected = set ? set->piece(n) : nullptr;
            // The cheap size comparison comes first, so a piece of the wrong length is turned down
            // without reading it.
            if (!set || (expected && expected->size == pieceInfo.size())) {
                const Append a = appendPiece(piece, out, expected ? &expected->sha256 : nullptr);
                if (a == Append::ReadFailed || a == Append::WriteFailed) {
                    MsgBox(a == Append::ReadFailed
                            ? QStringLiteral("ファイル '%1' を結合できません").arg(piece)
                            : writeFailure(joined, out.failure()),
                        vbCritical | vbOKCancel);
                    return fail(JoinResult::Failed);
                }
                valid = a == Append::Appended;
            }
        }
        // Only a valid piece moves the number on. Otherwise the user is asked, and Yes looks for
        // the same piece again. Without a set file, answering No after the last piece is the
        // normal way to end the joining.
        if (valid) {
            ++pieces;
            ++n;
            backupStep();
            continue;
        }
        // Missing, or not a piece of this set: the user may set another disk.
        if (MsgBox(QStringLiteral("有効なバックアップファイル '") + piece
                    + QStringLiteral("' が見つかりません。") + u'\n'
                    + QStringLiteral("バックアップファイル '") + pieceName
                    + QStringLiteral("' が入ったディスクが存在する場合は") + u'\n'
                    + QStringLiteral("正しいディスクをセットしてから [はい] ボタンを押してください。") + u'\n'
                    + QStringLiteral("存在しない場合は、[いいえ]を押してください。"),
                vbInformation | vbYesNo | vbDefaultButton2)
            != vbYes)
            break;
    }
    if (pieces == 0)
        return fail(JoinResult::FirstPieceMissing);
    // Ending early is accepted only without a set file. With one, a set of five pieces of which
    // three were joined is refused, naming the piece last looked for.
    if (set && pieces < set->pieces.size()) {
        refuseSet(u'\'' + pieceName
            + QStringLiteral(
                "' "
                "が見つからないか、別のバックアップ(または書き込みを中断したバックアップ)のファイルです。"));
        return fail(JoinResult::Refused);
    }
    if (QString reason; !out.commitOrCancel(&reason)) {
        MsgBox(writeFailure(joined, reason), vbCritical | vbOKCancel);
        result.status = JoinResult::Failed;
        return result;
    }
    if (set) {
        QByteArray sha256;
        qint64 size = -1;
        // Each piece has been checked already; this reads the finished file back and confirms that
        // the whole equals what was backed up, including order and completeness.
        if (!digestOf(joined, &sha256, &size) || size != set->size || sha256 != set->sha256) {
            refuseSet(QStringLiteral("結合したファイルがバックアップした時のファイルと一致しません。"));
            return refuse();
        }
    } else {
        qCInfo(lcDb) << "divided backup" << result.firstPiece << "has no set file; joined" << pieces
                     << "pieces as found, the restore's checks decide";
    }
    result.status = JoinResult::Joined;
    result.path = joined;
    return result;
}

} // namespace backup_detail

QString JoinDividedFiles(const QString& folder, const QString& chosenPiece)
{
    // The status is dropped here, so refused, failed and missing pieces all come back as an empty
    // path.
    return joinPieces(folder, chosenPiece).path;
}

} // namespace tvn::db
