#pragma once

#include <QString>
#include <functional>

namespace tvn::app {

// What the start-up sequence shows its progress on: the splash window, or a
// test's stand-in.
class StartUpSplash {
public:
    virtual ~StartUpSplash() = default;
    // One status line, held on the screen for at least the hold time.
    virtual void Msg(const QString& text) = 0;
    // True once the user pressed a mouse button on the splash.
    virtual bool CancelDBCheck() const = 0;
    // Rebuilds the version label ("" refreshes the update status line).
    virtual void setDBVersion(const QString& version) = 0;
    virtual void bringToFront() = 0;
};

// The status lines of the start-up, in the order they appear.
namespace startup {
inline const QString kMsgSettings = QStringLiteral("設定を取得しています...");
inline const QString kMsgOpening = QStringLiteral("データベースを開いています...");
inline const QString kMsgRepair = QStringLiteral("データベースを調査しています...");
inline const QString kMsgDone = QStringLiteral("終了しました");
}

// The work of each step, replaceable for tests. defaultStartUpSteps() gives
// the program's own: LoadSettings, the update check, OpenAndUpgradeDB (with
// the upgrade's status line and version shown on the splash), the check
// after a session that did not end cleanly (StartUpCheckDue) and
// RepairMainDataBase, which tells the user when it rebuilt the file.
struct StartUpSteps {
    std::function<void()> loadSettings;
    // True when the program must end (the updater has been started).
    std::function<bool(StartUpSplash& splash)> checkUpdate;
    std::function<void(StartUpSplash& splash)> openAndUpgrade;
    std::function<bool()> repairEnabled;
    std::function<void()> repair;
};
StartUpSteps defaultStartUpSteps();

// The sequence behind the splash: settings, update check, opening and
// upgrade, the repair unless the splash was clicked, and the last line. An
// error in a step is logged and the next step runs. Returns false when the
// update check ended the program (EndProgram has been called).
bool RunStartUpSequence(StartUpSplash& splash, const StartUpSteps& steps = defaultStartUpSteps());

} // namespace tvn::app
