// Usage: tvn_svc_use_delete_child <database file> <last voucher id>
//
// A second program for the kill test of the voucher deletion: it deletes the
// vouchers 1 to the last id in order, printing "deleted <id>" after each,
// until it is killed or done.

#include "db/MainDatabase.h"
#include "schedule/SvcUse.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    tvn::db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int last = std::atoi(argv[2]);
    for (int id = 1; id <= last; ++id) {
        tvn::db::DbFaults faults;
        if (!tvn::schedule::DelSvcUse(id, faults))
            return 1;
        std::cout << "deleted " << id << std::endl;
    }
    return 0;
}
