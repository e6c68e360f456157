#pragma once

#include "db/Settings.h"

#include <QList>
#include <QString>

namespace tvn::db {

// What the settings and maintenance screen edits: the database path and the
// settings value, loaded from the program context, edited by the screen and
// written back whole.
struct SettingValues {
    QString TvnPath; // the database path, written as TvnPath
    Settings settings;
};

// The values the screen loads: DbFilePath and the context's settings.
SettingValues CurrentSettingValues();

// Writes the screen's keys into the context's IniFilePath (SaveSettings) and
// stores UpdateCheckMode in the context's settings at once. True only when
// every write succeeded.
[[nodiscard]] bool WriteSettingValues(const SettingValues& values);

// The line types of the usage voucher list: caption and number, in the
// order the list shows them.
struct LineTypeItem {
    QString caption;
    int value;
};
const QList<LineTypeItem>& lineTypeItems();
// The list entry of a line type; the first entry when none has it.
int lineTypeIndexOf(int lineType);

// The update-check list: caption and mode, in the order shown.
struct UpdateCheckItem {
    QString caption;
    int mode;
};
const QList<UpdateCheckItem>& updateCheckItems();
// The screen's state for a mode: the box is ticked for -1, 0 and 1 (the
// list is enabled only then); the list entry whose mode equals it (-1 when
// none, 2 included).
struct UpdateCheckState {
    bool checked;
    int listIndex;
};
UpdateCheckState updateCheckStateOf(int mode);
// The mode the screen shows: 2 when the box is clear; 0 when it is ticked
// and no entry is chosen; else the entry's mode.
int updateCheckModeOf(bool checked, int listIndex);

// A path on another computer ("\\server\..." or "//server/..."): restore is
// not offered for it.
bool isNetworkDbPath(const QString& path);

// Compacts the database file at path in place: into a temporary file beside
// it ("<path>_<yyyymmddhhnnss>.tmp"), which is then renamed over the file.
// Throws dao::Error (3006 naming who has it open while another process has
// it open); the file is then as it was.
void CompactDatabaseFile(const QString& path);

} // namespace tvn::db
