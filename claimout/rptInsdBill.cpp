/*
 * Prints bills and receipts for patients' care services by filling one fixed page layout again and
 * again. The constructor builds the controls and looks them up into slots_. A run then goes
 * through reportStart() and dataInitialize(), through fetchData() and formatDetail() for each
 * page, and ends with reportEnd(). nextPage() cuts a patient's four lists into page_, the one page
 * formatDetail() reads, and fetchData() can hand the same page out twice, as a bill and then as a
 * receipt. Read errors are kept in fault_, which ends the run and which RunInsdBillReports()
 * passes on afterwards.
 */
#include "claimout/rptInsdBill.h"

#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/PageDesignRun.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Report.h"
#include "platform/types/VbFormat.h"

#include <stdexcept>

namespace tvn::claimout {

using namespace tvn::report;

namespace {

const QString kBillMincho = QStringLiteral("ＭＳ 明朝");
const QString kBillGothic = QStringLiteral("ＭＳ ゴシック");

constexpr double kBillW = rptInsdBill::kWidth;
constexpr double kBillRowH = rptInsdBill::kRowHeight;
// Columns of the rows: the list's caption, the text, units, count, amount.
constexpr double kColCaption = 0;
constexpr double kColName = 1300;
constexpr double kColUnits = 5500;
constexpr double kColCount = 6800;
constexpr double kColAmount = 8000;
constexpr double kBillBoxTop = 12750;
constexpr double kCellPad = 120; // a text's distance from its cell's lines

const Border kBillFrame { LineStyle::Solid, 1, Qt::black };

// The rows of the lists in the table: the first design row of each list.
constexpr std::array<int, 4> kFirstRow { 1, 11, 14, 17 };

// An amount gets thousands separators, 12345 giving 12,345, and a zero still prints as 0. A unit
// or count is turned into text without a format. Null gives an empty text.
QString billValueText(const Value& v, bool amount)
{
    if (v.isNull())
        return {};
    if (amount)
        return vbFormat(v, QStringLiteral("#,##0"));
    return v.toString();
}

// Hands on the pages of a run that printed a patient; the one blank page of
// a run that printed none stays back.
class PrintedPagesSink : public PageSink {
public:
    PrintedPagesSink(PageSink& sink, const rptInsdBill& design)
        : sink_(sink)
        , design_(design)
    {
    }
    void addPage(Page&& page) override
    {
        // This works because formatDetail() raises the count before its page is handed over. Once
        // a patient has been printed, the pages that follow pass as well.
        if (design_.printedCount() > 0)
            sink_.addPage(std::move(page));
    }

private:
    PageSink& sink_;
    const rptInsdBill& design_;
};

} // namespace

rptInsdBill::rptInsdBill(const InsdBillOptions& options, const QDate& today)
    : options_(options)
    , today_(today)
{
    documentName = QStringLiteral("rptInsdBill");
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 0, 0 };
    // resolveSlots() looks the controls up by name, so buildDetail() has to come first. Both run
    // once, and the slots then spare formatDetail() the lookup on each page.
    buildDetail();
    resolveSlots();
}

rptInsdBill::~rptInsdBill() = default;

// Throws when the name is missing, so a name that differs between buildDetail() and resolveSlots()
// stops the construction and does not surface as a null pointer in the middle of a print.
TextBox* rptInsdBill::field(const QString& name) const
{
    TextBox* t = fields_.value(name);
    if (!t)
        throw std::logic_error(("the bill has no field " + name).toStdString());
    return t;
}

Label* rptInsdBill::labelNamed(const QString& name) const
{
    Label* l = labels_.value(name);
    if (!l)
        throw std::logic_error(("the bill has no label " + name).toStdString());
    return l;
}

