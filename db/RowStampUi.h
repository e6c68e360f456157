#pragma once

#include "db/RowStamp.h"

namespace tvn::db {

// Tells the user that a save wrote nothing because another PC changed the
// stored rows (StampCheck::Changed) or stored the new record's key
// (StampCheck::Taken), and asks whether the screen should read the stored
// rows again: true on Yes (the screen reloads), false on No (the screen
// keeps what it shows). Saved asks nothing and answers false.
bool AskReloadAfterRefusedSave(StampCheck check);

// The texts of the question.
QString RefusedSaveText(StampCheck check);
QString RefusedSaveTitle();

} // namespace tvn::db
