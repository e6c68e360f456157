// Usage: tvn_backup_child <program folder> <operation> <chosen file> <piece size> <kill at step>
//
// A second program for the kill tests. It runs one backup or restore on
// "<program folder>/data.tvn" with the usual answers, the chosen file as the
// answer of the file dialog, and kills itself (SIGKILL) when the operation
// reaches the given step (0: never). It then prints "steps <n> <ok|failed>".
// Operations: "backup <kind>", "restore <kind>" (as two words in one
// argument), and "hold": makes a temporary folder, prints its path and keeps
// it until a line arrives on stdin.

#include "db/Backup.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/db/backup/BackupAnswers.h"

#include <QCoreApplication>

#include <csignal>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

class UsualMessages : public tvn::win::MessageService {
public:
    int ask(const tvn::win::MsgBoxRequest& r) override { return tvn::test::usualAnswer(r); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    using namespace tvn;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QStringList operation = QString::fromLocal8Bit(argv[2]).split(u' ');
    const QString chosen = QString::fromLocal8Bit(argv[3]);
    db::setAppPathForTests(folder);
    db::DbFilePath = folder + QStringLiteral("/data.tvn");
    db::programContext().settings.BackupFileCutSize = QString::fromLocal8Bit(argv[4]).toInt();
    const long killAt = std::stol(argv[5]);

    UsualMessages messages;
    win::setMessageService(&messages);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(chosen);

    long steps = 0;
    db::setBackupStepHookForTests([&] {
        if (++steps == killAt)
            ::kill(::getpid(), SIGKILL);
    });

    bool ok = false;
    if (operation.value(0) == QLatin1String("hold")) {
        const QString dir = db::MakeTempDir();
        std::cout << dir.toStdString() << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    const int kind = operation.value(1).toInt();
    if (operation.value(0) == QLatin1String("backup"))
        ok = db::BackupDataBase(kind);
    else if (operation.value(0) == QLatin1String("restore"))
        ok = db::RestoreDataBase(kind);
    else
        return 2;
    std::cout << "steps " << steps << (ok ? " ok" : " failed") << std::endl;
    return 0;
}
