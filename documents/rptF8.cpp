/*
 * Prints a plan with its list of dated entries, on as many pages as the list needs, repeating the
 * patient's data at the top and a framed block at the foot of each page. The constructor builds
 * the sections for one of three layouts; PRF08Exec then words the captions and loads the plan
 * joined with its entries. Every record therefore carries the plan's columns, and the header and
 * the block can read them on any page. The block exists as the controls of an invisible group
 * footer, which drawFooter paints at each page end into room kept free by an empty page footer.
 */
#include "documents/rptF8.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPrint.h"
#include "platform/report/Format.h"
#include "platform/types/DateTime.h"

#include <memory>

namespace tvn::documents {

using namespace tvn::report;

namespace {
constexpr double kLabelColumn = 1134; // the captions' column and the list's date column
constexpr double kProblemColumn = 6803; // where the list's evaluation column begins

// Translates the report's vertical alignment into Qt's flag, since drawFooter paints the texts
// itself and hands both alignments to the canvas in one value.
int qtValign(VAlign v)
{
    return v == VAlign::Top ? Qt::AlignTop : v == VAlign::Middle ? Qt::AlignVCenter : Qt::AlignBottom;
}
} // namespace

// Builds the sections in an order that matters: the measures come first because the build methods
// read them, and footer_ must exist before buildFooter adds controls to it.
rptF8Design::rptF8Design(Layout layout)
    : DocumentDesign(QStringLiteral("訪問看護計画書"))
    , layout_(layout)
{
    // The height has to hold what buildFooter places. Its lowest row ends at 5880 twips for
    // long-term care, 5180 for the medical layout and 2550 for the older one, so each value here
    // leaves some room. The older layout also sets its own margins and width, while the other two
    // keep the members' initial values.
    switch (layout_) {
    case Layout::Kaigo:
        footerHeight_ = 6000;
        break;
    case Layout::Iryou:
        footerHeight_ = 5340;
        break;
    case Layout::Old:
        footerHeight_ = 3405;
        topMargin_ = 2154;
        bottomMargin_ = 2607;
        width_ = 9071;
        break;
    }
    buildPageHeader();
    buildDetail();
    // The group of the plan: its header and footer print nothing themselves;
    // the footer's controls carry the block the page end draws.
    Section* group = addGroupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("ID"), 0);
    group->visible = false;
    footer_ = groupFooter(group, footerHeight_);
    footer_->visible = false;
    buildFooter();
    // The page footer keeps the room of the block free below the list.
    addPageFooter(footerHeight_);
}

rptF8Design::~rptF8Design() = default;

// The top of the block, measured from the page's upper edge. In the older layout that is 2607 +
// 3405 = 6012 twips above the lower edge. It uses the same height as the empty page footer, so the
// list ends where the block begins.
double rptF8Design::footerOrigin() const
{
    return kPageHeight - bottomMargin_ - footerHeight_;
}

