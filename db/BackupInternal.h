#pragma once

#include <QFile>
#include <QString>

// Helpers shared by the backup and restore sources; not for other callers.
namespace tvn::db::backup_detail {

// Copies source (a file no connection of ours has open) to a temporary file
// beside target, syncs it and renames it over target. False with *error;
// target is then as before.
[[nodiscard]] bool copyFileAtomically(const QString& source, const QString& target, QString* error);

// Opens file for reading; false with "ファイル '...' を開けません (cause)" in
// *error, the cause as the file layer tells it.
[[nodiscard]] bool openToRead(QFile& file, QString* error);

// Why file could not be made or written: the folder it was to be written
// in (so a full disk is told with the folder whose disk it is), its name
// and the cause.
QString writeFailure(const QString& file, const QString& cause);

// Why a read of file (opened by openToRead) came back short, given the errno
// it left (cleared before the read): its cause, or that the file changed
// while it was read when the read failed on none.
QString readFailure(const QFile& file, int error);

// Shows or clears the wait cursor through the installed handler.
void waitCursor(bool busy);

// Whether two paths name the same existing file.
bool sameFile(const QString& a, const QString& b);

// Marks a step of the work where a crash must leave every file whole (a
// chunk or a piece written, a file renamed into place); runs the test hook.
void backupStep();

// The joining of the pieces of a divided backup, with why it stopped.
struct JoinResult {
    enum Status {
        Joined, // path holds the whole file (or, for a set without
                // set file, the pieces found)
        FirstPieceMissing, // not even the first piece was found (nothing shown)
        Refused, // the pieces are not one whole set (shown)
        Failed, // a file could not be read or written (shown)
    };
    Status status = Failed;
    QString path; // the joined file
    QString firstPiece; // the path of the first piece looked for
};
JoinResult joinPieces(const QString& folder, const QString& chosenPiece);

// VB's error numbers for the file errors the messages show.
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrFileAccess = 75;
inline constexpr int kErrPathNotFound = 76;

} // namespace tvn::db::backup_detail
