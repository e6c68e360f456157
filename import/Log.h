#pragma once

#include <QLoggingCategory>

namespace tvn::import {

// What the import passes over without a message box is written here
// ("tvn.import"), so it can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcImport)

} // namespace tvn::import
