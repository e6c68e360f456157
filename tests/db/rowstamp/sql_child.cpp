// Usage: tvn_sql_child <database file> <sql> [text parameter...]
//
// A colleague's change on another PC, for the tests of the saves that must
// not overwrite it: opens the database, runs the one statement with its
// parameters (texts; "<null>" for null) in a transaction of its own, prints
// "changed <rows>" and ends. On an error it prints "error <number>
// <description>" and ends with 1.

#include "platform/dao/Dao.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    using namespace tvn;
    try {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(QString::fromLocal8Bit(argv[1]));
        QList<Value> params;
        for (int i = 3; i < argc; ++i) {
            const QString p = QString::fromLocal8Bit(argv[i]);
            params << (p == u"<null>" ? Value() : Value(p));
        }
        dao::Transaction t(*db);
        db->Execute(QString::fromLocal8Bit(argv[2]), dao::dbFailOnError, params);
        const qint64 rows = db->RecordsAffected();
        t.commit();
        db->Close();
        std::cout << "changed " << rows << std::endl;
        return 0;
    } catch (const dao::Error& e) {
        std::cout << "error " << e.number() << ' ' << e.description().toStdString() << std::endl;
        return 1;
    }
}
