#pragma once

#include "db/Settings.h"

#include <QString>
#include <functional>

namespace tvn::db {

// The program context: the state the whole process shares.
//
// - ProgramContext below owns the program-level state that several layers
//   read or that the program installs at start: the settings value, the
//   settings file's path, the update check's status text, the ender and the
//   beep. Screens and prints read the settings through settings().
// - A seam or a piece of state that belongs to one module stays beside that
//   module (the message-box service in platform/win, the clock in
//   platform/types, DbFilePath and AppPath in MainDatabase.cpp, the hold time
//   of the splash ...) and registers its reset there (platform/types/Seams.h).
// - This context registers its own reset the same way, so one call,
//   tvn::resetSeamsForTests(), puts everything back; the test mains make it
//   before each test. A test sets what it needs through programContext()
//   and never puts anything back by hand.
//
// New state goes here, with its default in the member's initialiser, when
// several layers share it; otherwise it stays in its module with a SeamReset
// beside it. The program is one thread: nothing here is locked.
//
// Layering: platform/ knows nothing of this context; the layers above db/
// reach it through programContext().

// The program's ender: leaves the process at once with exit code 0, without
// running destructors; the windows and the database connections go as they
// are, as when the process is killed. Nothing is left half-written by this:
// the database keeps its journal and the settings file is replaced by rename.
[[noreturn]] void LeaveProcess();

struct ProgramContext {
    // The settings, read whole by LoadSettings.
    Settings settings;
    // The settings file, set by GetIniFileName.
    QString IniFilePath;
    // Test seam: when not empty, GetIniFileName gives this path.
    QString iniFilePathForTests;
    // The status of the last update check ("更新チェック中..." while it runs);
    // the splash and the About box show it. Kept until the next start-up.
    QString UpdateStatusText;
    // The beep of SetSearchByInsdNo; the program installs QApplication::beep.
    // Without one nothing sounds.
    std::function<void()> beep;
    // What EndProgram calls once it has counted the call. A test starts with
    // none (the reset before each test clears it), so that EndProgram only
    // counts and returns.
    std::function<void()> ender = &LeaveProcess;
    // How often EndProgram has been called.
    int endRequests = 0;
};

// The one context of the process.
ProgramContext& programContext();

// The settings (read-only); tests change them through programContext().
inline const Settings& settings()
{
    return programContext().settings;
}

// Ends the program at once through the context's ender: every window goes
// without its own closing checks. Returns only when a test's ender (or none)
// is installed.
void EndProgram();
// True once EndProgram has been called: what would have asked the user again
// (the database error box) gives up instead.
inline bool ProgramEnding()
{
    return programContext().endRequests > 0;
}

} // namespace tvn::db
