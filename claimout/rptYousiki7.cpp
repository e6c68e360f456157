/*
 * Prints the monthly care-management claim statement as two layers that share one layout. A frame
 * report draws a page with the captions, lines and boxes but no data, and a values report prints
 * just the texts and ovals from form_07 rows, one patient to a detail. The values report first
 * loads its rows, joined with the office and service-code masters, into memory, and its format
 * events then fill the numbered boxes as the pages are built. RunYousiki7Reports makes the frame
 * first, then lays each page of values over a copy of it and hands the result to the caller's
 * sink. Both layers depend on identical coordinates and on control names, whose prefixes decide
 * what is shown and whose numbers decide what is filled.
 */
#include "claimout/rptYousiki7.h"

#include "claimout/CareLevelMarks.h"
#include "claimout/CharBoxesPrint.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Data.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/Value.h"

#include <algorithm>
#include <memory>

namespace tvn::claimout {

using namespace tvn::report;

namespace {

const Font kY7Title { QStringLiteral("ＭＳ 明朝"), 14, true };
const Font kY7Caption { QStringLiteral("ＭＳ 明朝"), 8 };
const Font kY7Small { QStringLiteral("ＭＳ 明朝"), 6.5 };
const Font kY7Value { QStringLiteral("ＭＳ ゴシック"), 10 };
const Font kY7Name { QStringLiteral("ＭＳ ゴシック"), 9 };

// Supplies this sheet's defaults, the 8 point font and centring, so that calls name a font or
// alignment only where they differ.
Label* y7Caption(Section* s, const QString& name, const QString& text, const QRectF& r,
    const Font& font = kY7Caption, Qt::Alignment align = Qt::AlignHCenter)
{
    return AddCaption(s, name, text, r, font, align);
}

constexpr double kY7Width = Yousiki7Layout::kWidth;
constexpr double kR = Yousiki7Layout::kRow;
constexpr double kBox = 280; // a box of the header
constexpr double kDtlBox = 250; // a box of a patient

// The header's rows.
constexpr double kOfficeTop = 1700;
constexpr double kOfficeRow = 300;
// The headings take the last 350 twips of the page header, directly above the first patient. The
// office frame is measured back from here, so a change of header height moves both.
constexpr double kHeadingTop = Yousiki7Layout::kHeaderHeight - 350;

// The columns of a patient.
constexpr double kColNo = 400; // 項番 | the patient
constexpr double kColPatValue = 1500; // captions | values
constexpr double kColDates = 6200; // the patient | the dates
constexpr double kColCalc = 8700; // the dates | the claim

// The fields of the bound rows.
const QStringList kY7Fields { QStringLiteral("grpkey"), QStringLiteral("svc_use_date"),
    QStringLiteral("hokensha_no"), QStringLiteral("futansha_no"), QStringLiteral("pvd_cd"),
    QStringLiteral("unit_price"), QStringLiteral("hihokensha_no"), QStringLiteral("jukyusha_no"),
    QStringLiteral("birthday"), QStringLiteral("stat_level"), QStringLiteral("hihokensha_nm"),
    QStringLiteral("hihokensha_knm"), QStringLiteral("sex"), QStringLiteral("auth_valid_from"),
    QStringLiteral("auth_valid_thru"), QStringLiteral("svc_cd"), QStringLiteral("todokede_date"),
    QStringLiteral("pvd_found"), QStringLiteral("pvd_nm"), QStringLiteral("pvd_zip_code"),
    QStringLiteral("pvd_address"), QStringLiteral("pvd_tel"), QStringLiteral("pts_state"),
    QStringLiteral("svc_pts") };

// What the units of a code are: found with a number, missing from the
// master, null, or an empty text.
enum PtsState { PtsFound = 0, PtsMissing = 1, PtsNull = 2, PtsEmpty = 3 };

// Makes the box without text; the fill methods look it up by name later. The name has to begin
// with "txt", or showParts would treat the box as part of the printed form.
TextBox* value(Section* s, const QString& name, const QRectF& r, const Font& font = kY7Value,
    Qt::Alignment align = Qt::AlignLeft)
{
    TextBox* t = s->addTextBox(name, QString(), r, font);
    t->alignment = align;
    t->verticalAlignment = VAlign::Middle;
    t->wordWrap = false;
    return t;
}

void cell(Section* s, const QString& name, const QRectF& r, double weight = 1)
{
    Shape* c = s->addShape(name, ShapeKind::Rectangle, r);
    c->weight = weight;
}

// A date's era name, era year, month and day; empty texts for no date.
struct EraParts {
    QString era, year, month, day;
};
// Also gives empty texts for a date that belongs to no era. March 2015 gives 平成, 27 and 3, so the
// year is the era year and not 2015.
EraParts eraParts(const Value& v)
{
    const std::optional<DateTime> d = v.toDate();
    const Era* era = d ? eraOf(d->date()) : nullptr;
    if (!era)
        return {};
    return { era->name, QString::number(eraYear(d->date())), QString::number(d->date().month()),
        QString::number(d->date().day()) };
}

// A date of a patient: its era and three pairs of boxes with 年 月 日.
void dateBoxes(Section* d, int era, int first, double left, double top)
{
    // The era box has its own number, apart from the run of the digit boxes, because one date
    // needs one era and six digits. fillDate uses the same two numbers to find them.
    value(d, QStringLiteral("txtDtlInEra%1").arg(era), { left, top, 380, kR }, kY7Caption, Qt::AlignRight);
    double x = left + 400;
    const char* units[] = { "年", "月", "日" };
    for (int i = 0; i < 3; ++i) {
        // Each pair takes two numbers and 400 twips, then 150 for its caption. With first = 26 the
        // year is in boxes 26 and 27, the month in 28 and 29, the day in 30 and 31.
        AddCharBoxes(d, QStringLiteral("txtDtlIn"), first + 2 * i, 2, x, top + 40, 200, kR - 80, kY7Value,
            QStringLiteral("boxDtlIn"));
        x += 400;
        y7Caption(d, QStringLiteral("lblDate%1_%2").arg(first).arg(i), QString::fromUtf8(units[i]),
            { x, top, 150, kR });
        x += 150;
    }
}

// The counterpart of dateBoxes: era and first must be a pair that was given to it, since the boxes
// are found by those numbers. A null date gives empty parts and so leaves the date blank.
void fillDate(Section* d, int era, int first, const Value& v)
{
    const EraParts p = eraParts(v);
    d->find<TextBox>(QStringLiteral("txtDtlInEra%1").arg(era))->text = p.era;
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), first, 2, p.year, true);
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), first + 2, 2, p.month, true);
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), first + 4, 2, p.day, true);
}