// Lays out what is repeated on every page: the title, the patient's data, the goals and the list's
// heading. The labels without a column are filled by formatPageHeader, and the captions that
// depend on the form type by subSetFormTypeCaptions.
void rptF8Design::buildPageHeader()
{
    Section* h = addPageHeader(kPageHeaderHeight);
    h->canGrow = false;
    const double w = width_;
    Label* title = h->addLabel(QStringLiteral("Label1"), QString(), { 0, 0, w, 480 }, MinchoFont(16, true));
    title->alignment = Qt::AlignHCenter;
    title->verticalAlignment = VAlign::Middle;

    const double rowA = 560; // name and birth date
    const double rowB = 960; // care level
    const double rowC = 1560; // address
    const double rowD = 1960; // goals
    const double list = 4535; // heading of the list
    const double listBottom = 4813;
    for (double y : { rowA, rowB, rowC, rowD })
        h->addLine(QStringLiteral("Line%1").arg(int(y)), 0, y, w, y);
    h->addLine(QStringLiteral("Line15"), 0, list, w, list);
    h->addLine(QStringLiteral("Line24"), 0, listBottom, w, listBottom);
    // The verticals end at 4819, slightly below the heading's lower line at 4813. drawFooter
    // continues them down through the list.
    h->addLine(QStringLiteral("Line22"), 0, rowA, 0, 4819);
    h->addLine(QStringLiteral("Line23"), w, rowA, w, 4819);
    h->addLine(QStringLiteral("Line16"), kLabelColumn, list, kLabelColumn, 4819);
    h->addLine(QStringLiteral("Line25"), kProblemColumn, list, kProblemColumn, 4819);
    h->addLine(QStringLiteral("LineCaptions"), kLabelColumn, rowA, kLabelColumn, list);

    // Name and birth date.
    AddCaption(h, QStringLiteral("Label2"), layout_ == Layout::Kaigo ? s16(u"利用者氏名") : s16(u"患者氏名"),
        { 0, rowA, kLabelColumn, rowB - rowA });
    AddCaption(h, QStringLiteral("l00"), QString(), { kLabelColumn + kTextPad, rowA, 3000, rowB - rowA }, 10,
        Qt::AlignLeft);
    const double birthX = 4300;
    h->addLine(QStringLiteral("LineBirth"), birthX, rowA, birthX, rowB);
    birth_ = AddBirthDate(h, birthX + kTextPad, w, rowA, rowB - rowA, 1);

    // Care level: the captions and a circle for each level.
    AddCaption(h, QStringLiteral("Label10"), s16(u"要介護認"), { 0, rowB + 40, kLabelColumn, 260 });
    AddCaption(h, QStringLiteral("Label11"), s16(u"定の状況"), { 0, rowB + 300, kLabelColumn, 260 });
    levels_ = AddCareLevels(h, 1250, rowB, rowC - rowB);
    // The caption 自立 is hidden for long-term care by the layout alone, whatever text
    // subSetFormTypeCaptions gives it.
    levels_.jiritsu->visible = layout_ != Layout::Kaigo;

    AddCaption(h, QStringLiteral("Label7"), s16(u"住　　所"), { 0, rowC, kLabelColumn, rowD - rowC });
    AddCaption(h, QStringLiteral("l05"), QString(),
        { kLabelColumn + kTextPad, rowC, w - kLabelColumn - 2 * kTextPad, rowD - rowC }, 9, Qt::AlignLeft);

    Label* goals = AddCaption(h, QStringLiteral("Label12"), QString(),
        { kTextPad, rowD, kLabelColumn - 2 * kTextPad, list - rowD });
    goals->wordWrap = true;
    // The goals are placed from the bottom up: 2339 twips high and ending 80 above the list's
    // heading, so the top is 4535 - 2339 - 80 = 2116, below the line at 1960.
    Label* l06 = AddCaption(h, QStringLiteral("l06"), QString(),
        { kLabelColumn + kTextPad, list - 2339 - 80, w - kLabelColumn - 2 * kTextPad, 2339 }, 9,
        Qt::AlignLeft);
    l06->verticalAlignment = VAlign::Top;

    AddCaption(
        h, QStringLiteral("Label120"), s16(u"年  月  日"), { 0, list, kLabelColumn, listBottom - list });
    AddCaption(h, QStringLiteral("Label121"), s16(u"問　題　点　・　解　決　策"),
        { kLabelColumn, list, kProblemColumn - kLabelColumn, listBottom - list });
    AddCaption(h, QStringLiteral("Label135"), s16(u"評価"),
        { kProblemColumn, list, w - kProblemColumn, listBottom - list });

    h->onFormat = [this] { formatPageHeader(); };
}

// One line of the list. It has no column lines of its own: its height varies with the texts, so
// drawFooter rules the columns over the whole page instead.
void rptF8Design::buildDetail()
{
    Section* d = addDetail(kDetailHeight);
    // The "f08sub." names must match those PRF08Exec gives to the entry's columns; the plan has
    // columns d00, t00 and t01 of its own.
    TextBox* date = d->addTextBox(QStringLiteral("Field1"), QStringLiteral("f08sub.d00"),
        { 0, 0, kLabelColumn, kDetailHeight }, MinchoFont(8.5));
    date->outputFormat = QStringLiteral("ee年mm月dd日");
    date->alignment = Qt::AlignHCenter;
    date->verticalAlignment = VAlign::Middle;
    // The box starts at 1205, and 1205 + 5598 = 6803 is the evaluation column, so its right edge
    // stays kTextPad short of the dividing line. Like the evaluation it may grow, so a long text
    // makes the line higher.
    TextBox* problem = d->addTextBox(QStringLiteral("Field2"), QStringLiteral("f08sub.t00"),
        { 1205, 40, 5598 - kTextPad, kDetailHeight - 80 }, MinchoFont(9));
    problem->canGrow = true;
    problem->verticalAlignment = VAlign::Middle;
    // The width is capped at 2268 twips, which is exactly what the older layout leaves (9071 -
    // 6803). A wider form does not widen the text.
    TextBox* evaluation = d->addTextBox(QStringLiteral("Field3"), QStringLiteral("f08sub.t01"),
        { kProblemColumn + kTextPad, 40, std::min(2268.0, width_ - kProblemColumn) - 2 * kTextPad,
            kDetailHeight - 80 },
        MinchoFont(9));
    evaluation->canGrow = true;
    evaluation->verticalAlignment = VAlign::Middle;
}

