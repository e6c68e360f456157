#include "db/MainDatabase.h"
#include "db/Settings.h"
#include "platform/win/MsgBoxUi.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tvn::win::WidgetMessageService messages;
    tvn::win::setMessageService(&messages);

    tvn::db::LoadSettings();
    tvn::db::OpenAndUpgradeDB();
    if (!tvn::db::OpenMainDataBase())
        return 1;

    QMainWindow w;
    w.setWindowTitle(tvn::win::appTitle());
    w.resize(800, 600);
    w.show();
    return app.exec();
}