void rptInsdBill::resolveSlots()
{
    Slots& s = slots_;
    s.name = field(QStringLiteral("txtName11"));
    s.nengetu11 = field(QStringLiteral("txtNengetu11"));
    s.nengetu12 = field(QStringLiteral("txtNengetu12"));
    for (int k = 0; k < 4; ++k)
        s.pvd[std::size_t(k)] = field(QStringLiteral("txtPvd1%1").arg(k + 1));
    for (int k = 0; k < 5; ++k)
        s.ginkou[std::size_t(k)] = field(QStringLiteral("fldGinkou%1").arg(k + 1));
    // The row number follows a fixed "1", so row 3 is txtSname13 and row 21 is txtSname121. Units
    // and counts have slots for rows 1 to 10, those of the first list.
    for (int n = 1; n <= 21; ++n) {
        s.sname[std::size_t(n - 1)] = field(QStringLiteral("txtSname1%1").arg(n));
        s.riyou[std::size_t(n - 1)] = field(QStringLiteral("txtRiyou1%1").arg(n));
        if (n <= 10) {
            s.tanisuu[std::size_t(n - 1)] = field(QStringLiteral("txtTanisuu1%1").arg(n));
            s.kaisuu[std::size_t(n - 1)] = field(QStringLiteral("txtKaisuu1%1").arg(n));
        }
    }
    for (int k = 0; k < 5; ++k) {
        s.ryoushuu[std::size_t(k)] = field(QStringLiteral("fldRyoushuu%1").arg(k + 1));
        s.ryoushuuLabels[std::size_t(k)] = labelNamed(QStringLiteral("lblRyoushuu%1").arg(k + 1));
    }
    s.pageNo = field(QStringLiteral("fldPageNo"));
    s.gouKei11 = field(QStringLiteral("txtGouKei11"));
    s.gouKei12 = field(QStringLiteral("txtGouKei12"));
    s.shouhizei11 = field(QStringLiteral("txtShouhizei11"));
    for (int k = 0; k < 4; ++k)
        s.syouKei[std::size_t(k)] = field(QStringLiteral("txtSyouKei1%1").arg(k + 1));
    s.printDate = labelNamed(QStringLiteral("lblPrintDate"));
    s.nengetu1 = labelNamed(QStringLiteral("lblNengetu1"));
    s.title = labelNamed(QStringLiteral("lblTitle"));
    s.kei = labelNamed(QStringLiteral("lblKei"));
    s.ginkouCaption = labelNamed(QStringLiteral("lblGinkou1"));
    s.ginkouBox = detail()->find<Shape>(QStringLiteral("shpGinkou"));
    if (!s.ginkouBox)
        throw std::logic_error("the bill has no transfer box");
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        allFields_.push_back(it.value());
}

