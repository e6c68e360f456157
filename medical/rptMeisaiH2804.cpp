/*
 * Prints nursing fee statements, a page for each one loaded, onto a form built wholly in code. The
 * constructor places the controls and then turns their names into direct pointers, so that filling
 * a page needs few lookups. A run sorts the ids and sets aside months too early for this form,
 * then loads one statement at a time into row_ and items_, which the page formatting and the
 * calendar drawing both read. Database faults end the run and are kept in notes_, which the run
 * functions at the end hand to the caller together with the result.
 */
#include "medical/rptMeisaiH2804.h"

#include "common/ReportHelpersPrint.h"
#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/PageDesignRun.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "medical/CalendarMark.h"
#include "medical/MedFeeItems.h"
#include "medical/MeisaiRules.h"
#include "platform/report/Report.h"
#include "platform/types/VbFormat.h"
#include "platform/win/MsgBox.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tvn::medical {

using namespace tvn::report;

namespace {

const QString kMeisaiMincho = QStringLiteral("ＭＳ 明朝");
const QString kMeisaiGothic = QStringLiteral("ＭＳ ゴシック");
const Border kMeisaiFrame { LineStyle::Solid, 1, Qt::black };
const QString kMeisaiAmount = QStringLiteral("#,##0");
const QString kMeisaiShortDate = QStringLiteral("ee年m月d日");
const QString kMeisaiLongDate = QStringLiteral("ee 年 mm 月 dd 日");
const QString kMeisaiDateTime = QStringLiteral("ee 年 mm 月 dd 日   hh 時 mm 分");
// An exclusive limit: formatDetail tests month_ < this date, so a statement for March 2004 still
// shows the 基本 fields and one for April 2004 does not.
const QDate kMeisaiKihonUntil(2004, 4, 1);

// The smallest sizes the fitted fields go down to; a text still too long is
// then cut by its box.
constexpr double kMeisaiSymbolFontFrom = 14.5;
constexpr double kMeisaiSymbolFontStep = 0.2;
constexpr double kMeisaiSymbolFontFloor = 6;
// Just a starting size. How far the station's text goes down is decided by FitFontToWidth, while
// the symbol field above has its own step and floor.
constexpr double kMeisaiStationFontFrom = 10.5;

// The statements with their patient's reading and office, joined as the
// output hub selects them.
const QString kMeisaiJoin = QStringLiteral("FROM (print_work01 w LEFT JOIN m_insd m ON w.pat_id = m.pat_id) "
                                           "LEFT JOIN m_pvd ON w.pvd_no = m_pvd.pvd_no ");

// The fee table: every line of the form, each with the item ids of its
// price, count, amount and public-expense parts (0 where the line has
// none).
struct MeisaiFeeRow {
    QString caption;
    int price = 0;
    int count = 0;
    int amount = 0;
    int pub1 = 0;
    int pub2 = 0;
};

// Decides which item ids a line gets. Standard has price, count, amount and both public parts;
// AmountOnly leaves out price and count; Kanri spreads one code over two printed lines.
enum class MeisaiLineKind { Standard, AmountOnly, Kanri };

// One code of the fee table before it is turned into a printed line. The code is a double because
// one line, 390.5, sits between whole codes.
struct MeisaiFeeCode {
    double code;
    int index; // the fee item whose name the line carries
    MeisaiLineKind kind;
    // When this is set, the index is not used to look a name up. The pointer must be to a
    // null-ended literal, as fromUtf16 is called without a length.
    const char16_t* caption = nullptr; // instead of the item's name
};

// The statement's columns the page shows as they are (f01 into txtIn01 ...).
constexpr int kMeisaiColumns[] = { 1, 4, 10, 11, 13, 14, 15, 17, 18, 21, 22, 23, 25, 27, 28, 71, 72, 73, 74,
    75, 76, 77, 78, 79, 80, 84, 85, 86, 87, 88, 89, 90, 91, 92, 111 };

// Builds the id under which med_meisai holds a part of a fee line: code times 100 plus the part.
// Code 110 with part 1 gives 11001. A half code moves up by 50, so 390.5 with part 2 gives 39052
// and stays clear of 390, whose parts end at 39020. The comparison is exact because .5 has an
// exact binary form.
int MeisaiItemId(double code, int sub)
{
    const int whole = int(code);
    return whole * 100 + sub + (code != whole ? 50 : 0);
}

// Lists the lines in printing order, which is the order of the pushes below. buildFeeTable makes
// its rows from this list, so a new code here changes the row height of the whole table and adds
// its boxes and item ids without further work.
QList<MeisaiFeeRow> MeisaiFeeRows()
{
    using K = MeisaiLineKind;
    QList<MeisaiFeeCode> codes;
    // Adds n Standard lines whose codes and name indexes both rise by one: run(120, 5, 2) gives
    // code 120 with name 5 and code 121 with name 6.
    auto run = [&codes](int firstCode, int firstIndex, int n) {
        for (int k = 0; k < n; ++k)
            codes.push_back({ double(firstCode + k), firstIndex + k, K::Standard });
    };
    run(110, 0, 4);
    codes.push_back({ 114, 4, K::AmountOnly });
    run(120, 5, 2);
    run(130, 7, 4);
    // The name indexes do not follow the order of the codes here: 134 to 137 take names 15 to 18,
    // while 140 to 143 further down take 11 to 14. Keep each pair as it stands when moving lines.
    run(134, 15, 4);
    codes.push_back({ 138, 19, K::AmountOnly });
    run(140, 11, 4);
    run(150, 20, 2);
    codes.push_back({ 160, 22, K::Standard });
    codes.push_back({ 170, 23, K::Standard });
    codes.push_back({ 180, 24, K::Standard });
    run(190, 25, 7);
    codes.push_back({ 200, 32, K::Standard });
    codes.push_back({ 210, 33, K::Standard });
    run(220, 34, 2);
    run(310, 36, 4);
    run(320, 40, 4);
    run(330, 44, 4);
    run(340, 48, 8);
    run(350, 56, 8);
    run(360, 64, 8);
    codes.push_back({ 370, 72, K::Standard });
    codes.push_back({ 380, 73, K::Standard });
    run(390, 74, 10);
    // Pushed after the run of 390 to 399, so it prints below 399, although its caption number is
    // the same 39 as theirs.
    codes.push_back({ 390.5, 84, K::Standard });
    codes.push_back({ 400, 85, K::Standard });
    codes.push_back({ 410, 86, K::Standard });
    codes.push_back({ 420, 87, K::Standard });
    codes.push_back({ 421, 88, K::Standard });
    codes.push_back({ 430, 89, K::Standard });
    codes.push_back({ 431, 90, K::Standard });
    codes.push_back({ 510, 91, K::Kanri, u"管理療養費(初日)" });
    codes.push_back({ 520, 96, K::AmountOnly });
    codes.push_back({ 530, 98, K::AmountOnly });
    codes.push_back({ 540, 99, K::Standard });
    codes.push_back({ 541, 100, K::Standard });
    codes.push_back({ 550, 101, K::AmountOnly });
    codes.push_back({ 560, 102, K::AmountOnly });
    codes.push_back({ 570, 103, K::Standard });
    codes.push_back({ 580, 104, K::AmountOnly, u"精神科重症患者支援管理連携加算" });
    codes.push_back({ 590, 106, K::AmountOnly });
    codes.push_back({ 600, 107, K::AmountOnly, u"情報提供療養費" });
    codes.push_back({ 700, 110, K::AmountOnly, u"ターミナルケア療養費" });

    QList<MeisaiFeeRow> rows;
    for (const MeisaiFeeCode& c : codes) {
        const QString name = c.caption ? QString::fromUtf16(c.caption) : GetMedFeeItemName(c.index);
        MeisaiFeeRow r;
        // The number in brackets is the code without its last digit, so 110 to 114 all show (11),
        // and 390.5 is first cut to 390 and shows (39).
        r.caption = QStringLiteral("(%1) ").arg(int(c.code) / 10) + name;
        // The amount and the two public parts are set for all three kinds; price and count stay 0
        // unless a branch below sets them, and a 0 makes buildFeeTable leave the cell without a
        // box.
        r.amount = MeisaiItemId(c.code, 0);
        r.pub1 = MeisaiItemId(c.code, 10);
        r.pub2 = MeisaiItemId(c.code, 20);
        if (c.kind == K::Standard) {
            r.price = MeisaiItemId(c.code, 1);
            r.count = MeisaiItemId(c.code, 2);
        } else if (c.kind == K::Kanri) {
            // The first-day price on the line, the further days' price and
            // count on a line below.
            r.price = MeisaiItemId(c.code, 1);
            // For code 510 this first line holds price 51001, amount 51000 and the public parts
            // 51010 and 51020. The line after it holds price 51002 and count 51003 and has no
            // amount of its own.
            rows.push_back(r);
            MeisaiFeeRow further;
            further.caption = QStringLiteral("(%1) 管理療養費(2日目以降)").arg(int(c.code) / 10);
            further.price = MeisaiItemId(c.code, 2);
            further.count = MeisaiItemId(c.code, 3);
            rows.push_back(further);
            // Both lines are already in the list; going on to the push below would print the first
            // one twice.
            continue;
        }
        rows.push_back(r);
    }
    return rows;
}

// The text of a value without a format: empty for null, a fixed yyyy/mm/dd for a date so that it
// does not depend on the date's own text form, and the value's own text otherwise.
QString MeisaiPlainText(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isDate())
        return vbFormat(v, QStringLiteral("yyyy/mm/dd"));
    return v.toString();
}

