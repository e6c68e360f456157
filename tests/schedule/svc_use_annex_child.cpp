// Usage: tvn_svc_use_annex_child <database file> <voucher id> <rounds>
//
// A second program for the kill test of the annex registration: it registers
// two annexes of the voucher in turn, "A" (three lines, 3 and 1 short-stay
// days) and "B" (six lines, 6 and 2 days), printing "line" after each written
// line and "saved <round>" after each registration, until it is killed or done.

#include "db/MainDatabase.h"
#include "schedule/SvcUseAnnex.h"

#include <QCoreApplication>
#include <iostream>

using namespace tvn;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const qint32 id = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    dao::DatabasePtr db = db::OpenMainDataBase();
    if (!db)
        return 1;
    for (int round = 0; round < rounds; ++round) {
        const bool b = round % 2 == 1;
        const int count = b ? 6 : 3;
        std::vector<schedule::StoredRow> lines;
        for (int n = 1; n <= count; ++n) {
            schedule::StoredRow line;
            line.values.insert(QStringLiteral("line_no"), n);
            line.values.insert(QStringLiteral("svc_con"), QString(b ? u'B' : u'A') + QString::number(n));
            line.values.insert(QStringLiteral("sum_line"), n == count ? 2 : 1);
            lines.push_back(line);
        }
        try {
            schedule::WriteSvcUseAnnex(*db, id, lines, Currency::fromInt(count), Currency::fromInt(b ? 2 : 1),
                nullptr, [] { std::cout << "line" << std::endl; });
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
            return 1;
        }
        std::cout << "saved " << round << std::endl;
    }
    return 0;
}
