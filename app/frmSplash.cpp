/*
 * Shows the start-up window: a picture with version lines and a status line laid over it.
 * setSplashMode must come first, since it loads the window and seeds the picture choice that Msg
 * uses. Msg and the single-shot timer share msgWaiting_: Msg sets it, the timeout clears it, and
 * the next Msg waits for that. A mouse press only sets a flag for the start-up steps to read.
 * StartUpApp ties this together by running the steps against a splash of its own.
 */
#include "app/frmSplash.h"

#include "app/PicturesUi.h"
#include "app/SplashPicture.h"
#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "platform/types/Seams.h"
#include "platform/win/WindowsHabitsUi.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tvn::app {

namespace {
int g_holdMs = 1000;
const SeamReset resetHoldTime([] { g_holdMs = 1000; });
}

void frmSplash::setHoldTimeForTests(int ms)
{
    g_holdMs = ms;
}
int frmSplash::holdTime()
{
    return g_holdMs;
}

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("起動中..."));
    const QFont font = ScreenFont(9);
    setFont(font);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This picture also gives the window its size in text mode, and stays when no other can be
    // loaded.
    picture_ = builtInSplashPicture();
    Image1->setPixmap(picture_);

    lblOpening = new QLabel(this);
    lblOpening->setObjectName(QStringLiteral("lblOpening"));
    lblOpening->setAlignment(Qt::AlignCenter);
    QFont big = font;
    big.setPointSizeF(18);
    big.setBold(true);
    lblOpening->setFont(big);
    lblOpening->hide();

    lblDoing = new QLabel(this);
    lblDoing->setObjectName(QStringLiteral("lblDoing"));
    lblDoing->setWordWrap(true);
    lblDoing->setMargin(6);

    lblVer = new QLabel(this);
    lblVer->setObjectName(QStringLiteral("lblVer"));
    // The update status may quote a server's version line: never markup.
    lblVer->setTextFormat(Qt::PlainText);
    lblVer->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont verFont = font;
    verFont.setPointSizeF(9);
    verFont.setBold(true);
    lblVer->setFont(verFont);
    lblVer->setStyleSheet(QStringLiteral("color: white;"));
    lblVer->setMargin(6);

    // The labels lie over the picture: one cell holds the picture and, on
    // top of it, a transparent layer with the version lines at the top right
    // and the status line at the foot.
    auto* overlay = new QWidget(this);
    auto* over = new QVBoxLayout(overlay);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(lblVer, 0, Qt::AlignRight | Qt::AlignTop);
    over->addStretch();
    over->addWidget(lblOpening);
    over->addStretch();
    over->addWidget(lblDoing);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Image1, 0, 0);
    grid->addWidget(overlay, 0, 0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer); // "at least one second": a coarse timer may fire 5% early
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        msgWaiting_ = false;
    });
}

frmSplash::~frmSplash() = default;

void frmSplash::setSplashMode(bool pictureMode)
{
    splashMode_ = pictureMode;
    if (pictureMode) {
        lblOpening->hide();
        Image1->show();
        lblDoing->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblDoing->setStyleSheet(QStringLiteral("color: white; background-color: rgba(0, 0, 0, 90);"));
    } else {
        lblOpening->setText(QStringLiteral("Tavenna 起動中..."));
        lblOpening->show();
        Image1->hide();
        lblDoing->setAlignment(Qt::AlignCenter);
        lblDoing->setStyleSheet(QString());
    }
    // Load comes last because it reads splashMode_ and repaints; later calls only switch the
    // labels.
    if (!loaded_)
        Load();
}

void frmSplash::Load()
{
    loaded_ = true;
    const QTime now = Clock::now().time();
    // The seed is minute times 100 plus second: at 34 minutes 56 seconds it is 3456, whatever the
    // hour.
    random_ = std::make_unique<SplashRandom>(now.minute() * 100 + now.second());
    pictures_ = splashPictureFiles(db::AppPath());
    if (splashMode_) {
        ChoosePicture();
        SizeToPicture();
    }
    repaint();
    cancelDBCheck_ = false;
    msgWaiting_ = false;
    // Set before setDBVersion, which reads it to build the version lines.
    db::programContext().UpdateStatusText = QStringLiteral("更新チェック中...");
    setDBVersion(QString());
    // In text mode this is the first sizing, as the one above runs only in picture mode.
    SizeToPicture();
}

void frmSplash::SizeToPicture()
{
    // Msg changes pictures without coming here, so the window keeps the size it got in Load.
    setFixedSize(picture_.size());
    win::centreOnScreen(this);
}

void frmSplash::ChoosePicture()
{
    const int i = chooseSplashPicture(int(pictures_.size()), [this] { return (*random_)(); });
    if (i < 0)
        return; // the built-in picture stays
    QPixmap pm(pictures_.at(i));
    // A file that cannot be read as a picture leaves the one shown before.
    if (pm.isNull())
        return;
    picture_ = pm;
    Image1->setPixmap(picture_);
}

// The hold of one line is served by the next call: a line sent 300 ms after the last one waits
// about 700 ms of the 1000. Events must be handled during the wait, since the timeout that clears
// the flag is itself delivered by the event loop.
void frmSplash::Msg(const QString& text)
{
    // Holds the line before for its full time; clicks and the timer are
    // handled meanwhile.
    while (msgWaiting_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    lblDoing->setText(text);
    ChoosePicture();
    repaint();
    emit msgShown(text);
    Timer1->start(g_holdMs);
    msgWaiting_ = true;
}

void frmSplash::setDBVersion(const QString& version)
{
    QString text = QStringLiteral("PG:") + db::GetAppVersion();
    const QString& status = db::programContext().UpdateStatusText;
    if (!status.isEmpty())
        text += u'\n' + status;
    if (!version.isEmpty())
        text += QStringLiteral("\nDB:") + version;
    lblVer->setText(text);
}

void frmSplash::bringToFront()
{
    raise();
    activateWindow();
}

void frmSplash::mousePressEvent(QMouseEvent* e)
{
    // Presses on the labels come here too, as a plain QLabel leaves them to its parent. Load alone
    // clears the flag again.
    cancelDBCheck_ = true;
    e->accept();
}

void StartUpApp()
{
    frmSplash splash;
    splash.setSplashMode(true);
    splash.show();
    splash.repaint();
    QCoreApplication::processEvents();
    RunStartUpSequence(splash, defaultStartUpSteps());
    // The last line is not held: the splash goes at once.
    splash.Timer1->stop();
    // With the timer stopped msgWaiting_ can stay true, so no Msg may follow here.
    splash.close();
}

} // namespace tvn::app

#include "moc_frmSplash.cpp"
