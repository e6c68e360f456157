/*
 * Builds the monthly benefit management sheet (給付管理票) for one svc_use_id and prints a run of such
 * sheets. The constructor lays out the fixed form and hangs event handlers on its sections.
 * PRsvc3Exec then fills the page header from the database and loads the service lines into memory,
 * and the report is run only when it answers true. During the run the handlers fill each line and
 * keep shared counters, the lines on the page and two unit subtotals, which the page footer turns
 * into empty ruled rows and totals. PrintPMSheets repeats this for a list of keys, with a new
 * report object for each.
 */
#include "claimout/rptServiceBenefit.h"

#include "claimout/CareLevelMarks.h"
#include "claimout/CharBoxesPrint.h"
#include "common/ReportHelpersPrint.h"
#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Data.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/Value.h"

#include <limits>
#include <memory>

namespace tvn::claimout {

using namespace tvn::report;

namespace {

const Font kSbTitleFont { QStringLiteral("ＭＳ 明朝"), 14, true };
const Font kSbCaptionFont { QStringLiteral("ＭＳ 明朝"), 8 };
const Font kSbSmallFont { QStringLiteral("ＭＳ 明朝"), 7 };
const Font kSbValueFont { QStringLiteral("ＭＳ ゴシック"), 10 };
const Font kSbNameFont { QStringLiteral("ＭＳ ゴシック"), 9 };

Label* sbCaption(Section* s, const QString& name, const QString& text, const QRectF& r,
    const Font& font = kSbCaptionFont, Qt::Alignment align = Qt::AlignHCenter)
{
    return AddCaption(s, name, text, r, font, align);
}

constexpr double kSbWidth = 9690; // the right edge of the sheet
constexpr double kSbBox = 270; // a box of one character (line boxes)
// Ten of these boxes must fit before the next vertical rule: the insured number runs from 1400 to
// 1400 + 10 * 330 = 4700, just short of the rule at 4800.
constexpr double kSbHeadBox = 330; // a box of one character (header boxes)
constexpr double kSbRow = 450; // a row of the header

// The columns of a line.
constexpr double kSbColName = 0;
constexpr double kSbColPvd = 2400; // ten boxes
constexpr double kSbColDis = kSbColPvd + 10 * kSbBox; // 5100
constexpr double kSbColSvc = 6300;
constexpr double kSbColType = 7800; // two boxes
// Five boxes from here end at 8340 + 5 * 270 = 9690, which is kSbWidth. The frames use kSbWidth
// and the column rules use the boxes, so a change to kSbBox or a column start must keep the two
// equal.
constexpr double kSbColUnits = kSbColType + 2 * kSbBox; // 8340, five boxes

// Texts of the sheet's header.
struct SheetHeader {
    Value ym, hokenshaNo, hokenshaNm, hihokenshaNo, knm, knm2, lnm, fnm, birthday, sex, level, levelNew;
    Value limit, unit, applyFrom, applyTo;
    Value creator, creatorNo, creatorNm, address, contact;
};

// Pads with a space on the left, so 3 becomes " 3" and one-digit months line up with two-digit
// ones. A longer number is not cut.
QString right2(int n)
{
    return QString::number(n).rightJustified(2, u' ');
}

// A choice mark starts hidden; PRsvc3Exec shows the one that matches the data.
Shape* oval(Section* s, const QString& name, const QRectF& r)
{
    Shape* o = s->addShape(name, ShapeKind::Ellipse, r);
    o->visible = false;
    return o;
}

// The era name, year and month of a date ("平成", "27年 3月"); empty texts
// for a value that is no date.
QString eraName(const Value& v)
{
    // Two ways lead to the empty text: the value is no date, or eraOf finds no era for it.
    const std::optional<DateTime> d = v.toDate();
    const Era* era = d ? eraOf(d->date()) : nullptr;
    return era ? era->name : QString();
}
QString eraYearMonth(const Value& v)
{
    const std::optional<DateTime> d = v.toDate();
    // The era is checked before eraYear is called, so a date outside the known eras gives an empty
    // text and not a wrong year.
    if (!d || !eraOf(d->date()))
        return {};
    return right2(eraYear(d->date())) + QStringLiteral("年") + right2(d->date().month())
        + QStringLiteral("月");
}
} // namespace

rptServiceBenefit::rptServiceBenefit()
    : acrA4_Base(QStringLiteral("rptServiceBenefit"), false)
{
    documentName = QStringLiteral("給付管理票");
    pageSettings() = PageSettings { 1134, 1134, 0, 853 };
    build();
}

// Called once from the constructor. The control names given here are the link to the handlers,
// resetHeader and PRsvc3Exec, which find the controls by name, so a renamed control must be
// renamed there too, in the same spelling.
void rptServiceBenefit::build()
{
    Section* h = addPageHeader(kHeaderHeight);
    // drawEmptyLines works out row positions from kHeaderHeight and kLineHeight alone. That holds
    // only while the header and the detail cannot grow and the group sections have no height.
    h->canGrow = false;
    // The group breaks when SVC_CLASS_CD changes, so the record source must be sorted by that
    // column first; the ORDER BY in PRsvc3Exec sees to it.
    Section* g = addGroupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("SVC_CLASS_CD"), 0);
    Section* d = addDetail(kLineHeight);
    d->canGrow = false;
    Section* gf = groupFooter(g, 0);
    // Each service class ends its page, so classes 1 and 2 never share a page or its totals.
    gf->newPage = NewPage::After;
    Section* f = addPageFooter(kFooterHeight);
    f->canGrow = false;

