#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <functional>

namespace tvn::db {

// Full path of the database file, settled at every start from the setting
// TvnPath (default data.tvn in the program's folder). Every opening uses it.
extern QString DbFilePath;
// 1 for a nursing station's database, 0 for a care-management office's.
extern int UserFacTypeFlag;

// The program's folder (where the ini file, data.tvn and empty.tvn live).
QString AppPath();
void setAppPathForTests(const QString& path); // "" returns to the real one

// Settles DbFilePath and UserFacTypeFlag, removes the database copies an
// earlier run left (RemoveLeftoverDatabaseCopies) and brings the schema up
// to date. Shows nothing itself; a missing file is reported by the later
// openings.
void OpenAndUpgradeDB();
// Removes the full copies of the database (every patient's data) that a
// compaction, repair or restore killed midway left beside DbFilePath: the
// compaction's "<file>_<yyyyMMddHHmmss>.tmp" and the database layer's
// "<file>.<step>-<pid>-<n>.tmp". Not while any process has the file open,
// since a copy may then still be in the making. Answers the files removed;
// each is logged.
QStringList RemoveLeftoverDatabaseCopies();

// Opens DbFilePath (fileName is accepted for the callers' sake and not used).
// Failures go through ShowDBError with retry; nullptr when the user gives up.
dao::DatabasePtr OpenMainDataBase(const QString& fileName = {}, bool exclusive = false, bool readOnly = false,
    dao::Workspace* workspace = nullptr);

// Explains a failure to open the database: 4 to try again, 2 to give up.
// description is the error's own text, shown for numbers without a prompt.
int ShowDBError(int errNumber, const QString& title, const QString& description = {});

// The schema version ("" when no version row can be read); displayText gets
// the version or "ﾊﾞｰｼﾞｮﾝ不明".
QString GetDBVersion(dao::Database& db, QString* displayText = nullptr);
// Writes the version when the stored one is lower (or missing); true when
// written. The stored version never goes down.
[[nodiscard]] bool SetDBVersion(dao::Database& db, const QString& version);

// The program's version text, as "5.00.09".
QString GetAppVersion();
// major.minor(2 digits).revision(2 digits), then what a description of the
// form "v<version><suffix>" adds after its version digits.
QString FormatAppVersion(int major, int minor, int revision, const QString& fileDescription);

// Closes db, compacts the file and opens it again into db. Throws
// dao::Error on failure (3006 naming who has the file open while another
// process has it open); the original file is then left as it was and db is
// null.
void CompactMainDataBase(dao::DatabasePtr& db);
// Makes the file writable and, unless it lies on a network path, checks it
// and repairs a damaged one (RepairDatabaseFile); outcome gets what the
// repair did. False on failure, also when another process has the file open.
[[nodiscard]] bool RepairMainDataBase(dao::DBEngine::RepairOutcome* outcome = nullptr);
// Checks a database file (PRAGMA integrity_check) and rebuilds it from what
// can be read when it is damaged, keeping the damaged file beside it as
// "<file>_<yyyymmddhhnnss>.damaged". Throws dao::Error.
[[nodiscard]] dao::DBEngine::RepairOutcome RepairDatabaseFile(const QString& path);
// What the user is told after a repair that rebuilt the file ("" when the
// file was sound).
QString RepairOutcomeText(const dao::DBEngine::RepairOutcome& outcome);
// The start checks the file only after a session that did not end cleanly
// (killed, or its computer stopped: see DBEngine::TakeUncleanEnd) and while
// the setting RepairDBOnStartUp is on; reading the whole file on every start
// would make the start grow with the file.
[[nodiscard]] bool StartUpCheckDue();

// The settings screen that the error box offers, shown modally (the
// program installs it). The error box ends the program through EndProgram
// (ProgramContext.h).
void setSettingsScreenOpener(std::function<void()> opener);

} // namespace tvn::db