// The units shown in the six boxes and counted.
qint64 unitsOf(const Value& state, const Value& pts, QString& shown, bool& right)
{
    right = false;
    switch (int(state.toInt())) {
    case PtsMissing:
        shown = QStringLiteral("データ無し");
        return 0;
    case PtsNull:
        shown = QStringLiteral("NULL");
        return 0;
    case PtsEmpty:
        shown = QStringLiteral("文字数０");
        return 0;
    default:
        right = true;
        // A value that gives no whole number of the 64-bit type counts as 0, and the boxes then
        // show that same 0, so the units printed and the units multiplied agree.
        const qint64 n = WholeNumber<qint64>(Val(pts.toString())).value_or(0);
        shown = QString::number(n);
        return n;
    }
}
} // namespace

// Yen are cut, not rounded: a unit price of 10.21 and 1057 units make 10791.97, which is claimed
// as 10791. The text is turned into Currency before multiplying, so no floating-point product is
// involved.
qint64 Yousiki7Amount(const QString& unitPrice, qint64 units)
{
    const Currency price = ValCur(unitPrice);
    return price.times(Currency::fromInt(units), Rounding::TowardZero).wholePart();
}

// Builds the controls for both reports. Header boxes are numbered txtIn1 to txtIn42 and patient
// boxes txtDtlIn1 to txtDtlIn62; fillHeader and fillDetail address them by these numbers, so
// renumbering here must be matched there.
Yousiki7Layout::Yousiki7Layout(const QString& name)
    : acrA4_Base(name, false)
{
    documentName = QStringLiteral("居宅介護支援介護給付費明細書");
    pageSettings() = PageSettings { 1134, 1134, 0, 0 };
    Section* h = addPageHeader(kHeaderHeight);
    // The header and the detail keep their fixed heights whatever text they get; a section that
    // grew would push the values off the lines of the frame page beneath them.
    h->canGrow = false;
    // The group has no height and prints nothing. It exists to notice a change of grpkey, upon
    // which its footer starts a new page.
    Section* g = addGroupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("grpkey"), 0);
    Section* d = addDetail(kDetailHeight);
    d->canGrow = false;
    Section* gf = groupFooter(g, 0);
    gf->newPage = NewPage::After;
    // An empty footer is still needed, because the values report restarts its item count in the
    // footer's format event.
    addPageFooter(0);

    // The title, the month, the payer and the insurer.
    y7Caption(h, QStringLiteral("lblFormID"), QStringLiteral("様式第七"), { 0, 0, 1500, 250 },
        Font { QStringLiteral("ＭＳ 明朝"), 8.5 }, Qt::AlignLeft);
    y7Caption(h, QStringLiteral("lblTitle"), QStringLiteral("居宅介護支援介護給付費明細書"),
        { 0, 250, kY7Width, 450 }, kY7Title);
    cell(h, QStringLiteral("cellPayer"), { 0, 800, 1600, 420 });
    y7Caption(h, QStringLiteral("lblPayer"), QStringLiteral("公費負担者番号"), { 0, 800, 1600, 420 });
    // Adds txtIn1 to txtIn8. Frames named "boxIn" come with the text boxes and belong to the form,
    // so the two can be shown separately.
    AddCharBoxes(h, QStringLiteral("txtIn"), 1, 8, 1600, 800, kBox, 420, kY7Value, QStringLiteral("boxIn"));
    // The era of the month prints with the values (its name follows the month).
    value(h, QStringLiteral("txtInEra"), { 5200, 800, 580, 420 }, kY7Caption, Qt::AlignRight);
    AddCharBoxes(h, QStringLiteral("txtIn"), 9, 2, 5800, 800, kBox, 420, kY7Value, QStringLiteral("boxIn"));
    y7Caption(h, QStringLiteral("lblYear"), QStringLiteral("年"), { 6360, 800, 240, 420 });
    AddCharBoxes(h, QStringLiteral("txtIn"), 11, 2, 6600, 800, kBox, 420, kY7Value, QStringLiteral("boxIn"));
    y7Caption(h, QStringLiteral("lblMonth"), QStringLiteral("月分"), { 7160, 800, 500, 420 });
    cell(h, QStringLiteral("cellInsurer"), { 0, 1220, 1600, 420 });
    y7Caption(h, QStringLiteral("lblInsurer"), QStringLiteral("保険者番号"), { 0, 1220, 1600, 420 });
    AddCharBoxes(h, QStringLiteral("txtIn"), 13, 6, 1600, 1220, kBox, 420, kY7Value, QStringLiteral("boxIn"));

    // The office.
    const double officeBottom = kHeadingTop - 50;
    cell(h, QStringLiteral("cellOffice"), { 0, kOfficeTop, kY7Width, officeBottom - kOfficeTop }, 2);
    y7Caption(h, QStringLiteral("lblOffice"), QStringLiteral("居宅介護\n支援\n事業者"),
        { 0, kOfficeTop, 600, officeBottom - kOfficeTop }, kY7Small);
    h->addLine(QStringLiteral("linOfficeV"), 600, kOfficeTop, 600, officeBottom);
    h->addLine(QStringLiteral("linOfficeV2"), 1600, kOfficeTop, 1600, officeBottom);
    double y = kOfficeTop;
    y7Caption(h, QStringLiteral("lblOfficeNo"), QStringLiteral("事業所番号"), { 600, y, 1000, kOfficeRow });
    AddCharBoxes(
        h, QStringLiteral("txtIn"), 19, 10, 1600, y, kBox, kOfficeRow, kY7Value, QStringLiteral("boxIn"));
    y += kOfficeRow;
    h->addLine(QStringLiteral("linOffice1"), 600, y, kY7Width, y);
    y7Caption(h, QStringLiteral("lblOfficeNm"), QStringLiteral("事業所名称"), { 600, y, 1000, kOfficeRow });
    value(h, QStringLiteral("txtIn29"), { 1680, y, kY7Width - 1760, kOfficeRow }, kY7Name);
    y += kOfficeRow;
    h->addLine(QStringLiteral("linOffice2"), 600, y, kY7Width, y);
    y7Caption(h, QStringLiteral("lblAddress"), QStringLiteral("所在地"), { 600, y, 1000, 2 * kOfficeRow });
    y7Caption(h, QStringLiteral("lblZip"), QStringLiteral("〒"), { 1620, y, 250, kOfficeRow });
    // The postal code is one run of seven numbers, 30 to 36, split in two for the printed dash.
    // Three boxes of 230 from 1870 end at 2560, where the dash stands, and the other four begin
    // 200 further on.
    AddCharBoxes(h, QStringLiteral("txtIn"), 30, 3, 1870, y + 20, 230, kOfficeRow - 40, kY7Value,
        QStringLiteral("boxIn"));
    y7Caption(h, QStringLiteral("lblZipDash"), QStringLiteral("－"), { 2560, y, 200, kOfficeRow });
    AddCharBoxes(h, QStringLiteral("txtIn"), 33, 4, 2760, y + 20, 230, kOfficeRow - 40, kY7Value,
        QStringLiteral("boxIn"));
    value(h, QStringLiteral("txtIn37"), { 1680, y + kOfficeRow, kY7Width - 1760, kOfficeRow }, kY7Name);
    y += 2 * kOfficeRow;
    h->addLine(QStringLiteral("linOffice3"), 600, y, kY7Width, y);
    y7Caption(h, QStringLiteral("lblTel"), QStringLiteral("連絡先\n電話番号"),
        { 600, y, 1000, officeBottom - y }, kY7Small);
    value(h, QStringLiteral("txtIn38"), { 1680, y, 3100, officeBottom - y }, kY7Name);
    y7Caption(h, QStringLiteral("lblUnitPrice"), QStringLiteral("単位数単価\n（円/単位）"),
        { 4900, y, 1800, officeBottom - y });
    // Four boxes hold the price in hundredths, so the decimal point is a fixed mark and not a
    // character of the value. The mark is 140 wide and starts at 7290, which centres it on 7360,
    // the border of the second and third box.
    AddCharBoxes(h, QStringLiteral("txtIn"), 39, 4, 6800, y + 20, kBox, officeBottom - y - 40, kY7Value,
        QStringLiteral("boxIn"));
    // The decimal point between the second and the third box.
    y7Caption(h, QStringLiteral("lblPoint"), QStringLiteral("▲"),
        { 6800 + 2 * kBox - 70, officeBottom - 170, 140, 150 }, Font { QStringLiteral("ＭＳ 明朝"), 5 });

    // The headings of the patients.
    cell(h, QStringLiteral("cellHeading"), { 0, kHeadingTop, kY7Width, kHeaderHeight - kHeadingTop }, 2);
    y7Caption(h, QStringLiteral("lblNo1"), QStringLiteral("項"), { 0, kHeadingTop, kColNo, 175 });
    y7Caption(h, QStringLiteral("lblNo2"), QStringLiteral("番"), { 0, kHeadingTop + 175, kColNo, 175 });
    y7Caption(h, QStringLiteral("lblInsured"), QStringLiteral("被保険者"),
        { kColNo, kHeadingTop, kColCalc - kColNo, 350 });
    y7Caption(h, QStringLiteral("lblCalc"), QStringLiteral("請求計算"),
        { kColCalc, kHeadingTop, kY7Width - kColCalc, 350 });
    h->addLine(QStringLiteral("linHeadV1"), kColNo, kHeadingTop, kColNo, kHeaderHeight);
    h->addLine(QStringLiteral("linHeadV2"), kColCalc, kHeadingTop, kColCalc, kHeaderHeight);

    // One patient: six rows.
    cell(d, QStringLiteral("cellPatient"), { 0, 0, kY7Width, kDetailHeight }, 2);
    // The item number is one cell as high as the whole patient. The horizontal lines below
    // therefore start at kColNo and not at the left edge.
    value(d, QStringLiteral("txtDtlIn62"), { 0, 0, kColNo, kDetailHeight }, kY7Value, Qt::AlignHCenter);
    for (const double x : { kColNo, kColPatValue, kColDates, kColCalc })
        d->addLine(QStringLiteral("linDtlV%1").arg(int(x)), x, 0, x, kDetailHeight);
    for (int r = 1; r < 6; ++r)
        d->addLine(QStringLiteral("linDtlH%1").arg(r), kColNo, r * kR, kY7Width, r * kR);
    const char* rows[]
        = { "被保険者番号", "公費受給者番号", "（フリガナ）", "氏名", "生年月日", "要介護状態区分" };
    for (int r = 0; r < 6; ++r)
        y7Caption(d, QStringLiteral("lblDtl%1").arg(r + 1), QString::fromUtf8(rows[r]),
            { kColNo, r * kR, kColPatValue - kColNo, kR }, r == 5 ? kY7Small : kY7Caption);
    // Boxes 1 to 10 take the insured person's number, and the next call takes 11 to 17 for the
    // recipient's number.
    AddCharBoxes(d, QStringLiteral("txtDtlIn"), 1, 10, kColPatValue, 0, kDtlBox, kR, kY7Value,
        QStringLiteral("boxDtlIn"));
    AddCharBoxes(d, QStringLiteral("txtDtlIn"), 11, 7, kColPatValue, kR, kDtlBox, kR, kY7Value,
        QStringLiteral("boxDtlIn"));
    y7Caption(d, QStringLiteral("lblSex"), QStringLiteral("性別"), { 3400, kR, 500, kR });
    AddChoices(d, QStringLiteral("lblSexChoice"), { QStringLiteral("１．男"), QStringLiteral("２．女") },
        { QStringLiteral("malDtlIn10"), QStringLiteral("malDtlIn11") }, 3950, kR, kR, kY7Caption);
    value(d, QStringLiteral("txtDtlIn24"), { kColPatValue + 80, 2 * kR, kColDates - kColPatValue - 160, kR },
        kY7Name);
    value(d, QStringLiteral("txtDtlIn25"), { kColPatValue + 80, 3 * kR, kColDates - kColPatValue - 160, kR },
        kY7Value);
    // The ovals malDtlIn1 to malDtlIn3 follow the order of the captions, and fillDetail picks them
    // by the era's letter.
    AddChoices(d, QStringLiteral("lblBirthEra"),
        { QStringLiteral("明治"), QStringLiteral("大正"), QStringLiteral("昭和") },
        { QStringLiteral("malDtlIn1"), QStringLiteral("malDtlIn2"), QStringLiteral("malDtlIn3") },
        kColPatValue + 40, 4 * kR, kR, kY7Caption);
    double x = 3500;
    const char* units[] = { "年", "月", "日" };
    for (int i = 0; i < 3; ++i) {
        // Each pair is 480 wide with 220 for its caption, so the year starts at 3500, the month at
        // 4200 and the day at 4900, in boxes 18, 20 and 22 onwards.
        AddCharBoxes(d, QStringLiteral("txtDtlIn"), 18 + 2 * i, 2, x, 4 * kR + 40, 240, kR - 80, kY7Value,
            QStringLiteral("boxDtlIn"));
        x += 480;
        y7Caption(
            d, QStringLiteral("lblBirth%1").arg(i), QString::fromUtf8(units[i]), { x, 4 * kR, 200, kR });
        x += 220;
    }
    // The six ovals are numbered 4 to 9 without a gap, because fillDetail adds the care-level mark
    // to 4.
    AddChoices(d, QStringLiteral("lblLevel"),
        { QStringLiteral("要支援"), QStringLiteral("１"), QStringLiteral("２"), QStringLiteral("３"),
            QStringLiteral("４"), QStringLiteral("５") },
        { QStringLiteral("malDtlIn4"), QStringLiteral("malDtlIn5"), QStringLiteral("malDtlIn6"),
            QStringLiteral("malDtlIn7"), QStringLiteral("malDtlIn8"), QStringLiteral("malDtlIn9") },
        kColPatValue + 40, 5 * kR, kR, kY7Caption);

    // The dates: the certification period and the day of the notification.
    y7Caption(d, QStringLiteral("lblValid"), QStringLiteral("認定有効期間"),
        { kColDates, 0, kColCalc - kColDates, kR });
    // The three dates use boxes 26 to 31, 32 to 37 and 38 to 43; the last argument but two is the
    // first number of each run.
    dateBoxes(d, 1, 26, kColDates + 40, kR);
    y7Caption(d, QStringLiteral("lblFrom"), QStringLiteral("から"), { kColCalc - 380, kR, 360, kR });
    dateBoxes(d, 2, 32, kColDates + 40, 2 * kR);
    y7Caption(d, QStringLiteral("lblThru"), QStringLiteral("まで"), { kColCalc - 380, 2 * kR, 360, kR });
    y7Caption(d, QStringLiteral("lblNotified"), QStringLiteral("居宅サービス計画作成依頼届出年月日"),
        { kColDates, 3 * kR, kColCalc - kColDates, kR }, kY7Small);
    dateBoxes(d, 3, 38, kColDates + 40, 4 * kR);

    // The claim: the service code, its units and the amount.
    const char* calc[] = { "サービスコード", "単位数", "請求金額" };
    // Captions and boxes alternate over the six rows: the code has its caption in row 0 and boxes
    // 44 to 49 in row 1, the units use rows 2 and 3 with 50 to 55, the amount rows 4 and 5 with 56
    // to 61.
    for (int i = 0; i < 3; ++i) {
        y7Caption(d, QStringLiteral("lblCalc%1").arg(i), QString::fromUtf8(calc[i]),
            { kColCalc, 2 * i * kR, kY7Width - kColCalc, kR });
        AddCharBoxes(d, QStringLiteral("txtDtlIn"), 44 + 6 * i, 6, kColCalc, (2 * i + 1) * kR, kDtlBox, kR,
            kY7Value, QStringLiteral("boxDtlIn"));
    }
}

