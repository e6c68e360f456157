// Usage: tvn_update_exit_child <program folder> <lock file> return|end|signal
//        <moment ms>
//
// The program's lock held through the start's standard check (mode 0) of
// the update server that the folder's settings file names, for the tests
// that preload a lookup into it that hangs, and a way out of the program
// the moment given into the check: "return" quits the program, which then
// returns from main as the program does when its event loop ends; "end"
// ends it as the main menu's end does (db::EndProgram); with "signal" the
// test sends one. Prints "locked" once it holds the lock, "check" as the
// check begins and "status <the check's status>" after it.

#include "app/SingleInstance.h"
#include "app/update/UpdateCheck.h"
#include "db/ProgramContext.h"
#include "tests/app/update/ChildProgram.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    using namespace tvn;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    test::useProgramFolder(folder, 0);
    app::setInstanceLockPathForTests(QString::fromLocal8Bit(argv[2]));
    if (!app::AcquireSingleInstance())
        return 3;
    std::cout << "locked" << std::endl;
    const QByteArray way = argv[3];
    const int momentMs = std::atoi(argv[4]);
    QTimer::singleShot(0, [&] {
        if (way == "return")
            QTimer::singleShot(momentMs, [] { QCoreApplication::quit(); });
        else if (way == "end")
            QTimer::singleShot(momentMs, [] { db::EndProgram(); });
        std::cout << "check" << std::endl;
        QString status;
        app::CheckUpdate([&](const QString& s) { status = s; });
        std::cout << "status " << status.toStdString() << std::endl;
        QCoreApplication::quit();
    });
    app.exec();
    return 0;
}