void rptInsdBill::buildDetail()
{
    Section* d = addDetail(kDetailHeight);
    d->canGrow = false;
    auto label = [this, d](const char* name, const QString& text, const QRectF& r, double size = 10,
                     Qt::Alignment align = Qt::AlignLeft, bool frame = false, bool bold = false) {
        Label* l = d->addLabel(QLatin1String(name), text, r, Font { kBillMincho, size, bold });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        if (frame)
            l->border = kBillFrame;
        labels_.insert(QLatin1String(name), l);
        return l;
    };
    auto text
        = [this, d](const QString& name, const QRectF& r, double size = 10,
              Qt::Alignment align = Qt::AlignLeft, bool frame = false, const QString& family = kBillMincho) {
              TextBox* t = d->addTextBox(name, {}, r, Font { family, size });
              t->alignment = align;
              t->verticalAlignment = VAlign::Middle;
              t->wordWrap = false;
              if (frame)
                  t->border = kBillFrame;
              fields_.insert(name, t);
              return t;
          };

    // The top: date, page mark, title, patient, month, total and tax.
    label("lblPrintDate", {}, { 5200, 0, 4000, 300 }, 10, Qt::AlignRight);
    text(QStringLiteral("fldPageNo"), { 9200, 0, 500, 300 }, 9, Qt::AlignRight);
    label("lblTitle", {}, { 0, 450, kBillW, 500 }, 16, Qt::AlignHCenter, false, true);
    text(QStringLiteral("txtName11"), { 0, 1150, 4600, 420 }, 14);
    d->addLine(QStringLiteral("lnName"), 0, 1580, 5000, 1580);
    label("lblSama", QStringLiteral("様"), { 4650, 1150, 350, 420 }, 14);
    label("lblNengetu1", {}, { 0, 1700, 900, 330 }, 10, Qt::AlignRight);
    text(QStringLiteral("txtNengetu11"), { 900, 1700, 400, 330 }, 10, Qt::AlignHCenter);
    label("lblNengetu2", QStringLiteral("年"), { 1300, 1700, 250, 330 }, 10);
    text(QStringLiteral("txtNengetu12"), { 1550, 1700, 400, 330 }, 10, Qt::AlignHCenter);
    label("lblNengetu3", QStringLiteral("月分）"), { 1950, 1700, 700, 330 }, 10);
    label("lblKei", {}, { 0, 2150, 1300, 500 }, 12, Qt::AlignHCenter, true);
    text(QStringLiteral("txtGouKei11"), { 1300, 2150, 2700, 500 }, 18, Qt::AlignRight, true, kBillGothic);
    label("lblYen1", QStringLiteral("円"), { 4050, 2150, 350, 500 }, 12);
    label("lblTax1", QStringLiteral("(うち消費税額"), { 4500, 2150, 1500, 500 }, 10, Qt::AlignRight);
    text(QStringLiteral("txtShouhizei11"), { 6000, 2150, 1700, 500 }, 17, Qt::AlignRight, false, kBillGothic);
    label("lblTax2", QStringLiteral("円)"), { 7750, 2150, 500, 500 }, 10);
    label("lblUchiwake", QStringLiteral("（内訳）"), { 0, 2850, 1300, 330 }, 10);
    // Belongs to the receipt's labels although it stands above the table: applyMode() shows it on
    // each receipt, whatever the deduction option says.
    label("lblRyoushuu5", QStringLiteral("領収書は再発行いたしかねますので、大切に保管してください。"),
        { 1500, 2850, kBillW - 1500, 330 }, 9, Qt::AlignRight);

    // The table: four lists with their captions, subtotals and the total.
    // Each cell is a frame; its text stands inside it, clear of the lines.
    double y = kTableTop;
    int cellNo = 0;
    auto frame = [&](double x, double top, double w, double h) {
        Label* c = d->addLabel(QStringLiteral("cell%1").arg(++cellNo), {}, { x, top, w, h });
        c->border = kBillFrame;
    };
    // Draws the frame at the current y and the text 120 twips inside it on both sides: the name
    // column from 1300 to 5500 gives a text from 1420 to 5380. The frame is a separate label, so
    // the text itself has no border.
    auto cellText = [&](const QString& name, double x, double x2, double size, Qt::Alignment align,
                        const QString& family) {
        frame(x, y, x2 - x, kBillRowH);
        return text(name, { x + kCellPad, y, x2 - x - 2 * kCellPad, kBillRowH }, size, align, false, family);
    };
    // Adds the heading row and moves y below it. The caption cell is rowCount + 2 rows high, so
    // rows() and subtotal() must follow with the same count or caption and rows no longer line up.
    // The first list, with 10 rows, spans 12.
    auto heading = [&](const char* prefix, const QString& caption, int rowCount, const QStringList& heads) {
        // The list's caption spans its heading, rows and subtotal.
        label((QByteArray(prefix) + "H0").constData(), caption,
            { kColCaption, y, kColName, kBillRowH * (rowCount + 2) }, 9, Qt::AlignHCenter, true);
        QList<double> xs { kColName, kColUnits, kColCount, kColAmount, kBillW };
        if (heads.size() == 2)
            xs = { kColName, kColAmount, kBillW };
        for (int k = 0; k < heads.size(); ++k)
            label((QByteArray(prefix) + "H" + QByteArray::number(k + 1)).constData(), heads[k],
                { xs[k], y, xs[k + 1] - xs[k], kBillRowH }, 9, Qt::AlignHCenter, true);
        y += kBillRowH;
    };
    // Row numbers run on across the lists, 1 to 10, 11 to 13, 14 to 16 and 17 to 21, and have to
    // match kFirstRow, by which nextPage() places its rows. Without unit columns the name cell
    // stretches to the amount column.
    auto rows = [&](int first, int count, bool unitColumns) {
        for (int n = first; n < first + count; ++n) {
            if (unitColumns) {
                cellText(QStringLiteral("txtSname1%1").arg(n), kColName, kColUnits, 10, Qt::AlignLeft,
                    kBillMincho);
                cellText(QStringLiteral("txtTanisuu1%1").arg(n), kColUnits, kColCount, 14, Qt::AlignRight,
                    kBillGothic);
                cellText(QStringLiteral("txtKaisuu1%1").arg(n), kColCount, kColAmount, 14, Qt::AlignRight,
                    kBillGothic);
            } else {
                cellText(QStringLiteral("txtSname1%1").arg(n), kColName, kColAmount, 10, Qt::AlignLeft,
                    kBillMincho);
            }
            cellText(
                QStringLiteral("txtRiyou1%1").arg(n), kColAmount, kBillW, 14, Qt::AlignRight, kBillGothic);
            y += kBillRowH;
        }
    };
    auto subtotal = [&](const QString& labelName, const QString& fieldName, const QString& caption) {
        label(labelName.toLatin1().constData(), caption, { kColName, y, kColAmount - kColName, kBillRowH },
            10, Qt::AlignHCenter, true);
        cellText(fieldName, kColAmount, kBillW, 14, Qt::AlignRight, kBillGothic);
        y += kBillRowH;
    };
    const QStringList serviceHeads { QStringLiteral("サービス名"), QStringLiteral("単位数"),
        QStringLiteral("回数・日数"), QStringLiteral("利用料") };
    // The calls share y, so their order is the order on the page. The lists take 12, 5, 5 and 7
    // rows and the total one more, 30 in all. The boxes below stand at a fixed 12750 and do not
    // move down when a list gets longer.
    heading("lblL1", QStringLiteral("利用者負担"), 10, serviceHeads);
    rows(1, 10, true);
    subtotal(QStringLiteral("lblSyouKei11"), QStringLiteral("txtSyouKei11"), QStringLiteral("小　計"));
    heading("lblL2", QStringLiteral("（全額自己負担）"), 3, serviceHeads);
    rows(11, 3, true);
    subtotal(QStringLiteral("lblSyouKei12"), QStringLiteral("txtSyouKei12"), QStringLiteral("小　計"));
    heading("lblL3", QStringLiteral("公費本人負担"), 3,
        { QStringLiteral("公費名称"), QStringLiteral("本人負担額") });
    rows(14, 3, false);
    subtotal(QStringLiteral("lblSyouKei13"), QStringLiteral("txtSyouKei13"), QStringLiteral("小　計"));
    heading("lblL4", QStringLiteral("そ　の　他"), 5, { QStringLiteral("費　目"), QStringLiteral("利用料") });
    rows(17, 5, false);
    subtotal(QStringLiteral("lblSyouKei14"), QStringLiteral("txtSyouKei14"), QStringLiteral("小　計"));
    frame(kColCaption, y, kColName, kBillRowH);
    subtotal(QStringLiteral("lblGouKei12"), QStringLiteral("txtGouKei12"), QStringLiteral("合　計"));

    // The box at the bottom left: the transfer account on bills, the
    // receipt's amounts on receipts.
    Shape* box
        = d->addShape(QStringLiteral("shpGinkou"), ShapeKind::Rectangle, { 0, kBillBoxTop, 4700, 1700 });
    box->weight = 1;
    label("lblGinkou1", QStringLiteral("振込口座"), { 100, kBillBoxTop + 50, 1500, 300 }, 10);
    for (int k = 1; k <= 5; ++k)
        text(QStringLiteral("fldGinkou%1").arg(k), { 300, kBillBoxTop + 50 + 300 * k - 30, 4300, 270 }, 9.75);
    const char* hidden[] = { "lblGinkou4", "lblGinkou5", "lblGinkou6", "lblGinkou7" };
    const QString hiddenText[] = { QStringLiteral("（普通　／　当座）"), QStringLiteral("番号"),
        QStringLiteral("―"), QStringLiteral("名義") };
    for (int k = 0; k < 4; ++k)
        label(hidden[k], hiddenText[k], { 2500, kBillBoxTop + 50 + 300 * k, 1500, 270 }, 9)->visible = false;
    const QString receiptCaptions[] = { QStringLiteral("領収額"), QStringLiteral("うち消費税"),
        QStringLiteral("うち医療費控除対象額"), QStringLiteral("居宅介護支援事業所名") };
    // These share the box with the transfer account placed above, and applyMode() shows at most
    // one of the two. The fourth is a name and not an amount, so it is left-aligned.
    for (int k = 1; k <= 4; ++k) {
        label(QStringLiteral("lblRyoushuu%1").arg(k).toLatin1().constData(), receiptCaptions[k - 1],
            { 100, kBillBoxTop + 80 + 400 * (k - 1), 2100, 330 }, 9);
        text(QStringLiteral("fldRyoushuu%1").arg(k), { 2200, kBillBoxTop + 80 + 400 * (k - 1), 2400, 330 },
            10, k == 4 ? Qt::AlignLeft : Qt::AlignRight);
    }
    text(QStringLiteral("fldRyoushuu5"), { 0, kBillBoxTop + 1800, 5000, 330 }, 10);

    // The office at the bottom right.
    const QString officeCaptions[] = { QStringLiteral("事業所名"), QStringLiteral("所在地"),
        QStringLiteral("℡番号"), QStringLiteral("管理者") };
    for (int k = 1; k <= 4; ++k) {
        label(QStringLiteral("lblPvd1%1").arg(k).toLatin1().constData(), officeCaptions[k - 1],
            { 4900, kBillBoxTop + 100 + 380 * (k - 1), 900, 330 }, 9);
        text(QStringLiteral("txtPvd1%1").arg(k),
            { 5800, kBillBoxTop + 100 + 380 * (k - 1), kBillW - 5800, 330 }, 10);
    }

    d->onFormat = [this] { formatDetail(); };
}