// Splits the controls by name: "txt" and "mal" are values, everything else is form. A new control
// must follow these prefixes to land on the right layer.
void Yousiki7Layout::showParts(bool values, bool form)
{
    for (Section* s : sections())
        for (const auto& c : s->controls()) {
            const QString n = c->name.toLower();
            c->visible = n.startsWith(u"txt") || n.startsWith(u"mal") ? values : form;
        }
    // The ovals show when a row marks them.
    for (Section* s : sections())
        for (const auto& c : s->controls())
            if (c->name.startsWith(u"mal"))
                c->visible = false;
}

rptYousiki7::rptYousiki7()
    : Yousiki7Layout(QStringLiteral("rptYousiki7"))
{
    // Formatting fills the patient before the engine has settled which page it goes on, so
    // everything except the item number can be set here.
    detail()->onFormat = [this] { fillDetail(); };
    // The item number is given when the patient's place is known: a patient
    // that does not fit below the fifth moves to the next page after the
    // page footer restarted the count, and takes the number of that page.
    detail()->onBeforePrint = [this] {
        // Lets a patient be numbered once only: fillDetail sets the flag when it has filled a row,
        // and the first print of that row uses it up.
        if (!numberPending_)
            return;
        numberPending_ = false;
        ++kouban_;
        detail()->find<TextBox>(QStringLiteral("txtDtlIn62"))->text = QString::number(kouban_);
    };
    // With switch 0 the items count from 1 on each page. With any other value the count runs on
    // from page to page.
    pageFooter()->onFormat = [this] {
        if (koubanSw_ == 0)
            kouban_ = 0;
    };
    // Every group begins a page: the page header takes the boxes of the
    // group's first row.
    pageHeader()->onFormat = [this] {
        // The setting can only hide the label here. Where showParts has already hidden it, because
        // the form is not part of this report, it must stay hidden, hence the test of its present
        // state.
        if (Control* c = pageHeader()->control(QStringLiteral("lblFormID")))
            c->visible = c->visible && db::settings().PrintFormID != 0;
        fillHeader();
    };
}

