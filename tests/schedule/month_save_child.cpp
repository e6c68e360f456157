// Usage: tvn_month_save_child <database file>
//
// A second program for the kill test of the month save: it confirms the
// month of KillMonths.h again and again, A and B in turn, printing "saved <n>"
// after each, until it is killed.

#include "db/MainDatabase.h"
#include "schedule/MonthSave.h"
#include "tests/schedule/KillMonths.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    using namespace tvn;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    for (long n = 0;; ++n) {
        schedule::MonthDays days;
        schedule::WeeklyPlan weekly;
        test::killMonthContent(n % 2 == 0, days, weekly);
        db::DbFaults faults;
        if (schedule::ReplaceMonthlyPlan(test::killMonth(), days, weekly, faults) != 0)
            return 1;
        std::cout << "saved " << n << std::endl;
    }
}
