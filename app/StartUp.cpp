#include "app/StartUp.h"

#include "app/Log.h"
#include "db/Backup.h"
#include "db/Log.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/TempFolders.h"
#include "db/Upgrade.h"
#include "platform/win/MsgBox.h"

#include "app/update/UpdateCheck.h"

#include <exception>

namespace tvn::app {

namespace {
// Runs one step; whatever it throws is logged with the step's name and
// the sequence goes on.
template <class F> void guarded(const char* step, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "start-up:" << step << "failed:" << db::failureText(e);
    } catch (...) {
        qCWarning(lcApp) << "start-up:" << step << "failed";
    }
}

// Shows the upgrade's status line and final version on the splash while
// the database is opened, and puts the previous hooks back afterwards.
class UpgradeOnSplash {
public:
    explicit UpgradeOnSplash(StartUpSplash& splash)
    {
        db::UpgradeHooks hooks = db::upgradeHooks();
        saved_ = hooks;
        hooks.showStatus = [&splash](const QString& text) { splash.Msg(text); };
        hooks.showVersion = [&splash](const QString& version) { splash.setDBVersion(version); };
        db::setUpgradeHooks(std::move(hooks));
    }
    ~UpgradeOnSplash()
    {
        db::UpgradeHooks hooks = db::upgradeHooks();
        hooks.showStatus = saved_.showStatus;
        hooks.showVersion = saved_.showVersion;
        db::setUpgradeHooks(std::move(hooks));
    }
    UpgradeOnSplash(const UpgradeOnSplash&) = delete;
    UpgradeOnSplash& operator=(const UpgradeOnSplash&) = delete;

private:
    db::UpgradeHooks saved_;
};
}

StartUpSteps defaultStartUpSteps()
{
    StartUpSteps steps;
    steps.loadSettings = [] {
        // What killed runs left: the backups' folders, the copies of data
        // staged for a run and the files of an update check.
        db::RemoveLeftoverTempDirs();
        db::RemoveLeftoverStagingFolders();
        RemoveLeftoverUpdateFiles();
        db::LoadSettings();
    };
    steps.checkUpdate = [](StartUpSplash& splash) {
        const UpdateOutcome outcome = CheckUpdate(
            [&splash](const QString& status) {
                db::programContext().UpdateStatusText = status;
                splash.setDBVersion(QString());
            },
            [&splash] { splash.bringToFront(); });
        return outcome == UpdateOutcome::EndProgram;
    };
    steps.openAndUpgrade = [](StartUpSplash& splash) {
        UpgradeOnSplash hooks(splash);
        db::OpenAndUpgradeDB();
    };
    steps.repairEnabled = [] { return db::StartUpCheckDue(); };
    steps.repair = [] {
        dao::DBEngine::RepairOutcome outcome;
        // Logs its own failures; the start goes on with the file as it is.
        if (db::RepairMainDataBase(&outcome) && outcome.rebuilt)
            win::MsgBox(db::RepairOutcomeText(outcome), win::vbExclamation);
    };
    return steps;
}

bool RunStartUpSequence(StartUpSplash& splash, const StartUpSteps& steps)
{
    guarded("the status line", [&] { splash.Msg(startup::kMsgSettings); });
    guarded("reading the settings", [&] {
        if (steps.loadSettings)
            steps.loadSettings();
    });
    bool endProgram = false;
    guarded("the update check", [&] { endProgram = steps.checkUpdate && steps.checkUpdate(splash); });
    if (endProgram) {
        db::EndProgram();
        return false;
    }
    guarded("the status line", [&] { splash.Msg(startup::kMsgOpening); });
    guarded("opening and upgrading the database", [&] {
        if (steps.openAndUpgrade)
            steps.openAndUpgrade(splash);
    });
    // A click on the splash before this point skips the repair.
    guarded("the repair", [&] {
        if (!splash.CancelDBCheck() && steps.repairEnabled && steps.repairEnabled()) {
            splash.Msg(startup::kMsgRepair);
            if (steps.repair)
                steps.repair();
        }
    });
    guarded("the status line", [&] { splash.Msg(startup::kMsgDone); });
    return true;
}

} // namespace tvn::app
