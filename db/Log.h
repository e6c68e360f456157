#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace tvn::db {

// Failures this layer passes over without a message box are written here
// ("tvn.db"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

// What a caught exception says, for the log: a database error's number and
// description ("3024: ..."), else its what().
QString failureText(const std::exception& e);

} // namespace tvn::db
