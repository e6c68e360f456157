// Usage: tvn_hub_states_child <database file> fix|queue|medinvoice <patients>
//
// A second program for the kill tests of the hub: "fix" confirms the
// statement states of April 2024 of patients 1..n, "queue" queues them with
// the patient-bill state; it prints "row" after each row written and "done"
// after the commit, then waits until it is killed. "medinvoice" builds the
// medical invoices of June 2020 of patients 1..n run after run, printing
// "run" after each, until it is killed.

#include "claimout/PrintQueue.h"
#include "claimout/PrintRun.h"
#include "claimout/ReportStates.h"
#include "db/MainDatabase.h"
#include "db/ReportStat.h"

#include <QCoreApplication>
#include <QThread>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLatin1(argv[2]);
    const int patients = std::atoi(argv[3]);
    dao::DatabasePtr db = db::OpenMainDataBase();
    if (!db)
        return 1;
    const QDate april(2024, 4, 1);
    const auto row = [] { std::cout << "row" << std::endl; };
    if (mode == u"medinvoice") {
        db.reset();
        QList<claimout::PrintRunRow> rows;
        for (int p = 1; p <= patients; ++p)
            rows.push_back({ p, p, QDate(2020, 6, 1) });
        for (;;) {
            const claimout::PrintRunResult run = claimout::BuildMedInvoices(rows, QDate(2020, 7, 10));
            if (run.end != claimout::PrintRunEnd::Built) {
                std::cerr << run.fault.message.toStdString() << std::endl;
                return 1;
            }
            std::cout << "run" << std::endl;
        }
    }
    try {
        if (mode == u"fix") {
            QList<db::ReportStatKey> keys;
            for (int p = 1; p <= patients; ++p)
                keys.push_back({ db::kReportResult, p, april });
            claimout::FixReportStat(*db, true, keys, row);
        } else {
            QList<claimout::QueueRow> rows;
            for (int p = 1; p <= patients; ++p)
                rows.push_back({ p, april, -1 });
            const QString fault = claimout::WritePrintQueue(
                *db, false, rows, QStringLiteral("1"), db::kReportInsdBill, nullptr, april, row);
            if (!fault.isEmpty()) {
                std::cerr << fault.toStdString() << std::endl;
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    for (;;)
        QThread::sleep(1);
}
