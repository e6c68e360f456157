// Usage: tvn_pvd_renumber_child <database file> <number A> <number B> [once]
//
// A second program for the kill test of the office number change: it moves
// the own office and its history from the number it has to the other one,
// again and again, printing "renumbered <n>" after each, until it is killed.
// With "once" it moves it one time and ends, as another PC giving the own
// office its number: 0 when it moved, 1 when it did not.

#include "masters/PvdRecord.h"
#include "platform/dao/Dao.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    const bool once = argc == 5 && qstrcmp(argv[4], "once") == 0;
    using namespace tvn;
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(QString::fromLocal8Bit(argv[1]));
    const QString numbers[] = { QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]) };
    for (long n = 0;; ++n) {
        // The office stands under either number: an earlier run was killed.
        const QStringList own = masters::OwnPvdNos(*db);
        if (own.size() != 1)
            return 1;
        const QString& from = own[0];
        const QString& to = from == numbers[0] ? numbers[1] : numbers[0];
        db::RowStamp stamp;
        std::optional<masters::PvdRecord> office = masters::LoadPvd(*db, from, &stamp);
        if (!office)
            return 1;
        office->pvd_no = to;
        if (masters::SavePvdWithNewNumber(*db, *office, from, stamp) != masters::PvdSaveResult::Saved)
            return 1;
        std::cout << "renumbered " << n << std::endl;
        if (once)
            return 0;
    }
}
