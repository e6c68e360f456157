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
// starts from a new file, each in a process of its own: so the test program
// makes one beside itself ("<program>.fresh.tvn") and each test copies it.
// A program built after its copy was made makes it again; two tests making
// it at once each write a file of their own and rename it into place whole.
// Where the copy cannot be made, the file is created as the program does.
inline void createFreshDatabase(const QString& path)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString made = program + QStringLiteral(".fresh.tvn");
    const QFileInfo madeInfo(made);
    if (program.isEmpty() || !madeInfo.exists()
        || madeInfo.lastModified() < QFileInfo(program).lastModified()) {
        const QString part = made + QStringLiteral(".%1.part").arg(::getpid());
        QFile::remove(part);
        try {
            db::createNewDatabase(part);
        } catch (...) {
            QFile::remove(part);
            db::createNewDatabase(path);
            return;
        }
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(made).constData()) != 0) {
            QFile::remove(part);
            db::createNewDatabase(path);
            return;
        }
    }
    if (QFile::exists(path) || !QFile::copy(made, path))
        db::createNewDatabase(path); // names the file that is in the way, or why it cannot be written
}

} // namespace tvn::test
