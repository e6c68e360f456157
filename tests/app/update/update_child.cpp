// Usage: tvn_update_child <program folder> [the version file's limit in ms
//        [the update check's mode, 2 unless given [page [<answers kept ms>
//        <pause ms>]]]]
//
// The splash's update check in a second process, for the tests that kill
// it or preload a slow name lookup into it: the program's folder and its
// settings file as given, against the update server that file names, the
// network taken as connected and every question answered Yes. Prints
// "check" before the check and "done" after it, so that a test can tell a
// kill from an end, and after "done" the check's status ("status") and the
// milliseconds it took ("took"). With "page" the main menu's information
// page follows in the same process, as at the start, within its own limit:
// "page <milliseconds it took> shown|empty". Its address is the one of
// kPageMoment. With the two numbers after "page", the lookup keeps its
// answers as long as the first says, and the page is fetched once more
// after a pause of the second: "page2 <milliseconds it took> shown|empty".

#include "app/InfoPage.h"
#include "app/update/UpdateCheck.h"
#include "platform/net/Lookup.h"
#include "platform/win/MsgBox.h"
#include "tests/app/update/ChildProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <iostream>

namespace {

class AnswerYes : public tvn::win::MessageService {
public:
    int ask(const tvn::win::MsgBoxRequest& r) override
    {
        std::cout << "box " << r.prompt.toStdString() << std::endl;
        return tvn::win::vbYes;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 7 || argc == 6)
        return 2;
    using namespace tvn;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    test::useProgramFolder(folder, argc >= 4 ? std::atoi(argv[3]) : 2);
    AnswerYes messages;
    win::setMessageService(&messages);
    if (argc >= 3)
        app::setVersionFileTimeoutForTests(std::atoi(argv[2]));
    if (argc == 7)
        net::setLookupAgeForTests(std::atoi(argv[5]));
    std::cout << "check" << std::endl;
    QString status;
    QElapsedTimer clock;
    clock.start();
    const app::UpdateOutcome outcome = app::CheckUpdate([&](const QString& s) { status = s; });
    const qint64 took = clock.elapsed();
    std::cout << "done " << (outcome == app::UpdateOutcome::EndProgram ? "started" : "continue") << std::endl;
    std::cout << "status " << status.toStdString() << "\ntook " << took << std::endl;
    if (argc >= 5 && QByteArray(argv[4]) == "page") {
        const auto fetch = [&](const char* word) {
            clock.restart();
            const QString page = app::FetchInfoPage(app::infoServerHost(), tvn::test::kPageMoment);
            std::cout << word << ' ' << clock.elapsed() << (page.isEmpty() ? " empty" : " shown")
                      << std::endl;
        };
        fetch("page");
        if (argc == 7) {
            QEventLoop pause;
            QTimer::singleShot(std::atoi(argv[6]), &pause, &QEventLoop::quit);
            pause.exec();
            fetch("page2");
        }
    }
    return 0;
}