// Null is caught before formatting, so an absent amount prints blank and not as a formatted zero.
// An empty format falls back to the plain text.
QString MeisaiFormatted(const Value& v, const QString& format)
{
    if (v.isNull())
        return {};
    return format.isEmpty() ? MeisaiPlainText(v) : vbFormat(v, format);
}

} // namespace

rptMeisaiH2804::rptMeisaiH2804(dao::Database& db, const QList<qint32>& ids)
    : db_(db)
    , ids_(ids)
{
    documentName = QStringLiteral("rptMeisaiH2804");
    pageSettings() = PageSettings { kMargin, kMargin, 0, 0 };
    // The order matters: buildDetail fills fields_, labels_, shapes_ and itemIds_, and
    // resolveSlots looks its pointers up in them. A control added or renamed after that would not
    // be reached through the slots.
    buildDetail();
    resolveSlots();
}

// Finds the text of a control by name, looking among the text boxes before the labels. The pointer
// goes straight into the control, so it is good for as long as the control lives; an unknown name
// gives null.
QString* rptMeisaiH2804::textSlot(const QString& name) const
{
    if (TextBox* t = fields_.value(name))
        return &t->text;
    if (Label* l = labels_.value(name))
        return &l->text;
    return nullptr;
}

// Looks up once the controls that formatDetail writes on each page. The names are put together
// here by the same rules as in buildDetail and buildFeeTable, so a change of a name or of its zero
// padding must be made in both places.
void rptMeisaiH2804::resolveSlots()
{
    for (int id : std::as_const(itemIds_))
        itemSlots_.push_back({ id, textSlot(QStringLiteral("txtIn%1").arg(id, 5, 10, QLatin1Char('0'))) });
    // The number is padded to at least two digits, so 1 joins f01 to txtIn01 and 111 joins f111 to
    // txtIn111. Columns whose box and column names do not match this way are set by hand in
    // formatDetail.
    for (int n : kMeisaiColumns)
        columnSlots_.insert(n,
            { QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0')),
                textSlot(QStringLiteral("txtIn%1").arg(n, 2, 10, QLatin1Char('0'))) });
    for (std::size_t k = 0; k < infoTargets_.size(); ++k) {
        const int n = int(k) + 1;
        infoTargets_[k]
            = { QStringLiteral("f300%1").arg(n), textSlot(QStringLiteral("txtJouhouTeikyousaki%1").arg(n)),
                  textSlot(QStringLiteral("lblJouhouTeikyousaki%1").arg(n)) };
    }
    // QHash keys are case-sensitive: these circles were stored under ShpC with a capital S, the
    // ones for the end of visits under shpA with a small one.
    for (std::size_t k = 0; k < reductionShapes_.size(); ++k)
        reductionShapes_[k]
            = shapes_.value(QStringLiteral("ShpC%1").arg(int(k) + 1, 2, 10, QLatin1Char('0')));
    for (std::size_t k = 0; k < kijunShapes_.size(); ++k)
        kijunShapes_[k] = shapes_.value(QStringLiteral("shpKijunKokuji2_1_Beppyou_%1").arg(int(k) + 1));
    for (std::size_t k = 0; k < tokkiColumns_.size(); ++k)
        tokkiColumns_[k] = QStringLiteral("tokki%1").arg(int(k) + 1);
    // Cells count from 1 in the names and from 0 in the array, so lblC01 goes into slot 0.
    for (int cell = 1; cell <= int(calendarSlots_.size()); ++cell)
        calendarSlots_[std::size_t(cell - 1)]
            = textSlot(QStringLiteral("lblC%1").arg(cell, 2, 10, QLatin1Char('0')));
}

rptMeisaiH2804::~rptMeisaiH2804() = default;

// Writes by name for controls that have no slot. A name found in neither map is passed over in
// silence, so a misspelt one shows up merely as a blank on the page.
void rptMeisaiH2804::setText(const QString& name, const QString& text)
{
    if (TextBox* t = fields_.value(name))
        t->text = text;
    else if (Label* l = labels_.value(name))
        l->text = text;
}

