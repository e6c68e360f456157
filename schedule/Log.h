#pragma once

#include <QLoggingCategory>

namespace tvn::schedule {

// Failures this layer passes over without a message box are written here
// ("tvn.schedule"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcSchedule)

} // namespace tvn::schedule
