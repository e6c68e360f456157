/*
 * Builds a two-page nursing record and fills it from a single database row. The constructor draws
 * both pages into one tall detail section through a small layout helper, with a page break between
 * them. PRF06Exec reads the row and bindRow ties it to the design; bindRow also serves callers
 * that already hold a row. On a run, reportStart takes the date first, then formatDetail uses it
 * for the age, shows the circles that match the row's codes and blanks zero ages. The circles are
 * found by their position in om_, so the constructor's loops and formatDetail must agree on the
 * order.
 */
#include "documents/rptF6.h"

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
constexpr double kWidth = 9600; // the table's width
constexpr double kLabelWidth = 1300; // the column of the row captions
// The gap between a frame and the text of a field at the sides; half of it is used above and
// below, and at the sides of captions.
constexpr double kInset = 60;
constexpr double kLine = 210; // one line of the free texts

Font f6Font(double size, bool bold = false)
{
    return MinchoFont(size, bold);
}

// The parts the page is drawn from: framed captions, framed cells with
// their fields, and the circles of the choices.
class F6Layout {
public:
    explicit F6Layout(Section* s)
        : s_(s)
    {
    }

    // The running number gives each frame its own name within the section: box1, box2 and so on.
    void frame(const QRectF& r)
    {
        Shape* box = s_->addShape(QStringLiteral("box%1").arg(++boxes_), ShapeKind::Rectangle, r);
        box->weight = 1;
    }
    // Captions are numbered apart from the frames, as lbl1, lbl2 and so on, which cannot clash
    // with the named labels such as lblTitle. Pass framed as false where a frame around several
    // items is drawn separately.
    Label* caption(const QString& text, const QRectF& r, bool framed = true, double size = 9)
    {
        if (framed)
            frame(r);
        Label* l = s_->addLabel(QStringLiteral("lbl%1").arg(++labels_), text,
            r.adjusted(kInset / 2, 0, -kInset / 2, 0), f6Font(size));
        l->alignment = Qt::AlignHCenter;
        l->verticalAlignment = VAlign::Middle;
        return l;
    }
    // A field of the row in a framed cell; the text is wrapped and not grown.
    TextBox* field(const QString& column, const QRectF& r, bool framed = true, VAlign v = VAlign::Middle)
    {
        if (framed)
            frame(r);
        // The column serves as both the control's name and its data source, which is why
        // formatDetail can find the ages by column name.
        TextBox* t = s_->addTextBox(
            column, column, r.adjusted(kInset, kInset / 2, -kInset, -kInset / 2), f6Font(8.5));
        t->verticalAlignment = v;
        return t;
    }
    // A caption row with a free text of `lines` lines beside it; returns the
    // row's bottom.
    double textRow(const QString& label, const QString& column, double top, int lines)
    {
        // Four lines give 4 * 210 + 120 = 960. The field's inset takes 30 at the top and at the
        // bottom, leaving 900 for 840 of text.
        const double h = lines * kLine + 120;
        caption(label, { 0, top, kLabelWidth, h });
        field(column, { kLabelWidth, top, kWidth - kLabelWidth, h }, true, VAlign::Top);
        return top + h;
    }
    Shape* circle(const QString& name, const QRectF& r)
    {
        Shape* c = s_->addShape(name, ShapeKind::Ellipse, r);
        // Circles start hidden, and formatDetail shows those that match the row.
        c->visible = false;
        return c;
    }

private:
    Section* s_;
    int boxes_ = 0;
    int labels_ = 0;
};
} // namespace

