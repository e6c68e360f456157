#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tvn::test {

// The bytes of a file; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a file whole (replacing it); the test fails when that is not possible.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every name in folder, hidden ones (temporary files) included, sorted.
inline QStringList namesIn(const QString& folder)
{
    QStringList names
        = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The files under folder that this process still holds open although they
// were deleted, by their paths below folder: the disk does not get their
// space back while it does.
inline QStringList deletedFilesHeldOpenUnder(const QString& folder)
{
    const QString under = QFileInfo(folder).canonicalFilePath() + u'/';
    const QLatin1String deleted(" (deleted)");
    const QDir fds(QStringLiteral("/proc/self/fd"));
    QStringList held;
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        if (link.startsWith(under) && link.endsWith(deleted))
            held << link.sliced(under.size()).chopped(deleted.size());
    }
    return held;
}

} // namespace tvn::test
