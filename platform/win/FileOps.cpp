#include "platform/win/FileOps.h"

#include "platform/win/Log.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tvn::win {

namespace {
bool syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolderOf(const QString& path)
{
    return syncPath(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY);
}

struct FaultState {
    std::optional<WriteFault> fault;
    int writes = 0;
};

FaultState& faultState()
{
    static FaultState state;
    return state;
}

// The errno that the test seam makes this write fail with, or 0; cut is
// set when the write is to come out short rather than fail.
int injectedWriteError(bool* cut)
{
    FaultState& s = faultState();
    *cut = false;
    if (!s.fault || (s.fault->failWrite <= 0 && s.fault->shortWrite <= 0))
        return 0;
    const int n = ++s.writes;
    if (s.fault->failWrite > 0 && n >= s.fault->failWrite)
        return s.fault->error;
    if (s.fault->shortWrite > 0 && n >= s.fault->shortWrite) {
        *cut = n == s.fault->shortWrite;
        return s.fault->error;
    }
    return 0;
}

int injectedError(bool WriteFault::*step)
{
    const auto& f = faultState().fault;
    return f && (*f).*step ? f->error : 0;
}
}

bool isExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool syncFile(const QString& path)
{
    return syncPath(QFile::encodeName(path), O_RDONLY);
}

bool replaceFile(const QString& source, const QString& target)
{
    if (!syncFile(source))
        return false;
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    syncFolderOf(target);
    return true;
}

SafeFile::SafeFile(const QString& path)
    : QSaveFile(path)
{
    // Never write into the path itself, even where no file can be made beside it.
    setDirectWriteFallback(false);
}

bool SafeFile::openForWriting(QString* error)
{
    failure_.clear();
    // The errno of the failed creation of the temporary file is left as it
    // was (Qt's own fallback reads it there too).
    errno = 0;
    if (!QSaveFile::open(QIODevice::WriteOnly)) {
        const int e = errno;
        return fail(e, errorString(), error);
    }
    return true;
}

qint64 SafeFile::writeData(const char* data, qint64 len)
{
    if (!failure_.isEmpty()) {
        errno = failureErrno_;
        return -1;
    }
    bool cut = false;
    const int injected = injectedWriteError(&cut);
    if (injected && !cut) {
        remember(injected, {});
        errno = injected;
        return -1;
    }
    qint64 written = 0;
    errno = 0;
    if (cut) {
        written = QSaveFile::writeData(data, len / 2);
        errno = injected;
    } else {
        written = QSaveFile::writeData(data, len);
    }
    if (written != len) {
        // A write a full disk cuts short sets no error of the file, whose
        // text is then "Unknown error": the system's errno names the cause.
        const int e = errno;
        remember(e, errorString());
        errno = e;
    }
    return written;
}

void SafeFile::remember(int errnoValue, const QString& qtText)
{
    if (failure_.isEmpty()) {
        failureErrno_ = errnoValue;
        failure_ = fileErrorText(errnoValue, FileUse::Writing, qtText);
    }
}

bool SafeFile::fail(int errnoValue, const QString& qtText, QString* error)
{
    remember(errnoValue, qtText);
    if (error)
        *error = failure_;
    cancel();
    errno = failureErrno_;
    return false;
}

void SafeFile::cancel()
{
    if (!isOpen())
        return;
    cancelWriting();
    // Committing a cancelled file removes the temporary file and nothing else.
    QSaveFile::commit();
}

bool SafeFile::commitOrCancel(QString* error)
{
    if (!isOpen())
        return fail(EBADF, {}, error);
    if (!failure_.isEmpty() || QSaveFile::error() != QFileDevice::NoError)
        return fail(0, errorString(), error);
    // The buffered bytes reach the file system here; this is where a full
    // disk shows for a small file.
    if (const int e = injectedError(&WriteFault::failFlush))
        return fail(e, {}, error);
    errno = 0;
    if (!flush()) {
        const int e = errno;
        return fail(e, errorString(), error);
    }
    if (const int e = injectedError(&WriteFault::failSync))
        return fail(e, {}, error);
    if (::fsync(handle()) != 0) {
        const int e = errno;
        return fail(e, {}, error);
    }
    // The rename over the path, whose errno the failed commit leaves.
    errno = 0;
    if (!QSaveFile::commit()) {
        // The temporary file is gone already; only the reason is left to give.
        const int e = errno;
        remember(e, errorString());
        if (error)
            *error = failure_;
        errno = failureErrno_;
        return false;
    }
    if (!syncFolderOf(fileName()))
        qCWarning(lcWin) << "cannot sync the folder of" << fileName();
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error)
{
    SafeFile file(path);
    if (!file.openForWriting(error))
        return false;
    file.write(content);
    return file.commitOrCancel(error);
}

bool writeScratchFile(const QString& path, const QByteArray& content, QString* error)
{
    QFile file(path);
    const auto fail = [&](int e, const QString& reason) {
        if (error)
            *error = reason;
        file.close();
        QFile::remove(path);
        errno = e;
        return false;
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int e = errno;
        return fail(e, fileErrorText(e, FileUse::Writing, file.errorString()));
    }
    bool cut = false;
    if (const int e = injectedWriteError(&cut))
        return fail(e, fileErrorText(e));
    errno = 0;
    if (file.write(content) != content.size() || !file.flush()) {
        const int e = errno;
        return fail(e, fileErrorText(e, FileUse::Writing, file.errorString()));
    }
    file.close();
    return true;
}

void setWriteFaultForTests(std::optional<WriteFault> fault)
{
    faultState() = FaultState { fault, 0 };
}

} // namespace tvn::win
