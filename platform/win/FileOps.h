#pragma once

#include "platform/types/FileCause.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <optional>

namespace tvn::win {

// The causes of failed file calls (FileCause.h), as this layer's callers
// name them.
using tvn::fileErrorText;
using tvn::FileUse;

// Puts source in the place of target in one step: source is flushed to disk,
// renamed over target (which need not exist) and the folder is synced, so a
// crash leaves either the old or the new file, never a half-written one.
// Both must lie in the same folder or file system. False on failure, with
// target untouched.
bool replaceFile(const QString& source, const QString& target);

// Flushes a written file to disk.
bool syncFile(const QString& path);

// Whether path names an existing file (a folder is none); false for "".
bool isExistingFile(const QString& path);

// A file written whole in place of a path. The bytes go to a temporary file
// beside the path; commitOrCancel() renames it over the path only when every
// write, the flush of the buffered bytes and the sync to disk succeeded. On
// any failure, and when the object goes away uncommitted, the temporary file
// is removed and the path keeps its old bytes. (QSaveFile alone does not do
// this: its commit() passes over a failed final flush, as on a full disk, and
// answers true for a cut-off file.)
//
// Callers may write, seek and resize through the QSaveFile interface; a write
// that fails makes the commit fail even when its result went unchecked.
class SafeFile : public QSaveFile {
public:
    explicit SafeFile(const QString& path);

    // Opens the temporary file for writing; false with the reason in error.
    bool openForWriting(QString* error = nullptr);
    // Flushes, syncs and renames over the path; false with the reason in
    // error (and the failure's errno in errno), the temporary file then
    // removed and the path unchanged.
    bool commitOrCancel(QString* error = nullptr);
    // Drops what was written: the temporary file is removed now.
    void cancel();
    // The reason of the first failure, or "" while nothing failed, as
    // fileErrorText tells it.
    QString failure() const { return failure_; }

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    // Keeps the first failure: its errno (0 when the failed call set none,
    // and qtText, the call's own text, tells it) and its reason.
    void remember(int errnoValue, const QString& qtText);
    bool fail(int errnoValue, const QString& qtText, QString* error);
    QString failure_;
    int failureErrno_ = 0;
};

// Replaces path by content through SafeFile; false with the reason in error.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

// Writes a scratch file that lives only as long as the run that reads it
// back (work files): in place and without the disk syncs of
// writeFileAtomically, a crash may leave it cut off. A failed write removes
// the file and gives the reason as writeFileAtomically tells it; false
// then.
bool writeScratchFile(const QString& path, const QByteArray& content, QString* error = nullptr);

// Test seam: makes the writes of SafeFile fail in this process as they do on a
// full disk. Counting starts when the fault is installed and runs over every
// SafeFile; nullopt removes it.
struct WriteFault {
    int failWrite = 0; // this write (1 = the first) and every later one fail; 0: none
    // This write (1 = the first) comes out short as on a real full disk (part
    // of the bytes written, no error set on the file, errno set) and every
    // later one fails; 0: none.
    int shortWrite = 0;
    bool failFlush = false; // the flush before the commit fails
    bool failSync = false; // the sync to disk before the commit fails
    int error = ENOSPC; // the errno reported
};
void setWriteFaultForTests(std::optional<WriteFault> fault);

} // namespace tvn::win
