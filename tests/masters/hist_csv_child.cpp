// Usage: tvn_hist_csv_child <database file> hist|csv
//
// A second program for the kill tests of the care-level registration and the
// patient import. "hist" registers a next certification of patient 1 again
// and again (each deletes the one before, adds its own and writes the
// patient row); "csv" imports a list of 50 patients again and again. It
// prints "run <n>" after each and runs until it is killed.

#include "masters/CsvPatients.h"
#include "masters/NursHist.h"
#include "platform/dao/Dao.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    using namespace tvn;
    using namespace tvn::masters;
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(QString::fromLocal8Bit(argv[1]));
    const bool hist = qstrcmp(argv[2], "hist") == 0;
    for (long n = 0;; ++n) {
        if (hist) {
            NursStatEntry e;
            e.level = n % 2 ? QStringLiteral("要介護３") : QStringLiteral("要介護４");
            e.validFrom = QDate(2020, 10, 1);
            e.validThru = QDate(2021, 3, 31);
            e.applyType = kApplyRenewal;
            e.applying = n % 3 == 0;
            if (RegisterNursStat(*db, 1, NursPanel::Next, e, QDate(2020, 6, 15)) != NursRegResult::Written)
                return 1;
            std::cout << "run " << n << std::endl;
        } else {
            QList<CsvPatient> list;
            for (int i = 0; i < 50; ++i)
                list << CsvPatient::fromFields(
                    { QStringLiteral("K%1-%2").arg(n).arg(i), QStringLiteral("患者"), QStringLiteral("ｶﾝｼﾞｬ"),
                        QStringLiteral("男"), QStringLiteral("1940/01/01") });
            RegisterCsvPatients(*db, list);
            std::cout << "run " << n << std::endl;
        }
    }
}