// Builds the block as a template in coordinates of its own, starting at 0. The section never
// prints, so a control added here appears on paper only if drawFooter also names it.
void rptF8Design::buildFooter()
{
    Section* f = footer_;
    const double w = width_;
    // As the name is also the data field, drawFooter can fetch each box's value through dataField
    // without a table of its own.
    auto field = [&](const QString& name, const QRectF& r, Qt::Alignment align = Qt::AlignLeft,
                     VAlign v = VAlign::Middle) {
        TextBox* t = f->addTextBox(name, name, r, MinchoFont(9));
        t->alignment = align;
        t->verticalAlignment = v;
        return t;
    };

    // The framed part: hygiene materials (not in the older layout), the
    // remarks and the authors (long-term care only).
    double y = 0;
    f->addLine(QStringLiteral("ln01"), 0, 0, w, 0);
    if (layout_ != Layout::Old) {
        AddCaption(f, QStringLiteral("lblo200"), s16(u"衛生材料等が必要な処置の有無"),
            { kTextPad, 0, 3400, 350 }, 9, Qt::AlignLeft);
        Label* ari
            = AddCaption(f, QStringLiteral("lblo201"), s16(u"有"), { 3700, 0, 300, 350 }, 9, Qt::AlignLeft);
        AddCaption(f, QStringLiteral("lblo20s"), s16(u"・"), { 4000, 0, 300, 350 });
        Label* nasi
            = AddCaption(f, QStringLiteral("lblo202"), s16(u"無"), { 4300, 0, 300, 350 }, 9, Qt::AlignLeft);
        // circle01 lies over 有 and circle02 over 無. Both are only prepared here; drawFooter draws
        // at most one of them, depending on o20.
        AddCircle(f, QStringLiteral("circle01"), CircleOverText(ari, 0, 1, 0, 350));
        AddCircle(f, QStringLiteral("circle02"), CircleOverText(nasi, 0, 1, 0, 350));
        f->addLine(QStringLiteral("ln05"), 0, 350, w, 350);
        const double col = w / 3;
        AddCaption(f, QStringLiteral("lbl072"), s16(u"処置の内容"), { 0, 350, col, 280 });
        AddCaption(f, QStringLiteral("lbl081"), s16(u"衛生材料（種類・サイズ）等"), { col, 350, col, 280 });
        AddCaption(f, QStringLiteral("lbl091"), s16(u"必要量"), { 2 * col, 350, w - 2 * col, 280 });
        f->addLine(QStringLiteral("ln06"), 0, 630, w, 630);
        // The three columns take t07, t08 and t09 from left to right, in the order of the captions
        // above them.
        for (int i = 0; i < 3; ++i)
            field(QStringLiteral("t%1").arg(7 + i, 2, 10, QLatin1Char('0')),
                { i * col + kTextPad, 670, col - 2 * kTextPad, 1920 }, Qt::AlignLeft, VAlign::Top);
        f->addLine(QStringLiteral("ln07"), col, 350, col, 2630);
        f->addLine(QStringLiteral("ln08"), 2 * col, 350, 2 * col, 2630);
        f->addLine(QStringLiteral("ln09"), 0, 2630, w, 2630);
        // From here on y is the lower edge of what has been framed so far. Without the materials
        // part it stays 0 and the remarks move up to the top of the block.
        y = 2630;
    }
    AddCaption(f, QStringLiteral("lbl00"), s16(u"備考"), { 0, y, kLabelColumn, 800 });
    field(QStringLiteral("t06"), { kLabelColumn + kTextPad, y + 40, w - kLabelColumn - 2 * kTextPad, 720 },
        Qt::AlignLeft, VAlign::Top);
    f->addLine(QStringLiteral("ln02"), 0, y + 800, w, y + 800);
    f->addLine(QStringLiteral("lnRemarks"), kLabelColumn, y, kLabelColumn, y + 800);
    y += 800;
    if (layout_ == Layout::Kaigo) {
        authors_ = AddAuthors(f, kLabelColumn, w, y, 350, QStringLiteral("t10"), QStringLiteral("t12"), true);
        f->addLine(QStringLiteral("ln10"), 0, y + 350, w, y + 350);
        f->addLine(QStringLiteral("ln11"), 0, y + 700, w, y + 700);
        f->addLine(QStringLiteral("ln12"), kLabelColumn, y, kLabelColumn, y + 700);
        y += 700;
    }
    // The side lines come last because their length is the final y: 4130 for long-term care, 3430
    // for the medical layout and 800 for the older one.
    f->addLine(QStringLiteral("ln03"), 0, 0, 0, y);
    f->addLine(QStringLiteral("ln04"), w, 0, w, y);

    // Below the frame: the closing sentence, the date, the station, the
    // manager and the doctor the plan goes to.
    AddCaption(f, QStringLiteral("lbl01"), QString(), { kTextPad, y + 100, w - 2 * kTextPad, 280 }, 9,
        Qt::AlignLeft);
    TextBox* date = field(QStringLiteral("d01"), { w - 3600, y + 420, 3540, 280 }, Qt::AlignRight);
    date->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    // The older layout spaces its captions out.
    const bool old = layout_ == Layout::Old;
    // The older layout's captions are longer, so they start 600 twips further left. The fields
    // stay at 5100 in all layouts.
    const double captionX = old ? 3000 : 3600;
    const double fieldX = 5100;
    AddCaption(f, QStringLiteral("lbl02"), old ? s16(u"事　　業　　所　　名") : s16(u"事 業 所 名"),
        { captionX, y + 760, fieldX - captionX, 300 }, 9, Qt::AlignLeft);
    field(QStringLiteral("t03"), { fieldX, y + 760, w - fieldX - 60, 300 });
    AddCaption(f, QStringLiteral("lbl03"), old ? s16(u"管　理　者　氏　名") : s16(u"管理者氏名"),
        { captionX, y + 1080, fieldX - captionX, 300 }, 9, Qt::AlignLeft);
    // The box ends 460 twips before the right edge so that a long name does not run into the 印
    // beginning at w - 400.
    field(QStringLiteral("t02"), { fieldX, y + 1080, w - fieldX - 460, 300 });
    AddCaption(f, QStringLiteral("lbl04"), s16(u"印"), { w - 400, y + 1080, 340, 300 });
    field(QStringLiteral("t04"), { kTextPad, y + 1450, 3400, 300 });
    AddCaption(f, QStringLiteral("lbl05"), s16(u"殿"), { 3500, y + 1450, 400, 300 }, 9, Qt::AlignLeft);
}

