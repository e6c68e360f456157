#pragma once

#include <QLoggingCategory>

namespace tvn::dao {

// Failures this layer passes over without a message box are written here
// ("tvn.dao"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcDao)

} // namespace tvn::dao