rptF6::rptF6()
    : DocumentDesign(QStringLiteral("訪問看護記録書Ⅰ"))
{
    // Both pages share this section, so its height is the break position plus the space for page
    // 2. The blocks of page 2 reach 9560 below the break, which fits in the 10500 given. With
    // growing turned off, added rows have to be paid for here.
    Section* d = addDetail(kPageBreak + 10500);
    d->canGrow = false;
    F6Layout l(d);

    // Page 1.
    Label* title = d->addLabel(
        QStringLiteral("lblTitle"), s16(u"訪問看護記録書Ⅰ"), { 0, 0, kWidth, 450 }, f6Font(16, true));
    title->alignment = Qt::AlignHCenter;
    Label* no1 = d->addLabel(
        QStringLiteral("lblNo1"), s16(u"ＮＯ．１"), { kWidth - 1400, 0, 1400, 300 }, f6Font(10));
    no1->alignment = Qt::AlignRight;

    double y = 600;
    l.caption(s16(u"患者氏名"), { 0, y, kLabelWidth, 450 });
    l.field(QStringLiteral("t00"), { kLabelWidth, y, 3300, 450 });
    l.frame({ 4600, y, 1000, 450 });
    // Both words are one label, and the circles are placed over them by fixed positions. Changing
    // the text, the font size or the left alignment would move the words out from under their
    // circles.
    Label* sex
        = d->addLabel(QStringLiteral("lblSex"), s16(u"男　・　女"), { 4600, y, 1000, 450 }, f6Font(10));
    sex->alignment = Qt::AlignLeft;
    sex->verticalAlignment = VAlign::Middle;
    m00_ = l.circle(QStringLiteral("m00"), { 4570, y + 70, 260, 310 });
    m01_ = l.circle(QStringLiteral("m01"), { 5370, y + 70, 260, 310 });
    l.caption(s16(u"生年月日"), { 5600, y, 1000, 450 });
    l.frame({ 6600, y, kWidth - 6600, 450 });
    TextBox* d00 = l.field(QStringLiteral("d00"), { 6600, y, 2300, 450 }, false);
    d00->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    // Empty until formatDetail writes the age in brackets behind the birth date.
    l00_ = d->addLabel(QStringLiteral("l00"), {}, { 8850, y + 30, kWidth - 8850, 390 }, f6Font(8.5));
    l00_->verticalAlignment = VAlign::Middle;
    y += 450;

    l.caption(s16(u"住　　所"), { 0, y, kLabelWidth, 450 });
    l.field(QStringLiteral("t01"), { kLabelWidth, y, 4700, 450 });
    l.caption(s16(u"電話番号"), { 6000, y, 1100, 450 });
    l.field(QStringLiteral("t02"), { 7100, y, kWidth - 7100, 450 });
    y += 450;

    l.caption(s16(u"看護師等氏名"), { 0, y, kLabelWidth, 560 }, true, 8.5);
    l.field(QStringLiteral("t03"), { kLabelWidth, y, 2700, 560 });
    l.caption(s16(u"初回訪問年月日"), { 4000, y, 1300, 560 }, true, 8.5);
    // One frame holds three unframed fields: the date in the upper half, the start and end times
    // side by side in the lower half.
    l.frame({ 5300, y, kWidth - 5300, 560 });
    TextBox* d01 = l.field(QStringLiteral("d01"), { 5300, y, kWidth - 5300, 280 }, false);
    d01->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日（aaa）");
    TextBox* d02 = l.field(QStringLiteral("d02"), { 5300, y + 260, 1700, 280 }, false);
    // Minutes are written nn, because mm stands for the month, as in the date formats above.
    d02->outputFormat = QStringLiteral("hh 時 nn 分～");
    TextBox* d03 = l.field(QStringLiteral("d03"), { 7000, y + 260, 1700, 280 }, false);
    d03->outputFormat = QStringLiteral("hh 時 nn 分");
    y += 560;

    // textRow returns the bottom of its row, which becomes the top of the next one, so the order
    // of these calls is the order on the page.
    y = l.textRow(s16(u"主たる傷病名"), QStringLiteral("t04"), y, 4);
    y = l.textRow(s16(u"病　状・\n治療状態等"), QStringLiteral("t05"), y, 8);
    y = l.textRow(s16(u"現　病　歴"), QStringLiteral("t06"), y, 7);
    y = l.textRow(s16(u"既　往　歴"), QStringLiteral("t07"), y, 7);
    y = l.textRow(s16(u"生　活　歴"), QStringLiteral("t08"), y, 7);

    // The family: name, age, relation, occupation, remarks; six rows.
    const double rowH = 270;
    // Six edges bound five columns; a width is the difference of two neighbours, so the age column
    // is 3900 - 3300 = 600 wide.
    const double famX[] = { kLabelWidth, 3300, 3900, 4900, 6300, kWidth };
    const char16_t* famHeads[] = { u"氏　　名", u"年齢", u"続柄", u"職　　業", u"特記すべき事項" };
    // Seven rows high: the row of headings and six family members.
    l.caption(s16(u"家族構成"), { 0, y, kLabelWidth, rowH * 7 });
    for (int c = 0; c < 5; ++c)
        l.caption(s16(famHeads[c]), { famX[c], y, famX[c + 1] - famX[c], rowH }, true, 8.5);
    for (int r = 0; r < 6; ++r) {
        const double top = y + rowH * (r + 1);
        // Each member takes four text columns and one age column. Row 0 uses t09, n00, t10, t11
        // and t12; row 5 starts at 9 + 5 * 4 = 29 and ends with t32, just before the t33 of the
        // next block.
        const int first = 9 + r * 4;
        const QString columns[] = { QStringLiteral("t%1").arg(first, 2, 10, QLatin1Char('0')),
            QStringLiteral("n%1").arg(r, 2, 10, QLatin1Char('0')),
            QStringLiteral("t%1").arg(first + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("t%1").arg(first + 2, 2, 10, QLatin1Char('0')),
            QStringLiteral("t%1").arg(first + 3, 2, 10, QLatin1Char('0')) };
        for (int c = 0; c < 5; ++c) {
            TextBox* t = l.field(columns[c], { famX[c], top, famX[c + 1] - famX[c], rowH });
            t->wordWrap = false;
            if (c == 1)
                t->alignment = Qt::AlignRight;
        }
    }
    y += rowH * 7;
    y = l.textRow(s16(u"主な介護者"), QStringLiteral("t33"), y, 3);
    // The returned bottom is not needed, as y is set anew for page 2. By the heights above, page 1
    // ends at 13190, which has to stay above kPageBreak.
    l.textRow(s16(u"住　環　境"), QStringLiteral("t34"), y, 4);

    d->addPageBreak(QStringLiteral("PageBreak1"), kPageBreak);

    // Page 2.
    y = kPageBreak;
    Label* no2 = d->addLabel(
        QStringLiteral("lblNo2"), s16(u"ＮＯ．２"), { kWidth - 1400, y, 1400, 300 }, f6Font(10));
    no2->alignment = Qt::AlignRight;
    y += 400;
    y = l.textRow(s16(u"利用者・\n家族の\n依頼目的"), QStringLiteral("t35"), y, 6);

    // ADL: a column per activity, a row per degree; one circle per column.
    const double adlRow = 300;
    const double adlX0 = kLabelWidth + 1300;
    // The captions end at 1300 + 1300 = 2600, which leaves 7000 for seven columns of 1000 each.
    const double adlW = (kWidth - adlX0) / 7;
    l.caption(s16(u"ＡＤＬの状況\n\n該当する\nものに○"), { 0, y, kLabelWidth, adlRow * 5 }, true, 8);
    l.frame({ kLabelWidth, y, 1300, adlRow });
    const char16_t* acts[]
        = { u"移　動", u"食　事", u"排　泄", u"入　浴", u"着　替", u"整　容", u"意思疎通" };
    const char16_t* degrees[] = { u"自　立", u"一部介助", u"全面介助", u"その他" };
    for (int g = 0; g < 7; ++g)
        l.caption(s16(acts[g]), { adlX0 + adlW * g, y, adlW, adlRow }, true, 8.5);
    for (int a = 0; a < 4; ++a) {
        const double top = y + adlRow * (a + 1);
        l.caption(s16(degrees[a]), { kLabelWidth, top, 1300, adlRow }, true, 8.5);
        for (int g = 0; g < 7; ++g)
            l.frame({ adlX0 + adlW * g, top, adlW, adlRow });
    }
    // The circles go in activity by activity, four degrees each, unlike the frames above, which go
    // row by row. formatDetail relies on this order.
    for (int g = 1; g <= 7; ++g)
        for (int a = 1; a <= 4; ++a) {
            // The circle is centred in its cell. For g = 2 and a = 1 the centre is at x 4100 and y
            // + 450, so the circle spans 3940 to 4260 across.
            const double cx = adlX0 + adlW * (g - 1) + adlW / 2;
            const double cy = y + adlRow * a + adlRow / 2;
            om_ << l.circle(QStringLiteral("om%1%2").arg(g).arg(a), { cx - 160, cy - 130, 320, 260 });
        }
    // Hidden boxes bind o10 to o70, whose codes are not printed as text but are read by
    // formatDetail to choose the circles.
    for (int g = 1; g <= 7; ++g) {
        TextBox* carrier = d->addTextBox(QStringLiteral("o%1").arg(g * 10), QStringLiteral("o%1").arg(g * 10),
            { 0, y, 100, 100 }, f6Font(8));
        carrier->visible = false;
    }
    // Bound for the same reason: it carries the sex code for the two circles on page 1.
    TextBox* b00
        = d->addTextBox(QStringLiteral("b00"), QStringLiteral("b00"), { 0, 600, 100, 100 }, f6Font(8));
    b00->visible = false;
    y += adlRow * 5;

    // The doctor.
    const double docRow = 350;
    l.caption(s16(u"主治医等"), { 0, y, kLabelWidth, docRow * 4 });
    const char16_t* docHeads[] = { u"氏　　名", u"医療機関名", u"所　在　地", u"電話番号" };
    for (int i = 0; i < 4; ++i) {
        l.caption(s16(docHeads[i]), { kLabelWidth, y + docRow * i, 1300, docRow }, true, 8.5);
        // The four rows take t36 to t39 in the order of the headings.
        l.field(QStringLiteral("t%1").arg(36 + i),
            { kLabelWidth + 1300, y + docRow * i, kWidth - kLabelWidth - 1300, docRow });
    }
    y += docRow * 4;
    y = l.textRow(s16(u"緊急時の\n連絡方法"), QStringLiteral("t40"), y, 8);

    // The agencies: contact, person in charge, remarks; four rows.
    const double agX[] = { kLabelWidth, 5000, 7000, kWidth };
    const char16_t* agHeads[] = { u"連絡先", u"担当者", u"備　　考" };
    l.caption(s16(u"関係機関"), { 0, y, kLabelWidth, adlRow + docRow * 4 });
    for (int c = 0; c < 3; ++c)
        l.caption(s16(agHeads[c]), { agX[c], y, agX[c + 1] - agX[c], adlRow }, true, 8.5);
    // Numbered row by row, three to a row: the first holds t41 to t43, and the last cell is 41 + 3
    // * 3 + 2 = t52.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            l.field(QStringLiteral("t%1").arg(41 + r * 3 + c),
                { agX[c], y + adlRow + docRow * r, agX[c + 1] - agX[c], docRow });
    y += adlRow + docRow * 4;
    l.textRow(s16(u"保健・福祉\nサービス等の\n利用状況"), QStringLiteral("t53"), y, 6);

    d->onFormat = [this] { formatDetail(); };
}