// Loads the plan and its entries into memory and binds the design to them. The form type is stored
// first because the captions, and later the care level in formatPageHeader, depend on it. An id
// without a plan gives a source that has the column names but no records.
bool rptF8Design::PRF08Exec(dao::Database& db, qint32 planId, const QString& formType)
{
    formType_ = formType;
    subSetFormTypeCaptions();
    // The left join keeps a plan without entries: it yields one record whose entry columns are
    // null, so the header and the block still have their values. Entries come in date order, and
    // those of the same date in order of their ID.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT f08.*, f08sub.d00 AS sub_d00, f08sub.t00 AS sub_t00, f08sub.t01 AS sub_t01 FROM "
            "f08 LEFT JOIN f08sub ON f08.ID = f08sub.F8_ID WHERE f08.ID = ? ORDER BY f08sub.d00, "
            "f08sub.ID"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { planId });
    // The plan's columns by their own names, the line's as f08sub.d00,
    // f08sub.t00 and f08sub.t01.
    QStringList names;
    for (int i = 0; i < rs->fieldCount(); ++i) {
        // The query's aliases keep the entry's columns apart from the plan's of the same name.
        // Here "sub_t00" loses its first four characters and becomes "f08sub.t00", the name the
        // detail is bound to.
        QString name = rs->fieldName(i);
        if (name.startsWith(QLatin1String("sub_")))
            name = QStringLiteral("f08sub.") + name.mid(4);
        names << name;
    }
    auto source = std::make_shared<MemoryRecordSource>(names);
    for (; !rs->Eof(); rs->MoveNext()) {
        // The values are gathered in the same column order as names, since a value is matched to
        // its name by position.
        std::vector<Value> values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values.push_back(rs->value(i));
        source->addRecord(std::move(values));
    }
    setRecordSource(source);
    return true;
}

