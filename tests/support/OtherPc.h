#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tvn::test {

// A colleague's change on another PC: runs one SQL statement with its text
// parameters ("<null>" for null) on the database file in another program,
// the test program tvn_sql_child beside the test (add it to the test's
// dependencies). Answers the number of rows changed, or -1 when the
// statement failed or the program did not run.
inline qint64 ChangeOnOtherPc(const QString& db, const QString& sql, const QStringList& params = {})
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_sql_child"),
        QStringList { db, sql } + params);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return out.startsWith(QStringLiteral("changed ")) ? out.mid(8).toLongLong() : -1;
}

} // namespace tvn::test
