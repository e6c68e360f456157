#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace tvn::db {

// Backup and restore of the database file through a temporary folder in the
// program's folder. Every question goes through the message-box service and
// every file choice through the file-dialog service (platform/win).

// The kinds: the index of the item chosen in the backup or restore menu
// (item 2 is a separator).
enum BackupKind : int {
    BackupPlain = 0, // plain copy (.bak)
    BackupLzh = 1, // LZH archive (.lzh)
    BackupDivided = 3, // plain copy divided into pieces .b00, .b01, ...
    BackupLzhDivided = 4, // LZH archive divided into pieces .l00, .l01, ...
    BackupSecret = 5, // plain copy with the patients' personal data erased (.sbk)
};

// One item of the backup or restore popup menu (mnuBackupType(0..4), with
// mnuBackupSecret as kind 5). The separator has the caption "-".
struct BackupMenuItem {
    int kind = 0;
    QString caption;
    bool enabled = true;
    bool visible = true;
};
QList<BackupMenuItem> BackupMenuItems(bool restore);

// The backup of the chosen kind, from the file choice to the closing
// message. True when it completed; false when cancelled or failed (a
// failure has been shown).
[[nodiscard]] bool BackupDataBase(int kind);
// The restore of the chosen kind. True when the database file was replaced:
// the settings screen then sets its database-changed flag.
[[nodiscard]] bool RestoreDataBase(int kind);

// The settings screen's hidden archive command: the command line it shows
// (a "<DbFilePath>.lzh" "<DbFilePath>"), and the run of it, which packs a
// consistent copy of the database under its file name into that archive.
// RunArchiveCommand answers "" on success, else the archiver's error text.
QString ArchiveCommandLine();
QString RunArchiveCommand();

// The routines of the operations above, for tests and other callers.

// Creates "$temp_<yymmddhhnnss><00..99>" in the program's folder; "" when
// none could be created (shown).
QString MakeTempDir();
// Deletes the folder and its files, but only a folder that lies inside the
// program's folder (compared by whole path components); anything else is
// ignored. A failure is shown.
void RemoveTempDir(const QString& folder);
// Removes the temporary folders that runs killed midway left in the
// program's folder: only folders named as MakeTempDir names them whose lock
// no running program holds (a folder without a lock only when unchanged for
// a day). Logs what it removes and what it leaves; answers the folders
// removed. Called at start.
QStringList RemoveLeftoverTempDirs();
// Divides source into pieces "<target without extension>.<letter><nn>" of
// BackupFileCutSize bytes, numbered from firstIndex, asking before each, with
// the set file "<target without extension>.<letter>set" written beside each
// piece before it. Answers the last piece's number; 0 when the source was
// smaller than a piece (it is copied whole to target, unless the user refuses
// to overwrite target or gives up on the drive); kDivideCancelled when the
// user stopped; kDivideFailed when reading or copying failed (the error has
// been shown). A piece that cannot be written is shown and asked for again,
// so no piece is ever left out silently.
inline constexpr int kDivideCancelled = -1;
inline constexpr int kDivideFailed = -2;
int DivideFile(const QString& source, const QString& target, const QString& letter, int firstIndex);
// Copies source to target, asking before overwriting; true when target now
// holds source (true without copying when both name the same file).
[[nodiscard]] bool CopyFileWithConfirm(const QString& source, const QString& target);
// Joins the pieces that belong to the chosen piece into one file in folder;
// answers its path, "" when not even the first piece was found. DivideFile
// writes a set file beside the pieces (the size and SHA-256 of the whole and
// of each piece, under one random id); with it a piece that is not of the set
// counts as missing, and a set that is not whole is refused (shown, "").
// Pieces without a set file (written by earlier versions) are joined as
// found, and the checks of the restore decide.
QString JoinDividedFiles(const QString& folder, const QString& chosenPiece);
// Extracts *.tvn and *.zrb from the archive into folder and answers the
// database file to restore ("" when none, or the choice was cancelled).
QString GetUnpackedFileName(const QString& archive, const QString& folder);
// Erases the patients' personal data in the database file. True on success;
// a failure has been shown with its step.
[[nodiscard]] bool ErasePersonalInfo(const QString& file);

// Writes a consistent copy of the database file source into target through
// SQLite's backup API: into a temporary file beside target that is synced
// and renamed over it. False with *error on failure; target is then as before.
[[nodiscard]] bool SnapshotDatabase(const QString& source, const QString& target, QString* error = nullptr);

// The minimum schema version a restored file must carry.
inline constexpr char kMinRestoreVersion[] = "3.00.00";

// Test seam: runs at each step of a backup or restore where a crash must
// leave every file whole (an empty function removes it).
void setBackupStepHookForTests(std::function<void()> hook);

// Shows or clears the wait cursor (the screens install QApplication's
// override cursor; without a handler nothing is shown).
void setWaitCursorHandler(std::function<void(bool busy)> handler);

} // namespace tvn::db
