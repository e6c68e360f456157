#pragma once

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace tvn::test {

// The name whose lookup the preloaded library (tests/support/SlowLookup.c)
// makes slow.
inline const QString kSlowName = QStringLiteral("slow.test");

// How the lookup of kSlowName goes: it takes ms milliseconds, then answers
// address (127.0.0.1 where none is given: addresses separated by commas,
// the answers of the lookups in turn by "|", the last one for every lookup
// after), or fails as an unknown name; or the first lookup fails with the
// code failFirst names ("EAI_AGAIN") and the later ones answer.
struct SlowLookup {
    int ms = 0;
    bool fails = false;
    QString address = {};
    QString failFirst = {};
};

// The environment of a child program with the slow lookup preloaded, which
// counts its lookups of kSlowName into countFile ("" for none).
inline QProcessEnvironment slowLookupEnvironment(SlowLookup lookup, const QString& countFile = {})
{
    const QString here = QCoreApplication::applicationDirPath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), here + QStringLiteral("/libtvn_test_slow_lookup.so"));
    env.insert(QStringLiteral("TVN_SLOW_LOOKUP_MS"), QString::number(lookup.ms));
    if (lookup.fails)
        env.insert(QStringLiteral("TVN_SLOW_LOOKUP_FAILS"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("TVN_SLOW_LOOKUP_FAILS"));
    env.insert(QStringLiteral("TVN_SLOW_LOOKUP_ADDRESS"), lookup.address);
    env.insert(QStringLiteral("TVN_SLOW_LOOKUP_FAIL_FIRST"), lookup.failFirst);
    if (countFile.isEmpty())
        env.remove(QStringLiteral("TVN_SLOW_LOOKUP_COUNT"));
    else
        env.insert(QStringLiteral("TVN_SLOW_LOOKUP_COUNT"), countFile);
    return env;
}

// The lookups of kSlowName counted into countFile.
inline int slowLookups(const QString& countFile)
{
    QFile f(countFile);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

// What a child program left: each line of its output by its first word (the
// rest of the line; a later line of the same word counts), its error output
// and the lookups of kSlowName it began.
struct ChildOutput {
    QMap<QString, QString> lines;
    QString errors;
    bool ended = false; // within the time given
    int lookups = 0;

    QString operator[](const QString& word) const { return lines.value(word); }
    qint64 number(const QString& word) const
    {
        bool ok = false;
        const qint64 n = lines.value(word).toLongLong(&ok);
        return ok ? n : -1;
    }
};

// Runs the test program `name` built beside the test, with args and the slow
// lookup preloaded, and waits at most 20 s for its end in this thread's
// event loop, so that a local server of the test answers it meanwhile.
inline ChildOutput runWithSlowLookup(const QString& name, const QStringList& args, SlowLookup lookup)
{
    const QString here = QCoreApplication::applicationDirPath();
    const TempDir counts;
    const QString countFile = counts.file(QStringLiteral("lookups"));
    QProcess child;
    child.setProcessEnvironment(slowLookupEnvironment(lookup, countFile));
    QEventLoop wait;
    QObject::connect(&child, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);
    child.start(here + u'/' + name, args);
    if (child.state() != QProcess::NotRunning)
        wait.exec();
    ChildOutput out;
    out.ended = child.state() == QProcess::NotRunning;
    child.kill();
    child.waitForFinished();
    const QStringList lines
        = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype blank = line.indexOf(u' ');
        out.lines.insert(line.left(blank), blank < 0 ? QString() : line.mid(blank + 1));
    }
    out.errors = QString::fromUtf8(child.readAllStandardError());
    out.lookups = slowLookups(countFile);
    return out;
}

} // namespace tvn::test