void rptInsdBill::clearTexts()
{
    for (TextBox* t : allFields_)
        t->text.clear();
}

// Switches the one layout between bill and receipt, and may be called between two pages. The
// outline of the box follows the setting in both modes, the account lines show on bills with that
// setting, and the amounts show on receipts when the deduction option is set. receiptMode_ is kept
// for formatDetail(), which picks the dates by it.
void rptInsdBill::applyMode(bool receipt)
{
    const Slots& s = slots_;
    receiptMode_ = receipt;
    s.title->text = receipt ? QStringLiteral("介護保険サービス利用領収書")
                            : QStringLiteral("介護保険サービス利用請求書");
    s.kei->text = receipt ? QStringLiteral("領収額") : QStringLiteral("請求額");
    const bool frame = db::settings().PrintFurikomisakiwaku;
    const bool bank = !receipt && frame;
    s.ginkouCaption->visible = bank;
    for (TextBox* t : s.ginkou)
        t->visible = bank;
    for (std::size_t k = 0; k < 4; ++k) {
        s.ryoushuuLabels[k]->visible = receipt && options_.printDeduction;
        s.ryoushuu[k]->visible = receipt && options_.printDeduction;
    }
    s.ryoushuuLabels[4]->visible = receipt;
    s.ryoushuu[4]->visible = receipt;
    s.ginkouBox->visible = frame;
}

