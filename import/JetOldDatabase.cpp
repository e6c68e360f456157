// The earlier version's Jet file, read in a process of its own.
//
// libmdb reads a Jet file without guarding its own memory, so a damaged file
// can crash or hang whoever reads it. The file is therefore read by the
// reader program beside this one (tvn-jet-reader), which copies every table
// the import reads, each checked whole, into a database of the program's own
// engine in a staging folder. The copy is opened only when the reader ended
// with 0 within its time; a crash, a hang or any other end refuses the file,
// and nothing has changed. The reads of the runs are then answered by the
// copy (SqliteOldDatabase), which goes with its folder when the source is
// closed.
//
// The copy holds every patient's data, so it lives no longer than the
// program: the reader is killed when the program ends, however it ends, and
// the staging folder is held by a lock of the program (db::StagingFolder),
// so that what a killed program left is known and removed at the next start
// or the next opening of a source.

#include "db/TempFolders.h"
#include "import/Log.h"
#include "import/SqliteOldDatabase.h"
#include "import/jetreader/JetReaderExit.h"
#include "platform/dao/Error.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tvn::import {

namespace {

JetReaderForTests g_readerForTests;
JetReaderStepsForTests g_stepsForTests;
const SeamReset resetReader([] {
    g_readerForTests = JetReaderForTests();
    g_stepsForTests = JetReaderStepsForTests();
});

const QString kReaderName = QStringLiteral("tvn-jet-reader");

QString readerProgram()
{
    if (!g_readerForTests.program.isEmpty())
        return g_readerForTests.program;
    return QDir(QCoreApplication::applicationDirPath()).filePath(kReaderName);
}

// How long the reader may take: a minute, and a second more for each 256 KB
// of the file, many times what a loaded machine needs (a station's file of
// 1,000 patients is read in a few seconds), so that no sound file is ever
// refused for time.
int timeLimitMs(const QString& path)
{
    if (g_readerForTests.timeLimitMs > 0)
        return g_readerForTests.timeLimitMs;
    const qint64 kb = QFileInfo(path).size() / 1024;
    return int(std::min<qint64>(60'000 + kb / 256 * 1000, 3'600'000));
}

// The environment of the reader: none of the program's, but the sanitizer
// settings of a test build and the temporary folder its engine may use.
QProcessEnvironment readerEnvironment()
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const QString& name : { QStringLiteral("TMPDIR"), QStringLiteral("ASAN_OPTIONS"),
             QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS") })
        if (own.contains(name))
            env.insert(name, own.value(name));
    return env;
}

[[noreturn]] void refuse(int number, const QString& text)
{
    throw UnreadableSource(number, text);
}

QString damaged(const QString& path)
{
    return QStringLiteral("データベース '%1' を読めません。ファイルが壊れている可能性があります。").arg(path);
}

QString tempFolder()
{
    return QDir::toNativeSeparators(QDir::tempPath());
}

// A full disk where the copy is written, with the folder to make room in.
QString diskFull()
{
    return QStringLiteral("%1(%2)").arg(win::fileErrorText(ENOSPC), tempFolder());
}

// The copy stopped by the limit of file sizes the program runs under (the
// reader cannot lift a hard limit lower than its own bound).
QString fileSizeLimited(const QString& path)
{
    return QStringLiteral(
        "このセッション（システム）のファイルサイズの上限（ulimit）のため、"
        "データベース '%1' の写しを作れませんでした。ファイルが壊れているのではありません。"
        "上限を引き上げてから、もう一度読み込んでください。現在のデータベースは変更していません。")
        .arg(path);
}

// How much of the end of the reader's error output the log keeps: enough
// for libmdb's last warnings or a sanitizer's report.
constexpr qsizetype kErrorTail = 2048;

// The reader's error output as it comes, its end kept.
class ErrorTail {
public:
    void add(const QByteArray& bytes)
    {
        tail_.append(bytes);
        if (tail_.size() > kErrorTail)
            tail_.remove(0, tail_.size() - kErrorTail);
    }
    QString text() const { return QString::fromLocal8Bit(tail_).trimmed(); }

private:
    QByteArray tail_;
};

class JetOldDatabase : public OldDatabase {
public:
    JetOldDatabase(const QString& path, const QStringList& tables);
    ~JetOldDatabase() override
    {
        if (copy_)
            copy_->database().Close();
    }

    QStringList tables() override { return copy_->tables(); }
    QStringList columns(const QString& table) override { return copy_->columns(table); }
    int columnType(const QString& table, const QString& column) override
    {
        return copy_->columnType(table, column);
    }
    std::unique_ptr<OldRows> rows(
        const QString& table, const QList<OldCondition>& where, const QStringList& orderBy) override
    {
        return copy_->rows(table, where, orderBy);
    }

private:
    // Runs the reader on source (an absolute path; path as the caller named
    // it, for the messages) until it ends; throws when it did not end with 0.
    void read(const QString& path, const QString& source, const QString& copy, const QStringList& tables);

    std::unique_ptr<db::StagingFolder> dir_;
    std::unique_ptr<SqliteOldDatabase> copy_;
};

JetOldDatabase::JetOldDatabase(const QString& path, const QStringList& tables)
{
    if (!QFileInfo(path).isFile())
        throw dao::Error(
            dao::errFileNotFound, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(path));
    // The reader runs in the staging folder: a relative path would name a
    // file there.
    const QString source = QFileInfo(path).absoluteFilePath();
    // What earlier runs of killed programs left goes first.
    db::RemoveLeftoverStagingFolders();
    dir_ = std::make_unique<db::StagingFolder>(QStringLiteral("import"));
    if (!dir_->isValid()) {
        if (QStorageInfo(QDir::tempPath()).bytesAvailable() == 0)
            refuse(dao::errDiskFull, diskFull());
        refuse(
            dao::errCannotOpenFile, QStringLiteral("一時フォルダを作成できません。(%1)").arg(tempFolder()));
    }
    if (g_stepsForTests.folderHeld)
        g_stepsForTests.folderHeld(dir_->path());
    const QString copy = dir_->filePath(QStringLiteral("ver4.tvn"));
    read(path, source, copy, tables);
    copy_ = std::make_unique<SqliteOldDatabase>(
        dao::DBEngine::defaultWorkspace().OpenDatabase(copy, false, true));
}

void JetOldDatabase::read(
    const QString& path, const QString& source, const QString& copy, const QStringList& tables)
{
    QProcess p;
    p.setProgram(readerProgram());
    p.setArguments(QStringList { source, copy } + tables);
    p.setProcessEnvironment(readerEnvironment());
    p.setWorkingDirectory(dir_->path());
    p.setStandardInputFile(QProcess::nullDevice());
    // The reader is killed when the thread that starts it (this one, which
    // waits for it below) ends, so it never outlives the program. A program
    // that ended before the reader asked for that is seen in the reader's
    // parent having changed: the reader then ends at once.
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    const QString program = QDir::toNativeSeparators(p.program());
    p.start();
    if (!p.waitForStarted(30'000)) {
        qCWarning(lcImport) << "the Jet reader" << p.program() << "cannot be started:" << p.errorString();
        refuse(dao::errCannotOpenFile,
            QStringLiteral("読み込みプログラム '%1' を起動できません。").arg(program));
    }
    if (g_stepsForTests.readerStarted)
        g_stepsForTests.readerStarted(p.processId());
    // The error output is read as it comes (libmdb may write much), and its
    // end is kept for the log.
    ErrorTail errors;
    // The window is kept alive while the reader works; the screen's buttons
    // are off during a run.
    const int limit = timeLimitMs(source);
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(100)) {
        errors.add(p.readAllStandardError());
        if (p.state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() > limit) {
            p.kill();
            p.waitForFinished(-1);
            errors.add(p.readAllStandardError());
            qCWarning(lcImport).noquote() << "the Jet reader of" << source << "was stopped after" << limit
                                          << "ms; the end of its error output:" << errors.text();
            refuse(dao::errCorrupt,
                QStringLiteral(
                    "データベース '%1' を%2秒以内に読めませんでした。ファイルが壊れている可能性があります。")
                    .arg(path)
                    .arg((limit + 999) / 1000));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    errors.add(p.readAllStandardError());
    const bool crashed = p.exitStatus() != QProcess::NormalExit;
    if (crashed || p.exitCode() != jetreader::kRead) {
        // How it ended, for whoever looks into a refusal: its code or
        // signal and its last words.
        qCWarning(lcImport).noquote()
            << "the Jet reader of" << source << "ended" << (crashed ? "by signal" : "with exit code")
            << p.exitCode() << "after" << clock.elapsed()
            << "ms; the end of its error output:" << errors.text();
    } else {
        qCInfo(lcImport).noquote() << "the Jet reader read" << source << "in" << clock.elapsed() << "ms";
    }
    if (crashed)
        refuse(dao::errCorrupt, damaged(path));
    switch (p.exitCode()) {
    case jetreader::kRead:
        return;
    case jetreader::kUsage:
        refuse(dao::errEngine,
            QStringLiteral("読み込みプログラム '%1' の呼び出しが正しくありません。").arg(program));
    case jetreader::kNoFile:
        throw dao::Error(
            dao::errFileNotFound, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(path));
    case jetreader::kNotJet:
        throw dao::Error(dao::errUnrecognizedFormat,
            QStringLiteral("'%1' はTavennaVer.4のデータベース ファイルとして認識できません。").arg(path));
    case jetreader::kTableUnreadable:
        refuse(dao::errCorrupt,
            QStringLiteral(
                "データベース '%1' のテーブル '%2' を読めません。ファイルが壊れている可能性があります。")
                .arg(path, QString::fromUtf8(p.readAllStandardOutput().left(1024))));
    case jetreader::kDiskFull:
        refuse(dao::errDiskFull, diskFull());
    case jetreader::kCopyFailed:
        refuse(dao::errCannotOpenFile,
            QStringLiteral("一時フォルダにデータベースの写しを書き込めません。(%1)").arg(tempFolder()));
    case jetreader::kFileSizeLimit:
        refuse(dao::errDiskFull, fileSizeLimited(path));
    case jetreader::kCutShort:
        refuse(dao::errCorrupt,
            QStringLiteral("データベース '%1' は途中で切れています。ファイルが壊れている可能性があります。")
                .arg(path));
    default:
        // Any other end is the file's: a sanitizer's report of a damaged
        // file's read ends with 1.
        refuse(dao::errCorrupt, damaged(path));
    }
}

} // namespace

void SetJetReaderForTests(const JetReaderForTests& reader)
{
    g_readerForTests = reader;
}

void SetJetReaderStepsForTests(const JetReaderStepsForTests& steps)
{
    g_stepsForTests = steps;
}

std::unique_ptr<OldDatabase> OpenJetOldDatabase(const QString& path, const QStringList& tables)
{
    return std::make_unique<JetOldDatabase>(path, tables);
}

} // namespace tvn::import
