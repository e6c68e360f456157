#pragma once

#include "platform/report/Canvas.h"
#include "platform/report/Controls.h"
#include "platform/report/Data.h"
#include "platform/report/Page.h"
#include "platform/report/Printer.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tvn::report {

enum class SectionType {
    ReportHeader,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    ReportFooter
};
// Where a section breaks the page: before it (unless the page's body is
// still empty), after it, or both.
enum class NewPage { None, Before, After, BeforeAfter };

// One band of a design. Controls are placed in twips from the section's top
// left corner; the section starts at the left margin.
class Section {
public:
    Section(SectionType type, QString name, double height);
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    SectionType type() const { return type_; }

    QString name;
    double height = 0;
    bool visible = true; // events may hide a section for one print
    bool canGrow = true; // grows with can-grow controls
    NewPage newPage = NewPage::None;
    QString groupField; // group headers: a new group starts when this field changes

    // Events: Format before the section is laid out (bound fields already
    // hold the record's values), BeforePrint when its place on the page is
    // known, AfterPrint once it is on the page.
    std::function<void()> onFormat;
    std::function<void()> onBeforePrint;
    std::function<void()> onAfterPrint;

    Label* addLabel(const QString& name, const QString& text, const QRectF& rect, const Font& font = {});
    TextBox* addTextBox(
        const QString& name, const QString& dataField, const QRectF& rect, const Font& font = {});
    Line* addLine(const QString& name, double x1, double y1, double x2, double y2, double weight = 1);
    Shape* addShape(const QString& name, ShapeKind shape, const QRectF& rect);
    Picture* addPicture(const QString& name, const QRectF& rect, const QImage& image);
    PageBreak* addPageBreak(const QString& name, double top);

    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    // The control of that name; nullptr when none.
    Control* control(const QString& name) const;
    template <class T> T* find(const QString& name) const { return dynamic_cast<T*>(control(name)); }

    // The height the section took when it was last printed.
    double printedHeight() const { return printedHeight_; }

private:
    friend class Report;
    template <class T> T* adopt(std::unique_ptr<T> c)
    {
        T* raw = c.get();
        controls_.push_back(std::move(c));
        return raw;
    }
    SectionType type_;
    std::vector<std::unique_ptr<Control>> controls_;
    double printedHeight_ = 0;
};

struct PageSettings {
    double leftMargin = 1440; // twips
    double topMargin = 1440;
    double rightMargin = 1440;
    double bottomMargin = 1440;
};

// An error with the number the designs' error events branch on.
class ReportError : public std::runtime_error {
public:
    ReportError(int number, const QString& description)
        : std::runtime_error(description.toStdString())
        , number_(number)
    {
    }
    int number() const { return number_; }

private:
    int number_;
};

// The report engine's error number for "no printer driver".
constexpr int kErrNoPrinterDriver = 5007;

// How errors a design does not cancel are shown. The preview module installs
// a message box; without one they go to the log.
using ErrorDisplay = std::function<void(int number, const QString& description)>;
void setErrorDisplay(ErrorDisplay display);

