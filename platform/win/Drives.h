#pragma once

#include <QString>

namespace tvn::win {

// Free bytes available to this user on the file system that holds path (a
// file or a folder; the nearest existing folder above a missing path is
// asked). -1 when it cannot be found out.
qint64 freeBytes(const QString& path);

} // namespace tvn::win