void rptYousiki7::fillHeader()
{
    Section* h = pageHeader();
    // The same controls serve all pages, so they are emptied first; otherwise an office missing
    // from the master would print under the name and address of the previous one. The prefix also
    // covers txtInEra.
    for (const auto& c : h->controls())
        if (c->kind() == ControlKind::TextBox && c->name.startsWith(u"txtIn"))
            static_cast<TextBox*>(c.get())->text.clear();
    if (!recordSource() || recordSource()->eof())
        return;
    const auto f = [this](const char* name) { return fields().value(QLatin1String(name)); };
    FillCharBoxes(h, QStringLiteral("txtIn"), 1, 8, TextOf(f("futansha_no")), false);
    const EraParts month = eraParts(f("svc_use_date"));
    h->find<TextBox>(QStringLiteral("txtInEra"))->text = month.era;
    FillCharBoxes(h, QStringLiteral("txtIn"), 9, 2, month.year, true);
    FillCharBoxes(h, QStringLiteral("txtIn"), 11, 2, month.month, true);
    FillCharBoxes(h, QStringLiteral("txtIn"), 13, 6, TextOf(f("hokensha_no")), false);
    FillCharBoxes(h, QStringLiteral("txtIn"), 19, 10, TextOf(f("pvd_cd")), true);
    // An office without a master row still prints its number, taken from the claim row, while its
    // name, address and telephone stay blank.
    if (f("pvd_found").toBool()) {
        h->find<TextBox>(QStringLiteral("txtIn29"))->text = TextOf(f("pvd_nm"));
        // Without the hyphen "123-4567" gives seven digits, which go into boxes 30 to 36 as one
        // run; the dash between the two parts is already on the form.
        QString zip = TextOf(f("pvd_zip_code"));
        zip.remove(u'-');
        FillCharBoxes(h, QStringLiteral("txtIn"), 30, 7, zip, true);
        h->find<TextBox>(QStringLiteral("txtIn37"))->text = TextOf(f("pvd_address"));
        h->find<TextBox>(QStringLiteral("txtIn38"))->text = TextOf(f("pvd_tel"));
    }
    // A price of 10.21 becomes 1021, two digits on each side of the printed decimal mark. Anything
    // beyond the second decimal is cut.
    const Currency price = ValCur(TextOf(f("unit_price")));
    FillCharBoxes(h, QStringLiteral("txtIn"), 39, 4,
        QString::number(price.mulDiv(100, 1, Rounding::TowardZero).wholePart()), true);
}

