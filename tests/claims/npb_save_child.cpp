// Usage: tvn_npb_save_child <database file>
//
// A second program for the kill test of the statement save: it opens the
// fixture claim of form "1" and saves it as state A and state B in turn
// (each replacing the second line by a new one, setting every 摘要, the plan
// units and the planner's office name to the state's letter), printing
// "saved <n>" after each, until it is killed.

#include "claims/NpbStatement.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    using namespace tvn;
    using namespace tvn::claims;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    for (long n = 0;; ++n) {
        db::DbFault fault;
        auto st = NpbStatement::Load(
            7, QStringLiteral("1370000001"), QDate(2024, 5, 1), QStringLiteral("1"), fault);
        if (!st) {
            std::cerr << fault.message.toStdString() << std::endl;
            return 1;
        }
        const QString next = st->lines.text(LnComment, 1) == u"A" ? QStringLiteral("B") : QStringLiteral("A");
        st->setLock(false);
        st->deleteLine(2);
        st->addLine(1, { QStringLiteral("131015"), QStringLiteral("訪看Ⅰ１・夜"), 389, 1, 389, next });
        st->editLine(LnComment, 1, next);
        st->editSum(1, SmPlan, next == u"A" ? QStringLiteral("1000") : QStringLiteral("2000"));
        st->header.plannerNm = next;
        QStringList warnings;
        if (const db::DbFault f = st->Save(warnings); f.isFault()) {
            std::cerr << f.message.toStdString() << std::endl;
            return 1;
        }
        std::cout << "saved " << n << std::endl;
    }
}
