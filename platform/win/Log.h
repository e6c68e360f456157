#pragma once

#include <QLoggingCategory>

namespace tvn::win {

// Failures this layer passes over without a message box are written here
// ("tvn.win"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcWin)

} // namespace tvn::win
