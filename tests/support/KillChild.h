#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tvn::test {

// For the kill tests: starts the test program `name` (built beside the
// test) with args, waits until it has printed `lines` lines beginning with
// prefix, and kills it (SIGKILL) wherever it then is. Fails when the
// program ends or stays silent for ten seconds before.
inline ::testing::AssertionResult KillAfterLines(
    const QString& name, const QStringList& args, const QByteArray& prefix, int lines)
{
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + u'/' + name, args);
    for (int read = 0; read < lines;) {
        if (child.canReadLine()) {
            read += child.readLine().startsWith(prefix) ? 1 : 0;
        } else if (!child.waitForReadyRead(10000)) {
            child.kill();
            child.waitForFinished();
            return ::testing::AssertionFailure()
                << name.toStdString() << ": " << child.readAllStandardError().toStdString();
        }
    }
    child.kill();
    child.waitForFinished();
    return ::testing::AssertionSuccess();
}

} // namespace tvn::test
