// Usage: tvn_fix_run_child <database file> [on-fault]
//
// A second program for the kill test of the fixing run: it fixes the
// February 2019 of every patient again and again, printing "w" for each
// piece of progress, until it is killed. A run that answers a fault ends the
// program, unless "on-fault" is given: then it goes on with the next run
// (the database refuses a patient's month on purpose).

#include "claims/FixRun.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

namespace {
struct Print : tvn::claims::FixProgress {
    void write(const QString&) override { std::cout << "w" << std::endl; }
    void fixed(int) override { }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "on-fault"))
        return 2;
    const bool goOn = argc == 3;
    using namespace tvn;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    std::vector<claims::FixTarget> targets;
    for (qint32 pat = 1; pat <= 4; ++pat)
        targets.push_back({ pat, pat, QDate(2019, 2, 1), QStringLiteral("利用者"), QString::number(pat) });
    Print print;
    for (;;)
        if (claims::CalCResult(targets, print).isFault() && !goOn)
            return 1;
}
