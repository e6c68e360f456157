/*
 * Lays out the A4 invoice once, when a design is constructed, and then refits that one layout to
 * each record of a run. build() places the controls and keeps pointers to those that add up or
 * move: tags_ links an amount cell to its total, and the other members hold what placeShift()
 * moves or hides. PRF03Exec() binds the rows and has to come before the run. The section's format
 * event then calls formatDetail() for each record, which sums the amounts, blanks the zeros and
 * asks the derived class for the month's captions and shift.
 */
#include "claimout/rptF3.h"

#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Format.h"
#include "platform/report/RecordSourceDao.h"
#include "platform/report/Units.h"
#include "platform/types/Currency.h"

#include <QLoggingCategory>
#include <map>
#include <memory>

namespace tvn::claimout {

using namespace tvn::report;

namespace {

Q_LOGGING_CATEGORY(lcInvoicePage, "tvn.claimout.invoice")

const QDate kInvoiceEra2009(2009, 4, 1);
const Font kInvTitleFont { QStringLiteral("ＭＳ 明朝"), 16, true };
const Font kInvTextFont { QStringLiteral("ＭＳ 明朝"), 10 };
const Font kInvCaptionFont { QStringLiteral("ＭＳ 明朝"), 8 };
const Font kInvSmallFont { QStringLiteral("ＭＳ 明朝"), 6 };
const Font kInvAmountFont { QStringLiteral("ＭＳ ゴシック"), 10 };

constexpr double kInvW = InvoiceDesign::kWidth;

// The insurance section.
constexpr double kInvInsTop = 3000;
constexpr double kInvInsGroupHead = 300;
constexpr double kInvInsHead = 420;
constexpr double kInvInsRow = 420;
// The first row starts at 3000 + 300 + 420 = 3720 twips, so the three rows of 420 end at 4980,
// just above the public-expense caption at 5004.
constexpr double kInvInsRowsTop = kInvInsTop + kInvInsGroupHead + kInvInsHead;
// Its columns: 区分, six service columns, five 特定入所者 columns.
constexpr double kInvInsCols[]
    = { 0, 2300, 2800, 3950, 5100, 6250, 7300, 8300, 8779, 9258, 9737, 10216, kInvW };
// The public-expense section's columns: law number, name, four service
// columns, three 特定入所者 columns.
constexpr double kInvPubCols[] = { 0, 450, 3000, 3700, 5050, 6450, InvoiceDesign::kSpecialLeft,
    InvoiceDesign::kSpecialCostLeft, 9800, kInvW };

// Builds the name shared by an amount text box and the record column it is bound to, padded to two
// digits: 3 gives "f03" and 16 gives "f16". formatDetail() finds the cells again by the same rule,
// so both must go through here.
QString invoiceCell(int index)
{
    return QStringLiteral("f%1").arg(index, 2, 10, QLatin1Char('0'));
}

// Fills the array in list order and leaves the entries past the end of the list empty. A list may
// hold at most eight pairs, the size of the array.
std::array<InvoiceRowCaption, 8> invoiceCaptions(
    std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::array<InvoiceRowCaption, 8> out;
    std::size_t i = 0;
    for (const auto& [no, name] : list)
        out[i++] = { QString::fromUtf8(no), QString::fromUtf8(name) };
    return out;
}

} // namespace

QString InvoiceZipCode(const QString& zip)
{
    const QString t = zip.trimmed();
    // "1234567" becomes "123-4567" and "12345" becomes "123-45". The results are 8 and 6
    // characters long, so a second call leaves them unchanged.
    if (t.size() == 5 || t.size() == 7)
        return t.left(3) + u'-' + t.mid(3);
    return zip;
}

InvoiceDesign::InvoiceDesign(const QString& name)
    : acrA4_Base(name, false)
{
    documentName = name;
    // A4 is about 11905 twips wide, so 850 on the left and 360 on the right leave 10695, the width
    // of the design. A wider design would no longer fit the sheet.
    pageSettings() = PageSettings { 850, 1133, 360, 360 };
    // build() runs while the derived class is not yet constructed, so it must not call captions()
    // or shift(): their overrides cannot be reached from here. Rows 8 to 15 therefore stay without
    // captions until formatDetail() fills them.
    build();
}

void InvoiceDesign::build()
{
    addPageHeader(0);
    Section* d = addDetail(kTotalsTop + kRow + 200);
    d->canGrow = false;
    d->newPage = NewPage::After;
    addPageFooter(0);

    auto label
        = [d](const QString& name, const QString& text, const QRectF& r, const Font& font = kInvCaptionFont,
              Qt::Alignment align = Qt::AlignHCenter, bool frame = false) {
              Label* l = d->addLabel(name, text, r, font);
              l->alignment = align;
              l->verticalAlignment = VAlign::Middle;
              if (frame)
                  l->border = Border { LineStyle::Solid, 1, Qt::black };
              return l;
          };
    auto field = [d](const QString& name, const QString& column, const QRectF& r,
                     const Font& font = kInvTextFont, Qt::Alignment align = Qt::AlignLeft) {
        TextBox* t = d->addTextBox(name, column, r, font);
        t->alignment = align;
        t->verticalAlignment = VAlign::Middle;
        t->wordWrap = false;
        return t;
    };
    // Places a right-aligned amount between two column lines, 40 twips clear of the left one and
    // 50 of the right: columns 2300 and 2800 give a box from 2340 to 2750. A tag names the total
    // the cell adds into, so "03" sends it to k03; an empty tag keeps the cell out of tags_ and
    // out of the sums.
    auto amount = [&](const QString& name, const QString& column, double left, double right, double top,
                      double height, const QString& tag) {
        TextBox* t = field(
            name, column, { left + 40, top, right - left - 90, height }, kInvAmountFont, Qt::AlignRight);
        t->outputFormat = QStringLiteral("#,##0");
        if (!tag.isEmpty())
            tags_.insert(name, tag);
        return t;
    };
    auto line = [d](const QString& name, double x1, double y1, double x2, double y2, double weight = 1) {
        return d->addLine(name, x1, y1, x2, y2, weight);
    };
    // The stroke rises from bottom left to top right, so y1 is its lower end and y2 its upper end.
    // placeShift() relies on this when it moves one or both ends.
    auto strike = [&](const QString& name, double left, double top, double right, double bottom) {
        return line(name, left, bottom, right, top);
    };

    // The form's number and the service month.
    Label* formId = label(QStringLiteral("lblFormID"), QStringLiteral("様式第一"), { 0, 0, 1000, 240 },
        Font { QStringLiteral("ＭＳ 明朝"), 8.5 }, Qt::AlignLeft);
    formId->wordWrap = false;
    Label* formId2 = label(QStringLiteral("lblFormID2"), QStringLiteral("（附則第二条関係）"),
        { 1000, 0, 2200, 240 }, Font { QStringLiteral("ＭＳ 明朝"), 8.5 }, Qt::AlignLeft);
    formId2->wordWrap = false;
    TextBox* ym = field(QStringLiteral("Field8"), QStringLiteral("ym"), { 0, 330, 2700, 400 }, kInvTextFont,
        Qt::AlignHCenter);
    ym->outputFormat = QStringLiteral("ggg ee 年 mm 月分");
    ym->border = Border { LineStyle::Solid, 1, Qt::black };
    label(QStringLiteral("lblTitle"), QStringLiteral("介護給付費請求書"), { 3000, 330, 4700, 450 },
        kInvTitleFont);

    // The addressee, the bill date and the office that claims.
    label(QStringLiteral("lblInsurer"), QStringLiteral("保　険　者"), { 0, 950, 1100, 300 }, kInvTextFont,
        Qt::AlignLeft);
    field(QStringLiteral("Field1"), QStringLiteral("insr_nm"), { 1150, 950, 2300, 300 });
    label(QStringLiteral("lblInsurerTo"), QStringLiteral("（ 別記 ） 殿"), { 3450, 950, 1400, 300 },
        kInvTextFont, Qt::AlignLeft);
    label(QStringLiteral("lblClaim"), QStringLiteral("下記のとおり請求します。"), { 0, 1500, 3200, 300 },
        kInvTextFont, Qt::AlignLeft);
    TextBox* billDate
        = field(QStringLiteral("Field7"), QStringLiteral("create_date"), { 300, 1900, 3600, 300 });
    billDate->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");

    const double ox = 4900;
    d->addShape(QStringLiteral("frmOffice"), ShapeKind::Rectangle, { ox, 900, kInvW - ox, 2100 })->weight = 2;
    label(QStringLiteral("lblOffice"), QStringLiteral("請\n求\n事\n業\n所"), { ox, 900, 300, 2100 },
        kInvCaptionFont, Qt::AlignHCenter, true);
    const struct {
        const char* name;
        const char16_t* text;
        double top, height;
    } officeRows[] = { { "lblPvdNo", u"事業所番号", 900, 350 }, { "lblPvdNm", u"名　称", 1250, 550 },
        { "lblPvdAddress", u"所在地", 1800, 750 }, { "lblPvdTel", u"連絡先", 2550, 450 } };
    // The four heights add up to the 2100 of the frame (350 + 550 + 750 + 450), and each top is
    // the previous top plus its height. A changed height has to be carried into the rows under it.
    for (const auto& r : officeRows) {
        label(QLatin1String(r.name), QString::fromUtf16(r.text), { ox + 300, r.top, 1000, r.height },
            kInvCaptionFont, Qt::AlignHCenter, true);
        line(QLatin1String(r.name) + QStringLiteral("_line"), ox + 1300, r.top + r.height, kInvW,
            r.top + r.height);
    }
    field(QStringLiteral("Field2"), QStringLiteral("pvd_no"), { ox + 1400, 900, 3000, 350 },
        Font { QStringLiteral("ＭＳ ゴシック"), 11 });
    TextBox* pvdNm = field(QStringLiteral("Field3"), QStringLiteral("pvd_nm"),
        { ox + 1400, 1250, kInvW - ox - 1450, 550 }, Font { QStringLiteral("ＭＳ 明朝"), 11 });
    pvdNm->wordWrap = true;
    label(QStringLiteral("lblZip"), QStringLiteral("〒"), { ox + 1400, 1830, 250, 270 }, kInvTextFont,
        Qt::AlignLeft);
    field(QStringLiteral("Field4"), QStringLiteral("pvd_zip"), { ox + 1650, 1830, 1600, 270 }, kInvTextFont);
    TextBox* address = field(QStringLiteral("Field5"), QStringLiteral("pvd_address"),
        { ox + 1400, 2100, kInvW - ox - 1450, 450 }, kInvTextFont);
    address->wordWrap = true;
    label(QStringLiteral("lblTel"), QStringLiteral("電話番号"), { ox + 1400, 2620, 900, 300 },
        kInvCaptionFont, Qt::AlignLeft);
    field(QStringLiteral("Field6"), QStringLiteral("pvd_tel"), { ox + 2300, 2620, 2500, 300 });

    // The insurance claim.
    const double insBottom = kInvInsRowsTop + 3 * kInvInsRow;
    label(QStringLiteral("lblIns"), QStringLiteral("保険請求"), { 0, kInvInsTop - 260, 1500, 240 },
        kInvCaptionFont, Qt::AlignLeft);
    d->addShape(
         QStringLiteral("frmIns"), ShapeKind::Rectangle, { 0, kInvInsTop, kInvW, insBottom - kInvInsTop })
        ->weight
        = 2;
    label(QStringLiteral("lblInsKbn"), QStringLiteral("区　分"),
        { 0, kInvInsTop, kInvInsCols[1], kInvInsGroupHead + kInvInsHead }, kInvCaptionFont, Qt::AlignHCenter,
        true);
    label(QStringLiteral("lblInsSvc"), QStringLiteral("サービス費用"),
        { kInvInsCols[1], kInvInsTop, kInvInsCols[7] - kInvInsCols[1], kInvInsGroupHead }, kInvCaptionFont,
        Qt::AlignHCenter, true);
    label(QStringLiteral("lblInsSp"), QStringLiteral("特定入所者介護サービス費等"),
        { kInvInsCols[7], kInvInsTop, kInvW - kInvInsCols[7], kInvInsGroupHead }, kInvCaptionFont,
        Qt::AlignHCenter, true);
    const char16_t* insHeads[] = { u"件数", u"単位数・\n点数", u"費用合計", u"保険請求額", u"公費請求額",
        u"利用者負担", u"件数", u"費用合計", u"利用者\n負担", u"公費請\n求額", u"保険請\n求額" };
    // Heading c stands over column c + 1, since column 0 holds the row captions, so the 11
    // headings use the edges 1 to 12. The last five columns are 479 twips wide and take the
    // smaller font.
    for (int c = 0; c < 11; ++c)
        label(QStringLiteral("lblInsHead%1").arg(c + 1), QString::fromUtf16(insHeads[c]),
            { kInvInsCols[c + 1], kInvInsTop + kInvInsGroupHead, kInvInsCols[c + 2] - kInvInsCols[c + 1],
                kInvInsHead },
            c >= 6 ? kInvSmallFont : kInvCaptionFont, Qt::AlignHCenter, true);
    const char16_t* insRows[] = { u"居宅・施設サービス\n介護予防サービス\n地域密着型サービス等",
        u"居宅介護支援\n介護予防支援", u"合　計" };
    for (int r = 0; r < 3; ++r) {
        const double y = kInvInsRowsTop + r * kInvInsRow;
        label(QStringLiteral("lblInsRow%1").arg(r + 1), QString::fromUtf16(insRows[r]),
            { 0, y, kInvInsCols[1], kInvInsRow }, r == 0 ? kInvSmallFont : kInvCaptionFont, Qt::AlignHCenter,
            true);
        for (int c = 1; c < 12; ++c)
            d->addShape(QStringLiteral("insCell%1_%2").arg(r + 1).arg(c), ShapeKind::Rectangle,
                { kInvInsCols[c], y, kInvInsCols[c + 1] - kInvInsCols[c], kInvInsRow });
    }
    // Row 1 takes f00 to f05 and row 2 takes f12 to f15. Both rows of a column carry the same tag,
    // so f02 and f14 add up in k02, while k04 and k05 take their sum from row 1 alone.
    for (int c = 0; c < 6; ++c) {
        amount(invoiceCell(c), invoiceCell(c), kInvInsCols[c + 1], kInvInsCols[c + 2], kInvInsRowsTop,
            kInvInsRow, QStringLiteral("0%1").arg(c));
        if (c < 4)
            amount(invoiceCell(12 + c), invoiceCell(12 + c), kInvInsCols[c + 1], kInvInsCols[c + 2],
                kInvInsRowsTop + kInvInsRow, kInvInsRow, QStringLiteral("0%1").arg(c));
        TextBox* k = amount(QStringLiteral("k0%1").arg(c), {}, kInvInsCols[c + 1], kInvInsCols[c + 2],
            kInvInsRowsTop + 2 * kInvInsRow, kInvInsRow, {});
        if (c == 3) {
            d->addShape(QStringLiteral("boxK03"), ShapeKind::Rectangle,
                 { kInvInsCols[4] + 20, kInvInsRowsTop + 2 * kInvInsRow + 20,
                     kInvInsCols[5] - kInvInsCols[4] - 40, kInvInsRow - 40 })
                ->weight
                = 2;
            k->fontValue.bold = true;
        }
    }
    // 居宅介護支援 has no public claim and no user's share; the 特定入所者
    // cells of the form are not claimed here.
    for (int c = 5; c <= 6; ++c)
        strike(QStringLiteral("insStrike2_%1").arg(c), kInvInsCols[c], kInvInsRowsTop + kInvInsRow,
            kInvInsCols[c + 1], kInvInsRowsTop + 2 * kInvInsRow);
    for (int r = 1; r <= 2; ++r)
        for (int c = 7; c < 12; ++c)
            strike(QStringLiteral("insStrike%1_%2").arg(r + 1).arg(c), kInvInsCols[c],
                kInvInsRowsTop + r * kInvInsRow, kInvInsCols[c + 1], kInvInsRowsTop + (r + 1) * kInvInsRow);

    // The public-expense claims.
    label(QStringLiteral("lblPub"), QStringLiteral("公費請求"), { 0, kPubTop - 240, 1500, 240 },
        kInvCaptionFont, Qt::AlignLeft);
    // Kept, since placeShift() shortens the frame when the totals row moves up. Its 8858 twips are
    // 922 of headings and 16 rows of 496, the totals row included.
    pubFrame_
        = d->addShape(QStringLiteral("frmPub"), ShapeKind::Rectangle, { 0, kPubTop, kInvW, kPubHeight });
    pubFrame_->weight = 2;
    const double groupHead = 400;
    const double headBottom = kPubRowsTop;
    label(QStringLiteral("lblPubKbn"), QStringLiteral("区　分"),
        { 0, kPubTop, kInvPubCols[2], headBottom - kPubTop }, kInvCaptionFont, Qt::AlignHCenter, true);
    label(QStringLiteral("lblPubSvc"), QStringLiteral("サービス費用"),
        { kInvPubCols[2], kPubTop, kSpecialLeft - kInvPubCols[2], groupHead }, kInvCaptionFont,
        Qt::AlignHCenter, true);
    label(QStringLiteral("lblPubSp"), QStringLiteral("特定入所者介護サービス費等"),
        { kSpecialLeft, kPubTop, kInvW - kSpecialLeft, groupHead }, kInvCaptionFont, Qt::AlignHCenter, true);
    const char16_t* pubHeads[]
        = { u"件数", u"単位数・点数", u"費用合計", u"公費請求額", u"件数", u"費用合計", u"公費請求額" };
    for (int c = 0; c < 7; ++c)
        label(QStringLiteral("lblPubHead%1").arg(c + 1), QString::fromUtf16(pubHeads[c]),
            { kInvPubCols[c + 2], kPubTop + groupHead, kInvPubCols[c + 3] - kInvPubCols[c + 2],
                headBottom - kPubTop - groupHead },
            kInvCaptionFont, Qt::AlignHCenter, true);
    // Rows 1 to 7 print fixed captions; rows 8 to 15 the design's table.
    const struct {
        const char* no;
        const char* name;
        bool small;
    } fixed[] = { { "12", "生保　居宅・施設サービス\n介護予防サービス\n地域密着型サービス等", true },
        { "12", "生保　居宅介護支援\n介護予防支援", false }, { "10", "感染症　37条の2", false },
        { "21", "障自・通院治療", false }, { "15", "障自・更生医療", false }, { "19", "原爆・一般", false },
        { "51", "特定疾患等 治療研究", false } };
    // First column number of each row's four cells. Row 1 reads f16 to f19, row 2 f26 to f29 and
    // row 15 f78 to f81. The numbers jump by 10 after row 1 and by 4 from then on.
    const int firstColumn[] = { 16, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62, 66, 70, 74, 78 };
    for (int r = 1; r <= 15; ++r) {
        const double y = kPubRowsTop + (r - 1) * kRow;
        line(QStringLiteral("linPubRow%1").arg(r), 0, y + kRow, kInvW, y + kRow);
        Label* no = label(
            QStringLiteral("lblPI%1").arg(r), {}, { kInvPubCols[0], y, kInvPubCols[1], kRow }, kInvTextFont);
        Label* name = label(QStringLiteral("lblPN%1").arg(r), {},
            { kInvPubCols[1] + 60, y, kInvPubCols[2] - kInvPubCols[1] - 90, kRow }, kInvCaptionFont,
            Qt::AlignLeft);
        // Rows 8 and up get empty labels here, because their captions depend on the record's
        // month. A design that needs another fixed caption overwrites the label after
        // construction, as rptF3H2701 does for row 7.
        if (r <= 7) {
            no->text = QString::fromUtf8(fixed[r - 1].no);
            name->text = QString::fromUtf8(fixed[r - 1].name);
            if (fixed[r - 1].small)
                name->fontValue = kInvSmallFont;
        }
        for (int c = 0; c < 4; ++c) {
            // The fourth cell, 公費請求額, is the one that carries a tag, so f19, f29, f33 and so on up
            // to f81 add up in k12. Counts, units and costs stay unsummed.
            const int index = firstColumn[r - 1] + c;
            TextBox* t = amount(invoiceCell(index), invoiceCell(index), kInvPubCols[c + 2],
                kInvPubCols[c + 3], y, kRow, c == 3 ? QStringLiteral("12") : QString());
            if (r == 15)
                row15_.push_back(t);
        }
        if (r == 15) {
            row15_.push_back(no);
            row15_.push_back(name);
        }
    }
    // The totals row: only 公費請求額 is summed; 件数 to 費用合計 are struck.
    Label* total = label(QStringLiteral("lblPubTotal"), QStringLiteral("合　計"),
        { 0, kTotalsTop, kInvPubCols[2], kRow }, kInvTextFont);
    // The stored top is the one at shift 0. placeShift() subtracts from that value and not from
    // the current one, so repeated calls do not add up.
    totalsRow_.push_back({ total, kTotalsTop });
    for (int c = 2; c < 9; ++c) {
        Shape* cell = d->addShape(QStringLiteral("pubTotalCell%1").arg(c), ShapeKind::Rectangle,
            { kInvPubCols[c], kTotalsTop, kInvPubCols[c + 1] - kInvPubCols[c], kRow });
        totalsRow_.push_back({ cell, kTotalsTop });
    }
    Shape* boxK12 = d->addShape(QStringLiteral("boxK12"), ShapeKind::Rectangle,
        { kInvPubCols[5] + 20, kTotalsTop + 20, kInvPubCols[6] - kInvPubCols[5] - 40, kRow - 40 });
    boxK12->weight = 2;
    totalsRow_.push_back({ boxK12, kTotalsTop + 20 });
    TextBox* k12 = amount(QStringLiteral("k12"), {}, kInvPubCols[5], kInvPubCols[6], kTotalsTop, kRow, {});
    k12->fontValue.bold = true;
    totalsRow_.push_back({ k12, kTotalsTop });
    // Columns 2 to 4 and 6 to 8 are struck; column 5 is left open for k12. The strokes are kept
    // apart from totalsRow_ because a line moves by its end points and not by a top.
    for (int c = 2; c < 5; ++c)
        totalStrikes_.push_back(strike(QStringLiteral("pubTotalStrike%1").arg(c), kInvPubCols[c], kTotalsTop,
            kInvPubCols[c + 1], kTotalsTop + kRow));
    for (int c = 6; c < 9; ++c)
        totalStrikes_.push_back(strike(QStringLiteral("pubTotalStrike%1").arg(c), kInvPubCols[c], kTotalsTop,
            kInvPubCols[c + 1], kTotalsTop + kRow));
    // The column lines of the service and 特定入所者 columns run down to the
    // totals row's bottom; the law-number line stops above the totals.
    line(QStringLiteral("linPubNo"), kInvPubCols[1], headBottom, kInvPubCols[1], kTotalsTop);
    for (int c = 2; c < 9; ++c)
        columnLines_.push_back(line(QStringLiteral("linPubCol%1").arg(c), kInvPubCols[c], headBottom,
            kInvPubCols[c], kTotalsTop + kRow));
    // The 特定入所者 cells of rows 1 to 15 are struck through, one stroke per
    // column from the header down to the last row shown.
    for (int c = 6; c < 9; ++c)
        specialStrikes_.push_back(strike(QStringLiteral("pubSpStrike%1").arg(c), kInvPubCols[c], headBottom,
            kInvPubCols[c + 1], kTotalsTop));

    d->onFormat = [this] { formatDetail(); };
}

bool InvoiceDesign::PRF03Exec(
    QObject*, const QString& strDbName, const QString& strSQL, const QList<tvn::Value>& params)
{
    Section* d = detail();
    for (const auto& c : d->controls())
        if (auto* t = dynamic_cast<TextBox*>(c.get()))
            t->text.clear();
    printer().paperSize = PaperA4;
    printer().orientation = OrientPortrait;
    pageSettings() = PageSettings { 850, 1133, 360, 360 };
    bindFault_.clear();
    try {
        setRecordSource(std::make_shared<DaoRecordSource>(strDbName, strSQL, params));
    } catch (const std::exception& e) {
        // The run then prints no page; the caller tells bindFault().
        qCWarning(lcInvoicePage) << "PRF03Exec: the invoice rows could not be read:" << e.what();
        bindFault_ = QString::fromStdString(e.what());
        // An exception without a message would leave bindFault() empty and so pass for success;
        // the fixed text prevents that.
        if (bindFault_.isEmpty())
            bindFault_ = QStringLiteral("請求書のデータを読めませんでした。");
        // A source with no columns and no records replaces whatever was bound before, so a failed
        // bind cannot print the rows of an earlier run.
        setRecordSource(std::make_shared<MemoryRecordSource>(QStringList {}));
    }
    return true;
}

// Places the bottom of the table for a shift of s twips. The positions are computed from the
// layout's constants or the stored tops, so a call with 0 restores the full table after a shifted
// record, and calls may come in any order. With s = 496 the top of the totals row goes from 13606
// to 13110, where row 15 stood, which is why that row has to be hidden.
void InvoiceDesign::placeShift(double s)
{
    for (Control* c : row15_)
        c->visible = s == 0;
    for (const Moving& m : totalsRow_)
        m.control->top = m.top - s;
    for (Line* l : totalStrikes_) {
        l->y1 = kTotalsTop + kRow - s;
        l->y2 = kTotalsTop - s;
    }
    for (Line* l : columnLines_)
        l->y2 = kTotalsTop + kRow - s;
    // The upper end stays at the header; y1 is the lower end and stops at the top of the totals
    // row.
    for (Line* l : specialStrikes_)
        l->y1 = kTotalsTop - s;
    // The bottom of the frame goes with the totals row: 5244 + 8858 - 496 = 13606 for a shift of
    // one row.
    pubFrame_->height = kPubHeight - s;
    // The lines under the rows: the last one shown is the totals row's top.
    if (Control* last = detail()->control(QStringLiteral("linPubRow15")))
        last->visible = s == 0;
}

void InvoiceDesign::formatDetail()
{
    Section* d = detail();
    std::map<QString, qint64> totals;
    for (const char* k : { "k00", "k01", "k02", "k03", "k04", "k05", "k12" })
        totals[QLatin1String(k)] = 0;
    // The range is wider than the cells placed: f06 to f11, f20 to f25 and the numbers past f81
    // have no control in this layout and are skipped.
    for (int i = 0; i < 92; ++i) {
        auto* cell = d->find<TextBox>(invoiceCell(i));
        if (!cell)
            continue;
        const Value v = cell->value;
        qint64 whole = 0;
        if (!v.isNull()) {
            // Text that is no number counts as 0, like Null, and therefore prints empty. Each cell
            // is rounded before it is summed: 0.5 and 0.5 each become 1 and total 2, and -0.5
            // becomes -1.
            const auto c = Currency::parse(v.toString());
            if (c)
                whole = c->rounded(Rounding::HalfAwayFromZero).wholePart();
        }
        if (whole == 0)
            cell->text.clear();
        const QString tag = tags_.value(cell->name);
        if (!tag.isEmpty())
            totals[QStringLiteral("k") + tag] += whole;
    }
    for (const auto& [name, sum] : totals)
        if (auto* k = d->find<TextBox>(name)) {
            // A sum of 0 becomes Null with an empty text, also when amounts cancel out, such as
            // 500 and -500. Otherwise the text is formatted here, as the total is bound to no
            // column: 1200 in f03 and 300 in f15 print as 1,500 in k03.
            k->value = sum == 0 ? Value() : Value(static_cast<long long>(sum));
            k->text = sum == 0
                ? QString()
                : tvn::report::formatValue(Value(static_cast<long long>(sum)), k->outputFormat);
        }
    if (auto* zip = d->find<TextBox>(QStringLiteral("Field4")))
        zip->text = InvoiceZipCode(zip->text);

    const Value ymValue = fields().value(QStringLiteral("ym"));
    // A Null or unreadable month gives an invalid date. rptF3 then takes its layout for months
    // before 2009-04, without a shift.
    const auto ym = ymValue.toDate();
    const QDate month = ym ? ym->date() : QDate();
    const auto rows = captions(month);
    for (int n = 8; n <= 15; ++n) {
        if (auto* no = d->find<Label>(QStringLiteral("lblPI%1").arg(n)))
            no->text = rows[std::size_t(n - 8)].lawNo;
        if (auto* name = d->find<Label>(QStringLiteral("lblPN%1").arg(n))) {
            name->text = rows[std::size_t(n - 8)].name;
            name->fontValue.size = name->text.contains(u'\n') ? 7 : 8;
        }
    }
    placeShift(shift(month));
    const bool showId = db::settings().PrintFormID != 0;
    for (const char* name : { "lblFormID", "lblFormID2" })
        if (Control* c = d->control(QLatin1String(name)))
            c->visible = showId;
}

rptF3::rptF3()
    : InvoiceDesign(QStringLiteral("rptF3"))
{
}

std::array<InvoiceRowCaption, 8> rptF3::captions(const QDate& month) const
{
    // The first of April 2009 already counts as the new layout. Law 57 drops out and the other
    // seven move up one row, so law 25 goes from row 15 to row 14 and the last entry is empty.
    if (month.isValid() && month >= kInvoiceEra2009)
        return invoiceCaptions(
            { { "81", "被爆者助成" }, { "86", "被爆体験者" }, { "87", "有機ヒ素・緊急措置" },
                { "88", "水俣病総合対策・メチル水銀" }, { "66", "石綿・救済措置" },
                { "58", "障害者・支援措置(全額免除)" }, { "25", "中国残留邦人等" }, { "", "" } });
    return invoiceCaptions({ { "57", "障害者・支援措置(経過措置)" }, { "81", "被爆者助成" },
        { "86", "被爆体験者" }, { "87", "有機ヒ素・緊急措置" }, { "88", "水俣病総合対策・メチル水銀" },
        { "66", "石綿・救済措置" }, { "58", "障害者・支援措置(全額免除)" }, { "25", "中国残留邦人等" } });
}

double rptF3::shift(const QDate& month) const
{
    // The condition must stay the same as in captions(): the empty eighth caption belongs to the
    // row that this shift hides.
    return month.isValid() && month >= kInvoiceEra2009 ? kRow : 0;
}

rptF3H2701::rptF3H2701()
    : InvoiceDesign(QStringLiteral("rptF3H2701"))
{
    // The base constructor has finished, so the labels exist. formatDetail() rewrites the captions
    // of rows 8 to 15 and leaves this one alone, so setting it once is enough.
    if (auto* no = detail()->find<Label>(QStringLiteral("lblPI7")))
        no->text = QStringLiteral("54");
    if (auto* name = detail()->find<Label>(QStringLiteral("lblPN7")))
        name->text = QStringLiteral("難病法");
}

std::array<InvoiceRowCaption, 8> rptF3H2701::captions(const QDate&) const
{
    // The month plays no part, and the inherited shift of 0 keeps row 15 in view for law 25. The
    // captions with a line break make formatDetail() take the smaller font.
    return invoiceCaptions({ { "51", "特定疾患等\n治療研究" }, { "81", "被爆者助成" }, { "86", "被爆体験者" },
        { "87", "有機ヒ素・緊急措置" }, { "88", "水俣病総合対策\nメチル水銀" }, { "66", "石綿・救済措置" },
        { "58", "障害者・支援措置(全額免除)" }, { "25", "中国残留邦人等" } });
}

} // namespace tvn::claimout
