// Usage: tvn_pm_sheets_child <database file> <patients> [nah]
//
// A second program for the kill tests of the hub's hidden report types:
// builds the benefit-management sheets of March 2015 of patients 1..n
// through the hub's print run (or, with "nah", the work rows of their
// care-management statements), run after run, printing "sheet" after each
// sheet or row written and "run" after each run, until it is killed.

#include "claimout/CareMgmtStatement.h"
#include "claimout/PMRun.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int patients = std::atoi(argv[2]);
    QList<claimout::PMRunRow> rows;
    for (int p = 1; p <= patients; ++p) {
        claimout::PMRunRow r;
        r.listRow = r.patId = p;
        r.ym = QDate(2015, 3, 1);
        rows.push_back(r);
    }
    if (argc == 4) {
        QList<claimout::PrintRunRow> statements;
        for (int p = 1; p <= patients; ++p)
            statements.push_back({ p, p, QDate(2015, 3, 1) });
        for (;;) {
            const claimout::PrintRunResult run = claimout::BuildCareMgmtStatements(
                statements, {}, [] { std::cout << "sheet" << std::endl; });
            if (run.end != claimout::PrintRunEnd::Built) {
                std::cerr << run.fault.message.toStdString() << std::endl;
                return 1;
            }
            std::cout << "run" << std::endl;
        }
    }
    claimout::PMRunHooks hooks;
    hooks.voucher = [](qint32, const QDate&, db::DbFaults&) { return 1; };
    hooks.afterSheet = [] { std::cout << "sheet" << std::endl; };
    for (;;) {
        const claimout::PMSheetRun run = claimout::BuildPMSheets(rows, QDate(2015, 4, 10), hooks);
        if (run.run.end != claimout::PrintRunEnd::Built) {
            std::cerr << run.run.fault.message.toStdString() << std::endl;
            return 1;
        }
        std::cout << "run" << std::endl;
    }
}
