// Usage: tvn_svc_use_lines_child <database file> <last patient id>
//
// A second program for the kill test of the voucher dialog's opening: for
// the patients 1 to the last id in order it replaces the result lines of
// May 2015 as the dialog does when it opens in results mode, printing
// "prepared <id>" after each, until it is killed or done.

#include "db/MainDatabase.h"
#include "schedule/SvcUseDialog.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    tvn::db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int last = std::atoi(argv[2]);
    for (int pat = 1; pat <= last; ++pat) {
        const QString error
            = tvn::schedule::PrepareSvcUseLines(pat, QDate(2015, 5, 1), QString(), true, nullptr);
        if (!error.isEmpty()) {
            std::cerr << error.toStdString() << std::endl;
            return 1;
        }
        std::cout << "prepared " << pat << std::endl;
    }
    return 0;
}