// Places the fixed form. Positions are in twips, y is the top of the current band and h its row
// height, and the figure noted after a step of y is the running total. Bands are stacked by hand
// with little room between them, so making one taller means moving what lies below it.
void rptMeisaiH2804::buildDetail()
{
    Section* d = addDetail(kDetailHeight);
    d->canGrow = false;
    // A fixed text of the form; framed when it is a box's caption.
    auto cap = [d](const QString& text, const QRectF& r, double size = 7,
                   Qt::Alignment align = Qt::AlignHCenter, bool frame = true) {
        // The running number of controls makes the name unique. These captions are not put into
        // labels_, so they cannot be reached by name later unless they are registered, as the 基本
        // captions are.
        Label* l = d->addLabel(QStringLiteral("lblForm%1").arg(d->controls().size()), text, r,
            Font { kMeisaiMincho, size, false });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = text.contains(u'\n');
        if (frame)
            l->border = kMeisaiFrame;
        return l;
    };
    // A label whose text changes from page to page. Unlike a fixed caption it goes into labels_,
    // which is how setText and textSlot find it.
    auto label = [this, d](const QString& name, const QRectF& r, double size = 9,
                     Qt::Alignment align = Qt::AlignHCenter) {
        Label* l = d->addLabel(name, {}, r, Font { kMeisaiMincho, size, false });
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        labels_.insert(name, l);
        return l;
    };
    // Makes a text box and registers it in fields_. With a frame, the border is a separate label
    // of the full size and the box itself is 40 twips narrower on both sides, so a field 500 wide
    // has 420 for its text.
    auto field
        = [this, d](const QString& name, const QRectF& r, double size = 9,
              Qt::Alignment align = Qt::AlignLeft, bool frame = true, const QString& family = kMeisaiMincho) {
              QRectF box = r;
              if (frame) {
                  Label* f = d->addLabel(QStringLiteral("frm") + name, {}, r);
                  f->border = kMeisaiFrame;
                  box = r.adjusted(40, 0, -40, 0);
              }
              TextBox* t = d->addTextBox(name, {}, box, Font { family, size });
              t->alignment = align;
              t->verticalAlignment = VAlign::Middle;
              t->wordWrap = false;
              fields_.insert(name, t);
              return t;
          };
    // A framed text of several lines, set from the top and clear of the
    // frame's top line.
    auto block = [&field](const QString& name, const QRectF& r, double size) {
        TextBox* t = field(name, r, size);
        t->wordWrap = true;
        t->verticalAlignment = VAlign::Top;
        t->setRect(t->rect().adjusted(0, 40, 0, -20));
        return t;
    };
    // Circles start hidden. formatDetail hides them again at the start of a page and then shows
    // those that the statement's codes pick.
    auto circle = [this, d](const QString& name, const QRectF& r) {
        Shape* s = d->addShape(name, ShapeKind::Ellipse, r);
        s->visible = false;
        shapes_.insert(name, s);
        return s;
    };
    const double W = kWidth;

    // Title, month and the code boxes.
    field(QStringLiteral("txtIn01"), { 0, 0, 2400, 220 }, 7, Qt::AlignLeft, false);
    field(QStringLiteral("txtIn02"), { 0, 260, 2500, 380 }, 10, Qt::AlignLeft, false);
    cap(QStringLiteral("訪問看護療養費明細書"), { 2500, 150, 4300, 500 }, 16, Qt::AlignHCenter, false)
        ->fontValue.bold
        = true;
    for (int k = 1; k <= 4; ++k) {
        const QRectF r { 7000 + (k - 1) * 925.0, 0, 925, 650 };
        Label* frame = d->addLabel(QStringLiteral("frmTop%1").arg(k), {}, r);
        frame->border = kMeisaiFrame;
        label(QStringLiteral("lblTop%1").arg(k, 2, 10, QLatin1Char('0')), r.adjusted(20, 0, -20, 0), 9);
    }

    // Prefecture, station code, benefit rate, insurer.
    double y = 700;
    double h = 380;
    cap(QStringLiteral("都道府県\n番号"), { 0, y, 700, h }, 6);
    field(QStringLiteral("txtIn03"), { 700, y, 500, h }, 10, Qt::AlignHCenter);
    cap(QStringLiteral("訪問看護ステーション\nコード"), { 1200, y, 1200, h }, 6);
    field(QStringLiteral("txtIn04"), { 2400, y, 1300, h }, 10, Qt::AlignHCenter);
    cap(QStringLiteral("給付\n割合"), { 3700, y, 500, h }, 6);
    {
        const QStringList rates { QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("8"),
            QStringLiteral("7") };
        Label* frame = d->addLabel(QStringLiteral("frmRate"), {}, { 4200, y, 2000, h });
        frame->border = kMeisaiFrame;
        for (int k = 0; k < 4; ++k) {
            const QRectF r { 4250 + k * 330.0, y + 40, 300, 300 };
            cap(rates[k], r, 8, Qt::AlignHCenter, false);
            // Takes the same rectangle as the printed figure, so the ring lies around it. The
            // order of the rates gives the number: ShpB01 rings 10 and ShpB04 rings 7, and
            // rate.circle in formatDetail counts the same way.
            circle(QStringLiteral("ShpB%1").arg(k + 1, 2, 10, QLatin1Char('0')), r);
        }
        cap(QStringLiteral("(　　　)"), { 5570, y, 630, h }, 8, Qt::AlignHCenter, false);
        label(QStringLiteral("lblB"), { 5650, y, 470, h }, 8);
    }
    cap(QStringLiteral("保険者\n番号"), { 6200, y, 600, h }, 6);
    field(QStringLiteral("txtIn15"), { 6800, y, W - 6800, h }, 11, Qt::AlignLeft, true, kMeisaiGothic);

    // Public expenses, symbol and number, 特記.
    y += h;
    h = 360;
    for (int k = 0; k < 2; ++k) {
        const double yy = y + k * h;
        const QString n = k == 0 ? QStringLiteral("①") : QStringLiteral("②");
        cap(QStringLiteral("公費負担者番号") + n, { 0, yy, 1300, h }, 7);
        // The two passes name the boxes by adding k: the first row is txtIn10 with txtIn13, the
        // second txtIn11 with txtIn14.
        field(QStringLiteral("txtIn%1").arg(10 + k), { 1300, yy, 1500, h }, 10, Qt::AlignLeft, true,
            kMeisaiGothic);
        cap(QStringLiteral("公費負担医療の\n受給者番号") + n, { 2800, yy, 1300, h }, 6);
        field(QStringLiteral("txtIn%1").arg(13 + k), { 4100, yy, 1400, h }, 10, Qt::AlignLeft, true,
            kMeisaiGothic);
    }
    cap(QStringLiteral("記号・番号"), { 5500, y, 900, h }, 7);
    field(QStringLiteral("txtIn17"), { 6400, y, W - 6400, h }, kMeisaiSymbolFontFrom, Qt::AlignLeft, true,
        kMeisaiGothic);
    cap(QStringLiteral("特記"), { 5500, y + h, 900, h }, 7);
    field(QStringLiteral("txtIn22"), { 6400, y + h, W - 6400, h }, 9);

    // Patient, reason, station.
    y += 2 * h; // 1800
    cap(QStringLiteral("氏\n名"), { 0, y, 350, 900 }, 7);
    Label* nameFrame = d->addLabel(QStringLiteral("frmName"), {}, { 350, y, 3650, 900 });
    nameFrame->border = kMeisaiFrame;
    field(QStringLiteral("Field2"), { 400, y + 20, 2700, 220 }, 7, Qt::AlignLeft, false);
    field(QStringLiteral("txtIn18"), { 400, y + 240, 2700, 380 }, 12, Qt::AlignLeft, false);
    label(QStringLiteral("lbl19"), { 3150, y + 240, 800, 380 }, 9);
    label(QStringLiteral("lbl20"), { 400, y + 640, 700, 240 }, 8);
    field(QStringLiteral("txtIn21"), { 1100, y + 640, 2400, 240 }, 8, Qt::AlignLeft, false);
    cap(QStringLiteral("生"), { 3550, y + 640, 400, 240 }, 7, Qt::AlignHCenter, false);
    cap(QStringLiteral("職務上\nの事由"), { 4000, y, 700, 450 }, 6);
    field(QStringLiteral("txtIn23"), { 4700, y, 1500, 450 }, 8);
    cap(QStringLiteral("訪問した\n住所"), { 4000, y + 450, 700, 450 }, 6);
    TextBox* address = field(QStringLiteral("Field1"), { 4700, y + 450, 1500, 450 }, 7);
    address->wordWrap = true;
    cap(QStringLiteral("訪問看護ステーションの所在地及び名称"), { 6200, y, W - 6200, 200 }, 6);
    TextBox* station
        = field(QStringLiteral("txtIn24"), { 6200, y + 200, W - 6200, 700 }, kMeisaiStationFontFrom);
    station->wordWrap = true;

    // State, diseases, the 基準告示 box.
    y += 900; // 2700
    cap(QStringLiteral("心身の状態"), { 0, y, 1100, 600 }, 7);
    block(QStringLiteral("txtIn25"), { 1100, y, W - 1100, 600 }, 8);
    y += 600; // 3300
    cap(QStringLiteral("主たる\n傷病名"), { 0, y, 1100, 880 }, 7);
    Label* diseaseFrame = d->addLabel(QStringLiteral("frmDisease"), {}, { 1100, y, 4900, 880 });
    diseaseFrame->border = kMeisaiFrame;
    // The fourth line has the name without a suffix, so formatDetail puts the last of the four
    // disease lines into txtIn26 and the first three into _1 to _3.
    const QStringList diseaseNames { QStringLiteral("txtIn26_1"), QStringLiteral("txtIn26_2"),
        QStringLiteral("txtIn26_3"), QStringLiteral("txtIn26") };
    for (int k = 0; k < 4; ++k)
        field(diseaseNames[k], { 1150, y + 20 + k * 210.0, 4800, 210 }, 8, Qt::AlignLeft, false);
    cap(QStringLiteral("基準告示第2の1に規定する疾病等の有無"), { 6000, y, W - 6000, 220 }, 6);
    {
        const QRectF kijun { 6000, y + 220, W - 6000, 330 };
        Label* frame = d->addLabel(QStringLiteral("frmKijun"), {}, kijun);
        frame->border = kMeisaiFrame;
        TextBox* t = field(
            QStringLiteral("txtKijunKokuji2_1"), kijun.adjusted(100, 0, -40, 0), 9, Qt::AlignLeft, false);
        // The circles over the three choices: at the widths the text takes.
        const QString text = MeisaiKijunText();
        // The text must hold three choices parted by ideographic spaces, as the loop below reads
        // three parts. formatDetail prints the same MeisaiKijunText into the box, so circles
        // measured here fit the printed words.
        const QStringList parts = text.split(QChar(0x3000));
        // The widths hold just for this font. Giving the field another font or alignment without
        // measuring again would shift the words away from their circles.
        canvas().font = t->fontValue;
        double x = t->left;
        for (int k = 0; k < 3; ++k) {
            const double w = canvas().measureText(parts[k]).width();
            circle(QStringLiteral("shpKijunKokuji2_1_Beppyou_%1").arg(k + 1),
                { x - 60, kijun.top() + 20, w + 120, kijun.height() - 40 });
            x += w + canvas().measureText(QString(QChar(0x3000))).width();
        }
    }
    cap(QStringLiteral("該当する\n疾病等"), { 6000, y + 550, 800, 330 }, 6);
    field(QStringLiteral("txtInKijunKokuji2_1_cd"), { 6800, y + 550, W - 6800, 330 }, 7);

    // Instruction periods.
    y += 880; // 4180
    h = 260;
    cap(QStringLiteral("指示期間"), { 0, y, 1100, h }, 7);
    cap(QStringLiteral("特別指示期間"), { 0, y + h, 1100, h }, 7);
    cap(QStringLiteral("精神指示期間"), { 0, y + 2 * h, 1100, h }, 7);
    cap(QStringLiteral("精神科特別指示期間"), { 0, y + 3 * h, 1100, h }, 6);
    // A from-to pair takes 1350 + 250 + 1350 = 2950 twips. One starting at 1150 ends at 4100,
    // which leaves room for the second pair at 4300.
    auto period = [&](const QString& from, const QString& to, double x, double yy) {
        field(from, { x, yy, 1350, h }, 8, Qt::AlignHCenter, false);
        cap(QStringLiteral("～"), { x + 1350, yy, 250, h }, 8, Qt::AlignHCenter, false);
        field(to, { x + 1600, yy, 1350, h }, 8, Qt::AlignHCenter, false);
    };
    for (int k = 0; k < 4; ++k) {
        Label* frame
            = d->addLabel(QStringLiteral("frmPeriod%1").arg(k), {}, { 1100, y + k * h, W - 1100, h });
        frame->border = kMeisaiFrame;
    }
    period(QStringLiteral("txtIn27"), QStringLiteral("txtIn28"), 1150, y);
    period(QStringLiteral("txtIn27_2"), QStringLiteral("txtIn28_2"), 4300, y);
    field(QStringLiteral("txtTokubetuSijiKetugou"), { 1150, y + h, W - 1200, h }, 8, Qt::AlignLeft, false);
    period(QStringLiteral("txtSeisinSijiKikan1_1"), QStringLiteral("txtSeisinSijiKikan1_2"), 1150, y + 2 * h);
    period(QStringLiteral("txtSeisinSijiKikan2_1"), QStringLiteral("txtSeisinSijiKikan2_2"), 4300, y + 2 * h);
    field(QStringLiteral("txtSeisinkaTokubetusijiKetugou"), { 1150, y + 3 * h, W - 1200, h }, 8,
        Qt::AlignLeft, false);

    // Visits and their end, death; the calendar on the right.
    y += 4 * h; // 5220
    h = 250;
    // The heading fills the space down to the first row of cells, so kCalTop must stay below this
    // y of 5220 or the height turns negative.
    cap(QStringLiteral("訪問日"), { kCalLeft, y, 7 * kCalCellW, kCalTop - y }, 7);
    cap(QStringLiteral("訪問開始年月日"), { 0, y, 1300, h }, 7);
    field(QStringLiteral("txtIn71"), { 1300, y, 5700, h }, 8);
    cap(QStringLiteral("訪問終了年月日時刻"), { 0, y + h, 1300, h }, 6);
    field(QStringLiteral("txtIn72"), { 1300, y + h, 5700, h }, 8);
    cap(QStringLiteral("訪問終了の状況"), { 0, y + 2 * h, 1300, h }, 7);
    {
        Label* frame = d->addLabel(QStringLiteral("frmEnd"), {}, { 1300, y + 2 * h, 5700, h });
        frame->border = kMeisaiFrame;
        const QStringList ends { QStringLiteral("1 軽快"), QStringLiteral("2 施設"),
            QStringLiteral("3 医療機関"), QStringLiteral("4 死亡"), QStringLiteral("5 その他") };
        const double widths[] = { 560, 560, 860, 560, 700 };
        double x = 1360;
        for (int k = 0; k < 5; ++k) {
            const QRectF r { x, y + 2 * h + 15, widths[k], h - 30 };
            cap(ends[k], r, 7, Qt::AlignHCenter, false);
            circle(QStringLiteral("shpA%1").arg(k + 1, 2, 10, QLatin1Char('0')), r);
            // A gap of 40 follows each choice. After the fifth, x is 1360 + 3240 + 200 = 4800; the
            // bracket stands there and the free text runs from 4900 to 6800, short of the closing
            // bracket at 6880.
            x += widths[k] + 40;
        }
        cap(QStringLiteral("("), { x, y + 2 * h, 100, h }, 7, Qt::AlignHCenter, false);
        field(QStringLiteral("txtIn76"), { x + 100, y + 2 * h, 6900 - x - 200, h }, 7, Qt::AlignLeft, false);
        cap(QStringLiteral(")"), { 6880, y + 2 * h, 100, h }, 7, Qt::AlignHCenter, false);
    }
    cap(QStringLiteral("死亡の状況 時刻"), { 0, y + 3 * h, 1300, h }, 7);
    field(QStringLiteral("txtIn77"), { 1300, y + 3 * h, 5700, h }, 8);
    cap(QStringLiteral("死亡の状況 場所"), { 0, y + 4 * h, 1300, h }, 7);
    field(QStringLiteral("txtPlaceDead"), { 1300, y + 4 * h, 5700, h }, 9);

    // Doctor and days.
    y += 5 * h; // 6470
    h = 280;
    cap(QStringLiteral("主治医の属する医療機関の名称"), { 0, y, 2300, h }, 6);
    field(QStringLiteral("txtIn78"), { 2300, y, 4700, h }, 8);
    cap(QStringLiteral("主治医の氏名"), { 0, y + h, 2300, h }, 6);
    field(QStringLiteral("txtIn79"), { 2300, y + h, 4700, h }, 8);
    cap(QStringLiteral("主治医への直近報告年月日"), { 0, y + 2 * h, 2300, h }, 6);
    field(QStringLiteral("txtIn80"), { 2300, y + 2 * h, 4700, h }, 8);
    cap(QStringLiteral("実日数"), { 0, y + 3 * h, 800, h }, 7);
    const QStringList dayCaps { QStringLiteral("保険"), QStringLiteral("公費①"), QStringLiteral("公費②") };
    for (int k = 0; k < 3; ++k) {
        // The step is the sum of one group: 700 for the caption, 1066 for the number and 300 for
        // the unit make 2066.
        const double x = 800 + k * 2066.0;
        cap(dayCaps[k], { x, y + 3 * h, 700, h }, 7);
        field(QStringLiteral("txtIn%1").arg(73 + k), { x + 700, y + 3 * h, 1066, h }, 9, Qt::AlignRight);
        cap(QStringLiteral("日"), { x + 1766, y + 3 * h, 300, h }, 7, Qt::AlignHCenter, false);
    }

    // The calendar's day cells.
    for (int cell = 1; cell <= 35; ++cell) {
        // Cells are numbered along the rows, seven to a row: cell 9 is the second cell of the
        // second row. drawCalendar turns a day into a position with the same sum, so day 9 is
        // marked in cell 9 whatever weekday it is.
        const double x = kCalLeft + ((cell - 1) % 7) * kCalCellW;
        const double yy = kCalTop + ((cell - 1) / 7) * kCalCellH;
        Label* frame = d->addLabel(QStringLiteral("frmC%1").arg(cell), {}, { x, yy, kCalCellW, kCalCellH });
        frame->border = kMeisaiFrame;
        Label* l = label(QStringLiteral("lblC%1").arg(cell, 2, 10, QLatin1Char('0')),
            { x + 15, yy + 5, 190, 150 }, 6, Qt::AlignLeft);
        l->verticalAlignment = VAlign::Top;
    }

    // The table has fixed limits of its own, from 7600 to 13960. The doctor and day rows above end
    // at 6470 + 4 × 280 = 7590, and the amounts below start at 14000.
    buildFeeTable(d);

    // Amounts, reduction, information targets, 特記事項, remarks.
    y = 14000;
    h = 260;
    const QStringList claimCaps { QStringLiteral("保険"), QStringLiteral("公費①"), QStringLiteral("公費②") };
    for (int k = 0; k < 3; ++k) {
        const double yy = y + k * h;
        // The numbers are not consecutive: 84 and 85 are for the insurance, 88 to 91 for the two
        // public payers, and 86 and 87 between them belong to the 基本 line further down.
        const int claim = k == 0 ? 84 : (k == 1 ? 88 : 90);
        const int burden = k == 0 ? 85 : (k == 1 ? 89 : 91);
        cap(claimCaps[k], { 0, yy, 600, h }, 7);
        cap(QStringLiteral("請求"), { 600, yy, 450, h }, 7);
        field(QStringLiteral("txtIn%1").arg(claim), { 1050, yy, 1300, h }, 10, Qt::AlignRight, true,
            kMeisaiGothic);
        cap(QStringLiteral("円"), { 2350, yy, 200, h }, 7, Qt::AlignHCenter, false);
        cap(QStringLiteral("負担金額"), { 2550, yy, 650, h }, 7);
        field(QStringLiteral("txtIn%1").arg(burden), { 3200, yy, 1200, h }, 10, Qt::AlignRight, true,
            kMeisaiGothic);
        cap(QStringLiteral("円"), { 4400, yy, 200, h }, 7, Qt::AlignHCenter, false);
    }
    {
        cap(QStringLiteral("減額"), { 0, y + 3 * h, 600, h }, 7);
        Label* frame = d->addLabel(QStringLiteral("frmGengaku"), {}, { 600, y + 3 * h, 4000, h });
        frame->border = kMeisaiFrame;
        field(QStringLiteral("txtIn111"), { 650, y + 3 * h, 700, h }, 9, Qt::AlignRight, false);
        const QStringList units { QStringLiteral("割"), QStringLiteral("円"), QStringLiteral("免除"),
            QStringLiteral("支払猶予") };
        const double xs[] = { 1400, 1700, 2200, 2800 };
        const double ws[] = { 250, 250, 450, 700 };
        for (int k = 0; k < 4; ++k) {
            const QRectF r { xs[k], y + 3 * h + 30, ws[k], h - 60 };
            cap(units[k], r, 7, Qt::AlignHCenter, false);
            circle(QStringLiteral("ShpC%1").arg(k + 1, 2, 10, QLatin1Char('0')), r);
        }
    }
    // 基本 (months before April 2004 only).
    {
        const double yy = y + 4 * h;
        Label* a = cap(QStringLiteral("基本"), { 0, yy, 600, h }, 7);
        // Renamed and registered so that formatDetail can show or hide these captions with their
        // two fields by month. The map is keyed by the new name, so the renaming has to come
        // first.
        a->name = QStringLiteral("lblKihon1");
        labels_.insert(a->name, a);
        field(QStringLiteral("txtIn86"), { 600, yy, 1300, h }, 9, Qt::AlignRight, false);
        Label* b = cap(QStringLiteral("×"), { 1900, yy, 250, h }, 7, Qt::AlignHCenter, false);
        b->name = QStringLiteral("lblKihon2");
        labels_.insert(b->name, b);
        field(QStringLiteral("txtIn87"), { 2150, yy, 700, h }, 9, Qt::AlignRight, false);
        Label* c = cap(QStringLiteral("円　　　日"), { 2850, yy, 900, h }, 7, Qt::AlignLeft, false);
        c->name = QStringLiteral("lblKihon3");
        labels_.insert(c->name, c);
    }
    cap(QStringLiteral("情報提供先"), { 4700, y, 4400, 220 }, 6);
    for (int k = 1; k <= 3; ++k) {
        const double yy = y + 220 + (k - 1) * 290.0;
        Label* l = label(
            QStringLiteral("lblJouhouTeikyousaki%1").arg(k), { 4700, yy, 1300, 290 }, 7, Qt::AlignLeft);
        // A first caption for an empty target. formatDetail sets it again on each page, according
        // to whether the target's text is there.
        l->text = MeisaiInfoTargetCaption(k, false);
        field(QStringLiteral("txtJouhouTeikyousaki%1").arg(k), { 6000, yy, 3100, 290 }, 7);
    }
    cap(QStringLiteral("特記事項"), { 9150, y, W - 9150, 220 }, 6);
    // This block reaches down to 14000 + 220 + 1620 = 15840, past the top of the lower blocks at
    // 15320. Those end at 9100, left of this one, so they do not meet.
    block(QStringLiteral("txtTokkiMark"), { 9150, y + 220, W - 9150, 1620 }, 7);
    y = 15320; // details and remarks below the amounts
    const double lowH = kDetailHeight - y;
    cap(QStringLiteral("特記事項"), { 0, y, 600, lowH }, 6);
    block(QStringLiteral("txtIn83"), { 600, y, 4000, lowH }, 7);
    cap(QStringLiteral("備考"), { 4700, y, 400, lowH }, 7);
    block(QStringLiteral("txtIn92"), { 5100, y, 4000, lowH }, 7);

    // Formatting fills the controls before the section is printed, and the calendar marks are
    // drawn once it has been. Both read the same row_, so it must not be replaced between the two.
    d->onFormat = [this] { formatDetail(); };
    d->onAfterPrint = [this] { drawCalendar(); };
}

