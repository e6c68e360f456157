#pragma once

#include "platform/dao/Dao.h"

namespace tvn {

// The program's one routine that opens the main database for the screens
// (db::OpenMainDataBase: it explains its own failures in a box and answers
// nullptr when the user gives up). db/ sits above common/, so db installs
// its routine here when the program is loaded (db/MainDatabase.cpp) and the
// screen helpers of common/ (RunOnMainDatabase in WindowUi.h) open through
// it without including db/.
using MainDatabaseOpener = dao::DatabasePtr (*)();

void setMainDatabaseOpener(MainDatabaseOpener opener);

// Opens through the installed routine; nullptr when none is installed (a
// program without db/ has no main database).
dao::DatabasePtr OpenMainDatabaseForScreens();

} // namespace tvn
