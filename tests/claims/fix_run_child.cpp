// Usage: tvn_fix_run_child <database file>
//
// A second program for the kill test of the fixing run: it fixes the
// February 2019 of every patient again and again, printing "w" for each
// piece of progress, until it is killed.

#include "claims/FixRun.h"
#include "db/MainDatabase.h"

#include <QCoreApplication>
#include <iostream>

namespace {
struct Print : tvn::claims::FixProgress {
    void write(const QString&) override { std::cout << "w" << std::endl; }
    void fixed(int) override { }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    using namespace tvn;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    std::vector<claims::FixTarget> targets;
    for (qint32 pat = 1; pat <= 4; ++pat)
        targets.push_back({ pat, pat, QDate(2019, 2, 1), QStringLiteral("利用者"), QString::number(pat) });
    Print print;
    for (;;)
        if (claims::CalCResult(targets, print).isFault())
            return 1;
}
