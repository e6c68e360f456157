/*
 * Shows finished report pages one at a time in a dialog and passes them on to the printer or to a
 * PDF file. Buttons, spin box and keys all go through showPage, which settles the index, and every
 * change of zoom goes through applyZoom, which hands the page and its scale to the PageView
 * widget. The view holds only a pointer into the dialog's own page list, so that list must stay
 * unchanged while a page is shown. The free functions at the end propose the PDF path, open the
 * dialog for a report and show engine errors.
 */
#include "platform/report/PreviewUi.h"
#include "platform/report/Pdf.h"

#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/SystemPrinter.h"
#include "platform/report/Units.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvn::report {

// Draws one page at the zoom of the preview.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent)
        : QWidget(parent)
    {
        // Qt does not erase the background first, so paintEvent must cover the whole widget
        // itself; its first fill does that even without a page.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The page is borrowed and must outlive its display; nullptr leaves just the empty margins.
    // The widget takes the scaled paper plus a gap on both sides: 10000 twips at 0.05 pixels per
    // twip are 500 pixels, so it becomes 524 wide.
    void setPage(const Page* page, double pixelsPerTwip)
    {
        page_ = page;
        scale_ = pixelsPerTwip;
        const QSizeF s = page ? page->size() * scale_ : QSizeF(0, 0);
        setFixedSize(int(s.width()) + 2 * kGap, int(s.height()) + 2 * kGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (!page_)
            return;
        const QRectF paper(kGap, kGap, page_->size().width() * scale_, page_->size().height() * scale_);
        painter.fillRect(paper.translated(3, 3), Qt::darkGray);
        painter.fillRect(paper, Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving before scaling keeps the gap at 12 pixels at any zoom; from here on the painter's
        // unit is the twip, which the page items use.
        painter.translate(kGap, kGap);
        painter.scale(scale_, scale_);
        paintPage(*page_, painter);
    }

private:
    static constexpr int kGap = 12;
    const Page* page_ = nullptr;
    double scale_ = 1;
};

namespace {
QToolButton* toolButton(QToolBar* bar, const QString& text, const QString& objectName)
{
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setObjectName(objectName);
    bar->addWidget(b);
    return b;
}
} // namespace

// Pages and printer are copied into members, so a preview that is not modal does not depend on the
// report it came from.
PreviewDialog::PreviewDialog(const Pages& pages, const Printer& printer, const QString& title, QWidget* owner)
    : QDialog(owner)
    , pages_(pages)
    , printer_(printer)
    , title_(title)
{
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("印刷プレビュー") : title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* bar = new QToolBar(this);
    auto* printButton = toolButton(bar, QStringLiteral("印刷(&P)"), QStringLiteral("cmdPrint"));
    auto* pdfButton = toolButton(bar, QStringLiteral("PDF保存(&S)"), QStringLiteral("cmdPdf"));
    bar->addSeparator();
    firstButton_ = toolButton(bar, QStringLiteral("|◀"), QStringLiteral("cmdFirst"));
    prevButton_ = toolButton(bar, QStringLiteral("◀"), QStringLiteral("cmdPrev"));
    pageSpin_ = new QSpinBox(bar);
    pageSpin_->setObjectName(QStringLiteral("spnPage"));
    // An empty page list still gets the range 1 to 1. The range is set before valueChanged is
    // connected, so it cannot call showPage on a half-built dialog.
    pageSpin_->setRange(1, std::max(1, pages_.count()));
    bar->addWidget(pageSpin_);
    pageCountLabel_ = new QLabel(bar);
    pageCountLabel_->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(pageCountLabel_);
    nextButton_ = toolButton(bar, QStringLiteral("▶"), QStringLiteral("cmdNext"));
    lastButton_ = toolButton(bar, QStringLiteral("▶|"), QStringLiteral("cmdLast"));
    bar->addSeparator();
    zoomCombo_ = new QComboBox(bar);
    zoomCombo_->setObjectName(QStringLiteral("cboZoom"));
    // Negative data marks a fitting mode instead of a factor: -1 fits the width, -2 the whole
    // page. The handler below compares with these same values.
    zoomCombo_->addItem(QStringLiteral("ページ幅"), -1.0);
    zoomCombo_->addItem(QStringLiteral("ページ全体"), -2.0);
    for (int percent : { 50, 75, 100, 150, 200 })
        zoomCombo_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    bar->addWidget(zoomCombo_);
    bar->addSeparator();
    auto* closeButton = toolButton(bar, QStringLiteral("閉じる(&C)"), QStringLiteral("cmdClose"));

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll_, 1);
    resize(900, 1000);

    connect(printButton, &QToolButton::clicked, this, &PreviewDialog::printAll);
    connect(pdfButton, &QToolButton::clicked, this, &PreviewDialog::savePdf);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::accept);
    // The handlers may ask for a page outside the list, such as index_ - 1 on the first one,
    // because showPage clamps.
    connect(firstButton_, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(prevButton_, &QToolButton::clicked, this, [this] { showPage(index_ - 1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { showPage(index_ + 1); });
    connect(lastButton_, &QToolButton::clicked, this, [this] { showPage(pages_.count() - 1); });
    connect(pageSpin_, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });
    // activated comes only from a choice by the user, not from changes made in code.
    connect(zoomCombo_, &QComboBox::activated, this, [this](int i) {
        const double v = zoomCombo_->itemData(i).toDouble();
        if (v == -1.0)
            fitWidth();
        else if (v == -2.0)
            fitPage();
        else
            setZoom(v);
    });

    showPage(0);
    fitWidth();
}

PreviewDialog::~PreviewDialog() = default;

// Clamps the index, so with 5 pages 7 becomes 4 and -1 becomes 0. The empty list has to leave
// first: the upper bound would be -1, below the lower one, which std::clamp does not allow.
void PreviewDialog::showPage(int index)
{
    if (pages_.isEmpty()) {
        index_ = 0;
        view_->setPage(nullptr, 0);
        updateControls();
        return;
    }
    index_ = std::clamp(index, 0, pages_.count() - 1);
    // Pages can differ in size, so a fitting mode is worked out again for the new page; index_
    // must be set by now because applyZoom reads it.
    applyZoom(zoom_, fit_);
    scroll_->verticalScrollBar()->setValue(0);
    updateControls();
}

// Leaves the fitting mode, so later resizes keep this factor.
void PreviewDialog::setZoom(double factor)
{
    applyZoom(factor, Fit::None);
}

// The factor passed on counts only when there are no pages; otherwise applyZoom replaces it with
// the fitted one.
void PreviewDialog::fitWidth()
{
    applyZoom(zoom_, Fit::Width);
}

void PreviewDialog::fitPage()
{
    applyZoom(zoom_, Fit::Page);
}

// Takes the factor as given with Fit::None, otherwise computes it from the viewport. At 96 dpi a
// paper of 12000 x 15000 twips is 800 x 1000 pixels; a viewport of 830 x 530 leaves room for 800 x
// 500, so Width gives 1.0 and Page the smaller 0.5.
void PreviewDialog::applyZoom(double factor, Fit fit)
{
    fit_ = fit;
    const double screenPerTwip = logicalDpiX() / kTwipsPerInch;
    if (!pages_.isEmpty() && fit != Fit::None) {
        const QSizeF paper = pages_[index_].size() * screenPerTwip;
        // The 30 pixels cover the view's gap of 12 on both sides and leave 6 spare.
        const QSize room = scroll_->viewport()->size() - QSize(30, 30);
        const double byWidth = room.width() / paper.width();
        const double byHeight = room.height() / paper.height();
        factor = fit == Fit::Width ? byWidth : std::min(byWidth, byHeight);
    }
    // The lower limit also catches a viewport smaller than the margin, where the room and thus the
    // factor turn negative.
    zoom_ = std::clamp(factor, 0.1, 8.0);
    view_->setPage(pages_.isEmpty() ? nullptr : &pages_[index_], screenPerTwip * zoom_);
}

void PreviewDialog::updateControls()
{
    const int n = pages_.count();
    // Without the blocker, setValue would emit valueChanged and call showPage again from inside
    // showPage.
    const QSignalBlocker block(pageSpin_);
    pageSpin_->setValue(index_ + 1);
    pageCountLabel_->setText(QStringLiteral(" / %1 ").arg(n));
    firstButton_->setEnabled(index_ > 0);
    prevButton_->setEnabled(index_ > 0);
    // Without pages n - 1 is -1, so these two are disabled as well as the two above.
    nextButton_->setEnabled(index_ < n - 1);
    lastButton_->setEnabled(index_ < n - 1);
}

bool PreviewDialog::printAll()
{
    QString error;
    if (printPages(pages_, printer_, title_, &error))
        return true;
    tvn::win::MsgBox(error, tvn::win::vbExclamation, QStringLiteral("印刷"));
    return false;
}

bool PreviewDialog::savePdf()
{
    tvn::win::FileDialogRequest request;
    request.kind = tvn::win::FileDialogRequest::Kind::SaveFile;
    request.title = QStringLiteral("PDFファイルに保存");
    request.fileName = PdfFilePathFor(title_, DocumentsFolder());
    request.initialDir = DocumentsFolder();
    request.filter = QStringLiteral("PDFファイル (*.pdf)|*.pdf");
    request.defaultExt = QStringLiteral("pdf");
    request.flags = tvn::win::cdlOFNOverwritePrompt | tvn::win::cdlOFNPathMustExist;
    request.owner = this;
    // An empty path means that no file was chosen, so the method ends without a message box.
    const QString path = tvn::win::ShowFileDialog(request);
    if (path.isEmpty())
        return false;
    QString error;
    if (writePdf(pages_, path, title_, &error))
        return true;
    tvn::win::MsgBox(error, tvn::win::vbExclamation, QStringLiteral("PDF保存"));
    return false;
}

// Sees only keys that the focused child did not use. Home and End without Ctrl, and all other
// keys, go on to QDialog, which closes on Escape.
void PreviewDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(index_ + 1);
        return;
    case Qt::Key_PageUp:
        showPage(index_ - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(pages_.count() - 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void PreviewDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A fixed zoom does not depend on the window size, so only the fitting modes react.
    if (fit_ != Fit::None) {
        applyZoom(zoom_, fit_);
        // The first resize can come before the layout has sized the page's
        // viewport (the page then shrank to the smallest zoom): fit again
        // once the layout has run.
        QTimer::singleShot(0, this, [this] {
            // The mode is checked again because a fixed zoom may have been set before the timer
            // fires. With this as the context, the call is dropped if the dialog is gone by then.
            if (fit_ != Fit::None)
                applyZoom(zoom_, fit_);
        });
    }
}

QString PdfFilePathFor(const QString& documentName, const QString& folder)
{
    // A name of blanks alone counts as no name.
    QString name = documentName.trimmed().isEmpty() ? QStringLiteral("印刷") : documentName.trimmed();
    // Control characters are replaced too, one for one: "A/B: 1" becomes "A_B_ 1". With the
    // separators gone, the name stays a single entry in folder.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void showPreview(const Report& report, QWidget* owner, bool modal)
{
    auto* dialog = new PreviewDialog(report.pages(), report.printer(), report.documentName, owner);
    if (modal) {
        // exec returns once the dialog is closed; without the delete it would live on as a child
        // of owner.
        dialog->exec();
        delete dialog;
    } else {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
}

void installErrorMessageBox()
{
    setErrorDisplay([](int number, const QString& description) {
        // Number 0 shows the description alone; 13 would add " (13)" after it.
        const QString text = number ? QStringLiteral("%1 (%2)").arg(description).arg(number) : description;
        tvn::win::MsgBox(text, tvn::win::vbCritical, QStringLiteral("印刷"));
    });
}

} // namespace tvn::report

#include "moc_PreviewUi.cpp"
