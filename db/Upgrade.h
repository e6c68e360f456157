#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tvn::db {

// Brings the schema of an open database up to the current version by running
// the upgrade steps, oldest first, each with its own test. db is handed to
// every step and may come back as another connection (a step that compacts
// reopens the file). Returns the stored version read again at the end, or
// "ﾊﾞｰｼﾞｮﾝ不明" when the file has no readable version row; the same text is
// passed to the showVersion hook (the splash shows it after "DB:").
// Each step runs in one transaction together with its version row, committed
// when the step ends; a step that compacts does so last, after that commit.
// So a run killed at any point leaves every step either done or not begun,
// and the next start resumes to the same end as an uninterrupted run.
// A commit or a compaction that fails ends the run: no later step runs and
// no later version is written, so the next start tries again.
QString UpgradeDataBase(dao::DatabasePtr& db);

// Versions compare as texts, character code by character code; a prefix is
// the smaller ("3." < "3.00.00", "2.01.03b" < "2.01.04", "4.00.01" <
// "4.00.01a" < "4.00.02").
inline bool versionBelow(const QString& stored, const QString& version)
{
    return stored < version;
}
inline bool versionAtMost(const QString& stored, const QString& version)
{
    return stored <= version;
}

// What the upgrade reaches outside the database. Every member may be empty.
struct UpgradeHooks {
    // The splash window's status line (FixWeeklyPlanViewIndex is the only
    // step that writes one).
    std::function<void(const QString& text)> showStatus;
    // The splash window's database version, set once at the end of a run.
    std::function<void(const QString& version)> showVersion;
    // The offer to create missing patient receipts, run by UpdateDB_2_01_04
    // after its history check, once the step's work is committed. It may
    // replace the connection.
    std::function<void(dao::DatabasePtr& db)> offerReceipts;
    // The compaction the steps use; CompactMainDataBase when empty. A
    // replacement must behave like it: close db, compact, reopen into db, and
    // throw on failure.
    std::function<void(dao::DatabasePtr& db)> compact;
    // Called right after each version write ("version 2.00.00") and right
    // after the work of a step is committed ("commit UpdateDB_2_00_00"). A
    // test ends the run there, by throwing something that is not a
    // std::exception or by ending the process, to see that the next start
    // reaches the same end as an uninterrupted run.
    std::function<void(const QString& point)> checkpoint;
};

// Installs the hooks (process-wide); returns the ones they replace.
UpgradeHooks setUpgradeHooks(UpgradeHooks hooks);
const UpgradeHooks& upgradeHooks();

} // namespace tvn::db