// Words the captions by form type. It needs the header and the block already built, and it writes
// each text in every case, so nothing remains from an earlier form type.
void rptF8Design::subSetFormTypeCaptions()
{
    const bool kaigo = fncIsKaigoForm(formType_);
    const bool seisinka = fncIsSeisinkaForm(formType_);
    // buildPageHeader does not use this name directly; the label has to come from one of the
    // shared helpers it calls.
    Label* youkaigo = pageHeader()->find<Label>(QStringLiteral("lblYoukaigo"));
    // The condition covers both tests: the text is left empty only for a long-term care form in
    // the older layout, and is 自立 in every other case.
    youkaigo->text = layout_ == Layout::Old && kaigo ? QString() : s16(u"自立");
    // Two independent choices make four sentences: the medical ones say 指定訪問看護 where the long-term
    // care ones say 訪問看護, and the psychiatric ones leave out 又は看護サービスの提供.
    const char16_t* closing = kaigo
        ? (seisinka ? u"上記の訪問看護計画書に基づき訪問看護を実施いたします。"
                    : u"上記の訪問看護計画書に基づき訪問看護又は看護サービスの提供を実施いたします。")
        : (seisinka ? u"上記の訪問看護計画書に基づき指定訪問看護を実施いたします。"
                    : u"上記の訪問看護計画書に基づき指定訪問看護又は看護サービスの提供を実施いたします。");
    footer_->find<Label>(QStringLiteral("lbl01"))->text = s16(closing);
    pageHeader()->find<Label>(QStringLiteral("Label1"))->text
        = seisinka ? s16(u"精神科訪問看護計画書") : s16(u"訪問看護計画書");
    pageHeader()->find<Label>(QStringLiteral("Label12"))->text
        = seisinka ? s16(u"看護の目標") : s16(u"看護・リハビリテーションの目標");
}

void rptF8Design::reportStart()
{
    DocumentDesign::reportStart();
    pageSettings() = PageSettings { 1440, topMargin_, 0, bottomMargin_ };
    // The older layout has no t07 to look up, hence the test. The size takes effect in drawFooter,
    // which paints with the control's own font.
    if (layout_ != Layout::Old)
        footer_->find<TextBox>(QStringLiteral("t07"))->fontValue.size = 8;
    today_ = DateTime::today().date();
}

// Runs for each page header. Its labels are not bound to columns, so the values of the current
// record are copied in by hand; they are the plan's and so the same on every page.
void rptF8Design::formatPageHeader()
{
    Section* h = pageHeader();
    const auto text = [h](const char* name) { return h->find<Label>(QString::fromLatin1(name)); };
    text("l00")->text = fields().value(QStringLiteral("t00")).toString();
    ShowBirthDate(birth_, fields().value(QStringLiteral("d00")), today_);
    // The care level's circle; none for an empty value. The older layout
    // circles 自立 in the medical form type only.
    const Value o10 = fields().value(QStringLiteral("o10"));
    // The text is tested before the conversion, because an empty value has to stay apart from the
    // code 0, which stands for 自立.
    std::optional<std::int64_t> code;
    if (!o10.toString().isEmpty())
        code = o10.toInt();
    // An empty code does not compare equal to 0, so this touches only a stored 0. In the older
    // layout with form type "1" a 0 ends up without a circle, with "2" it keeps it.
    if (code == 0 && layout_ == Layout::Old && formType_ != u"2")
        code.reset();
    ShowCareLevel(levels_, code);
    text("l05")->text = fields().value(QStringLiteral("t01")).toString();
    text("l06")->text = fields().value(QStringLiteral("t05")).toString();
}

void rptF8Design::pageEnd()
{
    drawFooter();
}

