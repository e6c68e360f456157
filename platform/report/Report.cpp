/*
 * Lays a design's sections out into pages, record by record. layoutRun() loads each record into
 * fields_, finds which groups changed and passes footers, headers and detail to printSection(),
 * which binds the text boxes, lets layoutSection() grow and shift the controls, and adds them to
 * page_ through emitControls(). y_ is the running position on the page: a section that would pass
 * bodyBottom_ makes newPage() close the page with its footer and open the next with its header.
 * Finished pages leave through keepPage(), to the sink or to pages_. run() catches errors and
 * keeps the page begun so far.
 */
#include "platform/report/Report.h"

#include "platform/types/Seams.h"

#include <QDebug>
#include <algorithm>
#include <limits>

namespace tvn::report {

namespace {

// A function-local static is built on first use, so setErrorDisplay() works even while other
// files' globals are still being initialised.
ErrorDisplay& errorDisplay()
{
    static ErrorDisplay display;
    return display;
}

// Tolerance in twips for comparing positions, so that rounding in sums of doubles neither forces a
// page break nor makes touching controls count as overlapping.
constexpr double kEps = 0.001;

} // namespace

void setErrorDisplay(ErrorDisplay display)
{
    errorDisplay() = std::move(display);
}

namespace {
// Hands SeamReset a function that empties the display; with none set, raiseError() writes to the
// log.
const SeamReset resetErrorDisplay([] { errorDisplay() = nullptr; });
}

// ---------------------------------------------------------------- Section

Section::Section(SectionType type, QString name, double height)
    : name(std::move(name))
    , height(height)
    , type_(type)
{
}

// The section owns the control. The returned pointer stays valid as more are added, since only the
// unique_ptrs move when the vector grows.
Label* Section::addLabel(const QString& name, const QString& text, const QRectF& rect, const Font& font)
{
    auto c = std::make_unique<Label>(name);
    c->setRect(rect);
    c->text = text;
    c->fontValue = font;
    return adopt(std::move(c));
}

TextBox* Section::addTextBox(
    const QString& name, const QString& dataField, const QRectF& rect, const Font& font)
{
    auto c = std::make_unique<TextBox>(name);
    c->setRect(rect);
    c->dataField = dataField;
    c->fontValue = font;
    return adopt(std::move(c));
}

Line* Section::addLine(const QString& name, double x1, double y1, double x2, double y2, double weight)
{
    auto c = std::make_unique<Line>(name);
    c->x1 = x1;
    c->y1 = y1;
    c->x2 = x2;
    c->y2 = y2;
    c->weight = weight;
    // Needs the four end points set first, because the rectangle is taken from the line itself.
    c->setRect(c->rect());
    return adopt(std::move(c));
}

Shape* Section::addShape(const QString& name, ShapeKind shape, const QRectF& rect)
{
    auto c = std::make_unique<Shape>(name);
    c->shape = shape;
    c->setRect(rect);
    return adopt(std::move(c));
}

Picture* Section::addPicture(const QString& name, const QRectF& rect, const QImage& image)
{
    auto c = std::make_unique<Picture>(name);
    c->setRect(rect);
    c->image = image;
    return adopt(std::move(c));
}

PageBreak* Section::addPageBreak(const QString& name, double top)
{
    auto c = std::make_unique<PageBreak>(name);
    c->top = top;
    return adopt(std::move(c));
}

// Ignores case; with duplicate names the control added first is found.
Control* Section::control(const QString& name) const
{
    for (const auto& c : controls_) {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- Report

Report::Report() = default;
Report::~Report() = default;

namespace {
// The height counts only when the section is created; a later call leaves an existing section as
// it is.
Section* ensure(std::unique_ptr<Section>& slot, SectionType type, const char* name, double height)
{
    if (!slot)
        slot = std::make_unique<Section>(type, QString::fromLatin1(name), height);
    return slot.get();
}
} // namespace

Section* Report::addReportHeader(double height)
{
    return ensure(reportHeader_, SectionType::ReportHeader, "ReportHeader", height);
}
Section* Report::addPageHeader(double height)
{
    return ensure(pageHeader_, SectionType::PageHeader, "PageHeader", height);
}
Section* Report::addDetail(double height)
{
    return ensure(detail_, SectionType::Detail, "Detail", height);
}
Section* Report::addPageFooter(double height)
{
    return ensure(pageFooter_, SectionType::PageFooter, "PageFooter", height);
}
Section* Report::addReportFooter(double height)
{
    return ensure(reportFooter_, SectionType::ReportFooter, "ReportFooter", height);
}

// The group gets its footer at once, with height 0 until groupFooter() sets one, so both stay
// paired in groups_. The footer's name comes from the header's: DeptHeader gives DeptFooter, and
// Dept, which has no "Header" to replace, also becomes DeptFooter.
Section* Report::addGroupHeader(const QString& name, const QString& field, double height)
{
    auto header = std::make_unique<Section>(SectionType::GroupHeader, name, height);
    header->groupField = field;
    QString footerName = name;
    footerName.replace(QLatin1String("Header"), QLatin1String("Footer"));
    if (footerName == name)
        footerName += QLatin1String("Footer");
    auto footer = std::make_unique<Section>(SectionType::GroupFooter, footerName, 0);
    Section* raw = header.get();
    groups_.emplace_back(std::move(header), std::move(footer));
    return raw;
}

// Finds the group by pointer, not by name, and sets the height on each call; nullptr when header
// is not a group header of this report.
Section* Report::groupFooter(const Section* header, double height)
{
    for (auto& g : groups_) {
        if (g.first.get() == header) {
            g.second->height = height;
            return g.second.get();
        }
    }
    return nullptr;
}

std::vector<Section*> Report::sections() const
{
    std::vector<Section*> out;
    auto push = [&out](Section* s) {
        if (s)
            out.push_back(s);
    };
    push(reportHeader_.get());
    push(pageHeader_.get());
    for (const auto& g : groups_)
        push(g.first.get());
    push(detail_.get());
    // Footers run backwards because the innermost group closes first.
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        push(it->second.get());
    push(pageFooter_.get());
    push(reportFooter_.get());
    return out;
}

// Searches sections(), so the generated group footer names are found too; among duplicates the
// first in print order wins.
Section* Report::section(const QString& name) const
{
    for (Section* s : sections()) {
        if (s->name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    return nullptr;
}

// Without a source, the first call finds fetchCount_ at 0 and clears eof, which gives one record;
// the second leaves eof true and ends the loop. Bound designs keep the eof of their source.
void Report::fetchData(bool& eof)
{
    if (!source_ && fetchCount_ == 0)
        eof = false;
}

void Report::error(int, const QString&, bool&) { }

// The design has its say first through error(); the display or the log gets only what it did not
// cancel.
void Report::raiseError(int number, const QString& description)
{
    bool cancelDisplay = false;
    error(number, description, cancelDisplay);
    if (cancelDisplay)
        return;
    if (errorDisplay())
        errorDisplay()(number, description);
    else
        qWarning().noquote() << "report error" << number << description;
}

bool Report::run()
{
    bool ok = true;
    try {
        layoutRun();
    } catch (const ReportError& e) {
        raiseError(e.number(), QString::fromStdString(e.what()));
        ok = false;
    } catch (const std::exception& e) {
        raiseError(0, QString::fromStdString(e.what()));
        ok = false;
    }
    // A page is still open here only after an exception, as finishPage() clears hasPage_. It is
    // kept as far as it got; finishPage() would fire events that could throw again, now outside
    // the try.
    if (hasPage_) {
        keepPage();
        hasPage_ = false;
    }
    canvas_.page_ = nullptr;
    return ok;
}

bool Report::run(PageSink& sink)
{
    sink_ = &sink;
    // Clears sink_ on the way out, exceptions included, so that a later plain run() fills pages_
    // and does not use a sink that may be gone.
    struct Reset {
        PageSink*& sink;
        ~Reset() { sink = nullptr; }
    } reset { sink_ };
    return run();
}

void Report::keepPage()
{
    if (sink_)
        sink_->addPage(std::move(page_));
    else
        pages_.add(std::move(page_));
    page_ = Page();
}

// Values are compared as text. A header without a field has the same empty key for every record,
// so its group restarts only when an outer one does.
QString Report::groupKey(const Section& header) const
{
    if (header.groupField.isEmpty())
        return {};
    return fields_.value(header.groupField).toString();
}

void Report::layoutRun()
{
    // All run state is reset, so a design can be run again. Pages of an earlier run are dropped
    // even when this one writes to a sink.
    pages_.clear();
    hasPage_ = false;
    canvas_.page_ = nullptr;
    pageNumber_ = 0;
    fetchCount_ = 0;
    firstPage_ = true;
    pendingBreak_ = false;
    repeat_ = false;

    // Reported, not thrown: the layout goes on without a printer.
    if (installedPrinters().isEmpty())
        raiseError(kErrNoPrinterDriver, QStringLiteral("プリンタドライバがインストールされていません。"));

    // The order matters: reportStart() may still set the record source, the fields are then
    // rebuilt from it, dataInitialize() can add its own after the clear, and the paper size is
    // read last, so both events can still change it.
    reportStart();
    fields_.clear();
    prevFields_.clear();
    if (source_) {
        source_->moveFirst();
        for (const QString& name : source_->fieldNames())
            fields_.add(name);
    }
    dataInitialize();
    size_ = printer_.pageSize();

    // A design without sections gets its start and end events but no page.
    if (sections().empty()) {
        reportEnd();
        return;
    }

    const QStringList sourceFields = source_ ? source_->fieldNames() : QStringList();
    // One key per group, indexed alongside groups_, so no group may be added from here on.
    std::vector<QString> keys(groups_.size());
    bool any = false;
    for (;;) {
        // The step to the next record waits for the next round. The source thus stays on a record
        // while its sections print, and an event can still call repeatRecord() to have it loaded
        // again.
        if (source_ && fetchCount_ > 0) {
            if (repeat_)
                repeat_ = false;
            else
                source_->moveNext();
        }
        bool eof = source_ ? source_->eof() : true;
        // Saved before the new values come in: when a group change shows, fields_ already holds
        // the next record, but the footers need the one before. At the end of the data this copy
        // is the last record.
        prevFields_ = fields_;
        if (source_ && !eof) {
            for (const QString& name : sourceFields)
                fields_.setValue(name, source_->value(name));
        }
        fetchData(eof);
        ++fetchCount_;
        if (eof)
            break;
        if (!hasPage_)
            startPage();

        // Index of the outermost group that restarts; groups_.size() means none. Inner groups
        // restart with it: with three groups and a change in the second, changed is 1, footers 2
        // and 1 print, then headers 1 and 2. The first record opens all groups and closes none.
        std::size_t changed = groups_.size();
        if (!any) {
            changed = 0;
            any = true;
        } else {
            for (std::size_t i = 0; i < groups_.size(); ++i) {
                if (groupKey(*groups_[i].first) != keys[i]) {
                    changed = i;
                    break;
                }
            }
            if (changed < groups_.size()) {
                // The footers close the groups of the previous record.
                std::swap(fields_, prevFields_);
                for (std::size_t i = groups_.size(); i-- > changed;)
                    printSection(groups_[i].second.get());
                // Swapped back so that the headers and the detail below print the new record.
                std::swap(fields_, prevFields_);
            }
        }
        for (std::size_t i = changed; i < groups_.size(); ++i) {
            keys[i] = groupKey(*groups_[i].first);
            printSection(groups_[i].first.get());
        }
        printSection(detail_.get());
    }

    // No record came, so no page was begun; the report still gets one page with its headers and
    // report footer.
    if (!hasPage_)
        startPage();
    if (any) {
        std::swap(fields_, prevFields_);
        for (std::size_t i = groups_.size(); i-- > 0;)
            printSection(groups_[i].second.get());
        std::swap(fields_, prevFields_);
    }
    printSection(reportFooter_.get());
    finishPage();
    reportEnd();
}

// Runs before onFormat, so an event can override a bound value. A text box whose field is not in
// fields_ keeps its value, which leaves it to the events to fill.
void Report::bind(Section& s)
{
    for (const auto& c : s.controls_) {
        if (c->kind() != ControlKind::TextBox)
            continue;
        auto* box = static_cast<TextBox*>(c.get());
        if (!box->dataField.isEmpty() && fields_.contains(box->dataField))
            box->setValue(fields_.value(box->dataField));
    }
}

// Returns the visible controls with grown and shifted rectangles; their own rect() keeps the
// design position, which emitControls() relies on. For example, a box from 0 to 300 that needs 500
// has delta 200: a control at 300 moves to 500, one at 100 beside it stays, and a section 400 high
// becomes 600.
std::vector<Report::Placed> Report::layoutSection(Section& s, double& height)
{
    struct Growth {
        double top;
        double oldBottom;
        double delta;
        double shift;
    };
    std::vector<Placed> placed;
    std::vector<Growth> growths;
    placed.reserve(s.controls_.size());
    for (const auto& c : s.controls_) {
        if (!c->visible || c->kind() == ControlKind::PageBreak) {
            // A text control that is not printed reports height 0, not that of an earlier print.
            if (c->kind() == ControlKind::Label || c->kind() == ControlKind::TextBox)
                static_cast<TextControl*>(c.get())->printedHeight_ = 0;
            continue;
        }
        QRectF r = c->rect();
        if (c->kind() == ControlKind::Label || c->kind() == ControlKind::TextBox) {
            auto* t = static_cast<TextControl*>(c.get());
            if (t->canGrow && s.canGrow && !t->text.isEmpty()) {
                const double need = measureText(t->fontValue, t->text, t->wordWrap ? t->width : 0).height();
                if (need > r.height() + kEps) {
                    growths.push_back({ r.top(), r.bottom(), need - r.height(), 0 });
                    r.setHeight(need);
                }
            }
        }
        placed.push_back({ c.get(), r });
    }

    double extra = 0;
    if (!growths.empty()) {
        // A control moves down by the growth of every growing control that
        // lies wholly above it, and by what moved those.
        std::sort(
            growths.begin(), growths.end(), [](const Growth& a, const Growth& b) { return a.top < b.top; });
        // Thanks to the sort, a growth's shift is final before a lower one reads it. The maximum
        // is taken, not the sum: side-by-side boxes growing by 200 and 100 push what is below by
        // 200, while stacked ones add up through shift to 300.
        for (std::size_t i = 0; i < growths.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (growths[j].oldBottom <= growths[i].top + kEps)
                    growths[i].shift = std::max(growths[i].shift, growths[j].shift + growths[j].delta);
            }
        }
        for (Placed& p : placed) {
            const double top = p.control->rect().top();
            const double oldBottom = p.control->rect().bottom();
            double shift = 0;
            for (const Growth& g : growths) {
                if (g.oldBottom <= top + kEps)
                    shift = std::max(shift, g.shift + g.delta);
            }
            p.rect.translate(0, shift);
            extra = std::max(extra, p.rect.bottom() - oldBottom);
        }
    }
    for (Placed& p : placed) {
        if (p.control->kind() == ControlKind::Label || p.control->kind() == ControlKind::TextBox)
            static_cast<TextControl*>(p.control)->printedHeight_ = p.rect.height();
    }
    height = s.height + (s.canGrow ? extra : 0);
    return placed;
}

// The part is chosen by the design top, while drawing uses the grown rectangle. The range is half
// open: with a break at 500, a control at 500 goes to the next part only, so nothing prints twice.
// visible is asked again because onBeforePrint may hide a control after layout.
void Report::emitControls(const std::vector<Placed>& placed, double fromY, double toY, double pageY)
{
    const double left = pageSettings_.leftMargin;
    for (const Placed& p : placed) {
        const double top = p.control->rect().top();
        if (top < fromY - kEps || top >= toY - kEps || !p.control->visible)
            continue;
        emitControl(*p.control, p.rect.translated(left, pageY));
    }
}

void Report::emitControl(Control& c, const QRectF& r)
{
    switch (c.kind()) {
    case ControlKind::Label:
    case ControlKind::TextBox: {
        auto& t = static_cast<TextControl&>(c);
        if (t.backColor)
            page_.add(ShapeItem { ShapeKind::Rectangle, r, 0, 0, LineStyle::None, Qt::black, t.backColor });
        if (!t.text.isEmpty()) {
            // Only the horizontal bits of alignment count; the vertical ones come from
            // verticalAlignment.
            const int valign = t.verticalAlignment == VAlign::Top ? Qt::AlignTop
                : t.verticalAlignment == VAlign::Middle           ? Qt::AlignVCenter
                                                                  : Qt::AlignBottom;
            page_.add(TextItem { r, normalizedText(t.text), t.fontValue,
                int(t.alignment & Qt::AlignHorizontal_Mask) | valign, t.wordWrap, t.foreColor });
        }
        if (t.border.style != LineStyle::None)
            page_.add(ShapeItem {
                ShapeKind::Rectangle, r, 0, t.border.weight, t.border.style, t.border.color, std::nullopt });
        break;
    }
    case ControlKind::Line: {
        auto& l = static_cast<Line&>(c);
        // The move from design to page position, applied to both end points; the rectangle alone
        // would not tell which way the line slants.
        const QPointF d = r.topLeft() - l.rect().topLeft();
        page_.add(LineItem {
            QLineF(l.x1 + d.x(), l.y1 + d.y(), l.x2 + d.x(), l.y2 + d.y()), l.weight, l.style, l.color });
        break;
    }
    case ControlKind::Shape: {
        auto& s = static_cast<Shape&>(c);
        page_.add(ShapeItem { s.shape, r, s.radius, s.weight, s.style, s.color, s.fill });
        break;
    }
    case ControlKind::Picture: {
        auto& p = static_cast<Picture&>(c);
        if (!p.image.isNull()) {
            QRectF target = r;
            QImage image = p.image;
            if (p.sizeMode == Picture::SizeMode::Zoom) {
                // The largest size with the picture's proportions that fits the box, centred: 200
                // x 100 pixels in a box of 1000 x 1000 twips give 1000 x 500, starting 250 below
                // the top.
                QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
            } else if (p.sizeMode == Picture::SizeMode::Clip) {
                // The picture at its own size (its resolution, 96 dpi when it
                // has none), cut to the box.
                const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
                // At 96 dpi a pixel is 15 twips, so a box 1510 wide takes 100 whole pixels of a
                // wider picture and the target is 1500 wide, which keeps the scale true.
                const double twipsPerPixel = kTwipsPerInch / dpi;
                const QSizeF natural(image.width() * twipsPerPixel, image.height() * twipsPerPixel);
                const int w = std::min(image.width(), int(r.width() / twipsPerPixel));
                const int h = std::min(image.height(), int(r.height() / twipsPerPixel));
                image = image.copy(0, 0, w, h);
                target = QRectF(r.topLeft(),
                    QSizeF(std::min(natural.width(), w * twipsPerPixel),
                        std::min(natural.height(), h * twipsPerPixel)));
            }
            page_.add(ImageItem { target, image });
        }
        if (p.border.style != LineStyle::None)
            page_.add(ShapeItem {
                ShapeKind::Rectangle, r, 0, p.border.weight, p.border.style, p.border.color, std::nullopt });
        break;
    }
    case ControlKind::PageBreak:
        break;
    }
}

void Report::printSection(Section* s)
{
    if (!s)
        return;
    bind(*s);
    if (s->onFormat)
        s->onFormat();
    // Tested after onFormat, which may hide the section. A hidden one takes no space, and a
    // pending break waits for the next visible one.
    if (!s->visible) {
        s->printedHeight_ = 0;
        return;
    }
    // A break after a section is carried out only when another section prints, so one at the end
    // of the report adds no blank page.
    if (pendingBreak_) {
        pendingBreak_ = false;
        newPage();
    }
    if ((s->newPage == NewPage::Before || s->newPage == NewPage::BeforeAfter) && bodyUsed())
        newPage();

    double h = 0;
    const std::vector<Placed> placed = layoutSection(*s, h);

    std::vector<double> breaks;
    for (const auto& c : s->controls_) {
        // Breaks on the section's top or bottom edge are dropped, as they would only split off an
        // empty part.
        if (c->kind() == ControlKind::PageBreak && c->visible && c->top > kEps && c->top < h - kEps)
            breaks.push_back(c->top);
    }
    std::sort(breaks.begin(), breaks.end());
    // An open-ended last part: the loop runs once even without breaks, and controls placed below
    // the section's height are still drawn.
    breaks.push_back(std::numeric_limits<double>::max());

    double from = 0;
    for (std::size_t k = 0; k < breaks.size(); ++k) {
        const double to = breaks[k];
        const double partHeight = std::min(to, h) - from;
        // Later parts start on a fresh page. The first moves to one if it does not fit, say y_
        // 13500 plus 600 against bodyBottom_ 14000, but only when the body is used; on an empty
        // body it prints anyway, since a new page would offer no more room.
        if (k > 0)
            newPage();
        else if (y_ + partHeight > bodyBottom_ + kEps && bodyUsed())
            newPage();
        // Called once per section, after the page is settled, so pageNumber() is right for the
        // event.
        if (k == 0 && s->onBeforePrint)
            s->onBeforePrint();
        // y_ - from is where the section's own top would lie: after a break at 500, a control at
        // 600 lands 100 below y_.
        emitControls(placed, from, to, y_ - from);
        y_ += partHeight;
        from = to;
    }
    s->printedHeight_ = h;
    if (s->onAfterPrint)
        s->onAfterPrint();
    if (s->newPage == NewPage::After || s->newPage == NewPage::BeforeAfter)
        pendingBreak_ = true;
}

void Report::startPage()
{
    page_ = Page(size_);
    hasPage_ = true;
    canvas_.page_ = &page_;
    // Counted before pageStart() and the headers, whose events may ask for the number.
    ++pageNumber_;
    y_ = pageSettings_.topMargin;
    pageStart();

    // Prints a section at y_ without testing for a page break; printSection() could call newPage()
    // and so come back into startPage().
    auto placeFixed = [this](Section* s) {
        if (!s)
            return;
        bind(*s);
        if (s->onFormat)
            s->onFormat();
        if (!s->visible) {
            s->printedHeight_ = 0;
            return;
        }
        double h = 0;
        const std::vector<Placed> placed = layoutSection(*s, h);
        if (s->onBeforePrint)
            s->onBeforePrint();
        emitControls(placed, 0, std::numeric_limits<double>::max(), y_);
        y_ += h;
        s->printedHeight_ = h;
        if (s->onAfterPrint)
            s->onAfterPrint();
    };
    // The report header stands above the page header. Its break after is only noted here; the next
    // visible section in printSection() carries it out.
    if (firstPage_) {
        firstPage_ = false;
        if (reportHeader_) {
            placeFixed(reportHeader_.get());
            if (reportHeader_->visible
                && (reportHeader_->newPage == NewPage::After
                    || reportHeader_->newPage == NewPage::BeforeAfter))
                pendingBreak_ = true;
        }
    }
    placeFixed(pageHeader_.get());
    bodyTop_ = y_;
    // Takes the footer's design height, as the footer is formatted only in finishPage(); the room
    // stays reserved even if it then hides itself.
    bodyBottom_ = size_.height() - pageSettings_.bottomMargin - (pageFooter_ ? pageFooter_->height : 0);
}

void Report::finishPage()
{
    if (!hasPage_)
        return;
    if (pageFooter_) {
        Section* s = pageFooter_.get();
        bind(*s);
        if (s->onFormat)
            s->onFormat();
        if (s->visible) {
            double h = 0;
            const std::vector<Placed> placed = layoutSection(*s, h);
            if (s->onBeforePrint)
                s->onBeforePrint();
            // Placed by the design height, so a footer that grows extends down into the bottom
            // margin, not up over the body.
            emitControls(placed, 0, std::numeric_limits<double>::max(),
                size_.height() - pageSettings_.bottomMargin - s->height);
            s->printedHeight_ = h;
            if (s->onAfterPrint)
                s->onAfterPrint();
        } else {
            s->printedHeight_ = 0;
        }
    }
    // canvas_ still points to page_ here, so pageEnd() can work on the finished page before
    // keepPage() moves it away.
    pageEnd();
    keepPage();
    hasPage_ = false;
    canvas_.page_ = nullptr;
}

void Report::newPage()
{
    finishPage();
    startPage();
}

} // namespace tvn::report