void rptYousiki7::fillDetail()
{
    Section* d = detail();
    // Clears what the previous patient left, including the item number and the ovals, since the
    // code below only ever switches ovals on.
    for (const auto& c : d->controls()) {
        if (c->kind() == ControlKind::TextBox && c->name.startsWith(u"txtDtlIn"))
            static_cast<TextBox*>(c.get())->text.clear();
        if (c->name.startsWith(u"malDtlIn"))
            c->visible = false;
    }
    // Cleared before the early return, so that a detail without a row takes no item number.
    numberPending_ = false;
    if (!recordSource() || recordSource()->eof())
        return;
    const auto f = [this](const char* name) { return fields().value(QLatin1String(name)); };
    const auto show = [d](int n) { d->control(QStringLiteral("malDtlIn%1").arg(n))->visible = true; };
    numberPending_ = true;
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), 1, 10, TextOf(f("hihokensha_no")), true);
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), 11, 7, TextOf(f("jukyusha_no")), true);
    if (const std::optional<DateTime> b = f("birthday").toDate()) {
        const Era* era = eraOf(b->date());
        // A date outside the known eras gives a null letter, which matches none of the three
        // ovals.
        const QChar letter = era ? era->letter : QChar();
        if (letter == u'M')
            show(1);
        else if (letter == u'T')
            show(2);
        else if (letter == u'S')
            show(3);
        const EraParts p = eraParts(f("birthday"));
        FillCharBoxes(d, QStringLiteral("txtDtlIn"), 18, 2, p.year, true);
        FillCharBoxes(d, QStringLiteral("txtDtlIn"), 20, 2, p.month, true);
        FillCharBoxes(d, QStringLiteral("txtDtlIn"), 22, 2, p.day, true);
    }
    const Value level = f("stat_level");
    // Null is kept apart from index 0 here, because converting it to a number could mark a level
    // the row does not have. A mark of 0 shows oval 4, 要支援, and a mark of 5 shows oval 9; a
    // negative mark shows none.
    const int mark = level.isNull() ? -1 : CareLevelMarkOfIndex(int(level.toInt()));
    if (mark >= 0)
        show(4 + mark);
    d->find<TextBox>(QStringLiteral("txtDtlIn24"))->text = TextOf(f("hihokensha_knm"));
    d->find<TextBox>(QStringLiteral("txtDtlIn25"))->text = TextOf(f("hihokensha_nm"));
    // The column is accepted either as the word or as the code 1 or 2. Other contents leave both
    // ovals off.
    const QString sex = TextOf(f("sex")).trimmed();
    if (sex == u"男" || sex == u"1")
        show(10);
    else if (sex == u"女" || sex == u"2")
        show(11);
    fillDate(d, 1, 26, f("auth_valid_from"));
    fillDate(d, 2, 32, f("auth_valid_thru"));
    fillDate(d, 3, 38, f("todokede_date"));
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), 44, 6, TextOf(f("svc_cd")), true);
    QString units;
    bool right = true;
    // Gives two results: units is the text for the boxes, n the number for the amount. For a code
    // missing from the master the boxes read データ無し and the amount below is 0.
    const qint64 n = unitsOf(f("pts_state"), f("svc_pts"), units, right);
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), 50, 6, units, right);
    FillCharBoxes(d, QStringLiteral("txtDtlIn"), 56, 6,
        QString::number(Yousiki7Amount(TextOf(f("unit_price")), n)), true);
}

