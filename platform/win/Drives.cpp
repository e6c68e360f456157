/*
 * Climbs from a path to its nearest existing ancestor, then computes the free space from what
 * statvfs reports for that folder.
 */
#include "platform/win/Drives.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace tvn::win {

namespace {

// The nearest existing folder at or above path, made absolute and canonical.
QString existingFolder(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // The root is its own parent, so the climb ends here instead of looping forever.
        if (parent == info.absoluteFilePath())
            return {};
        info = QFileInfo(parent);
    }
    const QString canonical = info.isDir() ? info.canonicalFilePath() : info.canonicalPath();
    return canonical;
}

} // namespace

qint64 freeBytes(const QString& path)
{
    const QString folder = existingFolder(path);
    if (folder.isEmpty())
        return -1;
    struct statvfs st { };
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // f_bavail counts units of f_frsize: 1,000 of them at 4,096 give 4,096,000 bytes.
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

} // namespace tvn::win
