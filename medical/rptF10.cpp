/*
 * Prints the social insurance claim invoice, two A4 pages for each f10 record. The constructor
 * builds the fixed form once, and each text box is registered under a name that the filling code
 * uses later. A run takes the keys from FM10Exec, loads the matching records in dataInitialize,
 * reads one record's numbered cells in fetchData and writes them into the boxes in formatDetail.
 * The cell number is the link between the rows of f10meisai and a place on the form, so layout and
 * numbering must change together. Faults collect in fault_, and the two RunF10Reports functions
 * turn them into the caller's message.
 */
#include "medical/rptF10.h"

#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/PageDesignRun.h"
#include "platform/report/Report.h"
#include "platform/types/VbFormat.h"

#include <array>
#include <vector>

namespace tvn::medical {

using namespace tvn::report;

namespace {

// Mincho is for labels and plain texts, Gothic for the figures and the station code.
const QString kF10Mincho = QStringLiteral("ＭＳ 明朝");
const QString kF10Gothic = QStringLiteral("ＭＳ ゴシック");
// Right edge of the form: the last column of both tables ends here.
constexpr double kF10Width = 10500;

// Page 1: the table of the medical insurance. Columns: block name, 医保単独,
// the law number's label, its second part, count, days, amount, burden.
constexpr std::array<double, 9> kF10Cols { 0, 450, 900, 2400, 3500, 4800, 6100, 8300, kF10Width };
// The three tops build on each other: the caption is 250 high and ends at 2750, the heading is 300
// high and ends at 3050. Moving one means moving those below it.
constexpr double kF10TableTop = 2500; // the caption 医療保険
constexpr double kF10HeadTop = 2750;
constexpr double kF10RowsTop = 3050;

// Page 2, from its top: the public-expense table.
constexpr std::array<double, 7> kF10PubCols { 0, 600, 4300, 5600, 6600, 8500, kF10Width };
// Offsets from kPage2, not from the section's top. Eighteen rows of 450 from 1300 put the total
// row at 9400.
constexpr double kF10PubHeadTop = 800;
constexpr double kF10PubRowsTop = 1300;
constexpr double kF10PubRow = 450;
constexpr double kF10Page2Height = 13500;

const Border kF10Frame { LineStyle::Solid, 1, Qt::black };

// A row of a block under 医保単独: its label in one or two parts. A label
// whose first part spans two rows (02（船） 職務上 / 職務外) has that part on
// the first of them and an empty first part on the second.
struct F10ShahoRow {
    const char16_t* main;
    const char16_t* sub;
    // Needs a following row with an empty main part. The label is drawn two rows high, so on the
    // last row of a block it would run into the subtotal.
    bool spans = false;
};

// The length of rows decides the cell numbers: row k uses base + k and the subtotal base + rows +
// 1. 本人 has ten rows from base 3, so its counts take cells 3 to 14, and 家族 starts at 15. A row
// added here without renumbering would take the next block's cells.
struct F10ShahoBlock {
    const char16_t* name; // printed vertically between brackets
    const char16_t* heiyou; // the row of insurance with public expense
    std::array<int, 4> base; // cells of that row: count, days, amount, burden
    std::vector<F10ShahoRow> rows; // 医保単独, row k = 1, 2 ...; 小計 follows
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<F10ShahoBlock>& f10ShahoBlocks()
{
    // 家族 and 六歳 have the same seven rows; this list must be declared before blocks, which copies
    // it.
    static const std::vector<F10ShahoRow> family { { u"01", u"（協会）" }, { u"02", u"（船）" },
        { u"03", u"（日）" }, { u"04", u"（日特）" }, { u"31～34", u"（共）" }, { u"06", u"（組）" },
        { u"63・72～75", u"（退）" } };
    // The order here is the print order, not the order of the cell numbers. The counts of the
    // first two blocks and 六歳 run 139 to 149, 150 to 158 and 159 to 167, so their days start at
    // 168, their amounts at 197 and their burdens at 226.
    static const std::vector<F10ShahoBlock> blocks {
        { u"七〇以上一般・低所得", u"医保(70以上一般・低所得)と公費の併用", { 139, 168, 197, 226 },
            { { u"01", u"（協会）" }, { u"02（船）", u"職務上", true }, { u"", u"職務外" },
                { u"03", u"（日）" }, { u"04", u"（日特）" }, { u"31～34（共）", u"下船3月", true },
                { u"", u"一般" }, { u"06", u"（組）" }, { u"63・72～75", u"（退）" } } },
        { u"七〇以上七割", u"医保(70以上7割)と公費の併用", { 150, 179, 208, 237 },
            { { u"01", u"（協会）" }, { u"02（船）", u"職務上", true }, { u"", u"職務外" },
                { u"31～34（共）", u"下船3月", true }, { u"", u"一般" }, { u"06", u"（組）" },
                { u"63・72～75", u"（退）" } } },
        { u"本人", u"医保本人と公費の併用", { 3, 27, 50, 246 },
            { { u"01", u"（協会）" }, { u"02（船）", u"職務上", true }, { u"", u"職務外" },
                { u"03", u"（日）" }, { u"04", u"（日特）" }, { u"31～34（共）", u"下船3月", true },
                { u"", u"一般" }, { u"06", u"（組）" }, { u"07", u"（自）" },
                { u"63・72～75", u"（退）" } } },
        { u"家族", u"医保家族と公費の併用", { 15, 39, 62, 258 }, family },
        { u"六歳", u"医保(6歳)と公費の併用", { 159, 188, 217, 267 }, family },
    };
    return blocks;
}

QString f10Str(const char16_t* s)
{
    // No length is passed, so the text must end with a zero, as the u"" literals do.
    return QString::fromUtf16(s);
}

// A text printed vertically: one character a line.
QString f10Vertical(const QString& s)
{
    QStringList chars;
    for (const QChar c : s)
        chars << QString(c);
    return chars.join(u'\n');
}

// The bracketed block name, vertically: the brackets in their vertical forms.
QString f10BracketedVertical(const QString& s)
{
    return QStringLiteral("︵\n") + f10Vertical(s) + QStringLiteral("\n︶");
}

// Null becomes an empty text, so a column without a value leaves its box blank.
QString f10TextOf(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The public-expense groups of page 2: label and first row (t04, t10, t16).
struct F10PubGroup {
    const char16_t* name;
    // Sets the group's position and, through the row number, its field names and cell numbers.
    // Each group has six rows, so the three cover 4 to 21 without a gap.
    int first;
};
constexpr std::array<F10PubGroup, 3> kF10PubGroups { { { u"公費と医保の併用", 4 },
    { u"公費と公費の併用", 10 }, { u"公　費　単　独", 16 } } };

} // namespace

// Three digits with leading zeros: cell 3 is n003, cell 139 is n139. Layout and filling both take
// the name from here, so they can't drift apart.
QString F10CellField(int cell)
{
    return QStringLiteral("n%1").arg(cell, 3, 10, QLatin1Char('0'));
}

// Tells whether buildDetail makes a field for the cell. The highest one, 275, is the burden
// subtotal of 六歳: base 267 plus seven rows plus one.
bool F10CellPrinted(int cell)
{
    // These are the gaps in the numbering. For example, 25 and 26 lie between the total count in
    // 24 and the first days cell, 27. A cell that gets a field must leave this list, or
    // formatDetail will skip it.
    static const QList<int> unprinted { 0, 1, 2, 25, 26, 48, 49, 71, 72, 73, 131, 132, 133, 134, 135, 136,
        137, 138 };
    return cell >= 0 && cell <= 275 && !unprinted.contains(cell);
}

// Formats a figure with thousands separators, 1234567 as 1,234,567, and leaves null and zero
// blank.
QString InvoiceCellText(const Value& value)
{
    if (value.isNull())
        return {};
    const QString text = vbFormat(value, QStringLiteral("#,##0"));
    bool ok = false;
    const double n = QString(text).remove(u',').toDouble(&ok);
    return ok && n == 0 ? QString() : text;
}

// Splits the month into era, era year and two-digit month. Null or an invalid date gives three
// empty texts.
InvoiceMonthCaption InvoiceMonthCaptionOf(const Value& month)
{
    const std::optional<DateTime> d = month.isNull() ? std::nullopt : month.toDate();
    if (!d || !d->date().isValid())
        return {};
    // The first of the month decides the era, whatever day is stored: a date late in January 1989
    // still gives 昭和, although 平成 began on the 8th.
    const QDate first(d->date().year(), d->date().month(), 1);
    return { FormatWareki(first, QStringLiteral("ggg")), FormatWareki(first, QStringLiteral("ee")),
        QStringLiteral("%1").arg(first.month(), 2, 10, QLatin1Char('0')) };
}

// Here the date's own day decides the era, unlike in the month caption. Null leaves the line
// blank.
QString InvoiceBillDate(const Value& date)
{
    if (date.isNull())
        return {};
    return FormatWareki(date, QStringLiteral("ggg ee 年 mm 月 dd 日"));
}

rptF10::rptF10(dao::Database& db)
    : acrA4_Base(QStringLiteral("rptF10"), false)
    , db_(db)
{
    pageSettings() = PageSettings { 700, 500, 700, 400 };
    // The controls are made once and reused for each record, which is why their texts must be
    // cleared between records.
    buildDetail();
}

rptF10::~rptF10() = default;

// A name without a registered box is ignored, so a misspelt field name shows up only as a blank on
// the page.
void rptF10::setText(const QString& name, const QString& text)
{
    if (TextBox* t = fields_.value(name))
        t->text = text;
}

// Reaches only the boxes made through field(). Labels keep their text, and lblEra, a label with
// changing text, is therefore set anew for each record.
void rptF10::clearTexts()
{
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        it.value()->text.clear();
}

// Lays out both pages in a single detail section. Page 2 is the part below kPage2, split off by a
// page break, and its coordinates all have that offset added.
void rptF10::buildDetail()
{
    Section* d = addDetail(kPage2 + kF10Page2Height);
    d->canGrow = false;
    // Starts the next record on a new page, so an invoice never shares one with another.
    d->newPage = NewPage::After;

    // Labels do not wrap by default; those with line breaks in their text, such as the vertical
    // names, get wordWrap switched on afterwards.
    auto label = [d](const QString& name, const QString& text, const QRectF& r, double size = 9,
                     Qt::Alignment align = Qt::AlignHCenter, bool frame = false) {
        Label* l = d->addLabel(name, text, r, Font { kF10Mincho, size });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        if (frame)
            l->border = kF10Frame;
        return l;
    };
    // Registers the box in fields_, which is what lets setText and clearTexts find it.
    auto field = [this, d](const QString& name, const QRectF& r, double size = 10,
                     Qt::Alignment align = Qt::AlignLeft, const QString& family = kF10Mincho) {
        TextBox* t = d->addTextBox(name, {}, r, Font { family, size });
        t->alignment = align;
        t->verticalAlignment = VAlign::Middle;
        t->wordWrap = false;
        fields_.insert(name, t);
        return t;
    };
    // A cell's figure, clear of the column's lines.
    auto cell = [&](int n, double left, double right, double top, double height) {
        // Leaves 40 free on the left and 60 on the right. In the count column from 3500 to 4800
        // the box runs from 3540 to 4740.
        field(F10CellField(n), { left + 40, top, right - left - 100, height }, 9, Qt::AlignRight, kF10Gothic);
    };
    // Numbers the lines so that each gets a name of its own, ln1, ln2 and so on.
    int lines = 0;
    auto line = [d, &lines](double x1, double y1, double x2, double y2, double weight = 1) {
        d->addLine(QStringLiteral("ln%1").arg(++lines), x1, y1, x2, y2, weight);
    };
    auto frame = [d](const QString& name, const QRectF& r) {
        d->addShape(name, ShapeKind::Rectangle, r)->weight = 2;
    };

    // Page 1: title, station code, addressee, bill date, office.
    label(QStringLiteral("lblEra"), {}, { 1500, 0, 800, 500 }, 16, Qt::AlignRight)->fontValue.bold = true;
    field(QStringLiteral("l00"), { 2300, 0, 650, 500 }, 16, Qt::AlignHCenter)->fontValue.bold = true;
    label(QStringLiteral("lblNen"), QStringLiteral("年"), { 2950, 0, 400, 500 }, 16)->fontValue.bold = true;
    field(QStringLiteral("l01"), { 3350, 0, 650, 500 }, 16, Qt::AlignHCenter)->fontValue.bold = true;
    label(QStringLiteral("lblTitle"), QStringLiteral("月分訪問看護療養費請求書"), { 4000, 0, 4300, 500 }, 16,
        Qt::AlignLeft)
        ->fontValue.bold
        = true;

    label(QStringLiteral("lblStnCd"), QStringLiteral("ステーションコード"), { 0, 700, 1800, 300 }, 9,
        Qt::AlignLeft);
    label(QStringLiteral("frmStnCd"), {}, { 1800, 700, 1700, 300 }, 9, Qt::AlignLeft, true);
    field(QStringLiteral("fldStnCd"), { 1860, 700, 1580, 300 }, 11, Qt::AlignLeft, kF10Gothic);
    label(QStringLiteral("lblAtena"), QStringLiteral("別　　記　　殿"), { 0, 1150, 3000, 400 }, 12,
        Qt::AlignLeft);
    label(QStringLiteral("lblClaim"), QStringLiteral("下記のとおり請求します。"), { 0, 1700, 3600, 300 }, 10,
        Qt::AlignLeft);
    field(QStringLiteral("d01"), { 300, 2050, 3600, 300 }, 10);

    label(QStringLiteral("lblOffice1"), QStringLiteral("訪問看護ステーション"), { 4300, 700, 2100, 260 }, 9,
        Qt::AlignLeft);
    label(QStringLiteral("lblOffice2"), QStringLiteral("の所在地及び名称"), { 4300, 960, 2100, 260 }, 9,
        Qt::AlignLeft);
    label(QStringLiteral("lblOperator"), QStringLiteral("指定訪問看護事業者氏名"), { 4300, 1396, 2100, 232 },
        9, Qt::AlignLeft);
    // Holds several lines, because formatDetail puts the operator's name under the office text;
    // hence the wrapping and the top alignment.
    TextBox* office = field(QStringLiteral("t00"), { 6450, 700, kF10Width - 6450, 1650 }, 9);
    office->wordWrap = true;
    office->verticalAlignment = VAlign::Top;

    // The table 医療保険.
    label(QStringLiteral("lblIryou"), QStringLiteral("医療保険"), { 0, kF10TableTop, 1500, 250 }, 9,
        Qt::AlignLeft);
    const QStringList heads { QStringLiteral("区　　　　　　分"), QStringLiteral("件　数"),
        QStringLiteral("日　数"), QStringLiteral("金　　額"), QStringLiteral("負　担　金　額") };
    label(QStringLiteral("lblHead0"), heads[0], { 0, kF10HeadTop, kF10Cols[4], kF10RowsTop - kF10HeadTop }, 9,
        Qt::AlignHCenter, true);
    for (int c = 1; c <= 4; ++c)
        label(QStringLiteral("lblHead%1").arg(c), heads[c],
            { kF10Cols[3 + c], kF10HeadTop, kF10Cols[4 + c] - kF10Cols[3 + c], kF10RowsTop - kF10HeadTop }, 9,
            Qt::AlignHCenter, true);

    double y = kF10RowsTop;
    int blockNo = 0;
    for (const F10ShahoBlock& b : f10ShahoBlocks()) {
        ++blockNo;
        const QString p = QStringLiteral("B%1").arg(blockNo);
        const int single = int(b.rows.size());
        const double top = y;
        // One row for insurance with public expense, the single rows, and one for the subtotal:
        // twelve for 本人 with its ten.
        const double bottom = top + (single + 2) * kRow;
        Label* name = label(p + QStringLiteral("Name"), f10BracketedVertical(f10Str(b.name)),
            { kF10Cols[0], top, kF10Cols[1] - kF10Cols[0], bottom - top }, 7);
        name->wordWrap = true;
        // Row k = 0: with public expense.
        label(p + QStringLiteral("Heiyou"), f10Str(b.heiyou),
            { kF10Cols[1] + 60, y, kF10Cols[4] - kF10Cols[1] - 60, kRow }, 7.5, Qt::AlignLeft);
        // The four figures of a row lie in separate number ranges, so each column has its own
        // base. For 本人 this row is cells 3, 27, 50 and 246.
        for (int c = 0; c < 4; ++c)
            cell(b.base[c], kF10Cols[4 + c], kF10Cols[5 + c], y, kRow);
        line(kF10Cols[1], y + kRow, kF10Width, y + kRow);
        y += kRow;
        // Rows k = 1 ...: insurance alone.
        Label* alone = label(p + QStringLiteral("Tandoku"), f10Vertical(QStringLiteral("医保単独")),
            { kF10Cols[1], y, kF10Cols[2] - kF10Cols[1], single * kRow }, 8);
        alone->wordWrap = true;
        // k starts at 1 because base + 0 is the row already drawn above.
        for (int k = 1; k <= single; ++k) {
            const F10ShahoRow& r = b.rows[std::size_t(k - 1)];
            const QString rp = p + QStringLiteral("R%1").arg(k);
            // Draws the label over this row and the next, then the line between its two parts and
            // the short line that separates the two second parts.
            if (r.spans) {
                label(rp + QStringLiteral("Main"), f10Str(r.main),
                    { kF10Cols[2] + 60, y, kF10Cols[3] - kF10Cols[2] - 60, 2 * kRow }, 8, Qt::AlignLeft);
                line(kF10Cols[3], y, kF10Cols[3], y + 2 * kRow);
                line(kF10Cols[3], y + kRow, kF10Cols[4], y + kRow);
            }
            // An empty first part marks the lower row of a spanning label, whose main text is
            // already drawn.
            const bool second = f10Str(r.main).isEmpty();
            if (!r.spans && !second) {
                label(rp + QStringLiteral("Main"), f10Str(r.main),
                    { kF10Cols[2] + 60, y, kF10Cols[3] - kF10Cols[2] - 60, kRow }, 8, Qt::AlignLeft);
                // Starts right at the column edge without the usual 60, as no line separates the
                // two parts in such a row.
                label(rp + QStringLiteral("Sub"), f10Str(r.sub),
                    { kF10Cols[3], y, kF10Cols[4] - kF10Cols[3] - 60, kRow }, 8, Qt::AlignLeft);
            } else {
                label(rp + QStringLiteral("Sub"), f10Str(r.sub),
                    { kF10Cols[3] + 60, y, kF10Cols[4] - kF10Cols[3] - 60, kRow }, 8, Qt::AlignLeft);
            }
            for (int c = 0; c < 4; ++c)
                cell(b.base[c] + k, kF10Cols[4 + c], kF10Cols[5 + c], y, kRow);
            // The last single row is closed from the left edge of 医保単独. On a spanning row the line
            // starts at the count column, as it would otherwise cut through the two-row label.
            if (!r.spans)
                line(k == single ? kF10Cols[1] : kF10Cols[2], y + kRow, kF10Width, y + kRow);
            else
                line(kF10Cols[4], y + kRow, kF10Width, y + kRow);
            y += kRow;
        }
        // The subtotal.
        label(p + QStringLiteral("Shoukei"), QStringLiteral("小計"),
            { kF10Cols[1], y, kF10Cols[4] - kF10Cols[1], kRow }, 8);
        for (int c = 0; c < 4; ++c)
            cell(b.base[c] + single + 1, kF10Cols[4 + c], kF10Cols[5 + c], y, kRow);
        y += kRow;
        line(kF10Cols[0], y, kF10Width, y, blockNo == 5 ? 1 : 1.5);
        // Only as high as the single rows; the labels of the first row and the subtotal extend
        // across this column edge.
        line(kF10Cols[2], top + kRow, kF10Cols[2], top + (single + 1) * kRow);
    }
    // ①合計: the count.
    label(QStringLiteral("lblTotal1"), QStringLiteral("①　合計"), { kF10Cols[0], y, kF10Cols[4], kRow }, 9);
    // Only the count has a total on this page; the days, amount and burden boxes of the row stay
    // empty.
    cell(24, kF10Cols[4], kF10Cols[5], y, kRow);
    const double tableBottom = y + kRow;
    // Stops one row above the bottom because the total's label fills the full width up to the
    // count column.
    line(kF10Cols[1], kF10RowsTop, kF10Cols[1], tableBottom - kRow);
    for (int c = 4; c <= 7; ++c)
        line(kF10Cols[c], kF10HeadTop, kF10Cols[c], tableBottom);
    frame(QStringLiteral("frmIryou"), { 0, kF10HeadTop, kF10Width, tableBottom - kF10HeadTop });

    // Page 2, after the break.
    d->addPageBreak(QStringLiteral("PageBreak1"), kPage2);
    const double p2 = kPage2;
    label(QStringLiteral("lblStnCd2"), QStringLiteral("ステーションコード"), { 0, p2, 1800, 300 }, 9,
        Qt::AlignLeft);
    label(QStringLiteral("frmStnCd2"), {}, { 1800, p2, 1700, 300 }, 9, Qt::AlignLeft, true);
    field(QStringLiteral("fldStnCd2"), { 1860, p2, 1580, 300 }, 11, Qt::AlignLeft, kF10Gothic);

    label(
        QStringLiteral("lblKouhi"), QStringLiteral("公費負担"), { 0, p2 + 500, 1500, 250 }, 9, Qt::AlignLeft);
    const double headTop = p2 + kF10PubHeadTop;
    const double rowsTop = p2 + kF10PubRowsTop;
    label(QStringLiteral("lblPubHead0"), QStringLiteral("区　　　　分"),
        { 0, headTop, kF10PubCols[2], rowsTop - headTop }, 9, Qt::AlignHCenter, true);
    const QStringList pubHeads { QStringLiteral("件　数"), QStringLiteral("日数"), QStringLiteral("金額"),
        QStringLiteral("控除額\n(公費負担医療)") };
    for (int c = 0; c < 4; ++c) {
        Label* h = label(QStringLiteral("lblPubHead%1").arg(c + 1), pubHeads[c],
            { kF10PubCols[2 + c], headTop, kF10PubCols[3 + c] - kF10PubCols[2 + c], rowsTop - headTop }, 9,
            Qt::AlignHCenter, true);
        h->wordWrap = true;
    }
    for (const F10PubGroup& g : kF10PubGroups) {
        // Rows are counted from 4, so the group starting at 10 lies six rows, or 2700, below the
        // first.
        const double top = rowsTop + (g.first - 4) * kF10PubRow;
        Label* name = label(QStringLiteral("lblGroup%1").arg(g.first), f10Vertical(f10Str(g.name)),
            { 0, top, kF10PubCols[1], 6 * kF10PubRow }, 8);
        name->wordWrap = true;
        for (int r = g.first; r < g.first + 6; ++r) {
            const double ry = rowsTop + (r - 4) * kF10PubRow;
            // The row label is data, filled from the f10 column of the same name, t04 to t21.
            const QString t = QStringLiteral("t%1").arg(r, 2, 10, QLatin1Char('0'));
            field(t, { kF10PubCols[1] + 80, ry, kF10PubCols[2] - kF10PubCols[1] - 120, kF10PubRow }, 10);
            // Fixed distances give the cells: row 4 has 74, 93 and 111, row 21 has 91, 110 and
            // 128. The days column has a heading but no cells.
            cell(r + 70, kF10PubCols[2], kF10PubCols[3], ry, kF10PubRow);
            cell(r + 89, kF10PubCols[4], kF10PubCols[5], ry, kF10PubRow);
            cell(r + 107, kF10PubCols[5], kF10PubCols[6], ry, kF10PubRow);
            // The last row of a group gets a heavier line across the full width; the others start
            // right of the group name so as not to cross it.
            line(r == g.first + 5 ? 0 : kF10PubCols[1], ry + kF10PubRow, kF10Width, ry + kF10PubRow,
                r == g.first + 5 ? 1.5 : 1);
        }
    }
    const double total2 = rowsTop + 18 * kF10PubRow;
    label(
        QStringLiteral("lblTotal2"), QStringLiteral("②　合計"), { 0, total2, kF10PubCols[2], kF10PubRow }, 9);
    // Follows directly on the last count, 91. As on page 1, only the count is totalled.
    cell(92, kF10PubCols[2], kF10PubCols[3], total2, kF10PubRow);
    line(kF10PubCols[1], rowsTop, kF10PubCols[1], total2);
    for (int c = 2; c <= 5; ++c)
        line(kF10PubCols[c], headTop, kF10PubCols[c], total2 + kF10PubRow);
    frame(QStringLiteral("frmKouhi"), { 0, headTop, kF10Width, total2 + kF10PubRow - headTop });

    const double sumTop = total2 + kF10PubRow + 400;
    label(QStringLiteral("lblSouken"), QStringLiteral("総件数①＋②"), { 0, sumTop, 1900, 500 }, 10,
        Qt::AlignHCenter, true);
    label(QStringLiteral("frmSouken"), {}, { 1900, sumTop, 2600, 500 }, 10, Qt::AlignLeft, true);
    cell(129, 1900, 4000, sumTop, 500);
    label(QStringLiteral("lblKen"), QStringLiteral("件"), { 4000, sumTop, 500, 500 }, 10);
    label(QStringLiteral("lblSeikyu"), QStringLiteral("請求金額"), { 5200, sumTop, 1600, 500 }, 10,
        Qt::AlignHCenter, true);
    label(QStringLiteral("frmSeikyu"), {}, { 6800, sumTop, 3700, 500 }, 10, Qt::AlignLeft, true);
    cell(130, 6800, 10000, sumTop, 500);
    label(QStringLiteral("lblEn"), QStringLiteral("円"), { 10000, sumTop, 500, 500 }, 10);

    const double bikouTop = sumTop + 900;
    label(QStringLiteral("lblBikou"), QStringLiteral("備　　考"), { 0, bikouTop, 1200, 2400 }, 10,
        Qt::AlignHCenter, true);
    label(
        QStringLiteral("frmBikou"), {}, { 1200, bikouTop, kF10Width - 1200, 2400 }, 10, Qt::AlignLeft, true);
    // The remarks are free text of several lines, so they wrap from the top of the frame.
    TextBox* bikou = field(QStringLiteral("t22"), { 1300, bikouTop + 80, kF10Width - 1400, 2240 }, 10);
    bikou->wordWrap = true;
    bikou->verticalAlignment = VAlign::Top;

    // The callback holds this object's address, so the report must stay where it is while the
    // section can be formatted.
    d->onFormat = [this] { formatDetail(); };
}

// Must come before the run, which reads its records by these keys. It accepts an empty list too;
// the run then has no rows.
bool rptF10::FM10Exec(const QList<qint32>& keys)
{
    clearTexts();
    printer().paperSize = PaperA4;
    printer().orientation = OrientPortrait;
    keys_ = keys;
    return true;
}

// Resets all that an earlier run left and loads the chosen records at once. The left join keeps a
// record whose office is not in m_pvd; its station code is then blank.
void rptF10::dataInitialize()
{
    rows_.clear();
    next_ = 0;
    printed_ = 0;
    fault_.clear();
    // An empty IN list is not valid SQL, so the query is not even tried.
    if (keys_.isEmpty())
        return;
    try {
        QList<Value> params;
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT f10.*, m_pvd.svc00_station_cd FROM f10 LEFT JOIN "
                                                   "m_pvd ON f10.pvd_no = m_pvd.pvd_no WHERE f10.key_id IN (")
                + dao::InListMarks(keys_, params) + u')',
            dao::dbOpenSnapshot, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            QHash<QString, Value> row;
            for (int i = 0; i < rs->fieldCount(); ++i)
                row.insert(rs->fieldName(i).toLower(), rs->value(i));
            rows_.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        fault_ = db::DbFaultOf(e).message;
        // Drops the rows read before the failure, so no part of the selection is printed.
        rows_.clear();
    }
}

// Moves to the next record and reads its cells. It prints nothing itself; formatDetail fills the
// page from cells_ and the row before next_.
void rptF10::fetchData(bool& eof)
{
    // Set first so that each early return, whether after a fault or past the last row, ends the
    // run.
    eof = true;
    if (!fault_.isEmpty() || next_ >= rows_.size())
        return;
    cells_.clear();
    try {
        // The cells hang on the record's id, while the records themselves were selected by key_id.
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT nid, nvalue FROM f10meisai WHERE f10id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { rows_[next_].value(QStringLiteral("id")) });
        for (; !rs->Eof(); rs->MoveNext())
            cells_.insert(int(rs->value(0).toInt()), rs->value(1));
    } catch (const std::exception& e) {
        fault_ = db::DbFaultOf(e).message;
        return;
    }
    // Moves on only after the cells were read, so next_ - 1 is the record whose cells are loaded.
    ++next_;
    eof = false;
}

void rptF10::formatDetail()
{
    // The boxes still hold the previous record's texts, and a cell without a row in f10meisai is
    // not written below, so it would show the old figure.
    clearTexts();
    if (next_ < 1 || next_ > rows_.size())
        return;
    const QHash<QString, Value>& row = rows_[next_ - 1];
    auto col = [&row](const QString& name) { return row.value(name); };

    const InvoiceMonthCaption month = InvoiceMonthCaptionOf(col(QStringLiteral("d00")));
    if (Label* era = detail()->find<Label>(QStringLiteral("lblEra")))
        era->text = month.era;
    setText(QStringLiteral("l00"), month.year);
    setText(QStringLiteral("l01"), month.month);
    setText(QStringLiteral("d01"), InvoiceBillDate(col(QStringLiteral("d01"))));

    QString office = f10TextOf(col(QStringLiteral("t00")));
    // The operator's name goes on a line of its own, and only under an existing office text;
    // without one the whole box stays blank.
    if (!office.isEmpty())
        office += u'\n' + f10TextOf(col(QStringLiteral("jigyoushashimei")));
    setText(QStringLiteral("t00"), office);
    const QString station = f10TextOf(col(QStringLiteral("svc00_station_cd")));
    setText(QStringLiteral("fldStnCd"), station);
    setText(QStringLiteral("fldStnCd2"), station);
    // Covers the row labels t04 to t21 and the remarks t22; t00 was handled above.
    for (int t = 4; t <= 22; ++t) {
        const QString name = QStringLiteral("t%1").arg(t, 2, 10, QLatin1Char('0'));
        setText(name, f10TextOf(col(name)));
    }
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        if (F10CellPrinted(it.key()))
            setText(F10CellField(it.key()), InvoiceCellText(it.value()));
    // Counts filled invoices, not pages.
    ++printed_;
}

void rptF10::reportEnd()
{
    // Only the cells go. The fault and the counter must outlast the run, since the caller reads
    // them after it.
    cells_.clear();
}

void rptF10::error(int number, const QString& description, bool& cancelDisplay)
{
    // Uses the same fault_ as the database reads, so the caller has one place to look for whatever
    // stopped the run.
    keepRunFault(fault_, number, description, cancelDisplay);
}

// Runs a fresh design for each call, so nothing carries over from an earlier print, and reports
// through fault and the result.
int RunF10Reports(dao::Database& db, PageSink& sink, const QList<qint32>& keys, QString* fault)
{
    return db::RunPageDesign(
        [&] {
            rptF10 design(db);
            design.FM10Exec(keys);
            // Each invoice has two pages, so three filled invoices make six pages due. The count
            // is asked through a function because it grows during the run.
            DuePagesSink pages(sink, [&design] { return 2 * design.printedCount(); });
            // The run has to finish before the outcome is put together, as the fault and the
            // number of pages handed on are known only then.
            const bool ok = design.run(pages);
            return db::PageDesignOutcome { ok, design.fault(), pages.handed() };
        },
        QStringLiteral("社保の請求書を印刷できませんでした。"), fault);
}

// Prints into a container through a sink and otherwise follows the same path as the version above.
int RunF10Reports(dao::Database& db, acrA4_Base& container, const QList<qint32>& keys, QString* fault)
{
    ContainerPageSink sink(container);
    const int result = RunF10Reports(db, sink, keys, fault);
    // The range is set whatever the result, and covers all pages in the container, including those
    // it held before this call.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    return result;
}

} // namespace tvn::medical
