#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tvn::db {

// Folders that hold files only while a run of this program uses them: the
// backups' "$temp_" folders in the program's folder and the staging folders
// in the system's temporary folder (the import's copy of a source). The
// process that uses such a folder holds a lock (flock) on a lock file inside
// it, with who holds it written in the file (host, user, process id, since
// when). The kernel drops the lock when the process ends, however it ends:
// a folder whose lock is free was left behind by a program that was killed.

// The lock file inside each such folder.
inline constexpr char kFolderLockName[] = ".lock";

// Creates the lock file in a folder just made and takes its lock; false
// (logged) when it cannot. Held until ReleaseFolder or the end of the process.
bool HoldFolder(const QString& dir);
void ReleaseFolder(const QString& dir);

// The leftovers one kind of folder may leave.
struct LeftoverFolders {
    QString parent; // the folder they stand in
    QString glob; // their names, roughly, for the listing ("$temp_*")
    QRegularExpression name; // their names, exactly
    // A folder without a lock file (made before folders were locked, or left
    // between its creation and its lock) is taken as left behind only when
    // nothing has changed in it for this long.
    qint64 unlockedAgeSecs = 0;
    // Only folders that belong to this user (in a folder that every user
    // shares): others' folders are not this program's to look into.
    bool ownOnly = false;
};
// Removes the folders of that kind whose lock no running program holds. A
// link is never followed and a folder that holds folders is not this
// program's: both are left alone. Logs what it removes and what it leaves
// ("tvn.db"); answers the folders removed.
QStringList RemoveLeftoverFolders(const LeftoverFolders& which);

// A folder in the system's temporary folder (QDir::tempPath()) for a copy
// that a run makes of data: "tvn-<kind>-XXXXXX", readable by this user
// alone, held while the object lives and removed with all its files when it
// goes. A killed program's leftover goes with RemoveLeftoverStagingFolders.
class StagingFolder {
public:
    // kind: lower-case letters ("import").
    explicit StagingFolder(const QString& kind);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // False when the folder could not be made or held (logged).
    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    QString filePath(const QString& name) const;

private:
    QString path_;
};

// Removes the staging folders of every kind that killed programs of this
// user left in the system's temporary folder: those whose lock no running
// program holds, and those without a lock file unchanged for an hour.
// Called at start and before a run makes a folder of its own. Answers the
// folders removed.
QStringList RemoveLeftoverStagingFolders();

} // namespace tvn::db
