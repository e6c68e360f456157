#include "app/SplashPicture.h"

#include <QDir>

namespace tvn::app {

QStringList splashPictureFiles(const QString& appPath)
{
    QStringList files;
    // The file system's own order, as the directory listing gives it; the
    // pattern is matched without regard to case, as on the Windows version.
    QDir dir(QDir(appPath).filePath(QStringLiteral("img")));
    if (!dir.exists())
        return files;
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Unsorted);
    for (const QString& name : dir.entryList()) {
        if (name.startsWith(QLatin1String("tvcimg"), Qt::CaseInsensitive)
            && name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            files << dir.filePath(name);
    }
    return files;
}

int chooseSplashPicture(int count, const std::function<double()>& random01)
{
    if (count <= 0)
        return -1;
    int i = 0;
    while (i + 1 < count && random01() >= 0.5)
        ++i;
    return i;
}

} // namespace tvn::app