    const auto frame = [](Section* s, const QString& name, const QRectF& r, double weight = 1) {
        Shape* b = s->addShape(name, ShapeKind::Rectangle, r);
        b->weight = weight;
        return b;
    };
    // The second argument of addTextBox, the data field, stays empty: these boxes are unbound and
    // get their text from code.
    const auto value = [](Section* s, const QString& name, const QRectF& r, const Font& font = kSbValueFont,
                           Qt::Alignment align = Qt::AlignLeft) {
        TextBox* t = s->addTextBox(name, QString(), r, font);
        t->alignment = align;
        t->verticalAlignment = VAlign::Middle;
        t->wordWrap = false;
        return t;
    };

    // The title and the form's number.
    sbCaption(h, QStringLiteral("lblFormID"), QStringLiteral("様式第十一"), { 0, 0, 1500, 250 },
        Font { QStringLiteral("ＭＳ 明朝"), 8.5 }, Qt::AlignLeft);
    // The blank title, with room for year and month. It stays as it is when the header row has no
    // usable date.
    sbCaption(h, QStringLiteral("lblTitle2"), QStringLiteral("給付管理票（　　年　　月分）"),
        { 0, 280, kSbWidth, 520 }, kSbTitleFont);

    // The insurer and the insured person.
    double y = 950;
    frame(h, QStringLiteral("shpHead"), { 0, y, kSbWidth, 4 * kSbRow }, 2);
    sbCaption(h, QStringLiteral("lblHokensyaNo"), QStringLiteral("保険者番号"), { 0, y, 1400, kSbRow });
    AddCharBoxes(h, QStringLiteral("txtHokensyaNo"), 1, 6, 1400, y, kSbHeadBox, kSbRow, kSbValueFont);
    sbCaption(h, QStringLiteral("lblHokensyaNm"), QStringLiteral("保険者名"), { 3500, y, 1100, kSbRow });
    value(h, QStringLiteral("txtHokensyaNm"), { 4650, y, kSbWidth - 4700, kSbRow });
    y += kSbRow;
    sbCaption(h, QStringLiteral("lblHihokensyaNo"), QStringLiteral("被保険者番号"), { 0, y, 1400, kSbRow });
    AddCharBoxes(h, QStringLiteral("txtHihokensyaNo"), 1, 10, 1400, y, kSbHeadBox, kSbRow, kSbValueFont);
    sbCaption(h, QStringLiteral("lblBirthDay"), QStringLiteral("生年月日"), { 4800, y, 1100, kSbRow });
    // The marks are matched later by these exact names; note that the first is spelled shpBirthday
    // and the other two shpBirthDay.
    AddChoices(h, QStringLiteral("lblEraBirth"),
        { QStringLiteral("明"), QStringLiteral("大"), QStringLiteral("昭") },
        { QStringLiteral("shpBirthday1"), QStringLiteral("shpBirthDay2"), QStringLiteral("shpBirthDay3") },
        5950, y, kSbRow, kSbCaptionFont);
    value(
        h, QStringLiteral("txtBirthDay"), { 7250, y, kSbWidth - 7300, kSbRow }, kSbValueFont, Qt::AlignRight);
    y += kSbRow;
    sbCaption(h, QStringLiteral("lblName"), QStringLiteral("フリガナ\n被保険者氏名"), { 0, y, 1400, kSbRow });
    value(h, QStringLiteral("txtPersonFurigana"), { 1450, y, 3300, 200 }, kSbSmallFont);
    value(h, QStringLiteral("txtParsonName"), { 1450, y + 200, 3300, 300 }, kSbValueFont);
    sbCaption(h, QStringLiteral("lblSex"), QStringLiteral("性別"), { 4800, y, 1100, kSbRow });
    AddChoices(h, QStringLiteral("lblSexCaption"), { QStringLiteral("男"), QStringLiteral("女") },
        { QStringLiteral("shpSex1"), QStringLiteral("shpSex2") }, 5950, y, kSbRow, kSbCaptionFont);
    y += kSbRow;
    sbCaption(h, QStringLiteral("lblLevel"), QStringLiteral("要介護状態区分"), { 0, y, 1400, kSbRow });
    // The digit at the end of each shape name is the index that CareLevelMark answers, 0 for 要支援
    // and 1 to 5 for the levels, so the order here must not change.
    AddChoices(h, QStringLiteral("lblLevelCaption"),
        { QStringLiteral("要支援"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("5") },
        { QStringLiteral("shpLevel0"), QStringLiteral("shpLevel1"), QStringLiteral("shpLevel2"),
            QStringLiteral("shpLevel3"), QStringLiteral("shpLevel4"), QStringLiteral("shpLevel5") },
        1600, y, kSbRow, kSbNameFont);
    sbCaption(h, QStringLiteral("lblLimit"), QStringLiteral("居宅サービス\n区分支給限度基準額"),
        { 4800, y, 1600, kSbRow });
    value(h, QStringLiteral("txtLimitPerMonth"), { 6450, y, kSbWidth - 6500, kSbRow }, kSbValueFont,
        Qt::AlignRight);
    // y has moved on by now, so the rules start again from 950, the top of the block: they fall at
    // 1400, 1850 and 2300, between its four rows.
    for (int i = 1; i <= 3; ++i)
        h->addLine(QStringLiteral("linHead%1").arg(i), 0, 950 + i * kSbRow, kSbWidth, 950 + i * kSbRow);
    h->addLine(QStringLiteral("linHeadV1"), 1400, 950, 1400, 950 + 4 * kSbRow);
    // The first row is divided at 3500 and the other three at 4800, because the insurer number has
    // six boxes and the insured number ten. Hence two separate partial rules.
    h->addLine(QStringLiteral("linHeadV2"), 4800, 950 + kSbRow, 4800, 950 + 4 * kSbRow);
    h->addLine(QStringLiteral("linHeadV3"), 3500, 950, 3500, 950 + kSbRow);
    y += kSbRow;

    // The period, the plan maker and the care-plan office.
    y += 100;
    frame(h, QStringLiteral("shpPlan"), { 0, y, kSbWidth, 4 * kSbRow }, 2);
    sbCaption(h, QStringLiteral("lblTerm"), QStringLiteral("限度額適用期間"), { 0, y, 1900, kSbRow });
    value(h, QStringLiteral("txtTermFrom1"), { 1950, y, 600, kSbRow }, kSbCaptionFont, Qt::AlignRight);
    value(h, QStringLiteral("txtTermFrom2"), { 2600, y, 1200, kSbRow }, kSbValueFont, Qt::AlignRight);
    sbCaption(h, QStringLiteral("lblTermTo"), QStringLiteral("～"), { 3800, y, 400, kSbRow }, kSbValueFont);
    value(h, QStringLiteral("txtTermTo1"), { 4200, y, 600, kSbRow }, kSbCaptionFont, Qt::AlignRight);
    value(h, QStringLiteral("txtTermTo2"), { 4850, y, 1200, kSbRow }, kSbValueFont, Qt::AlignRight);
    y += kSbRow;
    sbCaption(h, QStringLiteral("lblCreator"), QStringLiteral("作成区分"), { 0, y, 1900, kSbRow });
    sbCaption(h, QStringLiteral("lblCreator1"), QStringLiteral("１．　居宅介護支援事業者作成"),
        { 1950, y, 3200, kSbRow }, kSbCaptionFont, Qt::AlignLeft);
    sbCaption(h, QStringLiteral("lblCreator2"), QStringLiteral("２．　自己作成"), { 5300, y, 2000, kSbRow },
        kSbCaptionFont, Qt::AlignLeft);
    oval(h, QStringLiteral("shpCreator1"), { 1900, y + 60, 300, 380 });
    oval(h, QStringLiteral("shpCreator2"), { 5250, y + 60, 300, 380 });
    y += kSbRow;
    sbCaption(
        h, QStringLiteral("lblPvdCd"), QStringLiteral("居宅介護支援\n事業所番号"), { 0, y, 1900, kSbRow });
    AddCharBoxes(h, QStringLiteral("txtPvdCd"), 1, 10, 1900, y, kSbHeadBox, kSbRow, kSbValueFont);
    sbCaption(h, QStringLiteral("lblPvdSnm"), QStringLiteral("事業所名"), { 5300, y, 1000, kSbRow });
    value(h, QStringLiteral("txtPvdSnm"), { 6350, y, kSbWidth - 6400, kSbRow }, kSbNameFont);
    y += kSbRow;
    sbCaption(
        h, QStringLiteral("lblPvdAddCon"), QStringLiteral("所在地及び\n連絡先"), { 0, y, 1900, kSbRow });
    TextBox* addCon
        = value(h, QStringLiteral("txtPvdAddCon"), { 1950, y, kSbWidth - 2000, kSbRow }, kSbSmallFont);
    // This box alone wraps, as it takes the address and the contact on two lines.
    addCon->wordWrap = true;
    for (int i = 1; i <= 3; ++i)
        h->addLine(
            QStringLiteral("linPlan%1").arg(i), 0, y - (4 - i) * kSbRow, kSbWidth, y - (4 - i) * kSbRow);
    h->addLine(QStringLiteral("linPlanV"), 1900, y - 3 * kSbRow, 1900, y + kSbRow);
    y += kSbRow;

    // The headings of the lines, bottom of the header.
    y = kHeaderHeight - 600;
    // The headings hang from the bottom of the header so that they touch the first line. The two
    // blocks above end at 950 + 1800 + 100 + 1800 = 4650, so kHeaderHeight must leave at least 600
    // below that.
    frame(h, QStringLiteral("shpLineHead"), { 0, y, kSbWidth, 600 }, 2);
    const struct {
        const char* name;
        const char* text;
        double left, right;
    } heads[] = {
        { "lblPsNm", "居宅サービス事業者の\n事業所名", kSbColName, kSbColPvd },
        { "lblPsCd", "事業所番号", kSbColPvd, kSbColDis },
        { "lblDis", "指定／\n基準該当", kSbColDis, kSbColSvc },
        { "lblSvc", "サービス種類名", kSbColSvc, kSbColType },
        { "lblSvCd", "種類\nコード", kSbColType, kSbColUnits },
        { "lblAmo", "給付計画\n単位数", kSbColUnits, kSbWidth },
    };
    for (const auto& c : heads) {
        sbCaption(
            h, QString::fromLatin1(c.name), QString::fromUtf8(c.text), { c.left, y, c.right - c.left, 600 });
        // The first column needs no rule of its own, as the frame already draws the left edge.
        if (c.left > 0)
            h->addLine(QStringLiteral("%1Line").arg(QString::fromLatin1(c.name)), c.left, y, c.left, y + 600);
    }

    // One line of the sheet.
    columnX_ = { 0, kSbColPvd };
    // columnX_ collects the x of every vertical rule from left to right, box borders included: 0,
    // 2400, 2670 and so on to 9690. drawEmptyLines uses the same list, so printed and empty rows
    // line up. The order matters, because the first and last entries are taken as the outer edges
    // and drawn thicker.
    for (int i = 1; i < 10; ++i)
        columnX_.push_back(kSbColPvd + i * kSbBox);
    for (const double x : { kSbColDis, kSbColSvc, kSbColType, kSbColType + kSbBox, kSbColUnits })
        columnX_.push_back(x);
    for (int i = 1; i <= 5; ++i)
        columnX_.push_back(kSbColUnits + i * kSbBox);
    for (std::size_t i = 0; i < columnX_.size(); ++i)
        d->addLine(QStringLiteral("linT%1").arg(i), columnX_[i], 0, columnX_[i], kLineHeight,
            i == 0 || i + 1 == columnX_.size() ? 2 : 1);
    // Each line draws only its bottom rule; its top is the rule of the line before, or the heading
    // frame for the first line.
    d->addLine(QStringLiteral("linBottom"), 0, kLineHeight, kSbWidth, kLineHeight);
    value(d, QStringLiteral("txtPsNm"), { 60, 0, kSbColPvd - 100, kLineHeight }, kSbNameFont);
    AddCharBoxes(d, QStringLiteral("txtPsCd"), 1, 10, kSbColPvd, 0, kSbBox, kLineHeight, kSbValueFont);
    AddChoices(d, QStringLiteral("lblDisCaption"), { QStringLiteral("指定"), QStringLiteral("基準該当") },
        { QStringLiteral("shpDis1"), QStringLiteral("shpDis2") }, kSbColDis + 30, 0, kLineHeight,
        kSbSmallFont);
    value(d, QStringLiteral("Field1"), { kSbColSvc + 60, 0, kSbColType - kSbColSvc - 100, kLineHeight },
        kSbNameFont);
    AddCharBoxes(d, QStringLiteral("txtSvCd"), 1, 2, kSbColType, 0, kSbBox, kLineHeight, kSbValueFont);
    AddCharBoxes(d, QStringLiteral("txtAmo"), 1, 5, kSbColUnits, 0, kSbBox, kLineHeight, kSbValueFont);
    // These bound boxes print nothing. The detail's handlers read the same four columns through
    // fields(), so the names must match the record source built in PRsvc3Exec.
    for (const char* field : { "pvd_no", "svc_type_cd", "plan_pts", "designate_type" }) {
        TextBox* hidden
            = d->addTextBox(QStringLiteral("fld_") + QLatin1String(field), QLatin1String(field), {});
        hidden->visible = false;
    }

    // The month's totals.
    frame(f, QStringLiteral("shpTotals"), { 0, 0, kSbWidth, 3 * kLineHeight }, 2);
    sbCaption(
        f, QStringLiteral("lblTotal"), QStringLiteral("当月合計"), { 0, 0, kSbColPvd, 3 * kLineHeight });
    const char* rows[] = { "指定サービス分小計", "基準該当サービス分小計", "合計" };
    // Row r + 1 gives the names txtKei1 to txtKei3, which the footer handler fills with the two
    // subtotals and their sum.
    for (int r = 0; r < 3; ++r) {
        sbCaption(f, QStringLiteral("lblKei%1").arg(r + 1), QString::fromUtf8(rows[r]),
            { kSbColPvd, r * kLineHeight, kSbColUnits - kSbColPvd, kLineHeight });
        AddCharBoxes(f, QStringLiteral("txtKei%1").arg(r + 1), 1, 5, kSbColUnits, r * kLineHeight, kSbBox,
            kLineHeight, kSbValueFont);
        // The top rule of the first row is left to the frame.
        if (r > 0)
            f->addLine(
                QStringLiteral("linKei%1").arg(r + 1), kSbColPvd, r * kLineHeight, kSbWidth, r * kLineHeight);
        for (int i = 0; i <= 5; ++i)
            f->addLine(QStringLiteral("linKei%1_%2").arg(r + 1).arg(i), kSbColUnits + i * kSbBox,
                r * kLineHeight, kSbColUnits + i * kSbBox, (r + 1) * kLineHeight);
    }
    f->addLine(QStringLiteral("linKeiV"), kSbColPvd, 0, kSbColPvd, 3 * kLineHeight);

    // Events.
    h->onFormat = [this, h] {
        // Starts the count afresh on each page; the unit subtotals are left alone here, so they
        // run on over the pages of one class.
        linesOnPage_ = 0;
        if (Control* c = h->control(QStringLiteral("lblFormID")))
            c->visible = db::settings().PrintFormID != 0;
    };
    // Zeroed per service class, so class 2 does not start with the units of class 1. When a class
    // takes several pages, each footer shows the sum reached so far and the last one the whole.
    g->onFormat = [this] { designated_ = baseStandard_ = 0; };
    // The line's texts and marks before it is laid out; its units count
    // once its page is known.
    d->onFormat = [this, d] {
        const Value pts = fields().value(QStringLiteral("plan_pts"));
        FillCharBoxes(
            d, QStringLiteral("txtPsCd"), 1, 10, TextOf(fields().value(QStringLiteral("pvd_no"))), true);
        FillCharBoxes(
            d, QStringLiteral("txtSvCd"), 1, 2, TextOf(fields().value(QStringLiteral("svc_type_cd"))), true);
        // A null leaves the boxes blank, while a real zero prints as 0.
        FillCharBoxes(
            d, QStringLiteral("txtAmo"), 1, 5, pts.isNull() ? QString() : QString::number(pts.toInt()), true);
        d->find<TextBox>(QStringLiteral("txtPsNm"))->text = TextOf(fields().value(QStringLiteral("PVD_NM")));
        d->find<TextBox>(QStringLiteral("Field1"))->text = TextOf(fields().value(QStringLiteral("SVC_CON")));
        const QString kind = TextOf(fields().value(QStringLiteral("designate_type")));
        // Any other designate_type, or none, leaves both marks hidden.
        d->control(QStringLiteral("shpDis1"))->visible = kind == u"1";
        d->control(QStringLiteral("shpDis2"))->visible = kind == u"2";
    };
    d->onBeforePrint = [this] {
        const Value pts = fields().value(QStringLiteral("plan_pts"));
        const QString kind = TextOf(fields().value(QStringLiteral("designate_type")));
        // A null counts as 0 units but its line still counts as a printed line below.
        const double units = pts.isNull() ? 0 : double(pts.toInt());
        // Units of any other kind go into neither subtotal, and so not into the total, which is
        // the sum of the two.
        if (kind == u"1")
            designated_ += units;
        else if (kind == u"2")
            baseStandard_ += units;
        ++linesOnPage_;
    };
    f->onBeforePrint = [this, f] {
        // Must wait for the footer, when the number of lines on the page is final.
        drawEmptyLines();
        const auto number = [](double v) { return QString::number(WholeNumber<qint64>(v).value_or(0)); };
        // With lines of 1200 units of kind 1 and 300 of kind 2, the rows show 1200, 300 and 1500.
        // A sum that WholeNumber cannot convert prints as 0.
        FillCharBoxes(f, QStringLiteral("txtKei1"), 1, 5, number(designated_), true);
        FillCharBoxes(f, QStringLiteral("txtKei2"), 1, 5, number(baseStandard_), true);
        FillCharBoxes(f, QStringLiteral("txtKei3"), 1, 5, number(designated_ + baseStandard_), true);
    };
}

// Rules the unused rest of the page, so that a short list still shows a full grid. It draws
// straight on the canvas in page coordinates, which is why the margins and the header height are
// added, unlike for controls placed within a section.
void rptServiceBenefit::drawEmptyLines()
{
    const double x0 = pageSettings().leftMargin;
    const double y0 = pageSettings().topMargin + kHeaderHeight;
    // Caps the count so that the rules never run upwards; on a full page the verticals have no
    // length and no horizontals are drawn.
    const int n = std::min(linesOnPage_, kLinesPerPage);
    Canvas& c = canvas();
    c.lineStyle = LineStyle::Solid;
    for (std::size_t i = 0; i < columnX_.size(); ++i) {
        c.lineWeight = i == 0 || i + 1 == columnX_.size() ? 2 : 1;
        c.drawLine(
            x0 + columnX_[i], y0 + n * kLineHeight, x0 + columnX_[i], y0 + kLinesPerPage * kLineHeight);
    }
    c.lineWeight = 1;
    // Starts below the first empty row, since the last printed line drew its own bottom rule, and
    // stops one short of the grid's end, where no rule is drawn here. On a page of 10 rows with 3
    // printed, the rules would fall under rows 4 to 9.
    for (int i = 1; i <= kLinesPerPage - 1 - n; ++i)
        c.drawLine(x0 + columnX_.front(), y0 + (n + i) * kLineHeight, x0 + columnX_.back(),
            y0 + (n + i) * kLineHeight);
}

// Empties the header before it is filled, so that whatever the queries do not supply prints as a
// blank form.
void rptServiceBenefit::resetHeader()
{
    Section* h = pageHeader();
    // Choice marks are told from frames by name: every shape starting with "shp" is hidden except
    // the three frames listed. A new frame with that prefix must join the exceptions, or it
    // disappears.
    for (const auto& c : h->controls())
        if (c->kind() == ControlKind::TextBox)
            static_cast<TextBox*>(c.get())->text.clear();
        else if (c->kind() == ControlKind::Shape && c->name.startsWith(u"shp") && c->name != u"shpHead"
            && c->name != u"shpPlan" && c->name != u"shpLineHead")
            c->visible = false;
    // Placeholders for filling in by hand; they stay when the matching data is absent.
    h->find<TextBox>(QStringLiteral("txtBirthDay"))->text = QStringLiteral("月  日");
    h->find<TextBox>(QStringLiteral("txtLimitPerMonth"))->text = QStringLiteral("単位／月");
    h->find<TextBox>(QStringLiteral("txtTermFrom2"))->text = QStringLiteral("年  月");
    h->find<TextBox>(QStringLiteral("txtTermTo2"))->text = QStringLiteral("年  月");
}

// Loads one sheet and answers whether there is anything to print. Lines are required, but the
// three header queries are optional: a missing row leaves its part of the form blank. On false the
// header has been reset and no record source is set, so the report should not be run.
bool rptServiceBenefit::PRsvc3Exec(dao::Database& db, qint32 generalID)
{
    resetHeader();
    const QList<Value> id { Value(generalID) };
    // The inner join drops lines whose pvd_no has no row in m_pvd, as it supplies designate_type.
    // Only classes 1 and 2 belong on the sheet.
    auto lines = db.OpenRecordset(
        QStringLiteral("SELECT p.svc_class_cd, p.svc_type_cd, p.pvd_no, p.pvd_nm, p.svc_con, p.plan_pts, "
                       "m.designate_type FROM present_mng AS p INNER JOIN m_pvd AS m ON p.pvd_no=m.pvd_no "
                       "WHERE svc_use_id=? AND (svc_class_cd='1' OR svc_class_cd='2') "
                       "ORDER BY svc_class_cd, svc_type_cd, p.pvd_no"),
        dao::dbOpenSnapshot, 0, id);
    if (lines->Eof())
        return false;
    // These names stand for the SELECT's columns by position. A column added or moved there must
    // be changed here and in the count of 7 below.
    auto source = std::make_shared<MemoryRecordSource>(QStringList { QStringLiteral("SVC_CLASS_CD"),
        QStringLiteral("svc_type_cd"), QStringLiteral("pvd_no"), QStringLiteral("PVD_NM"),
        QStringLiteral("SVC_CON"), QStringLiteral("plan_pts"), QStringLiteral("designate_type") });
    for (; !lines->Eof(); lines->MoveNext()) {
        std::vector<Value> row;
        for (int i = 0; i < 7; ++i)
            row.push_back(lines->value(i));
        source->addRecord(std::move(row));
    }
    lines->Close();

    Section* h = pageHeader();
    // Uses the control without a check, so the name must exist in the page header; show, in
    // contrast, passes over a missing one.
    const auto set
        = [h](const char* name, const QString& text) { h->find<TextBox>(QLatin1String(name))->text = text; };
    const auto show = [h](const QString& name, bool on) {
        if (Control* c = h->control(name))
            c->visible = on;
    };
    auto header = db.OpenRecordset(
        QStringLiteral("SELECT * FROM svc_use_header WHERE svc_use_id=?"), dao::dbOpenSnapshot, 0, id);
    if (!header->Eof()) {
        const Value ym = header->value(QStringLiteral("svc_use_date"));
        // For March 2015 this gives 給付管理票（平成27年 3月分）. The text is kept in tag as well as in the
        // title.
        if (const std::optional<DateTime> d = ym.toDate(); d && eraOf(d->date())) {
            tag = QStringLiteral("給付管理票（") + eraName(ym) + right2(eraYear(d->date()))
                + QStringLiteral("年") + right2(d->date().month()) + QStringLiteral("月分）");
            h->find<Label>(QStringLiteral("lblTitle2"))->text = tag;
        }
        FillCharBoxes(h, QStringLiteral("txtHokensyaNo"), 1, 6,
            TextOf(header->value(QStringLiteral("hokensha_no"))), true);
        set("txtHokensyaNm", TextOf(header->value(QStringLiteral("hokensha_nm"))));
        FillCharBoxes(h, QStringLiteral("txtHihokensyaNo"), 1, 10,
            TextOf(header->value(QStringLiteral("hihokensha_no"))), true);
        set("txtPersonFurigana",
            TextOf(header->value(QStringLiteral("hihokensha_knm"))) + u' '
                + TextOf(header->value(QStringLiteral("hihokensha_knm2"))));
        set("txtParsonName",
            TextOf(header->value(QStringLiteral("hihokensha_lnm"))) + u' '
                + TextOf(header->value(QStringLiteral("hihokensha_fnm"))));
        if (const std::optional<DateTime> b = header->value(QStringLiteral("birthday")).toDate();
            b && eraOf(b->date())) {
            // Only three eras have a mark. A birth in any other leaves all three hidden, while the
            // date itself still prints.
            const QString era = eraOf(b->date())->shortName;
            show(QStringLiteral("shpBirthday1"), era == u"明");
            show(QStringLiteral("shpBirthDay2"), era == u"大");
            show(QStringLiteral("shpBirthDay3"), era == u"昭");
            set("txtBirthDay",
                right2(eraYear(b->date())) + QStringLiteral("年") + right2(b->date().month())
                    + QStringLiteral("月") + right2(b->date().day()) + QStringLiteral("日"));
        }
        const QString sex = TextOf(header->value(QStringLiteral("sex_cd"))).trimmed();
        show(QStringLiteral("shpSex1"), sex == u"1");
        show(QStringLiteral("shpSex2"), sex == u"2");
        // The level of the month, or the later one when it is heavier.
        const Value level = header->value(QStringLiteral("stat_level"));
        const Value levelNew = header->value(QStringLiteral("stat_level_new"));
        Value shown = level;
        // Compared as numbers: with level 2 and a new level 3 the sheet shows 3, with a new level
        // 1 it stays at 2. A null level gives way to any new level that is not empty.
        if (!levelNew.isNull() && !TextOf(levelNew).isEmpty()
            && (level.isNull() || Val(TextOf(levelNew)) > Val(TextOf(level))))
            shown = levelNew;
        const int mark = CareLevelMark(TextOf(shown).trimmed());
        // Sets all six marks, so at most one shows; an answer outside 0 to 5 hides them all.
        for (int i = 0; i <= 5; ++i)
            show(QStringLiteral("shpLevel%1").arg(i), i == mark);
    }
    header->Close();

    auto limit
        = db.OpenRecordset(QStringLiteral("SELECT * FROM svc_use_limit_of_provision WHERE svc_use_id=? AND "
                                          "(svc_class_cd='1' OR svc_class_cd='2')"),
            dao::dbOpenSnapshot, 0, id);
    // Only the first row found is used, even if both classes have one.
    if (!limit->Eof()) {
        set("txtLimitPerMonth",
            TextOf(limit->value(QStringLiteral("limit_per_month")))
                + TextOf(limit->value(QStringLiteral("unit_per_month"))) + QStringLiteral("単位／月"));
        const Value from = limit->value(QStringLiteral("apply_from"));
        const Value to = limit->value(QStringLiteral("apply_to"));
        // Start and end are tested separately, so an open period prints one side and keeps the 年
        // 月 placeholder on the other.
        if (from.isDate()) {
            set("txtTermFrom1", eraName(from));
            set("txtTermFrom2", eraYearMonth(from));
        }
        if (to.isDate()) {
            set("txtTermTo1", eraName(to));
            set("txtTermTo2", eraYearMonth(to));
        }
    }
    limit->Close();

    auto sheet = db.OpenRecordset(
        QStringLiteral("SELECT * FROM present_mng_header WHERE svc_use_id=?"), dao::dbOpenSnapshot, 0, id);
    // Comes from the sheet's own header table, separate from svc_use_header, so the maker and
    // office can be blank while the insured person is filled.
    if (!sheet->Eof()) {
        const QString creator = TextOf(sheet->value(QStringLiteral("creator"))).trimmed();
        show(QStringLiteral("shpCreator1"), creator == u"1");
        show(QStringLiteral("shpCreator2"), creator == u"2");
        FillCharBoxes(
            h, QStringLiteral("txtPvdCd"), 1, 10, TextOf(sheet->value(QStringLiteral("creator_no"))), true);
        set("txtPvdSnm", TextOf(sheet->value(QStringLiteral("creator_nm"))));
        // The line break goes in only when both texts exist; otherwise the one present stands
        // alone without an empty line.
        const QString address = TextOf(sheet->value(QStringLiteral("pvd_address")));
        const QString contact = TextOf(sheet->value(QStringLiteral("pvd_contact")));
        set("txtPvdAddCon",
            !address.isEmpty() && !contact.isEmpty() ? address + u'\n' + contact : address + contact);
    }
    sheet->Close();
    // The lines were copied into memory and the recordset closed, so the later run reads them
    // without the database. The report shares ownership of the source.
    setRecordSource(source);
    return true;
}

// Prints one sheet per key in the order given and answers the pages and the keys that printed.
// Keys without lines are skipped silently and are missing from printedKeys.
PMSheetPrint PrintPMSheets(const QStringList& keys, report::PageSink& sink)
{
    PMSheetPrint out;
    // Loading and running both happen inside this call, so one fault result covers the whole list.
    const db::DbFault fault = db::ReadOnMainDatabase([&](dao::Database& db) {
        for (const QString& key : keys) {
            // A new object for each key keeps the title, marks and counters of one person from
            // showing on the next sheet.
            rptServiceBenefit sheet;
            if (!sheet.PRsvc3Exec(db, key.toInt()))
                continue;
            const int before = out.pages;
            DuePagesSink counted(sink, [] { return std::numeric_limits<int>::max(); });
            sheet.run(counted);
            out.pages += counted.handed();
            // Compares with the count before the run, so a key is listed only if its sheet really
            // handed on pages.
            if (out.pages > before)
                out.printedKeys.push_back(key);
        }
    });
    // A fault voids the whole answer, even for sheets finished before it: pages becomes -1 and the
    // key list is emptied. Pages already handed to sink are not taken back here, so the caller
    // must deal with them.
    if (fault.isFault()) {
        out.pages = -1;
        out.fault = fault.message;
        out.printedKeys.clear();
    }
    return out;
}

} // namespace tvn::claimout
