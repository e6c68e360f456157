#pragma once

#include <QLoggingCategory>

namespace tvn::masters {

// Failures this layer passes over without a message box are written here
// ("tvn.masters"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcMasters)

} // namespace tvn::masters
