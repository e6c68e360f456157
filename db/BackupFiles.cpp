// The file routines of backup and restore: temporary folders, dividing and
// joining pieces, copies and the consistent snapshot of the database file.

#include "db/Backup.h"
#include "db/BackupInternal.h"

#include "common/DbHelpers.h"
#include "db/MainDatabase.h"
#include "db/Settings.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"
#include "platform/win/Drives.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tvn::db {

using namespace win;
using namespace backup_detail;

namespace {

std::function<void(bool)>& waitCursorHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

constexpr qint64 kChunk = 1 << 20;

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

// A temporary file beside target (same folder, so the rename stays on one
// file system); removed unless released.
std::unique_ptr<QTemporaryFile> tempBeside(const QString& target, QString* error)
{
    const QFileInfo info(target);
    auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName()
        + QStringLiteral(".XXXXXX"));
    if (!file->open()) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    return file;
}

// Flushes and renames the written temporary file over target.
bool commitTemp(QTemporaryFile& file, const QString& target, QString* error)
{
    if (!file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    if (!replaceFile(file.fileName(), target)) {
        if (error)
            *error = QStringLiteral("ファイル '%1' を書き込めません").arg(target);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

namespace backup_detail {

void waitCursor(bool busy)
{
    if (waitCursorHandler())
        waitCursorHandler()(busy);
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

bool copyFileAtomically(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("ファイル '%1' を開けません (%2)").arg(source, in.errorString());
        return false;
    }
    auto out = tempBeside(target, error);
    if (!out)
        return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(kChunk);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error)
                *error = in.errorString();
            return false;
        }
        if (out->write(buffer) != buffer.size()) {
            if (error)
                *error = out->errorString();
            return false;
        }
    }
    return commitTemp(*out, target, error);
}

} // namespace backup_detail

void setWaitCursorHandler(std::function<void(bool busy)> handler)
{
    waitCursorHandler() = std::move(handler);
}

bool SnapshotDatabase(const QString& source, const QString& target, QString* error)
{
    try {
        dao::DBEngine::SnapshotDatabase(source, target);
        return true;
    } catch (const dao::Error& e) {
        if (error)
            *error = e.description();
        return false;
    }
}

QString MakeTempDir()
{
    const QString base = JoinPath(AppPath(),
        QStringLiteral("$temp_") + DateTime::now().toQDateTime().toString(QStringLiteral("yyMMddHHmmss")));
    for (int i = 0; i < 100; ++i) {
        const QString name = base + twoDigits(i);
        if (QFileInfo::exists(name))
            continue;
        if (!QDir().mkdir(name)) {
            MsgBox(QStringLiteral("フォルダ '%1' を作成できません").arg(name), vbCritical, QStringLiteral("MakeTempDir"));
            return {};
        }
        return name;
    }
    MsgBox(QStringLiteral("テンポラリディレクトリが作成できませんでした"), vbCritical, QStringLiteral("MakeTempDir"));
    return {};
}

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
    if (app.isEmpty() || dir.isEmpty())
        return;
    const QString prefix = app.endsWith(u'/') ? app : app + u'/';
    if (!dir.startsWith(prefix) || dir.size() <= prefix.size())
        return;

    QDir d(dir);
    const QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        QFile::remove(d.filePath(f)); // errors show up when the folder is removed
    QDir::setCurrent(app);
    if (!QDir().rmdir(dir))
        MsgBox(QStringLiteral("フォルダを削除できません。") + u'\n' + folder, vbCritical, QStringLiteral("RemoveTempDir"));
}

namespace {

enum class CopyOutcome { Copied, Refused, Failed };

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

void showWriteError(int number, const QString& description)
{
    MsgBox(QStringLiteral("書きこみエラーが発生しました。") + u'\n' + QString::number(number) + u':' + description,
        vbCritical);
}

// Writes one piece to a temporary file beside name and renames it into place.
bool writePiece(const QString& name, const QByteArray& data, int* number, QString* error)
{
    const QFileInfo info(name);
    if (!info.absoluteDir().exists()) {
        *number = kErrPathNotFound;
        *error = QStringLiteral("パスが見つかりません");
        return false;
    }
    const qint64 free = freeBytes(info.absolutePath());
    if (free >= 0 && free < data.size()) {
        *number = kErrDiskFull;
        *error = QStringLiteral("ディスクの空き容量が足りません");
        return false;
    }
    auto out = tempBeside(name, error);
    if (!out || out->write(data) != data.size() || !commitTemp(*out, name, error)) {
        *number = kErrFileAccess;
        if (out && error->isEmpty())
            *error = out->errorString();
        return false;
    }
    return true;
}

} // namespace

bool CopyFileWithConfirm(const QString& source, const QString& target)
{
    QString error;
    return copyWithConfirm(source, target, &error) == CopyOutcome::Copied;
}

