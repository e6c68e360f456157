// Usage: tvn_invoice_child <database file> <patients>
//
// A second program for the kill tests of the invoice totals: sums the
// claims of June 2020 of patients 1..n at office 1370000001; it prints
// "row" after the totals row and after the report states written, "done"
// after the run, then waits until it is killed.

#include "claimout/InvoiceTotals.h"
#include "db/DbSession.h"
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
    const QString office = QStringLiteral("1370000001");
    const db::DbSession session = db::DbSession::Claim({});
    if (!session.ok())
        return 1;
    claimout::InvoiceRun invoice(session.db(), QDate(), nullptr);
    invoice.setWriteHookForTests([] { std::cout << "row" << std::endl; });
    for (int p = 1; p <= patients; ++p)
        if (!invoice.SumUp(p, office, QDate(2020, 6, 1)).fault.isEmpty())
            return 1;
    const claimout::BillResult r = invoice.Close();
    if (r.key.isEmpty()) {
        std::cerr << r.fault.toStdString() << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    for (;;)
        QThread::sleep(1);
}
