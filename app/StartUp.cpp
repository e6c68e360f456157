#include "app/StartUp.h"

#include "app/AppState.h"
#include "db/Backup.h"
#include "db/MainDatabase.h"
#include "db/Settings.h"
#include "db/Upgrade.h"

#include "app/update/UpdateCheck.h"

#include <exception>

namespace tvn::app {

namespace {
    // Runs one step; whatever it throws, the sequence goes on.
    template <class F>
    void guarded(F&& f)
    {
        try {
            f();
        } catch (...) {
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
        db::RemoveLeftoverTempDirs();
        db::LoadSettings();
    };
    steps.checkUpdate = [](StartUpSplash& splash) {
        const UpdateOutcome outcome = CheckUpdate(
            [&splash](const QString& status) {
                UpdateStatusText = status;
                splash.setDBVersion(QString());
            },
            [&splash] { splash.bringToFront(); });
        return outcome == UpdateOutcome::EndProgram;
    };
    steps.openAndUpgrade = [](StartUpSplash& splash) {
        UpgradeOnSplash hooks(splash);
        db::OpenAndUpgradeDB();
    };
    steps.repairEnabled = [] { return db::RepairDBOnStartUp; };
    steps.repair = [] { db::RepairMainDataBase(); };
    return steps;
}

bool RunStartUpSequence(StartUpSplash& splash, const StartUpSteps& steps)
{
    guarded([&] { splash.Msg(startup::kMsgSettings); });
    guarded([&] {
        if (steps.loadSettings)
            steps.loadSettings();
    });
    bool endProgram = false;
    guarded([&] { endProgram = steps.checkUpdate && steps.checkUpdate(splash); });
    if (endProgram) {
        EndProgram();
        return false;
    }
    guarded([&] { splash.Msg(startup::kMsgOpening); });
    guarded([&] {
        if (steps.openAndUpgrade)
            steps.openAndUpgrade(splash);
    });
    // A click on the splash before this point skips the repair.
    guarded([&] {
        if (!splash.CancelDBCheck() && steps.repairEnabled && steps.repairEnabled()) {
            splash.Msg(startup::kMsgRepair);
            if (steps.repair)
                steps.repair();
        }
    });
    guarded([&] { splash.Msg(startup::kMsgDone); });
    return true;
}

} // namespace tvn::app