rptF6::~rptF6() = default;

// A key without a row binds a default-constructed one, so the return value does not show whether
// the key was found.
bool rptF6::PRF06Exec(dao::Database& db, qint32 key)
{
    const std::optional<DocumentRow> row = ReadDocumentRow(db, QStringLiteral("f06"), key);
    bindRow(row.value_or(DocumentRow()));
    return true;
}

void rptF6::bindRow(const DocumentRow& row)
{
    BindDocumentRow(*this, row);
}

// The page settings come after the base step, so that they replace what it leaves there.
void rptF6::reportStart()
{
    DocumentDesign::reportStart();
    pageSettings() = PageSettings { 1440, 2154, 0, 0 };
    today_ = DateTime::today().date();
}

void rptF6::formatDetail()
{
    const auto number = [this](const char* column) { return fields().value(QString::fromLatin1(column)); };
    const qint64 sex = number("b00").toInt();
    m00_->visible = sex == 1;
    m01_->visible = sex == 2;

    const Value birth = number("d00");
    // An empty birth date is tested first, so that no brackets are printed without an age between
    // them.
    l00_->text = birth.isNull() || birth.toString().isEmpty() ? QString()
                                                              : QStringLiteral("(  ")
            + formatValue(Value(fncFncGetAge(today_, DbValueToDate(birth))), QStringLiteral("###"))
            + QStringLiteral("歳)");

    // With four circles per activity, o30 with code 2 shows index 2 * 4 + 2 - 1 = 9, which is
    // om32. Other codes leave the whole column without a circle.
    for (int g = 1; g <= 7; ++g) {
        const qint64 a = fields().value(QStringLiteral("o%1").arg(g * 10)).toInt();
        for (int code = 1; code <= 4; ++code)
            om_[(g - 1) * 4 + code - 1]->visible = a == code;
    }
    // Goes through n00 to n05, one per family row, so that an age of zero prints as a blank.
    for (int i = 0; i <= 5; ++i) {
        auto* age = detail()->find<TextBox>(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')));
        if (age && age->value.toDouble() == 0)
            age->text.clear();
    }
}

} // namespace tvn::documents
