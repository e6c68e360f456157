#pragma once

#include <QLoggingCategory>

namespace tvn::db {

// Failures this layer passes over without a message box are written here
// ("tvn.db"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace tvn::db
