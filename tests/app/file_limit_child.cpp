// Usage: tvn_file_limit_child <database file> <rows>
//
// The program as its start sets it up (InstallProgramServices), in a second
// process that the test starts under a limit of file sizes: it then saves
// the given number of rows into the print queue of the database in one
// transaction, as a list fills it before it prints, and shows a failure as
// a screen does (ShowDbFault). Each box asked is printed as "box <text>",
// then "saved" or "not saved"; the process ends with 0 either way.

#include "app/ProgramUi.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QDate>
#include <cstdlib>
#include <iostream>

namespace {

class PrintedMessages : public tvn::win::MessageService {
public:
    int ask(const tvn::win::MsgBoxRequest& r) override
    {
        std::cout << "box " << r.prompt.toStdString() << std::endl;
        return r.defaultAnswer();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    using namespace tvn;
    app::InstallProgramServices();
    PrintedMessages messages;
    win::setMessageService(&messages);
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const int rows = std::atoi(argv[2]);

    db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        db::ShowDbFault(session.fault());
        std::cout << "not saved" << std::endl;
        return 0;
    }
    bool saved = false;
    try {
        dao::Transaction t(session.db());
        for (int i = 1; i <= rows; ++i)
            session.db().Execute(
                QStringLiteral(
                    "INSERT INTO w_print_queue (pat_id, ym, pvd_no, opt_flg1) VALUES (?, ?, ?, ?)"),
                dao::dbFailOnError,
                { Value(i), DateValue(QDate(2024, 4, 1)), Value(QStringLiteral("1310000001")),
                    Value(QStringLiteral("1")) });
        t.commit();
        saved = true;
    } catch (const std::exception& e) {
        db::ShowDbFault(db::DbFaultOf(e, session.db()));
    }
    std::cout << (saved ? "saved" : "not saved") << std::endl;
    return 0;
}
