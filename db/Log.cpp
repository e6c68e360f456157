#include "db/Log.h"

namespace tvn::db {

Q_LOGGING_CATEGORY(lcDb, "tvn.db")

} // namespace tvn::db
