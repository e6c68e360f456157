/*
 * Runs two menu windows, one below the other: the first opens the fixing screen, the output hub or
 * the second menu, and the second opens the output hub for one of seven document buttons. Both
 * reach the hub through a request that hubRequest fills with the CSV mode and a report type. Each
 * window is made on demand and deleted on closing, which clears its guarded pointer, and closing
 * shows the menu one level up.
 */
#include "app/frmReportMenu.h"

#include "app/frmMainMenu.h"

#include <QCloseEvent>
#include <QPointer>

namespace tvn::app {

namespace {
QPointer<frmReportMenu> g_reportMenu;
QPointer<frmReportNursBillMenu> g_billMenu;

ScreenRequest hubRequest(bool csvMode, int reportType)
{
    ScreenRequest r;
    r.CSVMode = csvMode; // the hub takes the mode before the report type
    r.ReportType = reportType;
    return r;
}
}

frmReportMenu* frmReportMenu::instance()
{
    if (!g_reportMenu)
        g_reportMenu = new frmReportMenu;
    return g_reportMenu;
}

frmReportMenu* frmReportMenu::existing()
{
    return g_reportMenu;
}

frmReportMenu::frmReportMenu(QWidget* parent)
    : MenuForm(QStringLiteral("frmReportMenu"), QStringLiteral("実績確定／請求書出力メニュー"),
        QColor(0xf6, 0xe7, 0xcf), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    addRow(3, 1, QStringLiteral("実績の集計(&S)"),
        { { 0, QStringLiteral("月ごとのサービス実績を確定し、請求データを作成します") },
            { 3, QStringLiteral("請求書・明細書の印刷やCSV出力の前に行います") } });
    addRow(2, 2, QStringLiteral("給付管理票(&M)"),
        { { 1, QStringLiteral("給付管理票の印刷およびCSV出力を行います") }, { 4, QString() } });
    addRow(1, 3, QStringLiteral("印刷(&P)"),
        { { 2, QStringLiteral("介護給付費明細書・請求書、訪問看護療養費明細書・請求書、") },
            { 5, QStringLiteral("利用者向け請求書・領収書を印刷します") } });
    addRow(0, 4, QStringLiteral("CS&V出力"),
        { { 6, QStringLiteral("介護給付費請求書・明細書を") },
            { 7, QStringLiteral("伝送用のCSV形式で出力します") } });
    addFootRow(QStringLiteral("閉じる(&C)"));
    // The first two numbers and the list repeat those given to addRow for this row, so its button
    // goes together with both of its text lines. Button 2 keeps its number, and the others are not
    // renumbered.
    hideRow(2, 2, { 1, 4 });
    bindScreen(1, Screen::FixResult);
    // Buttons 2 and 4 share one screen and differ only in the request sent on the click. Button 3
    // has no binding, as it opens a menu.
    bindScreen(2, Screen::SelectReportPat);
    bindScreen(4, Screen::SelectReportPat);
    DefaultPointer();
}

void frmReportMenu::cmdJob_Click(int index)
{
    switch (index) {
    case 1:
        openScreen(Screen::FixResult);
        break;
    case 2:
        openScreen(Screen::SelectReportPat, hubRequest(false, 32));
        break;
    case 3:
        openMenu(frmReportNursBillMenu::instance());
        break;
    case 4:
        // Report type 13 is also what button 5 of the document menu sends, there with the CSV mode
        // off.
        openScreen(Screen::SelectReportPat, hubRequest(true, 13));
        break;
    case 0:
        close();
        break;
    }
}

void frmReportMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    ShowOnTop(frmMainMenu::instance());
}

frmReportNursBillMenu* frmReportNursBillMenu::instance()
{
    if (!g_billMenu)
        g_billMenu = new frmReportNursBillMenu;
    return g_billMenu;
}

frmReportNursBillMenu* frmReportNursBillMenu::existing()
{
    return g_billMenu;
}

int frmReportNursBillMenu::reportTypeOf(int button)
{
    // The leading 0 lets the button number be the index: button 3 gives 21 and button 7 gives 42.
    // The range test keeps 8 or a negative number from reading outside the table and gives 0.
    static const int types[] = { 0, 11, 12, 21, 41, 13, 22, 42 };
    return button >= 1 && button <= 7 ? types[button] : 0;
}

frmReportNursBillMenu::frmReportNursBillMenu(QWidget* parent)
    : MenuForm(QStringLiteral("frmReportNursBillMenu"), QStringLiteral("請求書・明細書種類選択"),
        QColor(0xf3, 0xdd, 0xdd), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    addRow(1, 1, QString(), { { 0, QStringLiteral("介護保険の給付費明細書を印刷します") } });
    addRow(2, 2, QString(), { { 1, QStringLiteral("居宅介護支援の給付費明細書を印刷します") } });
    addRow(3, 3, QStringLiteral("訪問看護療養費明細書"),
        { { 2, QStringLiteral("医療保険の訪問看護療養費明細書を印刷します") } });
    addRow(4, 4, QStringLiteral("利用者向け請求書"),
        { { 3, QStringLiteral("利用者の自己負担分の請求書・領収書を印刷します") } });
    addRow(5, 5, QStringLiteral("介護給付費請求書"),
        { { 4, QStringLiteral("国保連合会あての介護給付費請求書を印刷します") } });
    addRow(6, 6, QStringLiteral("訪問看護療養費請求書"),
        { { 5, QStringLiteral("保険者あての訪問看護療養費請求書を印刷します") } });
    addRow(7, 7, QStringLiteral("訪問看護療養費領収書"),
        { { 6, QStringLiteral("医療保険の利用者向け領収書を印刷します") } });
    addFootRow(QStringLiteral("閉じる(&C)"));
    // Load: the two statement captions, then the care-plan claim row goes.
    cmdJob[1]->setText(QStringLiteral("介護給付費明細書"));
    cmdJob[2]->setText(QStringLiteral("介護給付費明細書\n様式第七"));
    hideRow(2, 2, { 1 });
    for (int i = 1; i <= 7; ++i)
        bindScreen(i, Screen::SelectReportPat);
    DefaultPointer();
}

void frmReportNursBillMenu::cmdJob_Click(int index)
{
    if (index >= 1 && index <= 7)
        openScreen(Screen::SelectReportPat, hubRequest(false, reportTypeOf(index)));
    else if (index == 0)
        close();
}

void frmReportNursBillMenu::closeEvent(QCloseEvent* e)
{
    e->accept();
    // instance() builds the menu above again if it has been closed meanwhile.
    ShowOnTop(frmReportMenu::instance());
}

} // namespace tvn::app

#include "moc_frmReportMenu.cpp"
