/*
 * Runs the results menu and, below it, the menu of nursing documents. The buttons open a chooser
 * screen with a request whose Mode or ReportType says what it is for; button 2 of the first menu
 * opens the second menu instead. The two windows are made on demand, deleted on closing and found
 * through guarded pointers that turn null by themselves. Closing the lower menu shows the upper
 * one, and closing that shows the main menu.
 */
#include "app/frmResultMenu.h"

#include "app/frmMainMenu.h"

#include <QCloseEvent>
#include <QPointer>

namespace tvn::app {

namespace {
QPointer<frmResultMenu> g_resultMenu;
QPointer<frmMedReportMenu> g_medReportMenu;
}

frmResultMenu* frmResultMenu::instance()
{
    if (!g_resultMenu)
        g_resultMenu = new frmResultMenu;
    return g_resultMenu;
}

frmResultMenu* frmResultMenu::existing()
{
    return g_resultMenu;
}

frmResultMenu::frmResultMenu(QWidget* parent)
    : MenuForm(QStringLiteral("frmResultMenu"), QStringLiteral("実績入力／確認メニュー"),
        QColor(0xdf, 0xee, 0xd8), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    addRow(0, 1, QStringLiteral("サービス実績入力・確認"),
        { { 0, QStringLiteral("利用者ごとに訪問したサービスの実績を入力・確認します") } });
    addRow(1, 2, QStringLiteral("訪問看護報告書等作成"),
        { { 1, QStringLiteral("訪問看護計画書・報告書・記録書Ⅰ・情報提供書を作成します") } });
    addRow(2, 3, QStringLiteral("居宅療養管理指導書作成"),
        { { 2, QStringLiteral("居宅療養管理指導書を作成します") } });
    addFootRow(QStringLiteral("閉じる(&C)"));
    // The home-care guidance document is hidden by the window's design.
    hideRow(2, 3, { 2 });
    bindScreen(1, Screen::SelectPat4CP);
    // Report type 5 belongs to this button; the nursing-documents menu uses 1 to 4 on the same
    // screen. The binding must carry the same type that cmdJob_Click sends, since the screen alone
    // does not say which document is meant.
    ScreenRequest guidance;
    guidance.ReportType = 5;
    bindScreen(3, Screen::SelectPat4Report, guidance);
    DefaultPointer();
}

void frmResultMenu::cmdJob_Click(int index)
{
    switch (index) {
    case 1: {
        // The constructor binds the same screen without a mode; the mode is set only for the
        // actual opening.
        ScreenRequest r;
        r.Mode = QStringLiteral("RESULT");
        openScreen(Screen::SelectPat4CP, r);
        break;
    }
    case 2:
        openMenu(frmMedReportMenu::instance());
        break;
    case 3: {
        ScreenRequest r;
        r.ReportType = 5;
        openScreen(Screen::SelectPat4Report, r);
        break;
    }
    case 0:
        close();
        break;
    }
}

void frmResultMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    ShowOnTop(frmMainMenu::instance());
}

frmMedReportMenu* frmMedReportMenu::instance()
{
    if (!g_medReportMenu)
        g_medReportMenu = new frmMedReportMenu;
    return g_medReportMenu;
}

frmMedReportMenu* frmMedReportMenu::existing()
{
    return g_medReportMenu;
}

frmMedReportMenu::frmMedReportMenu(QWidget* parent)
    : MenuForm(QStringLiteral("frmMedReportMenu"), QStringLiteral("訪問看護計画書等入力・印刷メニュー"),
        QColor(0xec, 0xe4, 0xf3), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    addRow(0, 1, QStringLiteral("訪問看護の情報提供書"),
        { { 0, QStringLiteral("市町村等への訪問看護の情報提供書を作成・印刷します") } });
    addRow(1, 2, QStringLiteral("訪問看護記録書Ⅰ"),
        { { 1, QStringLiteral("訪問看護記録書Ⅰを作成・印刷します") } });
    addRow(2, 3, QStringLiteral("訪問看護計画書"),
        { { 2, QStringLiteral("訪問看護計画書を作成・印刷します") } });
    addRow(3, 4, QStringLiteral("訪問看護報告書"),
        { { 3, QStringLiteral("訪問看護報告書を作成・印刷します") } });
    addFootRow(QStringLiteral("閉じる(&C)"));
    // Each button asks the chooser for its document; a document whose
    // editor is missing leaves its button disabled.
    for (int i = 1; i <= 4; ++i) {
        // The button number is the report type, here and in cmdJob_Click: button 4 asks for type
        // 4. Renumbering the buttons would therefore change the documents they open.
        ScreenRequest r;
        r.ReportType = i;
        bindScreen(i, Screen::SelectPat4Report, r);
    }
    DefaultPointer();
}

void frmMedReportMenu::cmdJob_Click(int index)
{
    if (index >= 1 && index <= 4) {
        ScreenRequest r;
        r.ReportType = index;
        openScreen(Screen::SelectPat4Report, r);
    } else if (index == 0) {
        close();
    }
}

void frmMedReportMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    ShowOnTop(frmResultMenu::instance());
}

} // namespace tvn::app

#include "moc_frmResultMenu.cpp"