void rptInsdBill::reportStart()
{
    acrA4_Base::reportStart();
    printed_ = 0;
    fault_.clear();
    // For bills or receipts alone this sets the mode for the whole run; when both are printed,
    // fetchData() switches it page by page.
    applyMode(options_.printKind == kInsdBillReceipt);
    clearTexts();
    billDateText_ = InsdBillDateText(options_.billDate, today_);
    receiptDateText_ = InsdBillDateText(options_.receiptDate, today_);
    receiptLineText_ = InsdBillReceiptDateText(options_.receiptDate, today_);
    double used = pageSettings().topMargin + kDetailHeight;
    // Leaves a body 5 twips taller than the detail, so a page has room for one section and the
    // next one goes to a new page. On a sheet too short for that the margin stops at 0.
    pageSettings().bottomMargin = std::max(0.0, pageSize().height() - used - 5);
}

void rptInsdBill::dataInitialize()
{
    queuePos_ = 0;
    // The reader was made on the old session's database, so it goes before emplace() replaces that
    // session.
    reader_.reset();
    try {
        session_.emplace(db::DbSession::Main(true));
        if (!session_->ok())
            throw dao::Error(session_->fault().number, session_->fault().message);
        queue_ = ReadInsdBillQueue(session_->db());
        reader_.emplace(session_->db());
    } catch (const std::exception& e) {
        // The fault and the emptied queue both keep fetchData() and nextPage() from using reader_,
        // which has no value after a failure.
        fault_ = db::DbFaultOf(e).message;
        queue_.clear();
    }
    pageIndex_ = 0;
    receiptDue_ = false;
}

