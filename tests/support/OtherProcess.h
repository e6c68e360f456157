#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tvn::test {

// Another program using a database file, as on another user's computer: the
// test program tvn_dao_lock_holder beside the test, holding the file (modes
// "hold-shared", "hold-exclusive", "hold-transaction", "write-loop") until it
// is finished or destroyed, replacing it in a loop until it is killed
// ("compact-loop", "restore-loop" with two files), or trying an opening once
// ("try-shared", "try-exclusive").
class OtherProcess {
public:
    // Starts the helper holding the database and waits until it has opened it.
    OtherProcess(const QString& db, const char* mode, const QStringList& files = {})
    {
        p_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_dao_lock_holder"));
        p_.setArguments(QStringList { db, QString::fromLatin1(mode) } + files);
        p_.start();
        p_.waitForStarted();
        while (!p_.canReadLine() && p_.waitForReadyRead(5000)) { }
        line_ = QString::fromUtf8(p_.readLine()).trimmed();
    }
    ~OtherProcess()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.write("\n");
            p_.closeWriteChannel();
            if (!p_.waitForFinished(5000))
                p_.kill();
            p_.waitForFinished();
        }
    }
    QString firstLine() const { return line_; }
    qint64 pid() const { return p_.processId(); }
    void kill()
    {
        p_.kill();
        p_.waitForFinished();
    }
    // Sends the line that ends the hold and answers what it printed after
    // its first line.
    QStringList finish()
    {
        p_.write("\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(20000))
            p_.kill();
        p_.waitForFinished();
        return QString::fromUtf8(p_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs the helper once and returns its answer ("ok" or "error <n> ...").
    static QString tryOpen(const QString& db, const char* mode)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_dao_lock_holder"),
            { db, QString::fromLatin1(mode) });
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QProcess p_;
    QString line_;
};

} // namespace tvn::test
