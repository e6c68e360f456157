// Backup and restore of the database file: the kinds, the flows from the file
// choice to the closing message, the archive, the erasure of personal data
// and the checks a restore copy must pass before it replaces the database.

#include "db/Backup.h"
#include "db/BackupInternal.h"

#include "common/DbHelpers.h"
#include "db/LiveDatabase.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/dao/Dao.h"
#include "platform/lzh/LzhArchive.h"
#include "platform/lzh/LzhError.h"
#include "platform/lzh/Unlha.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvn::db {

using namespace win;
using namespace backup_detail;

namespace {

const QString kBackupTitle = QStringLiteral("データのバックアップ");
const QString kRestoreTitle = QStringLiteral("データのリストア");

bool isKind(int kind)
{
    return kind == BackupPlain || kind == BackupLzh || kind == BackupDivided || kind == BackupLzhDivided
        || kind == BackupSecret;
}

QString backupExtension(int kind)
{
    switch (kind) {
    case BackupLzh:
    case BackupLzhDivided:
        return QStringLiteral(".lzh");
    case BackupSecret:
        return QStringLiteral(".sbk");
    default:
        return QStringLiteral(".bak");
    }
}

QString restorePattern(int kind)
{
    switch (kind) {
    case BackupLzh:
        return QStringLiteral("tv*.lzh");
    case BackupDivided:
        return QStringLiteral("tv*.b*");
    case BackupLzhDivided:
        return QStringLiteral("tv*.l*");
    default:
        return QStringLiteral("tv*.bak");
    }
}

QString kindFilter(int kind)
{
    switch (kind) {
    case BackupLzh:
        return QStringLiteral("圧縮バックアップファイル (*.lzh)|*.lzh|すべてのファイル (*.*)|*.*");
    case BackupDivided:
        return QStringLiteral("分割バックアップファイル (*.b*)|*.b*|すべてのファイル (*.*)|*.*");
    case BackupLzhDivided:
        return QStringLiteral("圧縮分割バックアップファイル (*.l*)|*.l*|すべてのファイル (*.*)|*.*");
    case BackupSecret:
        return QStringLiteral(
            "個人情報削除済みバックアップファイル (*.sbk)|*.sbk|すべてのファイル (*.*)|*.*");
    default:
        return QStringLiteral(
            "バックアップファイル (*.bak)|*.bak|TVNファイル (*.tvn)|*.tvn|すべてのファイル (*.*)|*.*");
    }
}

const QString kUnpackedFilter
    = QStringLiteral("すべてのファイル (*.*)|*.*|TVNファイル (*.tvn)|*.tvn|ZRBファイル (*.zrb)|*.zrb");

QString chooseFileToOpen(
    const QString& title, const QString& folder, const QString& fileName, const QString& filter)
{
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::OpenFile;
    r.title = title;
    r.initialDir = folder;
    r.fileName = fileName;
    r.filter = filter;
    r.flags = cdlOFNLongNames | cdlOFNPathMustExist | cdlOFNFileMustExist | cdlOFNHideReadOnly;
    return ShowFileDialog(r);
}

// The file name the backup offers: "tv", today as yymmdd and the kind's extension.
QString offeredBackupName(int kind)
{
    return QStringLiteral("tv") + DateTime::today().toQDateTime().toString(QStringLiteral("yyMMdd"))
        + backupExtension(kind);
}

void showFailure(const QString& title)
{
    MsgBox(title + QStringLiteral("に失敗しました"), vbCritical);
}

void showCancelled(const QString& title)
{
    MsgBox(title + QStringLiteral("を中止しました"), vbExclamation);
}

// Packs file (under its own file name) into a new archive at archive; "" on
// success, else the archiver's message.
QString packInto(const QString& archive, const QString& file)
{
    QFile::remove(archive);
    const lzh::Result r = lzh::addToArchive(archive, { file });
    return r.code == 0 ? QString() : lzh::UnlhaErrorText(r.code);
}

enum class Outcome { Done, Cancelled, Failed, ChooseAgain };

// Whether two files hold the same bytes (both readable).
bool readsTheSame(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// Steps 5 of the backup for one kind, with the temporary folder made.
Outcome runBackup(int kind, const QString& chosen, const QString& temp)
{
    QString work = JoinPath(temp, GetFileNamePart(chosen));
    QString error;
    const auto copyFailed = [&] {
        MsgBox(error, vbCritical | vbOKCancel);
        return Outcome::ChooseAgain;
    };
    // Kinds 1 and 4 pack a snapshot that carries the database's own file name.
    QString snapshot = JoinPath(temp, GetFileNamePart(DbFilePath));
    if (snapshot == work)
        work = JoinPath(temp, u'$' + GetFileNamePart(chosen));

    const auto divideResult = [&](int n) {
        if (n >= 1) {
            MsgBox(QStringLiteral("ファイルを") + QString::number(n + 1) + QStringLiteral("個に分割しました"),
                vbInformation, QStringLiteral("分割結果"));
            return Outcome::Done;
        }
        if (n == 0) {
            MsgBox(QStringLiteral("ファイルを分割しませんでした"), vbInformation, QStringLiteral("分割結果"));
            // The whole copy was not written when the user refused to
            // overwrite the chosen file or gave up on its drive.
            return readsTheSame(work, chosen) ? Outcome::Done : Outcome::Cancelled;
        }
        if (n == kDivideFailed)
            return Outcome::Failed;
        if (MsgBox(QStringLiteral("分割せずにバックアップしますか？"), vbQuestion | vbYesNo,
                QStringLiteral("非分割バックアップ"))
            != vbYes)
            return Outcome::Cancelled;
        return CopyFileWithConfirm(work, chosen) ? Outcome::Done : Outcome::Cancelled;
    };

    switch (kind) {
    case BackupPlain:
        if (!SnapshotDatabase(DbFilePath, chosen, &error))
            return copyFailed();
        return Outcome::Done;
    case BackupLzh:
    case BackupLzhDivided: {
        if (!SnapshotDatabase(DbFilePath, snapshot, &error))
            return copyFailed();
        const QString answer = packInto(work, snapshot);
        if (!answer.isEmpty()) {
            MsgBox(answer, vbCritical, QStringLiteral("圧縮バックアップ中のエラー"));
            return Outcome::Failed;
        }
        if (kind == BackupLzh) {
            if (!copyFileAtomically(work, chosen, &error))
                return copyFailed();
            return Outcome::Done;
        }
        return divideResult(DivideFile(work, chosen, QStringLiteral("l"), 0));
    }
    case BackupDivided:
        if (!SnapshotDatabase(DbFilePath, work, &error))
            return copyFailed();
        return divideResult(DivideFile(work, chosen, QStringLiteral("b"), 0));
    case BackupSecret:
        // The erasure works on the copy in the temporary folder; only a copy
        // whose erasure succeeded reaches the chosen name.
        if (!SnapshotDatabase(DbFilePath, work, &error))
            return copyFailed();
        if (!ErasePersonalInfo(work))
            return Outcome::Failed;
        if (!copyFileAtomically(work, chosen, &error))
            return copyFailed();
        return Outcome::Done;
    default:
        return Outcome::Cancelled;
    }
}

struct CopyCheck {
    bool opened = false;
    QString refusal; // why the copy cannot be restored, naming the backup
    QString version; // "" when no version row can be read
    QString display; // the version or "ﾊﾞｰｼﾞｮﾝ不明"
};

// How the restore names the backup the user chose: the file (for a divided
// set the joined file), and for an archive the file in it that was unpacked.
QString namedBackup(const QString& source, const QString& copy, bool archive)
{
    QString named = QStringLiteral("バックアップファイル '") + source + u'\'';
    if (archive)
        named += QStringLiteral("の中の '") + GetFileNamePart(copy) + u'\'';
    return named;
}

// Checks the restore copy before anything replaces the database: its length
// against its header (a file cut short reads as zeros where its pages are
// missing, and so passes the integrity check with values cut), its
// integrity, and its version. named: the backup as the user knows it.
CopyCheck checkRestoreCopy(const QString& path, const QString& named)
{
    CopyCheck c;
    const auto refuse = [&](const QString& why, const QString& cause) {
        c.refusal = named + u' ' + why + u'\n' + cause + u'\n'
            + QStringLiteral("現在のデータベースは変更していません。");
        return c;
    };
    const QString unusable = QStringLiteral("はデータベースとして開けないため、リストアできません。");
    if (const QString cut = dao::DBEngine::LengthProblem(path); !cut.isEmpty())
        return refuse(QStringLiteral("は途中で切れているか壊れているため、リストアできません。"), cut);
    if (const QString problem = dao::DBEngine::IntegrityProblem(path); !problem.isEmpty())
        return refuse(unusable, problem);
    try {
        auto database = dao::DBEngine::defaultWorkspace().OpenDatabase(path, false, true);
        c.version = GetDBVersion(*database, &c.display);
        database->Close();
    } catch (const dao::Error& e) {
        return refuse(unusable, QString::number(e.number()) + u':' + e.description());
    }
    c.opened = true;
    return c;
}

// Puts the checked restore copy in the place of the live database file (a
// copy beside it, synced and renamed over it, with the old file's
// permissions made writable by the owner). Refused, with who has it open,
// while another user has the database open.
bool replaceLiveDatabase(const QString& copy, const QString& live, QString* error)
{
    try {
        dao::DBEngine::ReplaceDatabase(live, copy);
        NoteLiveDatabaseReplaced();
        return true;
    } catch (const dao::Error& e) {
        // A full disk (or the session's limit of file sizes) is told with
        // the folder whose disk it is.
        *error = e.number() == dao::errDiskFull ? writeFailure(live, e.description()) : e.description();
        return false;
    }
}

// Whether the table exists and has the field.
bool tableHasField(dao::Database& db, const QString& table, const QString& field)
{
    auto& tables = db.TableDefs();
    return tables.contains(table) && tables[table].Fields().contains(field);
}

} // namespace

QList<BackupMenuItem> BackupMenuItems(bool restore)
{
    const bool archiver = lzh::GetUnlhaVersion() != 0;
    QList<BackupMenuItem> items;
    if (restore) {
        items << BackupMenuItem { BackupPlain, QStringLiteral("そのままリストア(&N)"), true, true }
              << BackupMenuItem { BackupLzh, QStringLiteral("LZH形式のファイルを解凍してリストア(&L)"),
                     archiver, true }
              << BackupMenuItem { 2, QStringLiteral("-"), true, true }
              << BackupMenuItem { BackupDivided, QStringLiteral("分割ファイルをリストア(&D)"), true, true }
              << BackupMenuItem { BackupLzhDivided, QStringLiteral("LZH形式の分割ファイルをリストア(&B)"),
                     archiver, true }
              << BackupMenuItem { BackupSecret, QStringLiteral("個人情報を消去してバックアップ(&S)"), true,
                     false };
    } else {
        items << BackupMenuItem { BackupPlain, QStringLiteral("そのままバックアップ(&N)"), true, true }
              << BackupMenuItem { BackupLzh, QStringLiteral("LZH形式で圧縮してバックアップ(&L)"), archiver,
                     true }
              << BackupMenuItem { 2, QStringLiteral("-"), true, true }
              << BackupMenuItem { BackupDivided, QStringLiteral("分割してバックアップ(&D)"), true, true }
              << BackupMenuItem { BackupLzhDivided, QStringLiteral("LZH形式で圧縮後分割してバックアップ(&B)"),
                     archiver, true }
              << BackupMenuItem { BackupSecret, QStringLiteral("個人情報を消去してバックアップ(&S)"), true,
                     true };
    }
    return items;
}

bool BackupDataBase(int kind)
{
    if (!isKind(kind))
        return false;
    for (;;) {
        FileDialogRequest r;
        r.kind = FileDialogRequest::Kind::SaveFile;
        r.title = QStringLiteral("バックアップ保存するファイル名を入力");
        r.initialDir = AppPath();
        r.fileName = offeredBackupName(kind);
        r.filter = kindFilter(kind);
        r.flags = cdlOFNLongNames | cdlOFNPathMustExist | cdlOFNHideReadOnly;
        if (kind != BackupDivided && kind != BackupLzhDivided)
            r.flags |= cdlOFNOverwritePrompt;
        const QString chosen = ShowFileDialog(r);
        if (chosen.isEmpty())
            return false;

        const QString temp = MakeTempDir();
        if (temp.isEmpty())
            continue;

        QString prompt = QStringLiteral("現在のデータベース('") + DbFilePath + QStringLiteral("') を") + u'\n'
            + u'\'' + chosen + QStringLiteral("' という名前で");
        switch (kind) {
        case BackupPlain:
            prompt += QStringLiteral("バックアップします。");
            break;
        case BackupLzh:
            prompt += QStringLiteral("圧縮します。");
            break;
        case BackupDivided:
        case BackupLzhDivided:
            prompt += (kind == BackupDivided ? QStringLiteral("バックアップ") : QStringLiteral("圧縮"))
                + QStringLiteral("した後、") + u'\n' + QString::number(settings().BackupFileCutSize)
                + QStringLiteral("バイト単位で分割します。");
            break;
        case BackupSecret:
            prompt += QStringLiteral("個人情報を消去してバックアップします。");
            break;
        }
        if (MsgBox(prompt, vbExclamation | vbOKCancel, kBackupTitle) == vbCancel) {
            RemoveTempDir(temp);
            continue;
        }

        waitCursor(true);
        const Outcome outcome = runBackup(kind, chosen, temp);
        RemoveTempDir(temp);
        waitCursor(false);
        switch (outcome) {
        case Outcome::Done:
            MsgBox(kBackupTitle + QStringLiteral("が完了しました"), vbInformation);
            return true;
        case Outcome::ChooseAgain:
            continue;
        case Outcome::Failed:
            showFailure(kBackupTitle);
            return false;
        case Outcome::Cancelled:
            showCancelled(kBackupTitle);
            return false;
        }
    }
}

bool RestoreDataBase(int kind)
{
    if (!isKind(kind) || kind == BackupSecret)
        return false;
    if (DbFilePath.startsWith(QLatin1String("\\\\"))) {
        MsgBox(QStringLiteral("ローカルにないデータベースに対してリストアすることはできません"), vbCritical);
        return false;
    }
    for (;;) {
        const QString chosen = chooseFileToOpen(QStringLiteral("リストアするファイル名を入力"), AppPath(),
            restorePattern(kind), kindFilter(kind));
        if (chosen.isEmpty())
            return false;
        int k = kind;
        const QString ext = GetFileExt(chosen);
        if (k == BackupLzhDivided && ext.compare(QLatin1String("lzh"), Qt::CaseInsensitive) == 0)
            k = BackupLzh;
        else if (k == BackupDivided && ext.compare(QLatin1String("bak"), Qt::CaseInsensitive) == 0)
            k = BackupPlain;

        const QString temp = MakeTempDir();
        if (temp.isEmpty())
            continue;
        const auto stop = [&] {
            waitCursor(false);
            RemoveTempDir(temp);
            return false;
        };

        QString source = chosen;
        if (k == BackupDivided || k == BackupLzhDivided) {
            const JoinResult joined = joinPieces(temp, chosen);
            if (joined.status != JoinResult::Joined) {
                // A set that is not whole has been shown; for a missing first
                // piece the error is shown here. Then the file choice again.
                if (joined.status == JoinResult::FirstPieceMissing)
                    MsgBox(QStringLiteral("分割バックアップファイル '") + joined.firstPiece
                            + QStringLiteral("' が見つかりません。"),
                        vbCritical | vbOKCancel);
                RemoveTempDir(temp);
                continue;
            }
            source = joined.path;
        }
        QString copy;
        if (k == BackupLzh || k == BackupLzhDivided) {
            copy = GetUnpackedFileName(source, temp);
            if (copy.isEmpty())
                return stop();
        } else {
            copy = JoinPath(temp, QStringLiteral("$temp.tvn"));
            QString error;
            // The live database itself is read through the engine, never copied as a file.
            const bool ok = sameFile(source, DbFilePath) ? SnapshotDatabase(source, copy, &error)
                                                         : copyFileAtomically(source, copy, &error);
            if (!ok) {
                MsgBox(error, vbCritical | vbOKCancel);
                RemoveTempDir(temp);
                continue;
            }
        }

        const bool archive = k == BackupLzh || k == BackupLzhDivided;
        const QString named = namedBackup(source, copy, archive);
        QFile::setPermissions(
            copy, QFile::permissions(copy) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const CopyCheck check = checkRestoreCopy(copy, named);
        if (!check.opened) {
            MsgBox(check.refusal, vbCritical | vbOKCancel);
            return stop();
        }
        if (check.version.isEmpty() || check.version < QLatin1String(kMinRestoreVersion)) {
            if (check.version.isEmpty()) {
                if (MsgBox(QStringLiteral(
                               "指定されたファイルはTavennaVer.4用のデータベースではない可能性があります。")
                            + u'\n' + u'(' + check.display + u')' + u'\n'
                            + QStringLiteral("強制的に上書きを行いますか？"),
                        vbCritical | vbYesNo | vbDefaultButton2, QStringLiteral("DBが違います"))
                    != vbYes)
                    return stop();
            } else {
                MsgBox(QStringLiteral("指定されたファイルは古いバージョンのデータベースです。") + u'\n'
                        + check.version,
                    vbCritical, QStringLiteral("DBが違います"));
                return stop();
            }
        }

        QString prompt = named + (archive ? QStringLiteral(" ") : QString());
        prompt += QStringLiteral("を") + u'\n' + QStringLiteral("現在のデータベース('") + DbFilePath
            + QStringLiteral("') に上書きしてリストアします");
        if (MsgBox(prompt, vbExclamation | vbOKCancel, kRestoreTitle) == vbCancel) {
            RemoveTempDir(temp);
            continue;
        }
        if (MsgBox(
                QStringLiteral("リストアはファイルを直接上書きしますので、以前の状態に戻すことはできません。")
                    + u'\n' + QStringLiteral("実行しますか？"),
                vbExclamation | vbYesNo | vbDefaultButton2)
            != vbYes) {
            stop();
            showCancelled(kRestoreTitle);
            return false;
        }

        waitCursor(true);
        QString error;
        const bool replaced = replaceLiveDatabase(copy, DbFilePath, &error);
        RemoveTempDir(temp);
        waitCursor(false);
        if (!replaced) {
            MsgBox(error, vbCritical);
            showFailure(kRestoreTitle);
            return false;
        }
        MsgBox(kRestoreTitle + QStringLiteral("が完了しました"), vbInformation);
        return true;
    }
}

QString GetUnpackedFileName(const QString& archive, const QString& folder)
{
    const lzh::Result r
        = lzh::extractArchive(archive, folder, { QStringLiteral("*.tvn"), QStringLiteral("*.zrb") });
    if (r.code != 0) {
        QString text = lzh::UnlhaErrorText(r.code);
        // A cause that lies in the folder unpacked into (a full disk among
        // them) is told with that folder.
        switch (r.code) {
        case lzh::DiskFull:
        case lzh::ReadOnlyTarget:
        case lzh::FileOpen:
        case lzh::MakeDirectory:
        case lzh::CannotWrite:
            text += u'\n' + QStringLiteral("(展開先のフォルダ '%1')").arg(folder);
            break;
        default:
            break;
        }
        MsgBox(text, vbCritical, QStringLiteral("解凍リストア中のエラー"));
    }
    const QDir dir(folder);
    for (const QString& pattern : { QStringLiteral("*.tvn"), QStringLiteral("*.zrb") }) {
        const QStringList found = dir.entryList({ pattern }, QDir::Files, QDir::Name);
        if (found.isEmpty())
            continue;
        if (found.size() == 1)
            return dir.filePath(found.first());
        return chooseFileToOpen(
            QStringLiteral("リストアするファイル名を入力"), folder, QStringLiteral("*.*"), kUnpackedFilter);
    }
    MsgBox(QStringLiteral("解凍されたファイルが存在しません"), vbCritical,
        QStringLiteral("GetUnpackedFileName"));
    return {};
}

bool ErasePersonalInfo(const QString& file)
{
    struct Step {
        const char16_t* name;
        const char16_t* sql;
        const char* table;
        const char* column; // the personal field the statement erases
    };
    static const Step steps[] = {
        { u"利用者マスタ修正",
            u"UPDATE m_insd SET pat_nm='利用者' & pat_id, pat_knm = 'リヨウシャ' & pat_id, pat_zip_code='', "
            u"pat_address = '', "
            u"pat_tel='', insd_no=FORMAT(pat_id,'0000000000')",
            "m_insd", "pat_nm" },
        { u"利用者公費マスタ修正", u"UPDATE m_insd_pub_exp SET pub_j_no='00000000'", "m_insd_pub_exp",
            "pub_j_no" },
        { u"医療保険履歴マスタ修正", u"UPDATE m_med_ins_hist SET med_insd_no='0'", "m_med_ins_hist",
            "med_insd_no" },
        { u"公費履歴マスタ修正", u"UPDATE m_pub_exp_hist SET pub_j_no='0'", "m_pub_exp_hist", "pub_j_no" },
        { u"医療保険明細書情報修正", u"UPDATE t_med_bill_header SET pat_nm='利用者' & pat_id",
            "t_med_bill_header", "pat_nm" },
        { u"医療保険明細書ヘッダ修正", u"UPDATE print_work01 SET f18='利用者' & pat_id", "print_work01",
            "f18" },
    };
    QString step = QStringLiteral("DBオープン");
    dao::DatabasePtr db;
    try {
        db = dao::DBEngine::defaultWorkspace().OpenDatabase(file);
        // Freed space is overwritten, and the file is rebuilt at the end, so
        // the erased texts do not linger in unused parts of the file.
        dao::SetSecureDelete(*db, true);
        for (const Step& s : steps) {
            step = QString::fromUtf16(s.name);
            // A table or field the database does not have (the patients' old
            // public-expense table is gone from databases made at the current
            // version) holds nothing to erase; the later steps still run.
            if (!tableHasField(*db, QLatin1String(s.table), QLatin1String(s.column)))
                continue;
            db->Execute(QString::fromUtf16(s.sql), dao::dbFailOnError);
            backupStep();
        }
        step = QStringLiteral("DB最適化");
        dao::Vacuum(*db);
        db->Close();
        return true;
    } catch (const dao::Error& e) {
        if (db)
            db->Close();
        MsgBox(QStringLiteral("個人情報の消去中(") + step + QStringLiteral("中)にエラーが発生しました。")
                + u'\n' + QString::number(e.number()) + u':' + e.description(),
            vbCritical);
        return false;
    }
}

QString ArchiveCommandLine()
{
    return QStringLiteral("a \"") + DbFilePath + QStringLiteral(".lzh\" \"") + DbFilePath + u'"';
}

QString RunArchiveCommand()
{
    const QString temp = MakeTempDir();
    if (temp.isEmpty())
        return lzh::UnlhaErrorText(lzh::TmpOpen);
    const QString snapshot = JoinPath(temp, GetFileNamePart(DbFilePath));
    QString error;
    QString answer;
    if (!SnapshotDatabase(DbFilePath, snapshot, &error)) {
        answer = error;
    } else {
        const lzh::Result r = lzh::addToArchive(DbFilePath + QStringLiteral(".lzh"), { snapshot });
        answer = lzh::UnlhaErrorText(r.code);
    }
    RemoveTempDir(temp);
    return answer;
}

} // namespace tvn::db