// Fits the list of fee lines into two halves side by side and creates the boxes that carry their
// item ids. The height between the fixed limits is shared out among the rows, so more lines give
// lower rows and never a longer table.
void rptMeisaiH2804::buildFeeTable(Section* d)
{
    const QList<MeisaiFeeRow> rows = MeisaiFeeRows();
    // Rounds up, so with an odd count the left half holds the extra line. The present list gives
    // 104 rows, so 52 to a half, each about 118 twips high.
    const int perColumn = (int(rows.size()) + 1) / 2;
    constexpr double top = 7600;
    constexpr double headH = 200;
    const double rowH = (13960 - top - headH) / perColumn;
    constexpr double colW = 5350;
    // Caption, price, count, amount, public expense 1 and 2.
    constexpr double xs[] = { 0, 2550, 3130, 3410, 4100, 4720, 5340 };
    const QStringList heads { QStringLiteral("項　　目"), QStringLiteral("単価(円)"), QStringLiteral("回数"),
        QStringLiteral("金額(円)"), QStringLiteral("公費①"), QStringLiteral("公費②") };
    for (int c = 0; c < 2; ++c) {
        const double x0 = c * colW;
        for (int k = 0; k < 6; ++k) {
            Label* h = d->addLabel(QStringLiteral("lblFeeHead%1%2").arg(c).arg(k), heads[k],
                { x0 + xs[k], top, xs[k + 1] - xs[k], headH }, Font { kMeisaiMincho, 6, false });
            h->alignment = Qt::AlignHCenter;
            h->verticalAlignment = VAlign::Middle;
            h->wordWrap = false;
            h->border = kMeisaiFrame;
        }
        const double bottom = top + headH + perColumn * rowH;
        for (int k = 0; k <= 6; ++k)
            d->addLine(
                QStringLiteral("linFeeV%1%2").arg(c).arg(k), x0 + xs[k], top + headH, x0 + xs[k], bottom);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const MeisaiFeeRow& row = rows[r];
        const double x0 = (r / perColumn) * colW;
        const double y = top + headH + (r % perColumn) * rowH;
        d->addLine(QStringLiteral("linFeeH%1").arg(r), x0, y + rowH, x0 + xs[6], y + rowH, 0.5);
        Label* c = d->addLabel(QStringLiteral("lblFee%1").arg(r), row.caption,
            { x0 + 30, y, xs[1] - 40, rowH }, Font { kMeisaiMincho, 5.5, false });
        // A long name is set smaller rather than cut.
        canvas().font = c->fontValue;
        // Tries sizes on the canvas from 5.5 down in steps of 0.25 and stops at 4.5 at the latest.
        // A name still too wide then is left at 4.5.
        while (canvas().measureText(c->text).width() > c->width && canvas().font.size > 4.5)
            canvas().font.size -= 0.25;
        c->fontValue.size = canvas().font.size;
        c->verticalAlignment = VAlign::Middle;
        c->wordWrap = false;
        // In the order of the columns after the caption, so entry k belongs between xs[k + 1] and
        // xs[k + 2].
        const int ids[] = { row.price, row.count, row.amount, row.pub1, row.pub2 };
        for (int k = 0; k < 5; ++k) {
            if (ids[k] == 0)
                continue;
            const QString name = QStringLiteral("txtIn%1").arg(ids[k], 5, 10, QLatin1Char('0'));
            TextBox* t = d->addTextBox(name, {}, { x0 + xs[k + 1] + 20, y, xs[k + 2] - xs[k + 1] - 50, rowH },
                Font { kMeisaiGothic, 6, false });
            t->alignment = Qt::AlignRight;
            t->verticalAlignment = VAlign::Middle;
            t->wordWrap = false;
            t->outputFormat = MeisaiItemFormat(ids[k]);
            fields_.insert(name, t);
            // Remembers which items the form has a box for. resolveSlots turns this list into
            // pointers, and formatDetail walks those, not the statement's own items.
            itemIds_.push_back(ids[k]);
        }
    }
}

