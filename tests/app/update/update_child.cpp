// Usage: tvn_update_child <program folder>
//
// The splash's update check in a second process, for the tests that kill
// it: the program's folder and its settings file as given, against the
// update server that file names, the network taken as connected and every
// question answered Yes. Prints "check" before the check and "done" after
// it, so that a test can tell a kill from an end.

#include "app/update/UpdateCheck.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/net/Http.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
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
    if (argc != 2)
        return 2;
    using namespace tvn;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    db::setAppPathForTests(folder);
    db::programContext().iniFilePathForTests = QDir(folder).filePath(QStringLiteral("tavenna.ini"));
    db::GetIniFileName();
    db::programContext().settings.UpdateCheckMode = 2;
    net::setConnectionProbeForTests([] { return true; });
    AnswerYes messages;
    win::setMessageService(&messages);
    std::cout << "check" << std::endl;
    const app::UpdateOutcome outcome = app::CheckUpdate({});
    std::cout << "done " << (outcome == app::UpdateOutcome::EndProgram ? "started" : "continue") << std::endl;
    return 0;
}