// Reads all rows into memory and binds them, so the report can run after db is closed. Call it
// before run, since it also sets the numbering and what is visible.
bool rptYousiki7::PRYousiki7Exec(
    dao::Database& db, std::optional<QDate> kensakuDate, int koubanSw, long koubanStart, bool WithFrame)
{
    showParts(true, WithFrame);
    koubanSw_ = koubanSw;
    // One less than the wanted number, because the count is raised before it is printed: a start
    // of 1 stores 0 and the first patient gets 1. The start is used with switch 1 only.
    kouban_ = koubanSw == 1 ? koubanStart - 1 : 0;
    QString sql = QStringLiteral("SELECT * FROM form_07");
    QList<Value> params;
    if (kensakuDate) {
        sql += QStringLiteral(" WHERE svc_use_date=?");
        // Any day of the month will do as the argument, as 17 March is looked up as 1 March. The
        // comparison is for equality, so it finds the rows dated on the first.
        params << Value(DateTime::fromDate(QDate(kensakuDate->year(), kensakuDate->month(), 1)));
        sql += QStringLiteral(" ORDER BY hokensha_no, futansha_no, pvd_cd, hihokensha_no");
    } else {
        // The sort must begin with the columns of the group key in the key's order. Rows of one
        // group would otherwise be apart, and each change of key starts a new page.
        sql += QStringLiteral(" ORDER BY svc_use_date, hokensha_no, futansha_no, pvd_cd, hihokensha_no");
    }
    auto rows = db.OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
    auto source = std::make_shared<MemoryRecordSource>(kY7Fields);
    // Master rows are remembered by office number and by service code, so each distinct one is
    // queried once however many patients share it.
    QHash<QString, std::vector<Value>> offices;
    QHash<QString, std::pair<Value, Value>> codes;
    for (; !rows->Eof(); rows->MoveNext()) {
        const auto v = [&rows](const QString& col) { return rows->value(col); };
        const QString pvd = TextOf(v(QStringLiteral("pvd_cd")));
        if (!offices.contains(pvd)) {
            auto o = db.OpenRecordset(
                QStringLiteral("SELECT pvd_nm, pvd_zip_code, pvd_address, pvd_tel FROM m_pvd WHERE pvd_no=?"),
                dao::dbOpenSnapshot, 0, { Value(pvd) });
            // Both branches give five values, in the order of the fields from pvd_found to
            // pvd_tel. A shorter list would shift the units that are appended after it.
            offices.insert(pvd,
                o->Eof()
                    ? std::vector<Value> { Value(false), {}, {}, {}, {} }
                    : std::vector<Value> { Value(true), o->value(0), o->value(1), o->value(2), o->value(3) });
        }
        const QString code = TextOf(v(QStringLiteral("svc_cd")));
        if (!codes.contains(code)) {
            auto c = db.OpenRecordset(QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd=?"),
                dao::dbOpenSnapshot, 0, { Value(code) });
            // The end of the recordset is tested before its value is read. The remaining tests
            // keep null, empty and usable units apart, since unitsOf prints a different text for
            // each.
            if (c->Eof())
                codes.insert(code, { Value(int(PtsMissing)), Value() });
            else if (c->value(0).isNull())
                codes.insert(code, { Value(int(PtsNull)), Value() });
            else if (c->value(0).toString().isEmpty())
                codes.insert(code, { Value(int(PtsEmpty)), Value() });
            else
                codes.insert(code, { Value(int(PtsFound)), c->value(0) });
        }
        // The group: month (all months only), insurer, payer and office.
        QStringList key;
        // With a single month the date is the same in all rows and adds nothing. An empty payer
        // number still takes its place between the slashes, so the parts keep their positions.
        if (!kensakuDate)
            key << TextOf(v(QStringLiteral("svc_use_date")));
        key << TextOf(v(QStringLiteral("hokensha_no"))) << TextOf(v(QStringLiteral("futansha_no"))) << pvd;
        std::vector<Value> row { Value(key.join(u'/')) };
        for (int i = 1; i <= 16; ++i)
            row.push_back(v(kY7Fields[i]));
        const std::vector<Value>& o = offices[pvd];
        row.insert(row.end(), o.begin(), o.end());
        row.push_back(codes[code].first);
        row.push_back(codes[code].second);
        source->addRecord(std::move(row));
    }
    setRecordSource(source);
    // Also true when no row was found; the caller has to look at the record count.
    return true;
}

