#pragma once

#include <QLoggingCategory>

namespace tvn::app {

// Failures of the update check and the updater's download that are passed
// over without a message box are written here ("tvn.app.update").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

} // namespace tvn::app
