// Usage: tvn_nib_work_child <database file> <patients> <rounds>
//
// A second program for the kill test of the statement work tables: each round
// builds the work rows of patients 1..n of June 2020 at the claim fixtures'
// own office as a print run does (the first call empties the tables, the
// others append), printing "call" after each call, until it is killed or
// done.

#include "claimout/NibWork.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int patients = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    for (int round = 0; round < rounds; ++round) {
        for (int pat = 1; pat <= patients; ++pat) {
            const QString answer = claimout::ConvNPB2R_NIB(
                pat, QStringLiteral("1370000001"), QDate(2020, 6, 1), pat > 1, nullptr);
            if (!answer.isEmpty()) {
                std::cerr << answer.toStdString() << std::endl;
                return 1;
            }
            std::cout << "call" << std::endl;
        }
    }
    return 0;
}
