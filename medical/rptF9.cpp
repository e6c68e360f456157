/*
 * Lays out the invoice of one insurer as an A4 table and hands its pages to a sink or a container.
 * RunF9Reports builds the design, passes the keys in through FM09Exec and runs it; dataInitialize
 * reads the rows and splits them into a flat page list. fetchData moves next_ along that list, and
 * formatDetail refills the same fixed boxes for the page just before next_. Box names made in
 * buildDetail double as column names, so the names, the cell numbers and F9PublicFirstCell have to
 * change together. A fault while reading leaves no page to print.
 */
#include "medical/rptF9.h"

#include "common/ReportHelpersPrint.h"
#include "db/DbSession.h"
#include "db/PageDesignRun.h"
#include "medical/rptF10.h"
#include "platform/report/Report.h"

#include <vector>

namespace tvn::medical {

using namespace tvn::report;

namespace {

const QString kF9Mincho = QStringLiteral("ＭＳ 明朝");
const QString kF9Gothic = QStringLiteral("ＭＳ ゴシック");
constexpr double kF9Width = 10500;

// The table: section name, row label, 請求 / ※決定, count, days, amount,
// burden.
constexpr std::array<double, 8> kF9Cols { 0, 500, 3200, 4000, 5300, 6600, 8600, kF9Width };
constexpr double kF9TableTop = 3000;
constexpr double kF9HeadHeight = 450;
constexpr double kF9RowsTop = kF9TableTop + kF9HeadHeight;

const Border kF9Frame { LineStyle::Solid, 1, Qt::black };

// A null becomes empty text, which F9Pages takes as a missing label and F9Addressee as a missing
// name.
QString f9TextOf(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The width of 2 is a minimum: 9 gives n09, while the burden cell of t20 for Kokuho, 97 + 3, gives
// n100.
QString f9CellName(int n)
{
    return QStringLiteral("n%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString f9ColumnName(int n)
{
    return QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Puts a line break between the UTF-16 units, so 公費 prints as 公 above 費. A caption must not hold
// characters made of two units.
QString f9Vertical(const QString& s)
{
    QStringList chars;
    for (const QChar c : s)
        chars << QString(c);
    return chars.join(u'\n');
}

} // namespace

// The offsets continue the numbering after the insured rows: 28 cells for Kokuho, so t03 starts at
// 4 × 3 + 17 = 29, and 8 for Kouki, so it starts at 4 × 3 − 3 = 9.
int F9PublicFirstCell(F9Kind kind, int column)
{
    return kind == F9Kind::Kokuho ? 4 * column + 17 : 4 * column - 3;
}

QList<F9Page> F9Pages(F9Kind kind, const QStringList& labels)
{
    // Column t03 is index 0 of labels; a column outside the list reads as an empty label.
    auto label = [&labels](int column) {
        const int i = column - kF9FirstPublicColumn;
        return i >= 0 && i < labels.size() ? labels[i] : QString();
    };
    QList<F9Page> pages;
    for (int k = 0;; ++k) {
        F9Page page;
        page.page = k;
        for (int j = 0; j < 3; ++j) {
            const int column = kF9FirstPublicColumn + j + 3 * k;
            // A row beyond the last column would keep column 0, which formatDetail skips. With 18
            // columns at three a page, page k = 5 ends exactly on t20.
            if (column <= kF9LastPublicColumn)
                page.rows[std::size_t(j)] = { column, label(column), F9PublicFirstCell(kind, column) };
        }
        // The page is added before the test for a further one, so an invoice without labels still
        // gets page 0 with its insurance cells.
        pages.push_back(page);
        // Only the first column of the next page is tested, so labels are expected from t03 on
        // without gaps. With t03 to t06 filled, t06 calls for a second page and the empty t09 ends
        // the loop.
        const int next = kF9FirstPublicColumn + 3 * (k + 1);
        if (next > kF9LastPublicColumn || label(next).isEmpty())
            break;
    }
    return pages;
}

QString F9Addressee(F9Kind kind, const QString& insurerName)
{
    if (!insurerName.isEmpty())
        return insurerName + QStringLiteral(" 殿");
    return kind == F9Kind::Kokuho ? QStringLiteral("（別　       　　　　記） 殿    ")
                                  : QStringLiteral("各広域保険者 殿");
}

// kind_ is set before buildDetail runs, because the rows, heights and captions depend on it. The
// design is built once, here, so its kind cannot change later.
rptF9::rptF9(dao::Database& db, F9Kind kind)
    : acrA4_Base(kind == F9Kind::Kokuho ? QStringLiteral("rptF9") : QStringLiteral("rptF9Kouki"), false)
    , db_(db)
    , kind_(kind)
{
    pageSettings() = PageSettings { 700, 600, 700, 500 };
    buildDetail();
}

rptF9::~rptF9() = default;

rptF9Kouki::rptF9Kouki(dao::Database& db)
    : rptF9(db, F9Kind::Kouki)
{
}

QString rptF9::table() const
{
    return kind_ == F9Kind::Kokuho ? QStringLiteral("f09") : QStringLiteral("f09kouki");
}

// Four cells for each insured row in buildDetail: seven rows give 28, two give 8. If the two
// disagree, public-expense values land in the wrong boxes.
int rptF9::insuranceCells() const
{
    return kind_ == F9Kind::Kokuho ? 28 : 8;
}

int rptF9::cellFields() const
{
    return insuranceCells() + 12;
}

// A name without a box in the design is passed over silently.
void rptF9::setText(const QString& name, const QString& text)
{
    if (TextBox* t = fields_.value(name))
        t->text = text;
}

// Reaches only the boxes in fields_; labels, lblEra among them, keep their text.
void rptF9::clearTexts()
{
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        it.value()->text.clear();
}

void rptF9::buildDetail()
{
    const bool kokuho = kind_ == F9Kind::Kokuho;
    // The Kouki table has 5 rows instead of 10, so its lines are taller: 5 × 860 = 4300 against 10
    // × 660 = 6600 twips.
    const double lineH = kokuho ? 330 : 430; // one of the two lines of a row
    const double rowH = 2 * lineH;
    const QStringList insured = kokuho
        ? QStringList { QStringLiteral("一般被保険者\n(70歳以上一般・低所得者)"),
              QStringLiteral("一般被保険者\n(70歳以上7割)"), QStringLiteral("一般被保険者"),
              QStringLiteral("一般被保険者\n(6歳)"), QStringLiteral("退職者\n(本人)"),
              QStringLiteral("退職者\n(被扶養者)"), QStringLiteral("退職者\n(6歳)") }
        : QStringList { QStringLiteral("後期高齢9割"), QStringLiteral("後期高齢7割") };

    // The 3 is the number of public-expense rows on a page. The 1400 below the table takes the gap
    // of 350 and the box of at most 2 × 400.
    const double tableBottom = kF9RowsTop + (insured.size() + 3) * rowH;
    Section* d = addDetail(tableBottom + 1400);
    // One record is one page: the height stays fixed whatever the text, and the break after the
    // section keeps the pages apart.
    d->canGrow = false;
    d->newPage = NewPage::After;

    auto label = [d](const QString& name, const QString& text, const QRectF& r, double size = 9,
                     Qt::Alignment align = Qt::AlignHCenter, bool frame = false) {
        Label* l = d->addLabel(name, text, r, Font { kF9Mincho, size });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        if (frame)
            l->border = kF9Frame;
        return l;
    };
    auto field = [this, d](const QString& name, const QRectF& r, double size = 10,
                     Qt::Alignment align = Qt::AlignLeft, const QString& family = kF9Mincho) {
        TextBox* t = d->addTextBox(name, {}, r, Font { family, size });
        t->alignment = align;
        t->verticalAlignment = VAlign::Middle;
        t->wordWrap = false;
        // This entry is what lets setText and clearTexts reach the box, so each name may be used
        // once only.
        fields_.insert(name, t);
        return t;
    };
    int lines = 0;
    auto line = [d, &lines](double x1, double y1, double x2, double y2, double weight = 1) {
        return d->addLine(QStringLiteral("ln%1").arg(++lines), x1, y1, x2, y2, weight);
    };

    // The title with the era, the year and the month in its blanks.
    label(QStringLiteral("lblEra"), {}, { 1200, 0, 800, 500 }, 16, Qt::AlignRight)->fontValue.bold = true;
    field(QStringLiteral("l00"), { 2000, 0, 650, 500 }, 16, Qt::AlignHCenter)->fontValue.bold = true;
    label(QStringLiteral("lblNen"), QStringLiteral("年"), { 2650, 0, 400, 500 }, 16)->fontValue.bold = true;
    field(QStringLiteral("l01"), { 3050, 0, 650, 500 }, 16, Qt::AlignHCenter)->fontValue.bold = true;
    label(QStringLiteral("lblTitle"), QStringLiteral("月 分　訪問看護療養費請求書"), { 3700, 0, 5300, 500 },
        16, Qt::AlignLeft)
        ->fontValue.bold
        = true;

    // The addressee, the claim and the bill date; the station and office.
    label(QStringLiteral("lblHokensha"), QStringLiteral("保　険　者"), { 0, 750, 1200, 400 }, 11,
        Qt::AlignLeft);
    field(QStringLiteral("fldHokensha"), { 1250, 750, 4800, 400 }, 12);
    line(1200, 1150, 6050, 1150);
    label(QStringLiteral("lblClaim"), QStringLiteral("下記のとおり請求する。"), { 0, 1350, 3600, 300 }, 10,
        Qt::AlignLeft);
    field(QStringLiteral("d01"), { 300, 1750, 3600, 300 }, 10);

    label(QStringLiteral("lblStnCd"), QStringLiteral("ステーションコード"), { 5000, 1350, 1800, 300 }, 9,
        Qt::AlignLeft);
    label(QStringLiteral("frmStnCd"), {}, { 6800, 1350, 1800, 300 }, 9, Qt::AlignLeft, true);
    field(QStringLiteral("t01"), { 6860, 1350, 1680, 300 }, 11, Qt::AlignLeft, kF9Gothic);
    label(QStringLiteral("lblOffice1"), QStringLiteral("訪問看護ステーション"), { 5000, 1800, 2000, 250 },
        8.5, Qt::AlignLeft);
    label(QStringLiteral("lblOffice2"), QStringLiteral("の所在地及び名称"), { 5000, 2050, 2000, 250 }, 8.5,
        Qt::AlignLeft);
    label(QStringLiteral("lblOperator"), QStringLiteral("指定訪問看護事業者氏名"), { 5000, 2430, 2000, 210 },
        8.5, Qt::AlignLeft);
    TextBox* office = field(QStringLiteral("t02"), { 7050, 1800, kF9Width - 7050, 1150 }, 8.5);
    office->wordWrap = true;
    office->verticalAlignment = VAlign::Top;

    // The table's heading.
    label(QStringLiteral("lblHead0"), QStringLiteral("区　　　分"),
        { 0, kF9TableTop, kF9Cols[3], kF9HeadHeight }, 9, Qt::AlignHCenter, true);
    const QStringList heads { QStringLiteral("件　　　数"), QStringLiteral("日　　　数"),
        QStringLiteral("金　　　　額"), QStringLiteral("負担金額") };
    for (int c = 0; c < 4; ++c)
        label(QStringLiteral("lblHead%1").arg(c + 1), heads[c],
            { kF9Cols[3 + c], kF9TableTop, kF9Cols[4 + c] - kF9Cols[3 + c], kF9HeadHeight }, 9,
            Qt::AlignHCenter, true);

    // A row: its label over both lines, 請求 with the four cells, ※決定 empty.
    int cellNo = 0;
    // Rows have to be added from top to bottom, because cellNo runs on from row to row: for Kokuho
    // the insured rows take n01 to n28 and the public rows n29 to n40. formatDetail relies on this
    // numbering.
    auto row = [&](int index, double y, const QString& name, bool publicRow) {
        const QString p = QStringLiteral("R%1").arg(index);
        if (publicRow) {
            // index counts on after the insured rows, so Kokuho rows 7 to 9 become t03 to t05.
            // This is a text box because the label comes from the data.
            TextBox* t = field(f9ColumnName(kF9FirstPublicColumn + index - int(insured.size())),
                { kF9Cols[1] + 80, y, kF9Cols[2] - kF9Cols[1] - 120, rowH }, 10);
            t->wordWrap = true;
        } else {
            Label* l = label(p + QStringLiteral("Label"), name,
                { kF9Cols[1] + 80, y, kF9Cols[2] - kF9Cols[1] - 120, rowH }, kokuho ? 8 : 10, Qt::AlignLeft);
            l->wordWrap = true;
        }
        label(p + QStringLiteral("Seikyu"), QStringLiteral("請求"),
            { kF9Cols[2], y, kF9Cols[3] - kF9Cols[2], lineH }, 8);
        for (int c = 0; c < 4; ++c)
            field(f9CellName(++cellNo),
                { kF9Cols[3 + c] + 40, y, kF9Cols[4 + c] - kF9Cols[3 + c] - 100, lineH }, 9, Qt::AlignRight,
                kF9Gothic);
        label(p + QStringLiteral("Kettei"), QStringLiteral("※決定"),
            { kF9Cols[2], y + lineH, kF9Cols[3] - kF9Cols[2], lineH }, 8);
        line(kF9Cols[2], y + lineH, kF9Width, y + lineH)->style = LineStyle::Dot;
    };
    double y = kF9RowsTop;
    const double insuredTop = y;
    for (int i = 0; i < insured.size(); ++i) {
        row(i, y, insured[i], false);
        y += rowH;
        // The last insured row closes the whole block with a heavier line from the left edge; the
        // others start right of the vertical caption so as not to cut it.
        line(i + 1 == insured.size() ? kF9Cols[0] : kF9Cols[1], y, kF9Width, y,
            i + 1 == insured.size() ? 1.5 : 1);
    }
    Label* section = label(QStringLiteral("lblSection1"),
        f9Vertical(kokuho ? QStringLiteral("国民健康保険") : QStringLiteral("後期高齢者医療")),
        { kF9Cols[0], insuredTop, kF9Cols[1], y - insuredTop }, kokuho ? 10 : 8);
    section->wordWrap = true;
    const double publicTop = y;
    for (int j = 0; j < 3; ++j) {
        row(int(insured.size()) + j, y, {}, true);
        y += rowH;
        if (j < 2)
            line(kF9Cols[1], y, kF9Width, y);
    }
    Label* kouhi = label(QStringLiteral("lblSection2"), f9Vertical(QStringLiteral("公費負担医療")),
        { kF9Cols[0], publicTop, kF9Cols[1], y - publicTop }, kokuho ? 10 : 8);
    kouhi->wordWrap = true;
    // The first two lines start below the heading, because 区分 spans the three columns up to
    // kF9Cols[3]; the others run through the heading too.
    for (int c : { 1, 2, 3, 4, 5, 6 })
        line(
            kF9Cols[std::size_t(c)], c == 1 || c == 2 ? kF9RowsTop : kF9TableTop, kF9Cols[std::size_t(c)], y);
    d->addShape(
         QStringLiteral("frmTable"), ShapeKind::Rectangle, { 0, kF9TableTop, kF9Width, y - kF9TableTop })
        ->weight
        = 2;

    // ※高額療養費: 件数 and 金額, by group for the national health insurance.
    const double boxTop = y + 350;
    const double boxRow = 400;
    const QStringList groups = kokuho
        ? QStringList { QStringLiteral("一般被保険者"), QStringLiteral("退職者") }
        : QStringList { QString() };
    // Without the group column, 1400 wide, the boxes start at 1800 instead of 3200.
    const double gx = kokuho ? 3200 : 1800;
    label(QStringLiteral("lblKougaku"), QStringLiteral("※高額療養費"),
        { 0, boxTop, 1800, groups.size() * boxRow }, 9, Qt::AlignHCenter, true);
    for (int g = 0; g < groups.size(); ++g) {
        const double gy = boxTop + g * boxRow;
        if (kokuho)
            label(QStringLiteral("lblKougakuGroup%1").arg(g + 1), groups[g], { 1800, gy, 1400, boxRow }, 9,
                Qt::AlignHCenter, true);
        label(QStringLiteral("lblKougakuKen%1").arg(g + 1), QStringLiteral("件数"), { gx, gy, 700, boxRow },
            9, Qt::AlignHCenter, true);
        label(QStringLiteral("frmKougakuKen%1").arg(g + 1), {}, { gx + 700, gy, 1300, boxRow }, 9,
            Qt::AlignLeft, true);
        label(QStringLiteral("lblKougakuKin%1").arg(g + 1), QStringLiteral("金額"),
            { gx + 2000, gy, 700, boxRow }, 9, Qt::AlignHCenter, true);
        label(QStringLiteral("frmKougakuKin%1").arg(g + 1), {}, { gx + 2700, gy, 2000, boxRow }, 9,
            Qt::AlignLeft, true);
    }

    d->onFormat = [this] { formatDetail(); };
}

// Has to be called before run, since dataInitialize reads keys_ and finds nothing to print without
// them.
bool rptF9::FM09Exec(const QList<qint32>& keys)
{
    clearTexts();
    printer().paperSize = PaperA4;
    printer().orientation = OrientPortrait;
    keys_ = keys;
    return true;
}

void rptF9::dataInitialize()
{
    rows_.clear();
    pages_.clear();
    next_ = 0;
    printed_ = 0;
    fault_.clear();
    if (keys_.isEmpty())
        return;
    try {
        QList<Value> params;
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT * FROM ") + table()
                + QStringLiteral(" WHERE key_id IN (") + dao::InListMarks(keys_, params) + u')',
            dao::dbOpenSnapshot, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            QHash<QString, Value> row;
            // Names are stored in lower case because the lookups, such as d00 or insr_nm, are
            // case-sensitive.
            for (int i = 0; i < rs->fieldCount(); ++i)
                row.insert(rs->fieldName(i).toLower(), rs->value(i));
            QStringList labels;
            for (int c = kF9FirstPublicColumn; c <= kF9LastPublicColumn; ++c)
                labels << f9TextOf(row.value(f9ColumnName(c)));
            // The size is taken before the row is appended, so it is the index the row is about to
            // get. A row with 4 labels followed by one with 2 gives the entries (0, page 0), (0,
            // page 1) and (1, page 0).
            for (const F9Page& page : F9Pages(kind_, labels))
                pages_.push_back({ int(rows_.size()), page });
            rows_.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        // A fault midway also drops the rows already read, so no partial set of invoices is
        // printed.
        fault_ = db::DbFaultOf(e).message;
        rows_.clear();
        pages_.clear();
    }
}

void rptF9::fetchData(bool& eof)
{
    // next_ stands one past the page announced, which is why formatDetail reads pages_[next_ - 1].
    eof = !fault_.isEmpty() || next_ >= pages_.size();
    if (!eof)
        ++next_;
}

void rptF9::formatDetail()
{
    // Without this a further page would still show the insurance cells of page 0.
    clearTexts();
    if (next_ < 1 || next_ > pages_.size())
        return;
    const Printed& printed = pages_[next_ - 1];
    const QHash<QString, Value>& row = rows_[printed.row];
    auto col = [&row](const QString& name) { return row.value(name); };

    const InvoiceMonthCaption month = InvoiceMonthCaptionOf(col(QStringLiteral("d00")));
    // The era sits in a label outside fields_, so it is looked up in the section and overwritten
    // on each page, even with an empty era.
    if (Label* era = detail()->find<Label>(QStringLiteral("lblEra")))
        era->text = month.era;
    setText(QStringLiteral("l00"), month.year);
    setText(QStringLiteral("l01"), month.month);
    setText(QStringLiteral("d01"), InvoiceBillDate(col(QStringLiteral("d01"))));
    if (TextBox* addressee = fields_.value(QStringLiteral("fldHokensha"))) {
        // The text goes in before FitFontToBox is called; 12 is the point size the box got in
        // buildDetail.
        addressee->text = F9Addressee(kind_, f9TextOf(col(QStringLiteral("insr_nm"))));
        FitFontToBox(*this, *addressee, 12);
    }
    setText(QStringLiteral("t01"), f9TextOf(col(QStringLiteral("t01"))));
    QString office = f9TextOf(col(QStringLiteral("t02")));
    // The operator's name is the second line under the office; without an office neither prints.
    if (!office.isEmpty())
        office += u'\n' + f9TextOf(col(QStringLiteral("jigyoushashimei")));
    setText(QStringLiteral("t02"), office);

    // Two methods share this name: the page's tells whether it is page 0, the report's gives the
    // number of cells.
    if (printed.page.insuranceCells())
        for (int n = 1; n <= insuranceCells(); ++n)
            setText(f9CellName(n), InvoiceCellText(col(f9CellName(n))));
    for (int j = 0; j < 3; ++j) {
        const F9PublicRow& r = printed.page.rows[std::size_t(j)];
        if (r.column == 0)
            continue;
        // The boxes are t03 to t05 on every page, whatever columns they show. On the second Kokuho
        // page j = 0 stands for column t06 with firstCell 41, so n41 to n44 go into boxes n29 to
        // n32.
        setText(f9ColumnName(kF9FirstPublicColumn + j), r.label);
        for (int c = 0; c < 4; ++c)
            setText(f9CellName(insuranceCells() + 1 + 4 * j + c),
                InvoiceCellText(col(f9CellName(r.firstCell + c))));
    }
    ++printed_;
}

void rptF9::reportEnd()
{
    // printed_ and fault_ stay, because RunF9Reports still reads the fault after the run.
    pages_.clear();
    rows_.clear();
}

void rptF9::error(int number, const QString& description, bool& cancelDisplay)
{
    keepRunFault(fault_, number, description, cancelDisplay);
}

int RunF9Reports(dao::Database& db, PageSink& sink, const QList<qint32>& keys, bool kouki, QString* fault)
{
    return db::RunPageDesign(
        [&] {
            rptF9 design(db, kouki ? F9Kind::Kouki : F9Kind::Kokuho);
            design.FM09Exec(keys);
            // The sink asks the design for its count by reference, so the design is declared first
            // and outlives it.
            DuePagesSink pages(sink, [&design] { return design.printedCount(); });
            const bool ok = design.run(pages);
            return db::PageDesignOutcome { ok, design.fault(), pages.handed() };
        },
        kouki ? QStringLiteral("後期の請求書を印刷できませんでした。")
              : QStringLiteral("国保の請求書を印刷できませんでした。"),
        fault);
}

int RunF9Reports(
    dao::Database& db, acrA4_Base& container, const QList<qint32>& keys, bool kouki, QString* fault)
{
    ContainerPageSink sink(container);
    const int result = RunF9Reports(db, sink, keys, kouki, fault);
    // Set after the run, when the page count is known. The range also covers pages the container
    // held before, and it is set even when the result is -1.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    return result;
}

} // namespace tvn::medical
