#pragma once

#include <QString>

namespace tvn {

// What a file call was doing when it failed: one errno names another cause
// for a file being read than for one being made or written.
enum class FileUse { Reading, Writing };

// Why a file call failed, as the user is told, from the errno it left (0
// when it set none; Qt's file calls leave the errno of the system call that
// failed, so errno is cleared before the call and read right after it), in
// Japanese whatever the system's locale: the causes staff can act on (a full
// disk "ディスクの空き容量が不足しています。", a read-only place, no
// permission to read or to write, a missing file or folder, a file where a
// folder should be and a folder where a file should be, a name too long,
// the session's limit of file sizes) in words of their own, any other errno
// as a failure of the system with its number. A call that set no errno is
// told by systemText, its own text.
// Every layer that touches files tells its causes through this one table.
QString fileErrorText(int error, FileUse use = FileUse::Writing, const QString& systemText = {});

} // namespace tvn
