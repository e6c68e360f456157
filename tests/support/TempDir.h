#pragma once

#include <QString>
#include <QTemporaryDir>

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

} // namespace tvn::test
