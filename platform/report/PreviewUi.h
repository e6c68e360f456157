#pragma once

#include "platform/report/Page.h"
#include "platform/report/Printer.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tvn::report {

class Report;
class PageView;

// The print preview: one page at a time with page navigation, zoom and a
// print button that prints on the design's printer.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const Pages& pages, const Printer& printer, const QString& title, QWidget* owner = nullptr);
    ~PreviewDialog() override;

    int pageCount() const { return pages_.count(); }
    const Pages& pages() const { return pages_; }
    int pageIndex() const { return index_; } // from 0
    void showPage(int index);
    // 1.0 is the paper's own size on screen.
    double zoom() const { return zoom_; }
    void setZoom(double factor);
    void fitWidth();
    void fitPage();
    // Prints all pages in the printer's page range; a failure is told in a
    // message box.
    bool printAll();
    // Asks for a file name (the document's, in the user's documents folder)
    // and writes all pages to it as a PDF; a failure is told in a message
    // box. False when cancelled or failed.
    bool savePdf();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, Width, Page };
    void applyZoom(double factor, Fit fit);
    void updateControls();

    Pages pages_;
    Printer printer_;
    QString title_;
    int index_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::Width;

    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageSpin_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QComboBox* zoomCombo_ = nullptr;
    QToolButton* firstButton_ = nullptr;
    QToolButton* prevButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QToolButton* lastButton_ = nullptr;
};

// The file a PDF of the document is offered to be saved as: the document's
// name ("印刷" without one) with the characters no file name may hold made
// "_", and ".pdf", in folder.
QString PdfFilePathFor(const QString& documentName, const QString& folder);
// The user's documents folder (their home folder when it does not exist).
QString DocumentsFolder();

// Shows the pages of a design that has run, with its printer, over owner:
// modal (returns when the preview is closed) or not (the preview deletes
// itself when closed).
void showPreview(const Report& report, QWidget* owner = nullptr, bool modal = true);

// Shows the report engine's errors that designs do not cancel in a message
// box (the program installs this once at start).
void installErrorMessageBox();

} // namespace tvn::report
