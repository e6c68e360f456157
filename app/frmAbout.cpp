/*
 * Builds and runs the About box: a picture filling the window with the title, version and database
 * texts laid over it. The constructor measures the picture at its own size, derives the text width
 * and the fixed box size from it, then draws the picture again at the box's size. After that,
 * mouse presses and releases swap the picture by name, and a double-click on the database text
 * opens the database's folder through a replaceable opener.
 */
#include "app/frmAbout.h"

#include "app/AboutText.h"
#include "app/PicturesUi.h"
#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/types/Seams.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace tvn::app {

namespace {
std::function<bool(const QString&)> g_folderOpener;
const SeamReset resetFolderOpener([] { g_folderOpener = nullptr; });

bool openFolder(const QString& folder)
{
    if (g_folderOpener)
        return g_folderOpener(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
}

void frmAbout::setFolderOpenerForTests(std::function<bool(const QString&)> opener)
{
    g_folderOpener = std::move(opener);
}

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Serves both the window title and the first line of lblTitle; a box without an owner falls
    // back to the fixed name.
    const QString ownerCaption = owner ? owner->windowTitle() : QStringLiteral("Tavenna");
    setWindowTitle(ownerCaption + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    if (owner)
        setWindowIcon(owner->windowIcon());
    const QFont font = ScreenFont(10);
    setFont(font);

    // Created before the content widget, so it lies beneath the texts when both share the grid's
    // single cell.
    background_ = new QLabel(this);
    background_->setObjectName(QStringLiteral("imlZorbel"));
    background_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblTitle = new QLabel(ownerCaption + QStringLiteral("\n訪問看護ステーション業務システム"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = font;
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    lblVersion = new win::PlainTextWidget(
        aboutVersionText(db::GetAppVersion(), QString(), db::programContext().UpdateStatusText), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(aboutDescriptionText(db::UserFacTypeFlag, db::DbFilePath), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDescription->setTextInteractionFlags(Qt::NoTextInteraction);
    // QLabel has no double-click signal, so eventFilter watches for the event instead.
    lblDescription->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QStringLiteral("ｼｽﾃﾑ情報(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->hide();
    lblDisclaimer = new QLabel(QStringLiteral("警告: ..."), this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->hide();

    auto* content = new QWidget(this);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(lblTitle);
    v->addSpacing(8);
    v->addWidget(lblVersion);
    v->addSpacing(8);
    v->addWidget(lblDescription);
    v->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    v->addLayout(buttons);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(background_, 0, 0);
    grid->addWidget(content, 0, 0);
    // pictureSize_ is still empty, so the picture comes at its own size. The wrap width and the
    // box size below are read from this pixmap, so it has to be set before them.
    showPicture(QStringLiteral("forward"));
    // A long update status wraps within the picture's width, so the box
    // grows downwards only.
    lblVersion->setWrapWidth(
        background_->pixmap().width() - v->contentsMargins().left() - v->contentsMargins().right());
    // Takes the larger width and the larger height separately: a picture of 400 by 300 and content
    // that needs 380 by 340 give a box of 400 by 340.
    setFixedSize(background_->pixmap().size().expandedTo(content->sizeHint()));
    // The picture covers the whole box, also where a long update status
    // makes the box taller than the picture: drawn at the box's size, which
    // costs less than a label's smooth scaling of it at each new box.
    pictureSize_ = size();
    showPicture(picture_);
}

void frmAbout::showPicture(const QString& name)
{
    picture_ = name;
    // Uses the size current at the time of the call, so once the constructor has stored the box's
    // size each swap covers the whole box.
    background_->setPixmap(aboutBoxPicture(name, pictureSize_));
}

void frmAbout::mousePressEvent(QMouseEvent* e)
{
    // The right button gives "laught" and every other button "down"; the release of any button
    // brings "forward" back.
    showPicture(e->button() == Qt::RightButton ? QStringLiteral("laught") : QStringLiteral("down"));
    QDialog::mousePressEvent(e);
}

void frmAbout::mouseReleaseEvent(QMouseEvent* e)
{
    showPicture(QStringLiteral("forward"));
    QDialog::mouseReleaseEvent(e);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblDescription && e->type() == QEvent::MouseButtonDblClick) {
        const QString folder = databaseFolder(db::DbFilePath);
        // Any failure to open the folder is ignored.
        if (!folder.isEmpty())
            openFolder(folder);
        // Ends the double-click here even when there is no folder to open, so it does not travel
        // on to the dialog and count as another press that changes the picture.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tvn::app

#include "moc_frmAbout.cpp"
