#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tvn::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The system's temporary folder (TMPDIR, which QDir::tempPath() and the
// programs the test starts read) is the given folder while this lives.
class TempPathScope {
public:
    explicit TempPathScope(const QString& folder)
        : saved_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempPathScope()
    {
        if (saved_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_);
    }
    TempPathScope(const TempPathScope&) = delete;
    TempPathScope& operator=(const TempPathScope&) = delete;

private:
    QByteArray saved_;
};

} // namespace tvn::test