void rptMeisaiH2804::reportStart()
{
    acrA4_Base::reportStart();
    // The notes are emptied here, before dataInitialize and the pages add to them. Clearing them
    // any later would lose the list of statements that are too old.
    notes_ = {};
    // A run fits its texts afresh (a test may narrow a box between runs).
    symbolSizes_.clear();
    stationSizes_.clear();
    const double used = pageSettings().topMargin + kDetailHeight;
    // Takes up what is left under the section except 5 twips, so the printable height is slightly
    // more than the detail and rounding does not push it onto a second page. On a page that is too
    // short the margin is 0, not negative.
    pageSettings().bottomMargin = std::max(0.0, pageSize().height() - used - 5);
}

// Settles which statements are printed and in what order, reading just id, month and name. The
// full rows are loaded later, one at a time, by fetchData.
void rptMeisaiH2804::dataInitialize()
{
    order_.clear();
    next_ = 0;
    // Without ids there would be nothing between the brackets of IN (), which is not valid SQL;
    // the run simply has no pages.
    if (ids_.isEmpty())
        return;
    QList<Value> params;
    const QString marks = dao::InListMarks(ids_, params);
    try {
        // The marks stand for the ids held in params, so both must come from the same InListMarks
        // call. The closing w.id settles ties, which keeps the order the same from run to run.
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT w.id, w.f02, w.f18 ") + kMeisaiJoin
                + QStringLiteral("WHERE w.id IN (") + marks
                + QStringLiteral(") ORDER BY w.f05, w.f06, w.med_insr_nm, w.f02, m.pat_knm, w.id"),
            dao::dbOpenSnapshot, 0, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            const Value month = rs->value(1);
            const std::optional<DateTime> m = month.isDate() ? month.toDate() : std::nullopt;
            // A month that is missing or not a date fails this test as well, so such a statement
            // is noted as too old and not printed.
            if (m && m->date() >= kMeisaiFormFrom) {
                order_.push_back(qint32(rs->value(0).toInt()));
                continue;
            }
            const QString name = rs->value(2).isNull() ? QString() : rs->value(2).toString();
            // The trimming removes the joining blank when the statement has no name.
            notes_.tooOld.push_back(
                (name + u' ' + FormatWareki(month, QStringLiteral("ggge年m月"))).trimmed());
        }
    } catch (const std::exception& e) {
        // order_ may be partly filled when the reading fails halfway. fetchData looks at the fault
        // first, so that part is not printed.
        notes_.fault = db::DbFaultOf(e).message;
    }
}

