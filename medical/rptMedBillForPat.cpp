/*
 * Prints patients' bills and receipts, each with two lists of ten lines a page, a calendar of
 * service days and the totals. A run takes the mbids in the order given: fetchData loads a receipt
 * into receipt_ when pageIndex_ is 0, and formatDetail fills one page and moves pageIndex_ on,
 * back to 0 after the last page. drawCalendar then draws on the finished page from receipt_, which
 * therefore has to stay unchanged until the page is out. A database fault is kept in fault_ and
 * makes fetchData end the run.
 */
#include "medical/rptMedBillForPat.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/PageDesignRun.h"
#include "medical/CalendarMark.h"
#include "platform/report/Report.h"
#include "platform/types/VbFormat.h"

#include <QtMath>
#include <cmath>

namespace tvn::medical {

using namespace tvn::report;

namespace {

const QString kMincho = QStringLiteral("ＭＳ 明朝");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kBlankDate = QStringLiteral("　　　年　月　日");
const QString kDateFormat = QStringLiteral("ggge年m月d日");
const QString kReceiptNote
    = QStringLiteral("領収印なき領収書は無効です。領収書は再発行いたしかねますので大切に保管してください。");
const QString kTaxNote
    = QStringLiteral("※厚生労働省が定める診療報酬や薬価等には、医療機関等が仕入れ時に負担する消費税が"
                     "反映されています。");
const Border kFrame { LineStyle::Solid, 1, Qt::black };

constexpr double kRowH = 300;
constexpr double kRightX = 8100;
constexpr double kRightW = 15600 - kRightX;

// Columns of the two line lists: caption, name, unit price, quantity,
// amount, and for the 保険外 lines tax mark and tax.
constexpr double kListCaptionW = 800;
// Column edges, not widths: five edges make four columns. The first equals kListCaptionW and both
// lists end at 7800, so they line up.
constexpr std::array<double, 5> kInsuredCols { 800, 4300, 5500, 6400, 7800 };
constexpr std::array<double, 7> kHokengaiCols { 800, 3400, 4400, 5100, 6300, 6750, 7800 };
constexpr double kInsuredTop = 2500;
// The 11 rows are the heading and ten lines, so the second list starts at 2500 + 3300 + 200 =
// 6000.
constexpr double kHokengaiTop = kInsuredTop + 11 * kRowH + 200;

const QDate kTaxNoteFrom(2014, 4, 1);

// The format has no 0 placeholder, so a zero leaves the cell blank, while 1234 prints as 1,234.
QString number(const Value& v)
{
    if (v.isNull())
        return {};
    return vbFormat(v, QStringLiteral("#,###"));
}

// Unlike number, the last placeholder is a 0, so a total of zero prints as 0; only a null leaves
// the box empty.
QString total(const Value& v)
{
    if (v.isNull())
        return {};
    return vbFormat(v, QStringLiteral("#,##0"));
}

// Tells a bare number from a text that already carries its unit: "3" passes, "3割" and blank text
// do not.
bool isNumericText(const QString& s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok && !s.trimmed().isEmpty();
}

// The first day itself counts. Null and anything that is no date give false.
bool onOrAfterTaxNote(const Value& v)
{
    const std::optional<DateTime> d = v.isDate() ? v.toDate() : std::nullopt;
    return d && d->date() >= kTaxNoteFrom;
}

} // namespace

// A kind that is neither bill nor receipt falls to the combined title, so no value leaves the
// title empty.
QString MedBillPrintTitle(int kind)
{
    switch (kind) {
    case kMedBillBill:
        return QStringLiteral("訪問看護療養費請求書");
    case kMedBillReceipt:
        return QStringLiteral("訪問看護療養費領収書");
    default:
        return QStringLiteral("訪問看護療養費請求書兼領収書");
    }
}

// kMedBillNoDateOnReceipt blanks the date only on a pure receipt; the bill and the combined form
// still print theirs.
bool MedBillIssueDateBlank(int kind, int dateMode)
{
    if (kind == kMedBillReceipt)
        return dateMode == kMedBillNoDate || dateMode == kMedBillNoDateOnReceipt;
    return dateMode == kMedBillNoDate;
}

// The test looks for the exact ending with its space, so a name stored with it does not get a
// second one.
QString MedBillNameWithSama(const QString& name)
{
    const QString sama = QStringLiteral(" 様");
    return name.endsWith(sama) ? name : name + sama;
}

// The total comes first: 3 and 1 give "3枚中 1枚目".
QString MedBillPageText(int pageCount, int pageNo)
{
    return QString::number(pageCount) + QStringLiteral("枚中 ") + QString::number(pageNo)
        + QStringLiteral("枚目");
}

// Ten lines fill a page: 10 gives (10 − 1) / 10 + 1 = 1 and 11 gives 2. Below 1 the answer is
// still 1, so a receipt without lines prints its header and totals.
int MedBillPageCount(int highestLineNo)
{
    return highestLineNo < 1 ? 1 : (highestLineNo - 1) / 10 + 1;
}

// The design is built once, here. Texts that depend on kind_ stay empty until reportStart sets
// them.
rptMedBillForPat::rptMedBillForPat(dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode)
    : db_(db)
    , mbids_(mbids)
    , kind_(kind)
    , dateMode_(dateMode)
{
    documentName = QStringLiteral("rptMedBillForPat");
    pageSettings() = PageSettings { kMargin, kMargin, 0, 0 };
    buildDetail();
}

rptMedBillForPat::~rptMedBillForPat() = default;

// Text boxes are searched before labels, so a name used for both would reach only the box. An
// unknown name is ignored, and the lookup is case-sensitive.
void rptMedBillForPat::setText(const QString& name, const QString& text)
{
    if (TextBox* t = fields_.value(name))
        t->text = text;
    else if (Label* l = labels_.value(name))
        l->text = text;
}

void rptMedBillForPat::buildDetail()
{
    // The section keeps its height whatever it holds, because reportStart works out the bottom
    // margin from kDetailHeight.
    Section* d = addDetail(kDetailHeight);
    d->canGrow = false;
    auto label = [this, d](const QString& name, const QString& text, const QRectF& r, double size = 10,
                     Qt::Alignment align = Qt::AlignLeft, bool frame = false, bool bold = false) {
        Label* l = d->addLabel(name, text, r, Font { kMincho, size, bold });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        if (frame)
            l->border = kFrame;
        // Labels are registered too, as reportStart and formatDetail change the text or visibility
        // of some of them by name.
        labels_.insert(name, l);
        return l;
    };
    auto field
        = [this, d](const QString& name, const QRectF& r, double size = 10,
              Qt::Alignment align = Qt::AlignLeft, bool frame = false, const QString& family = kMincho) {
              // A framed field keeps its text clear of the frame's lines.
              QRectF box = r;
              if (frame) {
                  // The frame is a label of its own under "frm" and the field's name. It is not
                  // entered in labels_, so setText cannot reach it.
                  Label* f = d->addLabel(QStringLiteral("frm") + name, {}, r);
                  f->border = kFrame;
                  box = r.adjusted(60, 0, -60, 0);
              }
              TextBox* t = d->addTextBox(name, {}, box, Font { family, size });
              t->alignment = align;
              t->verticalAlignment = VAlign::Middle;
              t->wordWrap = false;
              fields_.insert(name, t);
              return t;
          };

    label(QStringLiteral("lblReportTitle"), {}, { 0, 0, 15600, 550 }, 20, Qt::AlignHCenter, false, true);

    // The left half: number, patient, issue date, burden.
    label(QStringLiteral("lblNo"), {}, { 0, 750, 1300, 330 }, 10);
    field(QStringLiteral("fBillNo"), { 1300, 750, 2200, 330 }, 11);
    label(QStringLiteral("lblIssueDate"), QStringLiteral("発行日"), { 4000, 750, 900, 330 }, 10);
    field(QStringLiteral("fIssueDate"), { 4900, 750, 2900, 330 }, 11);
    label(QStringLiteral("lblPatNo"), QStringLiteral("患者番号"), { 0, 1120, 1300, 330 }, 10);
    field(QStringLiteral("fPatNo"), { 1300, 1120, 2200, 330 }, 11);
    label(QStringLiteral("lblPatNm"), QStringLiteral("氏名"), { 0, 1500, 1300, 450 }, 10);
    field(QStringLiteral("fPatNm"), { 1300, 1500, 6500, 450 }, 16);
    d->addLine(QStringLiteral("lnPatNm"), 1300, 1960, 7800, 1960);
    label(QStringLiteral("lblFutan"), QStringLiteral("負担割合"), { 0, 2050, 1000, 330 }, 10,
        Qt::AlignHCenter, true);
    field(QStringLiteral("fFutan"), { 1000, 2050, 900, 330 }, 11, Qt::AlignHCenter, true);
    label(QStringLiteral("lblHonnin"), QStringLiteral("本・家"), { 2000, 2050, 800, 330 }, 10,
        Qt::AlignHCenter, true);
    field(QStringLiteral("fHonnin"), { 2800, 2050, 900, 330 }, 11, Qt::AlignHCenter, true);
    label(QStringLiteral("lblKubun"), QStringLiteral("区分"), { 3800, 2050, 700, 330 }, 10, Qt::AlignHCenter,
        true);
    field(QStringLiteral("fKubun"), { 4500, 2050, 3300, 330 }, 10, Qt::AlignLeft, true);

    // The two line lists, ten lines each.
    auto list = [&](int no, double top, const QString& caption, const auto& cols, const QStringList& heads) {
        // The caption cell spans the heading and the ten lines to its right.
        Label* side = label(QStringLiteral("lblList%1").arg(no), caption,
            { 0, top, kListCaptionW, 11 * kRowH }, 10, Qt::AlignHCenter, true);
        side->wordWrap = true;
        // One column fewer than there are edges; heads must hold at least that many captions.
        for (int c = 0; c + 1 < int(cols.size()); ++c)
            label(QStringLiteral("lblHead%1%2").arg(no).arg(c + 1), heads[c],
                { cols[c], top, cols[c + 1] - cols[c], kRowH }, 9, Qt::AlignHCenter, true);
        // The first list has four columns and uses only the first four names; tax mark and tax
        // exist in the second list alone.
        const QStringList names { QStringLiteral("fKoumoku"), QStringLiteral("fTanka"),
            QStringLiteral("fSuuryou"), QStringLiteral("fKingaku"), QStringLiteral("fZei"),
            QStringLiteral("fShouhizei") };
        for (int n = 1; n <= 10; ++n) {
            const double y = top + n * kRowH;
            for (int c = 0; c + 1 < int(cols.size()); ++c) {
                const bool first = c == 0;
                const bool mark = c == 4;
                TextBox* t = field(names[c] + QString::number(no) + QString::number(n),
                    { cols[c], y, cols[c + 1] - cols[c], kRowH }, first ? 10 : 14,
                    first ? Qt::AlignLeft : (mark ? Qt::AlignHCenter : Qt::AlignRight), true,
                    first ? kMincho : kGothic);
                (void)t;
            }
        }
    };
    list(1, kInsuredTop, QStringLiteral("保険適用\n負　担"), kInsuredCols,
        { QStringLiteral("保険負担分項目"), QStringLiteral("単価"), QStringLiteral("数量"),
            QStringLiteral("金額 (円)") });
    list(2, kHokengaiTop, QStringLiteral("保険外\n負　担"), kHokengaiCols,
        { QStringLiteral("保険外負担分項目"), QStringLiteral("単価"), QStringLiteral("数量"),
            QStringLiteral("金額 (円)"), QStringLiteral("税"), QStringLiteral("消費税等") });

    // The right half: period, service days, remarks, totals, station.
    const double x = kRightX;
    label(QStringLiteral("lblTerm"), QStringLiteral("請求期間"), { x, 750, 1100, 330 }, 10);
    field(QStringLiteral("fTerm1"), { x + 1100, 750, 2700, 330 }, 11);
    label(QStringLiteral("lblTermKara"), QStringLiteral("から"), { x + 3800, 750, 600, 330 }, 10);
    field(QStringLiteral("fTerm2"), { x + 4400, 750, 2700, 330 }, 11);
    label(QStringLiteral("lblSvcDays"), QStringLiteral("提供日"), { x, 1200, 1100, 330 }, 10);
    // Seven columns and five rows hold the longest month, since 31 = 4 × 7 + 3.
    Label* frame = label(QStringLiteral("lblDaysFrame"), {},
        { kDayLeft - 250, kDayTop - 150, 7 * kDayStepX + 100, 5 * kDayStepY + 100 });
    frame->border = kFrame;
    // Invisible, in the place and size of the first day number; drawCalendar draws the numbers
    // itself from the same kDayLeft, kDayTop and 354.
    label(QStringLiteral("lblDay"), {}, { kDayLeft, kDayTop, 354, 354 })->visible = false;

    // The lower right half hangs on this value: remarks, totals, note and station are all placed
    // by adding to it, so moving the calendar moves them along.
    const double bikouTop = kDayTop + 5 * kDayStepY + 100;
    label(QStringLiteral("lblBikou"), QStringLiteral("備　考"), { x, bikouTop, 1000, 600 }, 10,
        Qt::AlignHCenter, true);
    TextBox* bikou = field(
        QStringLiteral("fBikou"), { x + 1000, bikouTop, kRightW - 1000, 600 }, 10, Qt::AlignLeft, true);
    bikou->wordWrap = true;

    double y = bikouTop + 750;
    const double h = 450;
    label(QStringLiteral("lblHoken"), QStringLiteral("保険"), { x, y, 1500, h }, 10, Qt::AlignHCenter, true);
    label(QStringLiteral("lblMeisai1"), QStringLiteral("明細合計額"), { x + 1500, y, 1500, h }, 10,
        Qt::AlignHCenter, true);
    field(QStringLiteral("ftKingaku11"), { x + 3000, y, 3000, h }, 16, Qt::AlignRight, true, kGothic);
    label(QStringLiteral("lblYen1"), QStringLiteral("円"), { x + 6050, y, 400, h }, 10);
    y += h;
    label(QStringLiteral("lblHokengai"), QStringLiteral("保険外負担"), { x, y, 1500, h }, 10,
        Qt::AlignHCenter, true);
    label(QStringLiteral("lblMeisai2"), QStringLiteral("明細合計額"), { x + 1500, y, 1500, h }, 10,
        Qt::AlignHCenter, true);
    field(QStringLiteral("ftkingaku12"), { x + 3000, y, 3000, h }, 16, Qt::AlignRight, true, kGothic);
    label(QStringLiteral("lblYen2"), QStringLiteral("円"), { x + 6050, y, 400, h }, 10);
    y += h;
    label(QStringLiteral("lblTax"), QStringLiteral("(消費税額)"), { x + 1500, y, 1500, h }, 10,
        Qt::AlignHCenter, true);
    field(QStringLiteral("ftkingaku22"), { x + 3000, y, 3000, h }, 16, Qt::AlignRight, true, kGothic);
    label(QStringLiteral("lblYen3"), QStringLiteral("円"), { x + 6050, y, 400, h }, 10);
    y += h + 100;
    label(QStringLiteral("lblTotal"), {}, { x, y, 3000, h + 100 }, 12, Qt::AlignHCenter, true, true);
    field(QStringLiteral("ftkingakukei"), { x + 3000, y, 3000, h + 100 }, 16, Qt::AlignRight, true, kGothic);
    label(QStringLiteral("lblYen4"), QStringLiteral("円"), { x + 6050, y, 400, h + 100 }, 10);
    y += h + 250;

    Label* note = label(QStringLiteral("lblNote"), kReceiptNote, { x, y, 5800, 600 }, 9);
    note->wordWrap = true;
    label(QStringLiteral("lblStamp"), QStringLiteral("領収印"), { x + 6000, y, 1300, 1300 }, 9,
        Qt::AlignHCenter, true)
        ->verticalAlignment
        = VAlign::Top;
    y += 700;
    TextBox* station = field(QStringLiteral("fStationNm"), { x, y, 5800, 900 }, 10);
    station->wordWrap = true;
    station->verticalAlignment = VAlign::Top;
    y += 950;
    label(QStringLiteral("lblManager"), QStringLiteral("管理者"), { x, y, 900, 330 }, 10);
    field(QStringLiteral("fManagerNm"), { x + 900, y, 4900, 330 }, 10);

    field(
        QStringLiteral("fldPageCount"), { 15600 - 2600, kDetailHeight - 800, 2600, 330 }, 10, Qt::AlignRight);
    // Hidden at first; formatDetail decides for each page whether it shows.
    Label* taxMsg = label(QStringLiteral("lblTaxMsg"), kTaxNote, { 0, kDetailHeight - 400, 15600, 330 }, 9);
    taxMsg->visible = false;

    // formatDetail has already moved pageIndex_ on when drawCalendar runs for the same page, so
    // the calendar must not depend on pageIndex_.
    d->onFormat = [this] { formatDetail(); };
    d->onAfterPrint = [this] { drawCalendar(); };
}

void rptMedBillForPat::reportStart()
{
    acrA4_Base_Yoko::reportStart();
    printed_ = 0;
    // The combined form counts as a receipt: it gets the receipt captions, the note and the stamp
    // box.
    const bool receipt = kind_ != kMedBillBill;
    setText(QStringLiteral("lblReportTitle"), MedBillPrintTitle(kind_));
    setText(QStringLiteral("lblNo"), receipt ? QStringLiteral("領収書No.") : QStringLiteral("請求書No."));
    setText(
        QStringLiteral("lblTotal"), receipt ? QStringLiteral("領収額合計") : QStringLiteral("請求額合計"));
    // Both names must exist in labels_, as the pointers are used without a test.
    labels_.value(QStringLiteral("lblNote"))->visible = receipt;
    labels_.value(QStringLiteral("lblStamp"))->visible = receipt;
    // The margin leaves kDetailHeight + 5 of usable height, too little for a second section, so
    // each record gets a page of its own. On paper shorter than that the margin stays at 0.
    const double used = pageSettings().topMargin + kDetailHeight;
    pageSettings().bottomMargin = std::max(0.0, pageSize().height() - used - 5);
}

// Keeps the station's own office as the fallback for receipts without one. Both texts are cleared
// first, so a missing row leaves them empty and not as an earlier run set them.
void rptMedBillForPat::readStation()
{
    stationBlock_.clear();
    stationManager_.clear();
    auto rs = db_.OpenRecordset(
        QStringLiteral("SELECT * FROM m_pvd WHERE pvd_self_flg='2'"), dao::dbOpenSnapshot);
    if (rs->Eof())
        return;
    stationBlock_ = rs->value(QStringLiteral("pvd_nm")).toString();
    const QString address = rs->value(QStringLiteral("pvd_address")).toString();
    const QString tel = rs->value(QStringLiteral("pvd_tel")).toString();
    // Address and telephone each add a line only when filled, so no blank lines stand between
    // them.
    if (!address.isEmpty())
        stationBlock_ += QStringLiteral("\n") + address;
    if (!tel.isEmpty())
        stationBlock_ += QStringLiteral("\n") + tel;
    stationManager_ = rs->value(QStringLiteral("svc00_manager_nm")).toString();
}

void rptMedBillForPat::dataInitialize()
{
    next_ = 0;
    pageIndex_ = 0;
    fault_.clear();
    try {
        // A failure here sets fault_, and the first fetchData then ends the run before any receipt
        // is loaded.
        readStation();
    } catch (const std::exception& e) {
        fault_ = db::DbFaultOf(e).message;
    }
}

// Answers false when the mbid has no header row. The receipt is built in a local value and moved
// into receipt_ at the end, so an exception midway leaves receipt_ as it was.
bool rptMedBillForPat::loadReceipt(qint32 mbid)
{
    // The left join keeps a header whose pvd_no has no match in m_pvd; its office columns then
    // come back null and formatDetail turns to the station's own office.
    auto rs
        = db_.OpenRecordset(QStringLiteral("SELECT b.* , p.pvd_nm, p.pvd_address, p.pvd_tel, "
                                           "p.svc00_manager_nm FROM t_med_bill_header AS b LEFT JOIN m_pvd p "
                                           "ON b.pvd_no = p.pvd_no WHERE b.mbid = ?"),
            dao::dbOpenSnapshot, 0, { mbid });
    if (rs->Eof())
        return false;
    Receipt r;
    // Keys are stored in lower case, so formatDetail and drawCalendar have to ask for lower-case
    // names.
    for (int i = 0; i < rs->fieldCount(); ++i)
        r.row.insert(rs->fieldName(i).toLower(), rs->value(i));
    auto lines = db_.OpenRecordset(
        QStringLiteral("SELECT * FROM t_med_bill_detail WHERE mbid=? ORDER BY line_no, hokengai"),
        dao::dbOpenSnapshot, 0, { mbid });
    int highest = 0;
    for (; !lines->Eof(); lines->MoveNext()) {
        const int lineNo = lines->value(QStringLiteral("line_no")).toInt();
        const bool hokengai = lines->value(QStringLiteral("hokengai")).toBool();
        Line l;
        l.name = lines->value(QStringLiteral("item_name")).toString();
        l.tanka = number(lines->value(QStringLiteral("tanka")));
        l.suuryou = number(lines->value(QStringLiteral("suuryou")));
        l.kingaku = number(lines->value(QStringLiteral("kingaku")));
        // Only lines of the second list have tax columns; for the others both texts stay empty.
        if (hokengai) {
            l.zei = lines->value(QStringLiteral("taxflg")).toBool() ? QStringLiteral("○") : QString();
            l.shouhizei = number(lines->value(QStringLiteral("shouhizei")));
        }
        // lineKeys and lines run in parallel: entry k of one belongs to entry k of the other. The
        // same line_no may occur once in each list, and the two then print at the same height
        // position of their lists.
        r.lineKeys.push_back({ lineNo, hokengai });
        r.lines.push_back(l);
        highest = lineNo; // the last line read, as the lines are ordered
    }
    // The page count follows the highest line_no and not the number of lines, so a single line
    // numbered 12 makes two pages.
    r.pageCount = MedBillPageCount(highest);
    receipt_ = std::move(r);
    return true;
}

void rptMedBillForPat::fetchData(bool& eof)
{
    // Set first, so that each early return below ends the run.
    eof = true;
    if (!fault_.isEmpty())
        return;
    try {
        // 0 means the loaded receipt is finished or none is loaded yet; any other value means it
        // has a further page and receipt_ is kept.
        if (pageIndex_ == 0) {
            for (;;) {
                if (next_ >= mbids_.size())
                    return;
                // next_ moves on before the load, and an mbid without a header is skipped, so the
                // loop ends with a receipt or at the end of the list.
                if (loadReceipt(mbids_[next_++]))
                    break;
            }
        }
    } catch (const std::exception& e) {
        fault_ = db::DbFaultOf(e).message;
        return;
    }
    eof = false;
}

void rptMedBillForPat::formatDetail()
{
    // Needed on each page: lines and totals of the page before would otherwise remain wherever
    // this one has none.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        it.value()->text.clear();
    const Receipt& r = receipt_;
    auto col = [&r](const char* name) { return r.row.value(QLatin1String(name)); };

    setText(QStringLiteral("fBillNo"), col("bill_no").toString());
    setText(QStringLiteral("fPatNo"), col("pat_no").toString());
    setText(QStringLiteral("fPatNm"), MedBillNameWithSama(col("pat_nm").toString()));
    setText(QStringLiteral("fIssueDate"),
        MedBillIssueDateBlank(kind_, dateMode_) ? kBlankDate : FormatWareki(col("issue_date"), kDateFormat));
    QString futan = col("futan").toString();
    // Only a bare number gets the unit, so "3" becomes "3割" and a text is printed as stored.
    if (isNumericText(futan))
        futan += QStringLiteral("割");
    setText(QStringLiteral("fFutan"), futan);
    setText(QStringLiteral("fHonnin"), col("honnin").toString());
    setText(QStringLiteral("fKubun"), col("kubun").toString());
    setText(QStringLiteral("fTerm1"), FormatWareki(col("seikyuufrom"), kDateFormat));
    setText(QStringLiteral("fTerm2"), FormatWareki(col("seikyuuto"), kDateFormat));
    setText(QStringLiteral("fBikou"), col("bikou").toString());

    // The lines of this page.
    for (int k = 0; k < r.lines.size(); ++k) {
        // Turns line_no into the position on this page: 12 gives 12 on the first page and is
        // skipped, and 12 − 10 = 2 on the second. A line_no below 1 prints on no page.
        const int i = r.lineKeys[k].first - 10 * pageIndex_;
        if (i < 1 || i > 10)
            continue;
        const QString list = r.lineKeys[k].second ? QStringLiteral("2") : QStringLiteral("1");
        const QString end = list + QString::number(i);
        const Line& l = r.lines[k];
        setText(QStringLiteral("fKoumoku") + end, l.name);
        setText(QStringLiteral("fTanka") + end, l.tanka);
        setText(QStringLiteral("fSuuryou") + end, l.suuryou);
        setText(QStringLiteral("fKingaku") + end, l.kingaku);
        // The first list has no boxes for tax mark and tax.
        if (r.lineKeys[k].second) {
            setText(QStringLiteral("fZei") + end, l.zei);
            setText(QStringLiteral("fShouhizei") + end, l.shouhizei);
        }
    }
    setText(QStringLiteral("fldPageCount"), MedBillPageText(r.pageCount, pageIndex_ + 1));
    // The totals print only on the receipt's first page.
    if (pageIndex_ == 0) {
        setText(QStringLiteral("ftKingaku11"), total(col("kingaku11")));
        setText(QStringLiteral("ftkingaku12"), total(col("kingaku12")));
        setText(QStringLiteral("ftkingaku22"), total(col("kingaku22")));
        setText(QStringLiteral("ftkingakukei"), total(col("kingakukei")));
    }

    // The receipt's office, else the station's own office.
    const QString pvdNm = col("pvd_nm").toString();
    const QString address = col("pvd_address").toString();
    const QString tel = col("pvd_tel").toString();
    const QString manager = col("svc00_manager_nm").toString();
    // One filled column is enough for the receipt's own office to be used; the two sources are
    // never mixed, so a missing telephone is not taken from the station.
    if (!pvdNm.isEmpty() || !address.isEmpty() || !tel.isEmpty() || !manager.isEmpty()) {
        QString block = pvdNm;
        if (!address.isEmpty())
            block += QStringLiteral("\n") + address;
        if (!tel.isEmpty())
            block += QStringLiteral("\n") + tel;
        setText(QStringLiteral("fStationNm"), block);
        setText(QStringLiteral("fManagerNm"), manager);
    } else {
        setText(QStringLiteral("fStationNm"), stationBlock_);
        setText(QStringLiteral("fManagerNm"), stationManager_);
    }
    // Set on every page, to shown or hidden, because the label keeps its state from the page
    // before. One end of the period on or after the day is enough, so a period that spans it shows
    // the note.
    labels_.value(QStringLiteral("lblTaxMsg"))->visible
        = onOrAfterTaxNote(col("seikyuufrom")) || onOrAfterTaxNote(col("seikyuuto"));

    ++printed_;
    // With pageCount 3 the index runs 0, 1, 2 and back to 0, which tells fetchData to load the
    // next receipt. This method therefore has to run exactly once for each record fetched.
    if (pageIndex_ + 1 < r.pageCount)
        ++pageIndex_;
    else
        pageIndex_ = 0;
}

void rptMedBillForPat::drawCalendar()
{
    // The page being drawn was counted in formatDetail.
    const QString days = receipt_.row.value(QStringLiteral("svc_days_list")).toString();
    const Value from = receipt_.row.value(QStringLiteral("ym"));
    // 31 days are drawn when ym holds no valid date.
    int daysInMonth = 31;
    if (const std::optional<DateTime> ym = from.isDate() ? from.toDate() : std::nullopt;
        ym && ym->date().isValid())
        daysInMonth = ym->date().daysInMonth();
    const QStringList marks = GetCalendarMarks();
    Canvas& c = canvas();
    c.font = Font { kMincho, 14, false };
    c.lineWeight = 1;
    c.lineStyle = LineStyle::Solid;
    // Without a fill the symbols are outlines and leave the day numbers drawn before them
    // readable.
    c.fillColor.reset();
    // Positions on the canvas include the page margins, so these are added to the calendar's place
    // within the section.
    const double left = pageSettings().leftMargin;
    const double top = pageSettings().topMargin;
    const double sq = 450;
    // Height of an equilateral triangle with side 450: 450 × 0.866 rounds to 390.
    const double triH = std::round(sq * std::sin(M_PI / 3));
    for (int d = 1; d <= daysInMonth; ++d) {
        // Seven days a row from day 1, regardless of the weekday: day 15 gives 14 % 7 = 0 and 14 /
        // 7 = 2, the first place in the third row.
        const double x = left + kDayLeft + ((d - 1) % 7) * kDayStepX;
        const double y = top + kDayTop + ((d - 1) / 7) * kDayStepY;
        c.drawText(QString::number(d), { x, y, 354, 354 }, Qt::AlignCenter, false);
        // Character d − 1 of the list holds day d as one base-62 digit, the index into marks. Days
        // past the end of a short list count as 0.
        const int index = d <= days.size() ? DecodeB62Digit(days.mid(d - 1, 1)) : 0;
        // Index 0 stands for a day without a mark, and an index beyond the list draws nothing; the
        // number itself is already printed.
        if (index <= 0 || index >= marks.size())
            continue;
        const QString mark = marks[index];
        // The symbol's square of 450 is larger than the number's 354. Vertically it is centred,
        // (450 − 354) / 2 = 48; horizontally it reaches 84 to the left and 12 to the right.
        const double sx = x - 84;
        const double sy = y - 48;
        const auto circle = [&] { c.drawEllipse(sx, sy, sq, sq); };
        // A mark may have several characters; their shapes are laid over each other in the same
        // square, and characters not listed here draw nothing.
        for (const QChar ch : mark) {
            switch (ch.unicode()) {
            case 0x25CB: // ○
                circle();
                break;
            case 0x25CE: // ◎
                circle();
                // The inner circle is concentric: 90 in from each side leaves 450 − 180 = 270.
                c.drawEllipse(sx + 90, sy + 90, 270, 270);
                break;
            case 0x25B3: // △
                // The tip is at the top of the square and the base 390 below it, so 60 stay free
                // underneath.
                c.drawLine(sx + sq / 2, sy, sx, sy + triH);
                c.drawLine(sx, sy + triH, sx + sq, sy + triH);
                c.drawLine(sx + sq, sy + triH, sx + sq / 2, sy);
                break;
            case 0x25BD: // ▽
                // The mirror image of △: the flat side lies 60 below the top and the tip touches
                // the bottom of the square.
                c.drawLine(sx, sy + sq - triH, sx + sq, sy + sq - triH);
                c.drawLine(sx + sq, sy + sq - triH, sx + sq / 2, sy + sq);
                c.drawLine(sx + sq / 2, sy + sq, sx, sy + sq - triH);
                break;
            case 0x25C7: // ◇
                c.drawLine(sx + sq / 2, sy, sx + sq, sy + sq / 2);
                c.drawLine(sx + sq, sy + sq / 2, sx + sq / 2, sy + sq);
                c.drawLine(sx + sq / 2, sy + sq, sx, sy + sq / 2);
                c.drawLine(sx, sy + sq / 2, sx + sq / 2, sy);
                break;
            case 0x25A1: // □
                c.drawRect(sx, sy, sq, sq);
                break;
            default:
                break;
            }
        }
        // The comparison is with the whole mark, so ▽ alone also gets a circle, but not when it is
        // combined with other characters.
        if (mark == QStringLiteral("▽"))
            circle();
    }
}

void rptMedBillForPat::reportEnd()
{
    // Only the loaded receipt is released; RunMedBillReports still reads fault_ after the run.
    receipt_ = {};
}

void rptMedBillForPat::error(int number, const QString& description, bool& cancelDisplay)
{
    keepRunFault(fault_, number, description, cancelDisplay);
}

int RunMedBillReports(
    dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode, PageSink& sink, QString* fault)
{
    return db::RunPageDesign(
        [&] {
            rptMedBillForPat design(db, mbids, kind, dateMode);
            // The sink reads the design's page count by reference while the run goes on, so the
            // design is declared first and outlives it.
            DuePagesSink pages(sink, [&design] { return design.printedCount(); });
            const bool ok = design.run(pages);
            return db::PageDesignOutcome { ok, design.fault(), pages.handed() };
        },
        QStringLiteral("領収書を作れませんでした。"), fault);
}

int RunMedBillReports(dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode,
    acrA4_Base& container, QString* fault)
{
    // The sink passes the pages on to the container; unlike the F9 counterpart, this function sets
    // no print range itself.
    ContainerPageSink sink(container);
    return RunMedBillReports(db, mbids, kind, dateMode, sink, fault);
}

} // namespace tvn::medical
