// Usage: tvn_pm_sheets_child <database file> <patients>
//
// A second program for the kill tests of the benefit-management sheets:
// builds the sheets of March 2015 of patients 1..n through the hub's print
// run, run after run, printing "sheet" after each sheet written and "run"
// after each run, until it is killed.

#include "claimout/PMRun.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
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