// A page design. A design derives from Report, builds its sections and
// controls in its constructor, and answers the events it needs:
//
//   ReportStart -> DataInitialize -> for each record: FetchData, then the
//   group footers and headers whose group changed, then Detail (each
//   section: Format, BeforePrint, AfterPrint) -> report footer -> ReportEnd,
//   with PageStart / page header at the top and page footer / PageEnd at
//   the bottom of every page.
//
// run() lays the pages out into pages(); the renderer draws them on screen,
// paper or PDF.
class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Sections, one of each kind except groups. Adding a kind that exists
    // returns the existing section.
    Section* addReportHeader(double height);
    Section* addPageHeader(double height);
    Section* addDetail(double height);
    Section* addPageFooter(double height);
    Section* addReportFooter(double height);
    // A group: a header that breaks on field and its footer. Groups nest in
    // the order they are added (the first is the outermost).
    Section* addGroupHeader(const QString& name, const QString& field, double height);
    // The footer of the group whose header is header.
    Section* groupFooter(const Section* header, double height);

    Section* reportHeader() const { return reportHeader_.get(); }
    Section* pageHeader() const { return pageHeader_.get(); }
    Section* detail() const { return detail_.get(); }
    Section* pageFooter() const { return pageFooter_.get(); }
    Section* reportFooter() const { return reportFooter_.get(); }
    // Every section in print order (report header, page header, group
    // headers, detail, group footers, page footer, report footer).
    std::vector<Section*> sections() const;
    Section* section(const QString& name) const;

    Printer& printer() { return printer_; }
    const Printer& printer() const { return printer_; }
    PageSettings& pageSettings() { return pageSettings_; }
    Fields& fields() { return fields_; }
    Canvas& canvas() { return canvas_; }

    // The records of a bound design (nullptr: unbound; the design feeds its
    // records in FetchData).
    void setRecordSource(std::shared_ptr<RecordSource> source) { source_ = std::move(source); }
    RecordSource* recordSource() const { return source_.get(); }

    // Lays the pages out. False when an error ended the run (the pages laid
    // out until then remain).
    bool run();
    // Lays the pages out and hands each to sink as soon as it is finished,
    // keeping none in pages(), so that memory does not grow with the
    // number of pages. False like run().
    bool run(PageSink& sink);
    Pages& pages() { return pages_; }
    const Pages& pages() const { return pages_; }

    // The number of the page being laid out, from 1.
    int pageNumber() const { return pageNumber_; }
    // The page being laid out (only during a run).
    Page* currentPage() { return hasPage_ ? &page_ : nullptr; }
    // Bound designs: the next FetchData stays on the current record, so it
    // prints again (a record that continues on another page).
    void repeatRecord() { repeat_ = true; }
    // The size of the pages of this run in twips (the printer's paper).
    QSizeF pageSize() const { return printer_.pageSize(); }

    QString documentName; // title of the print job and the PDF

protected:
    virtual void reportStart() { }
    virtual void dataInitialize() { }
    // eof comes in as true for unbound designs and as the record source's
    // end for bound ones; a design sets it to false for every record it
    // supplies and true to end. Unbound designs that do not answer this print
    // their detail once.
    virtual void fetchData(bool& eof);
    virtual void pageStart() { }
    virtual void pageEnd() { }
    virtual void reportEnd() { }
    // An error of the engine or of the data (5007: no printer driver). Set
    // cancelDisplay to keep the engine from showing it.
    virtual void error(int number, const QString& description, bool& cancelDisplay);

private:
    struct Placed {
        Control* control;
        QRectF rect; // section coordinates after growing
    };
    void raiseError(int number, const QString& description);
    void layoutRun();
    void bind(Section& s);
    void printSection(Section* s);
    std::vector<Placed> layoutSection(Section& s, double& height);
    void emitControls(const std::vector<Placed>& placed, double fromY, double toY, double pageY);
    void emitControl(Control& c, const QRectF& r);
    void startPage();
    void finishPage();
    void newPage();
    bool bodyUsed() const { return y_ > bodyTop_ + 0.001; }
    QString groupKey(const Section& header) const;

    std::unique_ptr<Section> reportHeader_, pageHeader_, detail_, pageFooter_, reportFooter_;
    std::vector<std::pair<std::unique_ptr<Section>, std::unique_ptr<Section>>> groups_;

    Printer printer_;
    PageSettings pageSettings_;
    Fields fields_;
    Fields prevFields_;
    Canvas canvas_;
    std::shared_ptr<RecordSource> source_;
    Pages pages_;
    PageSink* sink_ = nullptr; // during run(sink)
    void keepPage(); // the finished page to the sink or pages()

    // Run state.
    Page page_;
    bool hasPage_ = false;
    bool firstPage_ = true;
    bool pendingBreak_ = false;
    bool repeat_ = false;
    int pageNumber_ = 0;
    int fetchCount_ = 0;
    QSizeF size_;
    double y_ = 0;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
};

} // namespace tvn::report