// Paints the list's column lines and then the block onto the finished page. Positions in the
// template are moved by the left margin and by footerOrigin.
void rptF8Design::drawFooter()
{
    Canvas& c = canvas();
    const double left = pageSettings().leftMargin;
    const double origin = footerOrigin();
    c.lineWeight = 1;
    c.lineStyle = LineStyle::Solid;
    c.fillColor.reset();

    // The list's column lines from below the header down to the block.
    const double top = pageSettings().topMargin + kPageHeaderHeight - 30;
    // The lines start 30 twips above the header's lower edge, so they overlap it and leave no gap.
    // They run down to the block even when the list fills only part of the page.
    for (double x : { 0.0, kLabelColumn, kProblemColumn, width_ })
        c.drawLine(left + x, top, left + x, origin);

    // The block's values: the plan's columns are the same in every record.
    for (const auto& control : footer_->controls()) {
        if (control->kind() != ControlKind::TextBox)
            continue;
        auto* t = static_cast<TextBox*>(control.get());
        // The section is never formatted for printing, so its boxes are given their values here,
        // before the names are fitted and the texts drawn.
        t->setValue(fields().value(t->dataField));
    }
    for (const char* name : { "t03", "t02", "t04" })
        FitFontToBox(*this, *footer_->find<TextBox>(QString::fromLatin1(name)), 9);

    // Paints one template control and passes over a name that was not found. It does not look at
    // the visible flag, so the choice between circles is up to the callers below.
    const auto draw = [&](const Control* control) {
        if (!control)
            return;
        const QRectF r = control->rect().translated(left, origin);
        switch (control->kind()) {
        case ControlKind::Label:
        case ControlKind::TextBox: {
            const auto* t = static_cast<const TextControl*>(control);
            c.font = t->fontValue;
            // The horizontal part comes from the control's Qt alignment and the vertical part from
            // its separate setting; masking keeps a vertical flag in the former from mixing in.
            c.drawText(t->text, r,
                Qt::Alignment(int(t->alignment & Qt::AlignHorizontal_Mask) | qtValign(t->verticalAlignment)),
                t->wordWrap);
            break;
        }
        case ControlKind::Line: {
            const auto* l = static_cast<const Line*>(control);
            // A line is moved by its two end points rather than by its rectangle, which keeps its
            // direction.
            c.drawLine(l->x1 + left, l->y1 + origin, l->x2 + left, l->y2 + origin);
            break;
        }
        case ControlKind::Shape:
            // Every shape is painted as an ellipse. That suits the block, whose shapes are the
            // circles over choices; another kind of shape would need a case of its own.
            c.drawEllipse(r.left(), r.top(), r.width(), r.height());
            break;
        default:
            break;
        }
    };
    const auto named = [&](const QString& name) { return footer_->control(name); };
    const auto drawAll = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            draw(named(QString::fromLatin1(n)));
    };
    drawAll({ "lbl00", "lbl01", "lbl02", "lbl03", "lbl04", "lbl05", "ln01", "ln02", "ln03", "ln04",
        "lnRemarks", "t06", "d01", "t02", "t03", "t04" });
    // These controls exist only outside the older layout, the same condition under which
    // buildFooter creates them.
    if (layout_ != Layout::Old) {
        drawAll({ "t07", "t08", "t09", "lbl072", "lbl081", "lbl091", "lblo200", "lblo201", "lblo20s",
            "lblo202", "ln05", "ln06", "ln07", "ln08", "ln09" });
        const QString o20 = fields().value(QStringLiteral("o20")).toString();
        // As on the form, "1" means 無 and "2" means 有, so the numbers of the circles are crossed.
        // Any other value draws neither.
        if (o20 == u"1")
            draw(named(QStringLiteral("circle02")));
        else if (o20 == u"2")
            draw(named(QStringLiteral("circle01")));
    }
    if (layout_ == Layout::Kaigo) {
        drawAll({ "ln10", "ln11", "ln12", "lblSS01", "lblSS02", "lblSS03", "lblSS04", "lblSS05", "lblSS06",
            "t10", "t12" });
        // ShowProfessions has to come before the loop, which reads the visible flags to decide
        // which circles to paint. The flags are settled anew on every page.
        ShowProfessions(authors_, fields().value(QStringLiteral("t11")).toString(),
            fields().value(QStringLiteral("t13")).toString());
        for (const Shape* circle : authors_.professions)
            if (circle->visible)
                draw(circle);
    }
}

} // namespace tvn::documents