// Replaces row_, items_ and month_ with those of one statement. Answers false, leaving the former
// data alone, when the row is no longer there; database errors are thrown and caught in fetchData.
bool rptMeisaiH2804::loadStatement(qint32 id)
{
    auto rs
        = db_.OpenRecordset(QStringLiteral("SELECT w.*, m.pat_knm, m_pvd.pref_no, m_pvd.svc00_station_cd ")
                + kMeisaiJoin + QStringLiteral("WHERE w.id = ?"),
            dao::dbOpenSnapshot, 0, { Value(id) });
    if (rs->Eof())
        return false;
    // The query is the same for every statement: its column names are
    // lowered once.
    if (rowNames_.size() != rs->fieldCount()) {
        rowNames_.clear();
        // Lowered so that lookups such as pat_knm work however the database spells its column
        // names. QHash would treat another case as another key.
        for (int i = 0; i < rs->fieldCount(); ++i)
            rowNames_.push_back(rs->fieldName(i).toLower());
    }
    row_.clear();
    for (int i = 0; i < rs->fieldCount(); ++i)
        row_.insert(rowNames_[i], rs->value(i));
    // Emptied before filling, as otherwise an item that this statement lacks would print the
    // amount of the one before.
    items_.clear();
    auto items = db_.OpenRecordset(QStringLiteral("SELECT itemid, itemvalue FROM med_meisai WHERE id = ?"),
        dao::dbOpenSnapshot, 0, { Value(id) });
    for (; !items->Eof(); items->MoveNext())
        items_.insert(int(items->value(0).toInt()), items->value(1));
    const Value month = row_.value(QStringLiteral("f02"));
    const std::optional<DateTime> m = month.isDate() ? month.toDate() : std::nullopt;
    // An invalid date stands for no month; the test for the 基本 fields checks for it before
    // comparing.
    month_ = m ? m->date() : QDate();
    return true;
}

// Loads the next statement that still exists; one deleted since the sorting is skipped and leaves
// no blank page. eof starts as true, so a fault, an exception or the end of the list all finish
// the run without further handling.
void rptMeisaiH2804::fetchData(bool& eof)
{
    eof = true;
    if (!notes_.fault.isEmpty())
        return;
    try {
        while (next_ < order_.size()) {
            // The position moves on before the loading, so a statement that is gone or fails is
            // not tried again.
            if (loadStatement(order_[next_++])) {
                eof = false;
                return;
            }
        }
    } catch (const std::exception& e) {
        notes_.fault = db::DbFaultOf(e).message;
    }
}

QString rptMeisaiH2804::col(const char* name) const
{
    return MeisaiPlainText(row_.value(QLatin1String(name)));
}

QString rptMeisaiH2804::col(const QString& name) const
{
    return MeisaiPlainText(row_.value(name));
}

QString rptMeisaiH2804::dateCol(const char* name, const QString& pattern) const
{
    return FormatWareki(row_.value(QLatin1String(name)), pattern);
}