// Puts the next page into page_ and returns false once the queue is used up. A pageIndex_ of 0
// means that a new patient is due; a higher value continues the current one.
bool rptInsdBill::nextPage()
{
    if (pageIndex_ == 0) {
        for (;;) {
            if (queuePos_ >= queue_.size())
                return false;
            patientRow_ = queue_[queuePos_++];
            patient_ = reader_->read(patientRow_.patId, patientRow_.pvdNo, patientRow_.ym);
            // With skipNoCharge set, patients without a goukei are passed over. This may go on to
            // the end of the queue, in which case no page is made.
            if (patient_.goukei || !options_.skipNoCharge)
                break;
        }
        patientPages_ = patient_.PageCount();
    }

    PageData p;
    p.queue = patientRow_;
    for (std::size_t k = 0; k < 4; ++k) {
        clsInsdBillRowCollection& list = patient_.lists[k];
        const int first = kFirstRow[k];
        // Each list moves on by itself and keeps its position for the next page. If a list of 12
        // rows shows 10 per page, the first page takes 10 and the second 2, while a list that has
        // ended leaves its rows empty. RowsInPage() must not exceed the rows drawn for the list,
        // or its entries would run into those of the next one.
        for (int r = 0; r < list.RowsInPage() && !list.Eof(); ++r, list.MoveNext()) {
            const std::size_t row = std::size_t(first - 1 + r);
            p.sname[row] = list.SName();
            p.riyou[row] = billValueText(list.Riyouryou(), true);
            if (k == 0) {
                p.tanisuu[row] = billValueText(list.TaniSuu(), false);
                p.kaisuu[row] = billValueText(list.Kaisuu(), false);
            }
        }
    }
    p.syoukei = patient_.syoukei;
    p.goukei = patient_.goukei;
    p.shouhizei = patient_.shouhizei;
    p.iryouhikoujo = patient_.iryouhikoujo;
    p.kyotakujigyousho = patient_.kyotakujigyousho.value_or(QString());
    // Page numbers count from 1 within the patient. A patient without rows still gets a page, so
    // the count is at least 1.
    p.pageNo = pageIndex_ + 1;
    p.pageCount = std::max(1, patientPages_);
    // The page is the patient's last when all four lists have ended; the index then returns to 0,
    // so that the next call takes the next patient.
    bool done = true;
    for (const clsInsdBillRowCollection& l : patient_.lists)
        done = done && l.Eof();
    pageIndex_ = done ? 0 : pageIndex_ + 1;
    page_ = std::move(p);
    return true;
}

void rptInsdBill::fetchData(bool& eof)
{
    if (!fault_.isEmpty()) {
        eof = true;
        return;
    }
    // The receipt repeats the page just printed as a bill: page_ stays as it is and the mode
    // changes. A patient with two pages thus gives bill 1, receipt 1, bill 2, receipt 2.
    if (receiptDue_) {
        receiptDue_ = false;
        applyMode(true);
        eof = false;
        return;
    }
    try {
        if (!nextPage()) {
            eof = true;
            return;
        }
    } catch (const std::exception& e) {
        fault_ = db::DbFaultOf(e).message;
        eof = true;
        return;
    }
    // The mode has to be set here, before formatDetail() fills the page that this call announces,
    // because the page before it may have been a receipt.
    if (options_.printKind == kInsdBillBoth) {
        applyMode(false);
        receiptDue_ = true;
    }
    eof = false;
}

