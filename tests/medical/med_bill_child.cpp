// Usage: tvn_med_bill_child <database file> <rounds> [items]
//
// A second program for the kill test of the month's receipt save: it saves
// patient 1's receipts of May 2024 again and again, in turn version "A" (two
// receipts of three lines) and version "B" (one receipt of five lines),
// printing "saved <round>" after each save, until it is killed or done.
// With "items" it stores the items of statement 7 instead, in turn those of
// three base-fee days (version A) and of two days with the management fee
// (version B).

#include "db/MainDatabase.h"
#include "medical/MedBillForPat.h"
#include "medical/MedMeisai.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

using namespace tvn;
using namespace tvn::medical;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    const bool items = argc == 4 && std::string(argv[3]) == "items";
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int rounds = std::atoi(argv[2]);
    dao::DatabasePtr db = db::OpenMainDataBase();
    if (!db)
        return 1;
    const DateTime may = DateTime::fromDate(QDate(2024, 5, 1));
    for (int round = 0; round < rounds; ++round) {
        const bool b = round % 2 == 1;
        if (items) {
            MedFeeCounts counts;
            counts.period[0] = b ? 2 : 3;
            counts.period[91] = b ? 1 : 0;
            counts.period[95] = b ? 1 : 0;
            MedMeisaiRows rows(7);
            MedMeisaiTotals totals;
            WriteMedMeisaiLines(rows, counts, 0, false, totals);
            if (const db::DbFault f = rows.Store(*db); f.isFault()) {
                std::cerr << f.message.toStdString() << std::endl;
                return 1;
            }
            std::cout << "saved " << round << std::endl;
            continue;
        }
        clsMedBillForPatHeaderCollection month;
        month.InitClass(1, may, QStringLiteral("1371234567"));
        for (int r = 0; r < (b ? 1 : 2); ++r) {
            const MedBillHeaderPtr receipt = month.GetNewHeader();
            receipt->MBH_SeikyuuFrom = may;
            receipt->MBH_SeikyuuTo = may.addDays(30);
            for (int n = 1; n <= (b ? 5 : 3); ++n) {
                const MedBillDetailPtr line = receipt->AddNewDetail(kInsuredLines);
                line->MBD_ItemName = QString(b ? u'B' : u'A') + QString::number(n);
                line->MBD_Kingaku = Currency::fromInt(n);
            }
            month.Add(receipt);
        }
        const MedBillOutcome saved = month.SaveToDB(*db);
        if (saved.failed()) {
            std::cerr << saved.fault.message.toStdString() << std::endl;
            return 1;
        }
        std::cout << "saved " << round << std::endl;
    }
    return 0;
}