// Fills the form from row_ and items_. Later steps read what earlier ones wrote: the public
// amounts are shown or hidden by the text already in the boxes, and the target captions and font
// fitting also need their texts set. New columns therefore belong before those steps.
void rptMeisaiH2804::formatDetail()
{
    // Nothing of the last page stays: every field is emptied and every
    // circle hidden first.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        it.value()->text.clear();
    for (auto it = shapes_.cbegin(); it != shapes_.cend(); ++it)
        it.value()->visible = false;
    for (const char* l : { "lblB", "lbl19", "lbl20" })
        setText(QLatin1String(l), {});

    // Items.
    for (const auto& [id, slot] : std::as_const(itemSlots_)) {
        const Value v = items_.value(id);
        if (!v.isNull() && slot)
            *slot = MeisaiFormatted(v, MeisaiItemFormat(id));
    }

    // Records patient and month for the page being formatted. If the run fails later,
    // MeisaiRunInto throws the list away again.
    notes_.printed.push_back({ qint32(row_.value(QStringLiteral("pat_id")).toInt()), month_ });

    // Columns.
    auto column = [this](int n, const QString& format = {}) {
        const auto slot = columnSlots_.constFind(n);
        // The numbers used below must be in kMeisaiColumns. One that is missing stops the run with
        // an error, so it cannot leave a box blank unnoticed.
        if (slot == columnSlots_.cend())
            throw std::logic_error("the statement print has no column " + std::to_string(n));
        const ColumnSlot& c = slot.value();
        const Value v = row_.value(c.column);
        QString text;
        // With a format, real dates go through the Japanese calendar and other values through the
        // ordinary formatting: an amount of 12345 with #,##0 becomes 12,345. Without one, a date
        // prints as yyyy/mm/dd.
        if (!format.isEmpty() && v.isDate())
            text = FormatWareki(v, format);
        else
            text = MeisaiFormatted(v, format);
        if (c.text)
            *c.text = MeisaiZeroAmountText(n, text);
    };
    column(1);
    setText(QStringLiteral("txtIn02"), dateCol("f02", QStringLiteral("gggee年mm月分")));
    for (int n : { 4, 10, 11, 13, 14, 15, 17, 18, 22, 23, 25, 76, 78, 79, 80, 92, 111, 73, 74, 75 })
        column(n);
    column(21, kMeisaiLongDate);
    column(71, kMeisaiLongDate);
    column(72, kMeisaiDateTime);
    column(77, kMeisaiDateTime);
    for (int n : { 84, 85, 86, 87, 88, 89, 90, 91 })
        column(n, kMeisaiAmount);
    column(27, kMeisaiShortDate);
    column(28, kMeisaiShortDate);
    // From here on the column has a number unlike its box's, f125 for txtIn27_2 for instance, so
    // these are joined by hand and not through column().
    setText(QStringLiteral("txtIn27_2"), dateCol("f125", kMeisaiShortDate));
    setText(QStringLiteral("txtIn28_2"), dateCol("f126", kMeisaiShortDate));
    setText(QStringLiteral("txtSeisinSijiKikan1_1"), dateCol("f127", kMeisaiShortDate));
    setText(QStringLiteral("txtSeisinSijiKikan1_2"), dateCol("f128", kMeisaiShortDate));
    setText(QStringLiteral("txtSeisinSijiKikan2_1"), dateCol("f129", kMeisaiShortDate));
    setText(QStringLiteral("txtSeisinSijiKikan2_2"), dateCol("f130", kMeisaiShortDate));
    setText(QStringLiteral("Field2"), col("pat_knm"));
    setText(QStringLiteral("Field1"), col("f95"));
    setText(QStringLiteral("txtIn24"), col("f24"));
    setText(QStringLiteral("txtInKijunKokuji2_1_cd"), col("kijunkokuji2_1_cd"));
    for (const InfoTargetSlot& t : infoTargets_) {
        if (t.text)
            *t.text = col(t.column);
    }

    // 基本 only before April 2004.
    const bool kihon = month_.isValid() && month_ < kMeisaiKihonUntil;
    // The visible state is not reset with the texts at the top, so it is set on every page, both
    // ways. The fields are used without a null check and must have been built under exactly these
    // names.
    for (const char* n : { "txtIn86", "txtIn87" })
        fields_.value(QLatin1String(n))->visible = kihon;
    for (const char* n : { "lblKihon1", "lblKihon2", "lblKihon3" })
        labels_.value(QLatin1String(n))->visible = kihon;

    setText(QStringLiteral("lbl19"), MeisaiSexLabel(col("f19")));
    setText(QStringLiteral("lbl20"), MeisaiEraLabel(dateCol("f20", QStringLiteral("gg")).left(1)));

    const double end = Val(col("f93"));
    // Just a whole number from 1 to 5 picks a circle: 4 shows shpA04 around 4 死亡, while 0, 2.5 or
    // an empty code shows none. Without the whole-number test, 2.5 would be cut to 2 and ring the
    // wrong choice.
    if (end >= 1 && end <= 5 && end == std::trunc(end))
        shapes_.value(QStringLiteral("shpA%1").arg(int(end), 2, 10, QLatin1Char('0')))->visible = true;

    for (int cell = 1; cell <= int(calendarSlots_.size()); ++cell) {
        if (QString* slot = calendarSlots_[std::size_t(cell - 1)])
            *slot = MeisaiCalendarCellText(cell, month_);
    }

    // Worked out before the rate, which needs its kouhi and shaho results as well as the four
    // boxes' texts.
    const MeisaiTopBoxes top
        = MeisaiTopBoxesOf(row_.value(QStringLiteral("f05")), row_.value(QStringLiteral("f06")),
            row_.value(QStringLiteral("f07")), row_.value(QStringLiteral("f08")));
    setText(QStringLiteral("lblTop01"), top.top1);
    setText(QStringLiteral("lblTop02"), top.top2);
    setText(QStringLiteral("lblTop03"), top.top3);
    setText(QStringLiteral("lblTop04"), top.top4);

    const MeisaiRate rate
        = MeisaiRateOf(col("f16"), top.kouhi, top.shaho, db::settings().MeisaishoShahoWariai);
    // 0 means that no printed rate is ringed. Other values must be 1 to 4, since the shape is used
    // without a check and just those four exist.
    if (rate.circle > 0)
        shapes_.value(QStringLiteral("ShpB%1").arg(rate.circle, 2, 10, QLatin1Char('0')))->visible = true;
    setText(QStringLiteral("lblB"), rate.label);

    const std::array<bool, 4> reduction = MeisaiReductionCircles(col("f111"), col("f112"), col("f113"));
    for (int k = 0; k < 4; ++k)
        reductionShapes_[size_t(k)]->visible = reduction[size_t(k)];

    const std::array<QString, 4> diseases = MeisaiDiseaseLines(col("f26"));
    setText(QStringLiteral("txtIn26_1"), diseases[0]);
    setText(QStringLiteral("txtIn26_2"), diseases[1]);
    setText(QStringLiteral("txtIn26_3"), diseases[2]);
    setText(QStringLiteral("txtIn26"), diseases[3]);

    const bool showKouhi = db::settings().KouhiKingakuHyouji;
    auto textOf = [this](const char* name) { return fields_.value(QLatin1String(name))->text; };
    // Compares the formatted texts, so the amount columns must have been written first. Each
    // public amount is judged against the insurance amount in txtIn84, and the public days below
    // against those in txtIn73.
    for (const char* n : { "txtIn88", "txtIn90" })
        fields_.value(QLatin1String(n))->visible = MeisaiKouhiShown(showKouhi, textOf(n), textOf("txtIn84"));
    for (const char* n : { "txtIn74", "txtIn75" })
        fields_.value(QLatin1String(n))->visible = MeisaiKouhiShown(showKouhi, textOf(n), textOf("txtIn73"));

    const std::array<bool, 3> kijun = MeisaiKijunCircles(col("kijunkokuji2_1"));
    for (int k = 0; k < 3; ++k)
        kijunShapes_[size_t(k)]->visible = kijun[size_t(k)];
    setText(QStringLiteral("txtKijunKokuji2_1"), MeisaiKijunText());

    const MeisaiPlaceDead place = MeisaiPlaceDeadOf(col("placedead"));
    TextBox* placeDead = fields_.value(QStringLiteral("txtPlaceDead"));
    placeDead->text = place.text;
    // The size comes with the text and is set on every page, so a smaller one does not carry over
    // to the next statement.
    placeDead->fontValue.size = place.size;

    std::array<QString, 10> tokki;
    for (int k = 0; k < 10; ++k)
        tokki[size_t(k)] = col(tokkiColumns_[size_t(k)]);
    const MeisaiTokki marks = MeisaiTokkiOf(tokki, col("f83"));
    setText(QStringLiteral("txtTokkiMark"), marks.marks);
    setText(QStringLiteral("txtIn83"), marks.details);

    // 記号・番号 at the largest size that fits its box.
    // The size depends only on the text (the box and its face are fixed),
    // so a text fitted on an earlier page takes the size found then.
    TextBox* symbol = fields_.value(QStringLiteral("txtIn17"));
    const QString symbolText = symbol->text;
    auto fittedSymbol = symbolSizes_.constFind(symbolText);
    if (fittedSymbol == symbolSizes_.cend()) {
        canvas().font = symbol->fontValue;
        fittedSymbol = symbolSizes_.insert(symbolText,
            MeisaiFitFontDown(kMeisaiSymbolFontFrom, kMeisaiSymbolFontStep, kMeisaiSymbolFontFloor,
                symbol->width, 50, [this, &symbolText](double size) {
                    // The fitting sets the size itself for each trial, so it does not matter what
                    // size the field still has from the page before; just its typeface is taken
                    // over.
                    canvas().font.size = size;
                    return canvas().measureText(symbolText).width();
                }));
    }
    symbol->fontValue.size = fittedSymbol.value();

    // Joins three periods into one line. Their columns are not in sequence: f29 and f30, then f123
    // and f124, then f135 and f136.
    setText(QStringLiteral("txtTokubetuSijiKetugou"),
        MeisaiCombinedPeriods({ { dateCol("f29", kMeisaiShortDate), dateCol("f30", kMeisaiShortDate) },
            { dateCol("f123", kMeisaiShortDate), dateCol("f124", kMeisaiShortDate) },
            { dateCol("f135", kMeisaiShortDate), dateCol("f136", kMeisaiShortDate) } }));
    setText(QStringLiteral("txtSeisinkaTokubetusijiKetugou"),
        MeisaiCombinedPeriods({ { dateCol("f131", kMeisaiShortDate), dateCol("f132", kMeisaiShortDate) },
            { dateCol("f133", kMeisaiShortDate), dateCol("f134", kMeisaiShortDate) },
            { dateCol("f137", kMeisaiShortDate), dateCol("f138", kMeisaiShortDate) } }));

    setText(QStringLiteral("txtIn03"), MeisaiPrefectureNumber(col("f03"), col("pvd_no"), col("pref_no")));

    for (std::size_t k = 0; k < infoTargets_.size(); ++k) {
        const InfoTargetSlot& t = infoTargets_[k];
        // Depends on whether the target's text is empty, so it must come after the loop that fills
        // these texts from the columns.
        if (t.caption)
            *t.caption = MeisaiInfoTargetCaption(int(k) + 1, !t.text->isEmpty());
    }

    // The station's name likewise: fitted once per text.
    TextBox* station = fields_.value(QStringLiteral("txtIn24"));
    auto fittedStation = stationSizes_.constFind(station->text);
    if (fittedStation == stationSizes_.cend()) {
        // Changes the station box's own font size, which is then stored under the text. On a
        // repeat of the text the fitting is skipped and the stored size replaces whatever the last
        // page left.
        FitFontToWidth(*this, *station, kMeisaiStationFontFrom);
        fittedStation = stationSizes_.insert(station->text, station->fontValue.size);
    }
    station->fontValue.size = fittedStation.value();
    // The canvas is left as the fitting leaves it: in the station's font.
    canvas().font = station->fontValue;
}

