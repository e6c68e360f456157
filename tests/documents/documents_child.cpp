// Usage: tvn_documents_child <database file> <rounds>
//
// A second program for the kill test of the preparation: it prepares
// patient 1's care plan of June 2020 again and again (a copy of the newest
// plan with its problem rows), printing "made <round>" after each, and
// deletes every second new plan again as an editor closed without a save
// does, printing "deleted <round>", until it is killed or done.

#include "db/MainDatabase.h"
#include "documents/DocumentRow.h"
#include "documents/MakeData.h"

#include <QCoreApplication>
#include <iostream>

using namespace tvn;
using namespace tvn::documents;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int rounds = std::atoi(argv[2]);
    dao::DatabasePtr db = db::OpenMainDataBase();
    if (!db)
        return 1;
    PrepareRequest r;
    r.type = 3;
    r.patId = 1;
    r.pvdNo = QStringLiteral("1370000001");
    r.month = QDate(2020, 6, 1);
    for (int round = 0; round < rounds; ++round) {
        const PrepareResult made = MakeData(*db, r);
        if (made.key < 0) {
            std::cerr << made.fault.message.toStdString() << std::endl;
            return 1;
        }
        std::cout << "made " << round << std::endl;
        if (round % 2 == 1) {
            DeleteDocumentRow(*db, QStringLiteral("f08"), made.key);
            std::cout << "deleted " << round << std::endl;
        }
    }
    return 0;
}
