/*
 * Builds a menu window of three jobs and a close button, and sends each click to its screen. The
 * window is made on the first instance() call and deleted when it closes; the guarded pointer then
 * turns null, so a later call builds a new one. The screens bound in the constructor and those
 * opened in cmdJob_Click must agree for each button.
 */
#include "app/frmOtherMenu.h"

#include "app/frmMainMenu.h"
#include "db/frmSetting.h"

#include <QCloseEvent>
#include <QPointer>

namespace tvn::app {

namespace {
QPointer<frmOtherMenu> g_otherMenu;
}

frmOtherMenu* frmOtherMenu::instance()
{
    if (!g_otherMenu)
        g_otherMenu = new frmOtherMenu;
    return g_otherMenu;
}

frmOtherMenu* frmOtherMenu::existing()
{
    return g_otherMenu;
}

frmOtherMenu::frmOtherMenu(QWidget* parent)
    : MenuForm(
        QStringLiteral("frmOtherMenu"), QStringLiteral("その他メニュー"), QColor(0xe3, 0xe3, 0xe3), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    addRow(0, 1, QStringLiteral("事業所情報登録／修正"),
        { { 0, QStringLiteral("自事業所や居宅介護支援事業所のデータ登録および修正を行います") } });
    addRow(1, 2, QStringLiteral("保険者情報登録／修正"),
        { { 1, QStringLiteral("保険者のデータ登録および修正を行います") } });
    addRow(2, 3, QStringLiteral("設定変更・メンテナンス"),
        { { 2,
            QStringLiteral("データベースの場所や印刷の設定の変更、バックアップ・リストアなどを行います") } });
    addFootRow(QStringLiteral("閉じる(&C)"));
    bindScreen(1, Screen::PvdList);
    bindScreen(2, Screen::InsrMaster);
    DefaultPointer();
}

void frmOtherMenu::cmdJob_Click(int index)
{
    switch (index) {
    case 1:
        openScreen(Screen::PvdList);
        break;
    case 2: {
        ScreenRequest r;
        r.FirstBoot = false;
        openScreen(Screen::InsrMaster, r);
        break;
    }
    case 3: {
        // The settings window gets this menu as its return window, so the menu is hidden here and
        // not closed: closing would delete it.
        auto* setting = new db::frmSetting;
        setting->setRetForm(this);
        setting->show();
        hide();
        break;
    }
    case 0:
        close();
        break;
    }
}

void frmOtherMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (QWidget* m = frmMainMenu::instance()) {
        m->show();
        m->raise();
        m->activateWindow();
    }
}

void frmOtherMenu::changeEvent(QEvent* e)
{
    // The event also comes when the window loses activation; only gaining it calls DefaultPointer.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        DefaultPointer();
    MenuForm::changeEvent(e);
}

} // namespace tvn::app

#include "moc_frmOtherMenu.cpp"
