/*
 * Runs the main menu, from the start of the program to the exit question. Load takes the
 * single-instance lock, runs the start-up and the first-start checks, arranges the rows and queues
 * the fetch of the information page; the window cannot be shown until it is through. Afterwards
 * the job buttons lead to screens from the registry or to the other menus, and closing the window
 * ends the program once the user agrees. The About picture doubles as a button and as the stage of
 * a small rolling animation, driven by two timers and a set of numbered labels.
 */
#include "app/frmMainMenu.h"

#include "app/FirstStart.h"
#include "app/InfoPage.h"
#include "app/PicturesUi.h"
#include "app/SingleInstance.h"
#include "app/frmAbout.h"
#include "app/frmOtherMenu.h"
#include "app/frmReportMenu.h"
#include "app/frmResultMenu.h"
#include "app/frmSplash.h"
#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "platform/types/Seams.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>

namespace tvn::app {

using namespace tvn::win;

namespace {
// A QPointer turns null when the window is destroyed, so instance() then returns nullptr instead
// of a dangling pointer.
QPointer<frmMainMenu> g_mainMenu;
frmMainMenu::InfoFetcher g_infoFetcher;
const SeamReset resetInfoFetcher([] { g_infoFetcher = nullptr; });
const QString kPictureTip = QStringLiteral("クリックするとバージョン情報等を表示します");
}

InfoBrowser::InfoBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    // A click on a link neither loads a new page into the strip nor starts the desktop's browser.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// Answers each request for an image, style sheet or other resource with nothing, so the strip
// shows only the text handed to setHtml.
QVariant InfoBrowser::loadResource(int, const QUrl&)
{
    return {};
}

void frmMainMenu::setInfoFetcherForTests(InfoFetcher fetcher)
{
    g_infoFetcher = std::move(fetcher);
}

frmMainMenu* frmMainMenu::instance()
{
    return g_mainMenu;
}

frmMainMenu::frmMainMenu(QWidget* parent)
    : MenuForm(
        QStringLiteral("frmMainMenu"), QStringLiteral("メインメニュー"), QColor(0xd7, 0xec, 0xf0), parent)
{
    g_mainMenu = this;
    addRow(3, 1, QStringLiteral("利用者登録／修正(&U)"),
        { { 0, QStringLiteral("利用者のデータ登録および修正を行います") } });
    addRow(2, 3, QStringLiteral("サービス予定作成／変更(&S)"), { { 1, QString() } });
    addRow(1, 4, QStringLiteral("サービス実績入力／確認(&R)"),
        { { 2, QStringLiteral("サービス実績の入力および確認を行います") },
            { 6, QStringLiteral("訪問看護計画書・報告書などの作成も行えます") } });
    addRow(0, 5, QStringLiteral("実績確定／請求書出力(&P)"), { { 3, QString() } });
    addRow(4, 6, QStringLiteral("その他(&O)"),
        { { 4, QStringLiteral("事業所や保険者のデータ登録および修正を行います") },
            { 7, QStringLiteral("プログラムの設定変更も行えます") } });

    // The About picture and, over it, the second picture of the animation.
    // The pressed picture and the second one (both of the About picture's
    // size) stay hidden until a press or the animation shows them, and are
    // drawn then (drawHiddenPicture): the start draws only what it shows.
    const QPixmap normal = aboutPicture(false);
    picFrame_ = new QWidget(this);
    picFrame_->setObjectName(QStringLiteral("picAbout"));
    picFrame_->setFixedSize(normal.size());
    // Registers a label under its animation index, at the normal picture's size. A null pixmap
    // leaves the label empty, which drawHiddenPicture takes as "not drawn yet".
    const auto makePicture = [this, &normal](int index, const QPixmap& pm, QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setObjectName(QStringLiteral("imgAbout_%1").arg(index));
        if (!pm.isNull())
            l->setPixmap(pm);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(QRect(QPoint(0, 0), normal.size()));
        imgAbout.add(index, l);
        return l;
    };
    makePicture(0, normal, picFrame_)->setToolTip(kPictureTip);
    // Labels 1 and 3 stay hidden as stores: applyRoll reads the full size from 1, and 3 holds the
    // normal picture that is copied back to label 0 after a press.
    makePicture(1, normal, this)->hide();
    makePicture(3, normal, this)->hide();
    makePicture(4, QPixmap(), this)->hide();
    QLabel* second = makePicture(5, QPixmap(), picFrame_);
    second->setToolTip(kPictureTip);
    second->hide();
    for (int i : { 0, 5 }) {
        imgAbout[i]->setCursor(Qt::PointingHandCursor);
        imgAbout[i]->installEventFilter(this);
    }
    addFootRow(QStringLiteral("終了(&C)"), picFrame_);

    webInfo = new InfoBrowser(this);
    webInfo->setObjectName(QStringLiteral("webInfo"));
    webInfo->setFixedHeight(90);
    webInfo->setFrameShape(QFrame::StyledPanel);
    addFoot(webInfo);

    lblTitle->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, which is all the title's
    // gesture needs.
    lblTitle->setMouseTracking(false);

    tmrScr = new QTimer(this);
    tmrScr->setObjectName(QStringLiteral("tmrScr"));
    connect(tmrScr, &QTimer::timeout, this, &frmMainMenu::tmrScr_Timer);
    tmrStaff = new QTimer(this);
    tmrStaff->setObjectName(QStringLiteral("tmrStaff"));
    tmrStaff->setSingleShot(true);
    connect(tmrStaff, &QTimer::timeout, this, &frmMainMenu::tmrStaff_Timer);

    bindScreen(1, Screen::SelectPat);
    bindScreen(3, Screen::SelectPat4CP);
}

frmMainMenu::~frmMainMenu() = default;

// While Load runs, a request to show the window is dropped; hiding still goes through.
void frmMainMenu::setVisible(bool visible)
{
    if (visible && loading_)
        return;
    MenuForm::setVisible(visible);
}

bool frmMainMenu::Load()
{
    // Comes before StartUpApp, so a second copy ends before it runs any of the start-up work.
    if (!AcquireSingleInstance()) {
        MsgBox(appTitle() + QStringLiteral("はすでに起動しています"), vbCritical);
        db::EndProgram();
        return false;
    }
    loading_ = true;
    StartUpApp();
    // The checks decide which of these run. Each opens its screen modally, so the next step waits
    // until it has closed; a screen without a registered opener is simply passed over, as open
    // then returns nullptr.
    FirstStartOpeners openers;
    openers.pvdMaster = [] {
        ScreenRequest r;
        r.modal = true;
        r.FirstBoot = true;
        r.SetMode = 1;
        ScreenRegistry::open(Screen::PvdMaster, r);
    };
    openers.insrMaster = [] {
        ScreenRequest r;
        r.modal = true;
        r.FirstBoot = true;
        ScreenRegistry::open(Screen::InsrMaster, r);
    };
    openers.patMaster = [] {
        ScreenRequest r;
        r.modal = true;
        r.FirstBoot = true;
        r.IsNewPat = true;
        ScreenRegistry::open(Screen::PatMaster, r);
    };
    RunFirstStartChecks(openers);
    ArrangeMenu();
    setWindowTitle(appTitle());
    // The page arrives after the window shows, so a slow server never holds
    // up the start; any failure leaves the strip empty.
    QTimer::singleShot(0, this, &frmMainMenu::LoadInfoPage);
    loading_ = false;
    return true;
}

void frmMainMenu::ArrangeMenu()
{
    hideRow(2, 3, { 1 });
    lblExplain[3]->setText(
        QStringLiteral("実績の確定、介護給付費請求書・明細書の印刷 および CSV形式での出力を行います。"));
}

void frmMainMenu::LoadInfoPage()
{
    const QString host = infoServerHost();
    const QDateTime now = Clock::now();
    QString html;
    // Any exception ends here and becomes an empty page, since this runs from a timer and nothing
    // above it in the event loop would handle one.
    try {
        html = g_infoFetcher ? g_infoFetcher(host, now) : FetchInfoPage(host, now);
    } catch (...) {
        html.clear();
    }
    if (webInfo)
        webInfo->setHtml(stripActiveContent(html));
}

void frmMainMenu::cmdJob_Click(int index)
{
    HourglassPointer();
    switch (index) {
    case 1:
        openScreen(Screen::SelectPat);
        break;
    case 3: {
        ScreenRequest r;
        r.Mode = QStringLiteral("CP");
        openScreen(Screen::SelectPat4CP, r);
        break;
    }
    case 4:
        openMenu(frmResultMenu::instance());
        break;
    case 5:
        openMenu(frmReportMenu::instance());
        break;
    case 6:
        openMenu(frmOtherMenu::instance());
        break;
    // Only asks the window to close; closeEvent puts the question and ends the program.
    case 0:
        close();
        break;
    }
    // The answer No to the exit question leaves the normal pointer too.
    DefaultPointer();
}

void frmMainMenu::closeEvent(QCloseEvent* e)
{
    // The exit button arrives here with the hourglass set by cmdJob_Click, so the pointer is
    // restored before the question appears.
    DefaultPointer();
    if (MsgBox(appTitle() + QStringLiteral("を終了しますか？"), vbQuestion | vbYesNo) != vbYes) {
        e->ignore();
        return;
    }
    e->accept();
    db::EndProgram();
}

void frmMainMenu::changeEvent(QEvent* e)
{
    // Puts the normal picture back whenever the window becomes active again, in case label 0 still
    // shows the pressed one.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        imgAbout[0]->setPixmap(imgAbout[3]->pixmap());
    MenuForm::changeEvent(e);
}

bool frmMainMenu::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblTitle) {
        if (e->type() == QEvent::MouseButtonPress)
            return true; // keeps the moves that follow on the title
        if (e->type() == QEvent::MouseMove) {
            const auto* me = static_cast<QMouseEvent*>(e);
            // Exactly the left and right buttons together; a third one held as well does not
            // match. Each such move restarts the four seconds, so the animation rolls back four
            // seconds after the last move, not after the first.
            if (me->buttons() == (Qt::LeftButton | Qt::RightButton)) {
                tmrStaff->start(4000);
                setRollDirection(+1);
            }
        }
        return false;
    }
    // Both labels act as one button. A press changes label 0 even when it lands on label 5, and
    // the release restores it before the box opens, because openAbout does not return until the
    // box is closed.
    if (watched == imgAbout[0] || watched == imgAbout[5]) {
        if (e->type() == QEvent::MouseButtonPress) {
            drawHiddenPicture(4);
            imgAbout[0]->setPixmap(imgAbout[4]->pixmap());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            imgAbout[0]->setPixmap(imgAbout[3]->pixmap());
            openAbout();
            return true;
        }
    }
    return MenuForm::eventFilter(watched, e);
}

