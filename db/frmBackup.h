#pragma once

#include <functional>

class QWidget;

namespace tvn::db {

// The click of the settings screen's cmdBackUp(index): index 0 backs up,
// 1 restores. Pops up the kind menu (mnuBackup) below anchor, then runs the
// chosen backup or restore with the wait cursor. True when a restore
// replaced the database file (the screen then sets its database-changed
// flag).
bool cmdBackUp_Click(int index, QWidget* anchor);

// Pops up the kind menu below anchor; the chosen kind, or -1 without a choice.
int PopupBackupMenu(bool restore, QWidget* anchor);

// Test seam: answers the menu instead of popping it up (an empty function
// returns to the real menu).
void setBackupMenuChooserForTests(std::function<int(bool restore)> chooser);

} // namespace tvn::db
