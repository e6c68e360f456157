// Usage: tvn_jet_open_child <jet file> <point> [reader]
//
// A program that opens a Jet source as the import does, for the tests that
// kill it: it prints "folder <path>" when the staging folder is held and
// "reader <pid>" when the reader has started (the given reader, else the one
// beside this program), and waits for its end at the point named:
//   before: as soon as the folder is held, before the reader starts;
//   during: while the reader runs (a reader that never ends is given);
//   after:  once the source is open (prints "opened").

#include "import/OldDatabase.h"

#include <QCoreApplication>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void waitForTheKill()
{
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString source = QString::fromLocal8Bit(argv[1]);
    const std::string point = argv[2];
    using namespace tvn::import;
    SetJetReaderForTests({ argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(), 600'000 });
    JetReaderStepsForTests steps;
    steps.folderHeld = [&point](const QString& folder) {
        std::cout << "folder " << folder.toStdString() << std::endl;
        if (point == "before")
            waitForTheKill();
    };
    steps.readerStarted = [](qint64 pid) { std::cout << "reader " << pid << std::endl; };
    SetJetReaderStepsForTests(steps);
    try {
        auto db = OpenJetOldDatabase(source);
        std::cout << "opened" << std::endl;
        waitForTheKill();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
