// Usage: tvn_invoice_child <database file> <patients>
//
// A second program for the kill tests of the invoice totals: sums the
// claims of June 2020 of patients 1..n at office 1370000001; it prints
// "row" after the totals row and after each report state written, "done"
// after the run, then waits until it is killed.

#include "claimout/InvoiceTotals.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <QThread>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int patients = std::atoi(argv[2]);
    claimout::SetBillWriteHookForTests([] { std::cout << "row" << std::endl; });
    const QString office = QStringLiteral("1370000001");
    if (!claimout::InitNPB_BILL())
        return 1;
    for (int p = 1; p <= patients; ++p)
        if (!claimout::SumUpNPB_BILL(p, office, QDate(2020, 6, 1)).fault.isEmpty())
            return 1;
    const claimout::BillResult r = claimout::CloseNPB_BILL();
    if (r.key.isEmpty()) {
        std::cerr << r.fault.toStdString() << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    for (;;)
        QThread::sleep(1);
}
