#include <QCoreApplication>
#include <QString>

// The program's folder, for the settings tests that are built without the
// database layer.
namespace tvn::db {
QString AppPath() { return QCoreApplication::applicationDirPath(); }
}
