#pragma once

#include <QString>
#include <functional>

namespace tvn::app {

// The status text of the last update check ("更新チェック中..." while it runs);
// the splash and the About box show it. Kept until the next start-up run.
extern QString UpdateStatusText;

// Ends the program at once: every window goes without its own closing
// checks. The running program leaves the process immediately; tests install
// an ender that records the call and returns.
void EndProgram();
// Installs the ender (an empty function returns to the real one).
void setProgramEnderForTests(std::function<void()> ender);

} // namespace tvn::app
