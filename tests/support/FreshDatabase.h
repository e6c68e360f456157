#pragma once

#include "db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace tvn::test {

// A new database at path, the same bytes db::createNewDatabase writes.
// Making the tables, their rules and the shipped rows takes some 0.2 s of
// CPU (several times that under the sanitizers), and nearly every test
// starts from a new file, each in a process of its own: so the file is
// copied from made, which is made first when it is missing or older than
// the test program (a build since). Two tests making it at once each write
// a file of their own and rename it into place whole. Where the copy cannot
// be made, the file is created as the program does.
inline void createFreshDatabaseFrom(const QString& made, const QString& path)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty() || QFile::exists(path)) {
        db::createNewDatabase(path); // names the file that is in the way
        return;
    }
    const QFileInfo madeInfo(made);
    if (!madeInfo.exists() || madeInfo.lastModified() < QFileInfo(program).lastModified()) {
        const QString part = made + QStringLiteral(".%1.part").arg(::getpid());
        QFile::remove(part);
        bool placed = false;
        try {
            db::createNewDatabase(part);
            placed
                = std::rename(QFile::encodeName(part).constData(), QFile::encodeName(made).constData()) == 0;
        } catch (...) {
        }
        if (!placed) {
            QFile::remove(part);
            db::createNewDatabase(path);
            return;
        }
    }
    if (!QFile::copy(made, path)) {
        QFile::remove(path);
        db::createNewDatabase(path);
    }
}

// The test program keeps its copy beside itself ("<program>.fresh.tvn").
inline void createFreshDatabase(const QString& path)
{
    createFreshDatabaseFrom(QCoreApplication::applicationFilePath() + QStringLiteral(".fresh.tvn"), path);
}

} // namespace tvn::test
