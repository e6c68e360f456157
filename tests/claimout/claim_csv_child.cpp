// Usage: tvn_claim_csv_child <program folder> <database file> <output folder> <patients>
//
// A second program for the kill tests of the claim CSV: runs the CSV of
// March 2015 of patients 1..n for office 1371234567 into the output folder
// and confirms it,
// printing "step" at each stage (inside the build, before and after the
// output file, after the confirmation), then waits until it is killed.

#include "claimout/CsvOutput.h"
#include "claimout/CsvRun.h"
#include "claimout/ReportStates.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cstdlib>
#include <iostream>

using namespace tvn;
using namespace tvn::claimout;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    db::setAppPathForTests(QString::fromLocal8Bit(argv[1]));
    db::DbFilePath = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    const auto step = [] { std::cout << "step" << std::endl; };
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice& o, const QDate&) { return o.no == u"1371234567"; };
    hooks.tell = [](const QString& t, int, const QString&) { std::cerr << t.toStdString() << std::endl; };
    hooks.invoice = [&](dao::Database&, const QString&, const QDate&, const QDate&, const QList<qint32>&,
                        db::ReportStatRecorder*) {
        step();
        return std::optional<InvoiceTotals>();
    };
    hooks.write = [&](const QString& base, CsvMode mode) {
        step();
        const WorkSetCheck check = basFncChkWkFile(base, mode);
        QList<QByteArray> lines;
        QString fault;
        const bool ok = check.code == kCsvDone && ReadWorkSetLines(check.paths, lines, fault)
            && WriteCsvOneFile(
                QDir(out).filePath(QStringLiteral("f2704a.csv")), lines, check.header, u'4', fault);
        step();
        return ok ? kCsvDone : kCsvStopped;
    };
    QList<QueueRow> queue;
    for (int p = 1; p <= std::atoi(argv[4]); ++p)
        queue.push_back({ p, QDate(2015, 3, 1), -1 });
    const CsvRunResult run = MakeCSV(queue, QDate(2015, 3, 1), QDate(2015, 4, 1), hooks);
    if (run.end != CsvRunEnd::Written)
        return 1;
    if (FixReportStat(true, run.moved).isFault())
        return 1;
    step();
    std::cout << "done" << std::endl;
    for (;;)
        QThread::sleep(1);
}
