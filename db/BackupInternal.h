#pragma once

#include <QString>

// Helpers shared by the backup and restore sources; not for other callers.
namespace tvn::db::backup_detail {

// Copies source (a file no connection of ours has open) to a temporary file
// beside target, syncs it and renames it over target. False with *error;
// target is then as before.
bool copyFileAtomically(const QString& source, const QString& target, QString* error);

// Shows or clears the wait cursor through the installed handler.
void waitCursor(bool busy);

// Whether two paths name the same existing file.
bool sameFile(const QString& a, const QString& b);

// VB's error numbers for the file errors the messages show.
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrFileAccess = 75;
inline constexpr int kErrPathNotFound = 76;

} // namespace tvn::db::backup_detail