void frmMainMenu::drawHiddenPicture(int index)
{
    QLabel* l = imgAbout[index];
    // Draws a label's picture on first need only; later calls find the pixmap and return. Index 4
    // is the pressed picture, and the other caller passes 5 for the second one.
    if (l->pixmap().isNull())
        l->setPixmap(index == 4 ? aboutPicture(true) : secondAboutPicture());
}

void frmMainMenu::openAbout()
{
    frmAbout about(this);
    about.exec();
}

void frmMainMenu::setRollDirection(int direction)
{
    roll_.setDirection(direction);
    applyRoll();
}

void frmMainMenu::tmrScr_Timer()
{
    roll_.tick();
    // Replaces the 10 ms used for the first step; applyRoll leaves a running timer alone, so the
    // 20 ms pace holds until the roll ends.
    tmrScr->setInterval(20);
    applyRoll();
}

void frmMainMenu::tmrStaff_Timer()
{
    tmrStaff->stop();
    setRollDirection(-1);
}

void frmMainMenu::applyRoll()
{
    // The timer is started only when idle, so turning the roll round halfway does not disturb its
    // pace. Once roll_ reports that it is no longer running, the timer stops, and the layout below
    // still places the final position.
    if (roll_.running()) {
        if (!tmrScr->isActive())
            tmrScr->start(10); // the first step after 10 ms, then every 20 ms
    } else {
        tmrScr->stop();
    }
    // Measured on hidden label 1, whose pixmap stays the same, because the roll resizes label 0
    // and a press swaps its picture.
    const int w = imgAbout[1]->pixmap().width();
    const int h = imgAbout[1]->pixmap().height();
    const RollAnimation::Layout l = roll_.layout(h);
    imgAbout[0]->setGeometry(0, 0, w, l.aboutHeight);
    imgAbout[5]->setGeometry(0, l.secondTop, w, l.secondHeight);
    // Drawn before the label is made visible, so its first appearance is not blank.
    if (l.secondVisible)
        drawHiddenPicture(5);
    imgAbout[5]->setVisible(l.secondVisible);
    imgAbout[5]->raise();
    // Paints this step at once instead of waiting for the event loop to get to it.
    imgAbout[5]->repaint();
}

} // namespace tvn::app

#include "moc_frmMainMenu.cpp"