rptYousiki7_frame::rptYousiki7_frame()
    : Yousiki7Layout(QStringLiteral("rptYousiki7_frame"))
{
    showParts(false, true);
    pageHeader()->onFormat = [this] {
        // Here the form is shown, so the setting alone decides. It is read at each page header,
        // not when the report is created.
        if (Control* c = pageHeader()->control(QStringLiteral("lblFormID")))
            c->visible = db::settings().PrintFormID != 0;
    };
}

// The row count has to be set before run, which asks fetchData for the rows. Resetting fetched_
// lets the same object be run again.
void rptYousiki7_frame::MakeFrame(long rows)
{
    rows_ = rows;
    fetched_ = 0;
    run();
}

// Supplies rows without data. With rows_ = 5 the first five calls report a row and the sixth
// reports the end, which yields five blank patients.
void rptYousiki7_frame::fetchData(bool& eof)
{
    eof = fetched_ >= rows_;
    ++fetched_;
}

// The result has three outcomes: pages is -1 with a fault text, is the number of pages printed, or
// keeps its initial value when there are no claim rows. The sink receives nothing until the frame
// and the rows are both ready.
Yousiki7Print RunYousiki7Reports(PageSink& sink)
{
    Yousiki7Print out;
    rptYousiki7_frame frame;
    frame.MakeFrame(5);
    if (frame.pages().isEmpty()) {
        out.pages = -1;
        out.fault = QStringLiteral("様式第七の用紙を作れませんでした。");
        return out;
    }
    // One frame page serves all pages of values. It is a local that outlives the sink below, which
    // keeps a reference to it.
    const Page form = frame.pages()[0];
    rptYousiki7 values;
    // Takes all months and numbers the patients from 1 straight through the printout. The last
    // argument leaves out the form, which would otherwise be drawn twice once the pages are laid
    // over each other.
    const db::DbFault fault = db::ReadOnMainDatabase(
        [&](dao::Database& db) { values.PRYousiki7Exec(db, std::nullopt, 1, 1, false); });
    if (fault.isFault()) {
        out.pages = -1;
        out.fault = fault.message;
        return out;
    }
    // The cast holds because PRYousiki7Exec has bound a MemoryRecordSource by now; a failed read
    // has already returned above.
    if (static_cast<MemoryRecordSource*>(values.recordSource())->recordCount() == 0)
        return out;
    // Each page of the values over the empty form.
    struct OverForm : PageSink {
        PageSink& next;
        const Page& form;
        int pages = 0;
        OverForm(PageSink& n, const Page& f)
            : next(n)
            , form(f)
        {
        }
        void addPage(Page&& page) override
        {
            // Works on a copy, so the values of one page do not remain on the frame for the next.
            // The form goes down first and the values come on top.
            Page p = form;
            p.overlay(page);
            next.addPage(std::move(p));
            ++pages;
        }
    } over(sink, form);
    // Pages reach the caller's sink one by one while this runs. On failure the count gathered so
    // far is replaced by -1.
    if (!values.run(over)) {
        out.pages = -1;
        out.fault = QStringLiteral("様式第七を印刷できませんでした。");
        return out;
    }
    out.pages = over.pages;
    return out;
}

} // namespace tvn::claimout