int DivideFile(const QString& source, const QString& target, const QString& letter, int firstIndex)
{
    const qint64 pieceSize = BackupFileCutSize;
    const QString base = RemoveFileExt(target);
    const qint64 size = QFileInfo(source).size();

    if (pieceSize <= 0 || size < pieceSize) {
        for (;;) {
            if (QFileInfo(target).absoluteDir().exists())
                break;
            if (MsgBox(QStringLiteral("書き込み先ドライブを書きこみ可能な状態にしてから") + u'\n'
                        + QStringLiteral("[OK] を押してください。") + u'\n'
                        + QStringLiteral("中断する場合は [キャンセル] を押してください。"),
                    vbExclamation | vbOKCancel)
                == vbCancel)
                return kDivideCancelled;
        }
        QString error;
        switch (copyWithConfirm(source, target, &error)) {
        case CopyOutcome::Copied:
            return 0;
        case CopyOutcome::Refused:
            return kDivideCancelled;
        case CopyOutcome::Failed:
            MsgBox(error, vbCritical | vbOKCancel);
            return kDivideFailed;
        }
    }

    const qint64 count = (size - 1) / pieceSize + 1;
    if (MsgBox(QStringLiteral("ファイルを ") + QString::number(count) + QStringLiteral("個に分割します"),
            vbInformation | vbOKCancel)
        == vbCancel)
        return kDivideCancelled;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("ファイル '%1' を開けません (%2)").arg(source, in.errorString()), vbCritical | vbOKCancel);
        return kDivideFailed;
    }
    const auto interrupted = [] {
        MsgBox(QStringLiteral("分割処理を中断しました"), vbCritical, QStringLiteral("分割中断"));
        return kDivideCancelled;
    };
    int last = firstIndex;
    for (qint64 i = 0; i < count; ++i) {
        const int index = firstIndex + static_cast<int>(i);
        const QByteArray data = in.read(pieceSize);
        if (data.size() != std::min(pieceSize, size - i * pieceSize)) {
            MsgBox(QStringLiteral("ファイル '%1' を読めません (%2)").arg(source, in.errorString()), vbCritical | vbOKCancel);
            return kDivideFailed;
        }
        const QString name = base + u'.' + letter + twoDigits(index);
        for (;;) {
            if (MsgBox(QStringLiteral("ファイル '") + name + QStringLiteral("' を書きこみます。") + u'\n'
                        + QStringLiteral("書き込み先ドライブの準備ができたら [OK] を押してください。") + u'\n'
                        + QStringLiteral("書きこみを中止する場合は [キャンセル] を押してください。"),
                    vbExclamation | vbOKCancel)
                == vbCancel)
                return interrupted();
            if (QFileInfo::exists(name)) {
                if (MsgBox(QStringLiteral("分割後のファイル '") + name + QStringLiteral("' が既に存在します。") + u'\n'
                            + QStringLiteral("上書きしてもよろしいですか？"),
                        vbQuestion | vbYesNo, QStringLiteral("上書き確認"))
                    == vbNo)
                    return interrupted();
                QFile::remove(name);
            }
            int number = 0;
            QString error;
            if (writePiece(name, data, &number, &error))
                break;
            showWriteError(number, error);
        }
        last = index;
    }
    return last;
}

QString JoinDividedFiles(const QString& folder, const QString& chosenPiece)
{
    const QFileInfo chosen(chosenPiece);
    const QString chosenName = chosen.fileName();
    const QString ext = GetFileExt(chosenName);
    if (ext.isEmpty())
        return {};
    // "tv250101.b01": stem "tv250101.", letter "b".
    const QString stem = chosenName.left(chosenName.size() - ext.size());
    const QString letter = ext.left(1);
    QString joinedExt;
    if (letter.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0)
        joinedExt = QStringLiteral("bak");
    else if (letter.compare(QLatin1String("l"), Qt::CaseInsensitive) == 0)
        joinedExt = QStringLiteral("lzh");
    else
        joinedExt = letter + GetFileExt(DbFilePath).right(2);
    const QString joined = JoinPath(folder, stem + joinedExt);

    QFile out(joined);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        MsgBox(QStringLiteral("ファイル '%1' を作成できません (%2)").arg(joined, out.errorString()), vbCritical | vbOKCancel);
        return {};
    }
    int pieces = 0;
    for (int n = 0; n < 100;) {
        const QString pieceName = stem + letter + twoDigits(n);
        const QString piece = chosen.absoluteDir().filePath(pieceName);
        const QFileInfo pieceInfo(piece);
        if (pieceInfo.isFile() && pieceInfo.size() > 0) {
            QFile in(piece);
            bool ok = in.open(QIODevice::ReadOnly);
            while (ok && !in.atEnd()) {
                const QByteArray chunk = in.read(kChunk);
                ok = !(chunk.isEmpty() && in.error() != QFileDevice::NoError) && out.write(chunk) == chunk.size();
            }
            if (!ok) {
                MsgBox(QStringLiteral("ファイル '%1' を結合できません").arg(piece), vbCritical | vbOKCancel);
                out.close();
                QFile::remove(joined);
                return {};
            }
            ++pieces;
            ++n;
            continue;
        }
        if (MsgBox(QStringLiteral("有効なバックアップファイル '") + piece + QStringLiteral("' が見つかりません。") + u'\n'
                    + QStringLiteral("バックアップファイル '") + pieceName + QStringLiteral("' が入ったディスクが存在する場合は")
                    + u'\n' + QStringLiteral("正しいディスクをセットしてから [はい] ボタンを押してください。") + u'\n'
                    + QStringLiteral("存在しない場合は、[いいえ]を押してください。"),
                vbInformation | vbYesNo | vbDefaultButton2)
            != vbYes)
            break;
    }
    const bool flushed = out.flush();
    out.close();
    if (pieces == 0 || !flushed) {
        QFile::remove(joined);
        return {};
    }
    return joined;
}

} // namespace tvn::db
