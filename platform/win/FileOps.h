#pragma once

#include <QString>

namespace tvn::win {

// Puts source in the place of target in one step: source is flushed to disk,
// renamed over target (which need not exist) and the folder is synced, so a
// crash leaves either the old or the new file, never a half-written one.
// Both must lie in the same folder or file system. False on failure, with
// target untouched.
bool replaceFile(const QString& source, const QString& target);

// Flushes a written file to disk.
bool syncFile(const QString& path);

} // namespace tvn::win