// Draws the visit marks straight onto the canvas, over the cells printed before. The column is a
// string with one character for each day, the first for day 1; a string that is too short leaves
// the remaining days unmarked, and anything past 31 is ignored.
void rptMeisaiH2804::drawCalendar()
{
    const QString days = col("f94");
    Canvas& c = canvas();
    c.lineWeight = 1;
    c.lineStyle = LineStyle::Solid;
    // Without a fill the shapes are outlines, so the inner ring of a double circle stays visible
    // and the cell is not painted over.
    c.fillColor.reset();
    // Canvas positions count from the edge of the page, while the cells were placed from the
    // margins, so the margins are added here.
    const double left = pageSettings().leftMargin;
    const double top = pageSettings().topMargin;
    clsHoumonKangoCalendarMark mark;
    for (int d = 1; d <= std::min<qsizetype>(days.size(), 31); ++d) {
        const QString code = days.mid(d - 1, 1);
        if (code == u"0")
            continue;
        mark.SetMarkIndexAsString(code);
        // A code beyond the mark list: the user is told, and the day prints
        // without a mark.
        if (!mark.warning.isEmpty())
            win::MsgBox(mark.warning, win::vbOKOnly | win::vbExclamation);
        const QString symbols = mark.GetMarkList();
        // The centre of the mark. Day 10 gives column 2 and row 1 counted from 0, which is the
        // third cell of the second row, and kMarkX and kMarkY then move from the cell's corner to
        // the mark's centre.
        const double cx = left + kCalLeft + ((d - 1) % 7) * kCalCellW + kMarkX;
        const double cy = top + kCalTop + ((d - 1) / 7) * kCalCellH + kMarkY;
        // The size is the full width, so the circle reaches half of it to each side of the centre.
        auto circle = [&](double size) { c.drawEllipse(cx - size / 2, cy - size / 2, size, size); };
        // A triangle 225 wide and 195 high, nearly equal-sided, centred on its height. y grows
        // downwards, so the tip of the upright one is at the smaller y.
        auto triangle = [&](bool up) {
            const double hw = 225.0 / 2;
            const double hh = 195.0 / 2;
            const double tip = up ? cy - hh : cy + hh;
            const double base = up ? cy + hh : cy - hh;
            c.drawLine(cx, tip, cx - hw, base);
            c.drawLine(cx - hw, base, cx + hw, base);
            c.drawLine(cx + hw, base, cx, tip);
        };
        // A code can stand for several symbols. They share one centre and are drawn over each
        // other; a character not listed below draws nothing.
        for (const QChar ch : symbols) {
            switch (ch.unicode()) {
            case 0x25CB: // ○
                circle(200);
                break;
            case 0x25CE: // ◎
                circle(240);
                circle(160);
                break;
            case 0x25B3: // △
                triangle(true);
                break;
            case 0x25BD: // ▽
                triangle(false);
                break;
            case 0x25C7: // ◇
                c.drawLine(cx, cy - 100, cx + 100, cy);
                c.drawLine(cx + 100, cy, cx, cy + 100);
                c.drawLine(cx, cy + 100, cx - 100, cy);
                c.drawLine(cx - 100, cy, cx, cy - 100);
                break;
            case 0x25A1: // □
                c.drawRect(cx - 80, cy - 80, 160, 160);
                break;
            default:
                break;
            }
        }
    }
}

// Drops the last statement's data but leaves notes_, which the caller reads after the run has
// ended.
void rptMeisaiH2804::reportEnd()
{
    row_.clear();
    items_.clear();
}

// Faults raised by the report itself are kept in the same place as database faults, so there is
// one text to look at afterwards.
void rptMeisaiH2804::error(int number, const QString& description, bool& cancelDisplay)
{
    keepRunFault(notes_.fault, number, description, cancelDisplay);
}

namespace {

// Runs the design and reduces the outcome to 1 for pages handed on, 0 for none and -1 for a
// failure. The design lives just inside the lambda, so its notes are copied out before it goes.
int MeisaiRunInto(dao::Database& db, PageSink& sink, const QList<qint32>& ids, MeisaiPrintNotes* notes,
    const std::function<void()>& undo)
{
    MeisaiPrintNotes out;
    QString fault;
    const int handed = db::RunPageDesign(
        [&] {
            rptMeisaiH2804 design(db, ids);
            DuePagesSink pages(sink, [&design] { return design.printedCount(); });
            const bool ok = design.run(pages);
            out = design.notes();
            return db::PageDesignOutcome { ok, out.fault, pages.handed() };
        },
        QStringLiteral("明細書を作れませんでした。"), &fault);
    const int result = handed < 0 ? -1 : handed > 0 ? 1 : 0;
    if (result < 0) {
        // The text from RunPageDesign takes the place of the design's own. The printed list is
        // emptied because the pages of a failed run do not count, while the statements noted as
        // too old remain.
        out.fault = fault;
        out.printed.clear();
        // May be empty, as for a plain sink; calling an empty std::function would throw.
        if (undo)
            undo();
    }
    if (notes)
        *notes = std::move(out);
    return result;
}

} // namespace

// Appends to a container that may already hold other pages. When the run fails, the pages it added
// are taken off again, so the container ends as it began.
int RunMeisaiReports(
    dao::Database& db, acrA4_Base& container, const QList<qint32>& ids, MeisaiPrintNotes* notes)
{
    ContainerPageSink sink(container);
    const int before = container.pages().count();
    return MeisaiRunInto(db, sink, ids, notes, [&container, before] {
        // Removes from the end until the former count is reached: with 3 pages before and 5 now,
        // two go and the first three are not touched.
        while (container.pages().count() > before)
            container.pages().remove(container.pages().count() - 1);
    });
}

// There is nothing to undo with here: pages handed to the sink before a failure stay there, and
// the caller has to go by the -1.
int RunMeisaiReports(dao::Database& db, PageSink& sink, const QList<qint32>& ids, MeisaiPrintNotes* notes)
{
    return MeisaiRunInto(db, sink, ids, notes, {});
}

} // namespace tvn::medical
