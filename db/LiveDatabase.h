#pragma once

#include <QtGlobal>

namespace tvn::db {

// Which database file the rows held in memory came from. Every cache of
// database rows (the public-expense kinds, the service-type names, ...)
// remembers the generation it was read under and reads again when it has
// changed: the generation changes whenever the live file is replaced
// (restore, repair, compaction) and whenever DbFilePath names another file
// (the settings screen, a start).
quint64 LiveDatabaseGeneration();

// Called by every operation that puts a new file in the place of the live
// one, once it is in place (a failed one leaves the old file as it was).
void NoteLiveDatabaseReplaced();

} // namespace tvn::db