void rptInsdBill::formatDetail()
{
    // Needed because the totals below are written on a patient's first page alone: without it they
    // would stay in place on the second.
    clearTexts();
    const Slots& s = slots_;
    const PageData& p = page_;
    const QDate& ym = p.queue.ym;
    s.name->text = p.queue.patNm;
    s.nengetu1->text = QStringLiteral("（") + InsdBillMonthEra(ym);
    s.nengetu11->text = WarekiPart(Value(DateTime::fromDate(ym)), QStringLiteral("ee"));
    s.nengetu12->text = ym.isValid() ? QString::number(ym.month()) : QString();
    s.pvd[0]->text = p.queue.pvdNm;
    s.pvd[1]->text = p.queue.pvdAddress;
    s.pvd[2]->text = p.queue.pvdTel;
    s.pvd[3]->text = p.queue.managerNm;
    for (std::size_t k = 0; k < 5; ++k)
        s.ginkou[k]->text = p.queue.bank[k];
    for (std::size_t r = 0; r < 21; ++r) {
        s.sname[r]->text = p.sname[r];
        s.riyou[r]->text = p.riyou[r];
        if (r < 10) {
            s.tanisuu[r]->text = p.tanisuu[r];
            s.kaisuu[r]->text = p.kaisuu[r];
        }
    }

    // The date line, and the receipt's date at the bottom: the run's own
    // texts (see reportStart).
    s.printDate->text = receiptMode_ ? receiptDateText_ : billDateText_;
    if (receiptMode_)
        s.ryoushuu[4]->text = receiptLineText_;

    // The receipt box.
    s.ryoushuu[0]->text = InsdBillYenText(p.goukei);
    // The receipt amounts are written on each page and in both modes; applyMode() decides whether
    // they are seen.
    s.ryoushuu[1]->text = InsdBillYenText(p.shouhizei);
    s.ryoushuu[2]->text = InsdBillYenText(p.iryouhikoujo);
    s.ryoushuu[3]->text = p.kyotakujigyousho;

    // Counts pages and not patients, so a page printed as bill and as receipt counts twice.
    // PrintedPagesSink lets pages through once this is above 0.
    ++printed_;
    s.pageNo->text = InsdBillPageMark(p.pageNo, p.pageCount);

    // Totals and subtotals only on the patient's first page, and only when
    // asked for.
    if (options_.printSums && p.pageNo == 1) {
        s.gouKei11->text = InsdBillAmountText(p.goukei);
        s.gouKei12->text = InsdBillAmountText(p.goukei);
        // A tax of zero is handed over as missing, the same as for a patient with no tax value.
        s.shouhizei11->text
            = InsdBillAmountText(p.shouhizei && !p.shouhizei->isZero() ? p.shouhizei : std::nullopt);
        for (std::size_t k = 0; k < 4; ++k)
            s.syouKei[k]->text = InsdBillAmountText(p.syoukei[k]);
    }
}

void rptInsdBill::reportEnd()
{
    queue_.clear();
    patient_ = {};
    // The reader goes before the session whose database it was made on. printed_ and fault_ are
    // left as they are, since RunInsdBillReports() reads them after the run.
    reader_.reset();
    session_.reset();
}

void rptInsdBill::error(int number, const QString& description, bool& cancelDisplay)
{
    keepRunFault(fault_, number, description, cancelDisplay);
}

int RunInsdBillReports(const InsdBillOptions& options, PageSink& sink, QString* fault)
{
    if (!options.prints())
        return 0;
    return db::RunPageDesign(
        [&] {
            // The design lives inside this call alone, so the outcome takes the fault and the page
            // count before it is destroyed. The sink refers to the design and is therefore
            // declared after it.
            rptInsdBill design(options, Clock::now().date());
            PrintedPagesSink printed(sink, design);
            const bool ok = design.run(printed);
            return db::PageDesignOutcome { ok, design.fault(), design.printedCount() };
        },
        QStringLiteral("利用者向け請求書を作れませんでした。"), fault);
}

int RunInsdBillReports(const InsdBillOptions& options, acrA4_Base& container, QString* fault)
{
    ContainerPageSink sink(container);
    const int result = RunInsdBillReports(options, sink, fault);
    if (result > 0) {
        // The range runs over the container's whole page count and not over result, so it includes
        // pages the container already held. When nothing was printed the range stays as it was.
        container.printer().fromPage = 1;
        container.printer().toPage = container.pages().count();
    }
    return result;
}

} // namespace tvn::claimout
