/*
 * Builds and prints a monthly service slip on landscape A4: a page header with the insured
 * person's data, a fixed-pitch table with a plan line and a result line per service over 31 day
 * columns, and a totals column. The constructor lays out the controls once; PRsvcExec then loads
 * one voucher and writes the header texts, and during the run fetchData hands the voucher's lines
 * to the detail row one by one. Most text boxes are reached by name through an index, so that
 * index must exist before a header text is set. A row counter, reset by the page header and raised
 * by the printed rows, tells pageEnd where to draw the empty remainder of the table.
 */
#include "schedule/rptServiceVote.h"

#include "common/TextUtil.h"
#include "common/Wareki.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/dao/Dao.h"
#include "platform/report/Font.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"

#include <QFontMetricsF>
#include <QRectF>

namespace tvn::schedule {

using namespace tvn::report;

namespace {

const Font kLabelFont { QStringLiteral("ＭＳ 明朝"), 8 };
const Font kFieldFont { QStringLiteral("ＭＳ ゴシック"), 10 };
const Font kSmallFont { QStringLiteral("ＭＳ ゴシック"), 7 };

const Border kFrame { LineStyle::Solid, 1, Qt::black };

// A framed cell of the header with a caption.
Label* voteCell(Section* s, const QString& name, const QString& text, const QRectF& r,
    Qt::Alignment align = Qt::AlignHCenter)
{
    // The label is returned so that a caller can change single properties afterwards, as the
    // small-font and empty background cells do; the section keeps the control.
    Label* l = s->addLabel(name, text, r, kLabelFont);
    l->alignment = align;
    l->verticalAlignment = VAlign::Middle;
    l->border = kFrame;
    return l;
}

// An empty text box for data. Unlike voteCell it has no frame: a caller that wants one sets border
// on the result, while boxes lying inside a larger framed cell stay bare.
TextBox* voteField(Section* s, const QString& name, const QRectF& r, const Font& font = kFieldFont,
    Qt::Alignment align = Qt::AlignLeft)
{
    TextBox* t = s->addTextBox(name, QString(), r, font);
    t->alignment = align;
    t->verticalAlignment = VAlign::Middle;
    return t;
}

// A text right-aligned in n places, one character for each of n boxes.
void spreadDigits(const std::vector<TextBox*>& boxes, const QString& text)
{
    // A longer text loses its leading characters and a shorter one is padded on the left. For six
    // boxes "1234" becomes "  1234": the first two boxes are empty and the rest hold 1, 2, 3, 4.
    // The trim turns the padding blanks into empty texts.
    const QString padded = text.right(int(boxes.size())).rightJustified(int(boxes.size()), u' ');
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->text = padded.mid(int(i), 1).trimmed();
}

// The printed name for a stored care-level code, or an empty string for a code outside 11 to 13
// and 21 to 25. setCareLevel relies on the empty string to recognise an unknown code.
QString careLevelName(qint64 level)
{
    switch (level) {
    case 11:
        return QStringLiteral("経過的要介護");
    case 12:
        return QStringLiteral("要支援１");
    case 13:
        return QStringLiteral("要支援２");
    default:
        break;
    }
    // The digit is computed from the full-width １, so 21 gives 要介護１ and 25 gives 要介護５. The range
    // check keeps the result within those five digits.
    if (level >= 21 && level <= 25)
        return QStringLiteral("要介護") + QChar(char16_t(u'１' + (level - 21)));
    return {};
}

// Writes a care level into its box. A null level leaves the box as ClearVoteHeader left it, and an
// unknown code empties the text but keeps the font.
void setCareLevel(TextBox* box, const tvn::Value& level)
{
    if (level.isNull())
        return;
    const QString name = careLevelName(level.toInt());
    box->text = name;
    if (name.isEmpty())
        return;
    box->fontValue.name = QStringLiteral("ＭＳ ゴシック");
    // The name for code 11 has six characters against four or fewer for the others, so it gets the
    // smaller size to fit the same box width.
    box->fontValue.size = level.toInt() == 11 ? 12 : 14;
}

// The office-name font by the name's length in Shift-JIS bytes.
double officeFontSize(const QString& name)
{
    // Full-width characters count as two bytes, so 16 of them (32 bytes) still print at 9 points
    // and a 17th brings the size down to 8. Above 96 bytes the size stays at 5, however long the
    // name is.
    const int bytes = AnsiLenB(name);
    if (bytes <= 32)
        return 9;
    if (bytes <= 50)
        return 8;
    if (bytes <= 62)
        return 7;
    if (bytes <= 96)
        return 6;
    return 5;
}

// A value without a date gives an empty text, so a line lacking a start or end time prints a blank
// there instead of 00:00.
QString hhmm(const tvn::Value& v)
{
    const auto d = v.toDate();
    return d ? d->time().toString(QStringLiteral("hh:mm")) : QString();
}

// Placeholder for a date to be filled in by hand. ClearVoteHeader puts it in the date boxes, and
// it stays wherever the record has no date.
const QString kBlankDate = QStringLiteral("　　   年  月  日");

} // namespace

rptServiceVote::rptServiceVote()
{
    documentName = QStringLiteral("rptServiceVote");
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 0, 0 };
    // The order of these calls matters: indexBoxes can only find boxes that the build steps have
    // already created, and ClearVoteHeader looks its boxes up in that index and also uses the
    // weekday controls made by buildHeader.
    buildHeader();
    buildDetail();
    addPageFooter(kFooterHeight);
    indexBoxes();
    ClearVoteHeader();
}

// The x position, from the left edge of the table, of vertical rule n. Rules 0 to 4 bound the
// descriptive columns, rule 4 + d is the right edge of day d, and a number above 35 gives the
// table's right edge. So day 1 lies between rules 4 and 5 and day 31 between rules 34 and 35. The
// header, the detail row and pageEnd all take their rules from here, which keeps the lines joined.
// n must not be negative.
double rptServiceVote::ruleX(int n)
{
    static constexpr double fixed[] = { 0, 1134, 2580, 3996, kDayLeft };
    if (n <= 4)
        return fixed[n];
    if (n <= 35)
        return kDayLeft + kDayWidth * (n - 4);
    return kWidth;
}

// The first text box of a name (in any case) in the order of the sections,
// as a search of the sections would find it: no other control of this
// design shares a text box's name (text boxes are "txt..." and "Field1",
// the rest "lbl...", "shp...", "lin...").
void rptServiceVote::indexBoxes()
{
    boxes_.clear();
    for (Section* s : sections())
        for (const auto& c : s->controls())
            if (c->kind() == ControlKind::TextBox) {
                // Lower-casing here matches the lower-casing in box(), which makes the lookup
                // independent of case.
                const QString key = c->name.toLower();
                if (!boxes_.contains(key))
                    boxes_.insert(key, static_cast<TextBox*>(c.get()));
            }
}

// Returns null for a name that is not in the index. The callers use the result unchecked, so
// renaming a text box means changing its lookups as well. Labels, shapes and lines are not in the
// index and must be fetched from their section.
TextBox* rptServiceVote::box(const QString& name) const
{
    return boxes_.value(name.toLower());
}

// Creates the page header, in twips relative to the section, and the two callbacks that run with
// it. Only fixed captions get their text here; ClearVoteHeader and the Fill methods write the
// rest. The larger frames are separate empty labels, with the unframed data boxes placed over
// them.
void rptServiceVote::buildHeader()
{
    Section* ph = addPageHeader(kHeaderHeight);
    lblTitle = ph->addLabel(
        "lblTitle", QString(), { 0, 0, 14550, 345 }, Font { QStringLiteral("ＭＳ 明朝"), 14, true });
    lblTitle->alignment = Qt::AlignHCenter;
    lblAuthorized = ph->addLabel("lblAuthorized", QStringLiteral("認定済 ・ 申請中"), { 113, 0, 1650, 345 },
        Font { QStringLiteral("ＭＳ 明朝"), 10 });
    lblAuthorized->verticalAlignment = VAlign::Middle;
    shpAuthorized1 = ph->addShape("shpAuthorized1", ShapeKind::Ellipse, {});
    shpAuthorized2 = ph->addShape("shpAuthorized2", ShapeKind::Ellipse, {});
    // Needs the label and both shapes to exist already. reportStart repeats the placement for the
    // run.
    placeAuthorizedCircles();
    lblTItle2 = ph->addLabel(
        "lblTItle2", QString(), { 11551, 0, 2977, 354 }, Font { QStringLiteral("ＭＳ 明朝"), 8.5 });
    lblTItle2->alignment = Qt::AlignRight;
    voteField(ph, "txtTempFlg", { 71, 496, 212, 300 }, Font { QStringLiteral("ＭＳ ゴシック"), 12, true });

    // 保険者番号, 保険者名, the care-plan office, 作成年月日.
    voteCell(ph, "lblHokensyaNo", QStringLiteral("保険者番号"), { 300, 450, 1605, 570 });
    for (int i = 0; i < 6; ++i) {
        // The columns are not evenly wide (270 or 285), so a box reaches to the start of the next
        // one and the frames meet without gaps. The last has no successor and takes 270, which
        // ends it at 3540, where the next caption cell begins. The insured number below follows
        // the same scheme.
        static constexpr double xs[] = { 1905, 2175, 2460, 2730, 3000, 3270 };
        TextBox* t = voteField(ph, QStringLiteral("txtHokensyaNo%1").arg(i + 1),
            { xs[i], 450, i == 5 ? 270 : xs[i + 1] - xs[i], 570 }, kFieldFont, Qt::AlignHCenter);
        t->border = kFrame;
    }
    voteCell(ph, "lblHokensyaNm", QStringLiteral("保険者名"), { 3540, 450, 1200, 570 });
    voteField(ph, "txtHokensyaNm", { 4740, 450, 2250, 570 })->border = kFrame;
    voteCell(ph, "lblJigyousya", QStringLiteral("居宅介護支援事業者\n事業所名\n担当者名"),
        { 6990, 450, 1301, 570 })
        ->fontValue.size
        = 6.5;
    voteCell(ph, "lblJigyousyaBox", QString(), { 8291, 450, 2835, 1140 });
    TextBox* office = voteField(
        ph, "txtJigyousya", { 8291, 496, 2835, 496 }, Font { QStringLiteral("ＭＳ ゴシック"), 8 });
    office->verticalAlignment = VAlign::Top;
    voteCell(ph, "lblCreate", QStringLiteral("作成年月日"), { 11126, 450, 979, 570 });
    voteCell(ph, "lblCreateBox", QString(), { 12105, 450, 2445, 570 });
    // Both date boxes share one cell. The first spans its full width and the second stops at 13695
    // to leave room for the 利用者確認 area of the usage slip. FillVoteHeader empties one of the two by
    // slip kind, so their texts do not print over each other.
    voteField(ph, "txtCreateDate1", { 12105, 450, 2445, 570 }, kFieldFont, Qt::AlignHCenter);
    voteField(ph, "txtCreateDate2", { 12105, 450, 1590, 570 }, kFieldFont, Qt::AlignHCenter);
    Label* kakunin
        = ph->addLabel("lblKakunin", QStringLiteral("利用者確認"), { 13695, 450, 855, 165 }, kSmallFont);
    kakunin->alignment = Qt::AlignHCenter;
    ph->addLine("linKakunin1", 13695, 450, 13695, 1020);
    ph->addLine("linKakunin2", 13695, 615, 14550, 615);

    // 被保険者番号, フリガナ and name, 保険者確認印, 届出年月日.
    voteCell(ph, "lblHiHokensyaNo", QStringLiteral("被保険者\n番号"), { 0, 1020, 825, 570 });
    for (int i = 0; i < 10; ++i) {
        static constexpr double xs[] = { 825, 1095, 1365, 1635, 1905, 2175, 2460, 2730, 3000, 3270 };
        TextBox* t = voteField(ph, QStringLiteral("txtHiHokensyaNo%1").arg(i + 1),
            { xs[i], 1020, i == 9 ? 270 : xs[i + 1] - xs[i], 570 }, kFieldFont, Qt::AlignHCenter);
        t->border = kFrame;
    }
    voteCell(ph, "lblPerson", QStringLiteral("フリガナ\n被保険者氏名"), { 3540, 1020, 1200, 570 });
    voteCell(ph, "lblPersonBox", QString(), { 4740, 1020, 2250, 570 });
    voteField(ph, "txtPasonFurigana", { 4740, 1020, 2250, 150 }, Font { QStringLiteral("ＭＳ ゴシック"), 6 });
    voteField(ph, "txtPersonName", { 4740, 1170, 2250, 420 }, Font { QStringLiteral("ＭＳ ゴシック"), 12 });
    voteCell(ph, "lblStamp", QStringLiteral("保険者確認印"), { 6990, 1020, 1301, 570 });
    voteCell(ph, "lblReport", QStringLiteral("届出年月日"), { 11126, 1020, 979, 570 });
    voteField(ph, "txtReportDate", { 12105, 1020, 2445, 570 }, kFieldFont, Qt::AlignHCenter)->border = kFrame;

    // 生年月日, 性別, care level, limit, limit period, past short-stay days.
    voteCell(ph, "lblBirthDay", QStringLiteral("生年月日"), { 0, 1590, 825, 960 });
    voteCell(ph, "lblBirthDayBox", QString(), { 825, 1590, 1875, 960 });
    voteField(ph, "txtBirthDayGG", { 900, 1620, 1785, 405 }, kFieldFont, Qt::AlignHCenter);
    voteField(ph, "txtBirthDay", { 825, 2115, 1875, 405 }, kFieldFont, Qt::AlignHCenter);
    voteCell(ph, "lblSex", QStringLiteral("性別"), { 2700, 1590, 360, 960 });
    voteField(ph, "txtSex", { 3060, 1590, 480, 960 }, Font { QStringLiteral("ＭＳ ゴシック"), 12 },
        Qt::AlignHCenter)
        ->border
        = kFrame;
    voteCell(ph, "lblYoukaigo", QStringLiteral("要介護状態区分\n変更後\n変更日"), { 3540, 1590, 1200, 960 });
    voteCell(ph, "lblYoukaigoBox", QString(), { 4740, 1590, 2250, 960 });
    voteField(ph, "txtYoukaigo1", { 4770, 1620, 2250, 270 });
    voteField(ph, "txtYoukaigo2", { 4770, 1890, 2250, 270 });
    voteField(ph, "txtLevelDate", { 4740, 2205, 2250, 315 }, kFieldFont, Qt::AlignHCenter);
    voteCell(ph, "lblLimit", QStringLiteral("区分支給\n限度基準額"), { 6990, 1590, 1089, 960 });
    voteCell(ph, "lblLimitBox", QString(), { 8079, 1590, 1913, 960 });
    voteField(ph, "txtLimitPerMonth1", { 8079, 1843, 1134, 425 },
        Font { QStringLiteral("ＭＳ ゴシック"), 12 }, Qt::AlignRight);
    voteField(ph, "txtUnitPerMonth1", { 9213, 1843, 779, 425 }, kSmallFont);
    voteCell(ph, "lblTerm", QStringLiteral("限度額\n適用期間"), { 9992, 1590, 921, 960 });
    voteCell(ph, "lblTermBox", QString(), { 10913, 1590, 1889, 960 });
    voteField(ph, "txtTermFrom1", { 10913, 1701, 1559, 283 }, kFieldFont, Qt::AlignRight);
    ph->addLabel("lblKara", QStringLiteral("から"), { 12472, 1701, 330, 283 }, kLabelFont);
    voteField(ph, "txtTermTo1", { 10913, 2126, 1559, 283 }, kFieldFont, Qt::AlignRight);
    ph->addLabel("lblMade", QStringLiteral("まで"), { 12472, 2126, 330, 283 }, kLabelFont);
    voteCell(ph, "lblPastDays", QStringLiteral("前月までの\n短期入所\n利用日数"), { 12802, 1590, 875, 960 });
    voteCell(ph, "lblPastDaysBox", QString(), { 13677, 1590, 873, 960 });
    voteField(ph, "txtPastShortStayDays", { 13677, 1700, 567, 709 },
        Font { QStringLiteral("ＭＳ ゴシック"), 18 }, Qt::AlignRight);
    ph->addLabel("lblNichi", QStringLiteral("日"), { 14244, 2100, 306, 300 }, kLabelFont);

    // The column headings and the day-of-month rows.
    voteCell(ph, "lblTimeBand", QStringLiteral("提供時間帯"), { 0, 2600, 1134, 700 });
    voteCell(ph, "lblSvcCon", QStringLiteral("サービス内容"), { 1134, 2600, 1446, 700 });
    voteCell(ph, "lblSvcNm", QStringLiteral("サービス\n事業者\n事業者名"), { 2580, 2600, 1416, 700 });
    voteCell(ph, "lblRecord", QStringLiteral("月間サービス計画及び実績の記録"), { 3996, 2600, 10197, 220 });
    voteCell(ph, "lblDayWeek", QStringLiteral("日付\n曜日"), { 3996, 2820, 370, 480 });
    voteCell(ph, "lblTotal", QStringLiteral("合計\n回数"), { 14193, 2600, 357, 700 });
    // The rules at both ends of the day columns are kept out of dividers_, so they stay as drawn
    // here when reportStart applies the configured line style.
    ph->addLine("linH4", kDayLeft, 2820, kDayLeft, 3300);
    ph->addLine("linH4b", kDayLeft, 3078, ruleX(35), 3078);
    ph->addLine("linH35", ruleX(35), 2820, ruleX(35), 3300);
    for (int d = 1; d <= 31; ++d) {
        const double x = kDayLeft + kDayWidth * (d - 1);
        Label* n = ph->addLabel(
            QStringLiteral("lblDay%1").arg(d), QString::number(d), { x, 2820, kDayWidth, 258 }, kSmallFont);
        n->alignment = Qt::AlignHCenter;
        n->verticalAlignment = VAlign::Middle;
        // The circle is added for each of the 31 days; SetVoteWeekdays shows it on Sundays. The
        // pointers go into arrays indexed by day minus one, which saves a lookup by name.
        shpWeek[std::size_t(d - 1)] = ph->addShape(
            QStringLiteral("shpWeek%1").arg(d), ShapeKind::Ellipse, { x + 45, 3078, 227, 222 });
        txtWeek[std::size_t(d - 1)] = voteField(ph, QStringLiteral("txtWeek%1").arg(d),
            { x, 3078, kDayWidth, 222 }, kSmallFont, Qt::AlignHCenter);
        // Adds the rule to the right of days 1 to 30, named linH5 to linH34 to match the numbering
        // of ruleX. Day 31 is skipped because linH35 already stands at its right edge.
        if (d < 31)
            dividers_.push_back(
                ph->addLine(QStringLiteral("linH%1").arg(d + 4), x + kDayWidth, 2820, x + kDayWidth, 3300));
    }
    // Formatting the header marks the start of a page, so the row count for pageEnd begins again
    // at zero. The day count prints at 18 points up to two characters and at 14 from three on, to
    // stay within its narrow box.
    ph->onFormat = [this] {
        rowsOnPage_ = 0;
        TextBox* days = box(QStringLiteral("txtPastShortStayDays"));
        days->fontValue.size = days->text.size() < 3 ? 18 : 14;
    };
    // The line between the care-plan office box and the stamp box below it.
    ph->onAfterPrint = [this] {
        // The canvas works in page coordinates, so the margins are added here, while the controls
        // above are placed relative to their section.
        canvas().lineWeight = 2;
        canvas().lineStyle = LineStyle::Solid;
        canvas().drawLine(kLeftMargin + 8291, kTopMargin + 1020, kLeftMargin + 11126, kTopMargin + 1020);
    };
}

// Creates the row that is printed once per voucher line. Its upper half holds the planned counts
// and its lower half the results, 255 twips each.
void rptServiceVote::buildDetail()
{
    Section* d = addDetail(kRowHeight);
    // Rows must keep their fixed height: pageEnd works out where the printed rows end by
    // multiplying the row height by their number.
    d->canGrow = false;
    voteField(d, "txtTimeFrom", { 20, 128, 500, 255 }, kSmallFont, Qt::AlignRight);
    d->addLabel("lblKara", QStringLiteral("～"), { 520, 128, 94, 255 }, kSmallFont)->verticalAlignment
        = VAlign::Middle;
    voteField(d, "Field1", { 614, 128, 500, 255 }, kSmallFont);
    TextBox* con
        = voteField(d, "txtSvcCon", { 1164, 0, 1386, 510 }, Font { QStringLiteral("ＭＳ ゴシック"), 8 });
    con->wordWrap = true;
    voteField(d, "txtSvcNm", { 2610, 0, 1356, 510 }, Font { QStringLiteral("ＭＳ ゴシック"), 9 });
    // Zero-sized and hidden: it carries the line's id, set in fillRow, without printing it.
    TextBox* conId = voteField(d, "txtConId", { 0, 0, 0, 0 });
    conId->visible = false;
    d->addLabel("lblYotei", QStringLiteral("予定"), { ruleX(3), 0, 370, 255 }, kLabelFont)->alignment
        = Qt::AlignHCenter;
    d->addLabel("lblJisseki", QStringLiteral("実績"), { ruleX(3), 255, 370, 255 }, kLabelFont)->alignment
        = Qt::AlignHCenter;
    for (int day = 1; day <= 31; ++day) {
        const double x = kDayLeft + kDayWidth * (day - 1);
        txtPl[std::size_t(day - 1)] = voteField(
            d, QStringLiteral("txtPl%1").arg(day), { x, 0, kDayWidth, 255 }, kSmallFont, Qt::AlignHCenter);
        txtRs[std::size_t(day - 1)] = voteField(
            d, QStringLiteral("txtRs%1").arg(day), { x, 255, kDayWidth, 255 }, kSmallFont, Qt::AlignHCenter);
    }
    voteField(d, "txtPlKey", { ruleX(35), 0, 357, 255 }, kSmallFont, Qt::AlignHCenter);
    voteField(d, "txtRsKey", { ruleX(35), 255, 357, 255 }, kSmallFont, Qt::AlignHCenter);
    // Draws 37 rules per row, the outer two at double weight. Rules 5 to 34 lie between days; they
    // are collected in dividers_, and the dash style given here holds until reportStart replaces
    // it.
    for (int n = 0; n <= 36; ++n) {
        Line* l = d->addLine(
            QStringLiteral("linT%1").arg(n), ruleX(n), 0, ruleX(n), kRowHeight, n == 0 || n == 36 ? 2 : 1);
        if (n >= 5 && n <= 34) {
            l->style = LineStyle::Dash;
            dividers_.push_back(l);
        }
    }
    d->addLine("linMiddle", ruleX(3), 255, kWidth, 255);
    d->addLine("linBottom", 0, kRowHeight, kWidth, kRowHeight);
    // The size is set anew for each row, so a short name following a long one returns to the
    // larger font.
    d->onFormat = [this] {
        TextBox* name = box(QStringLiteral("txtSvcNm"));
        name->fontValue.size = officeFontSize(name->text);
    };
    // Counts the row as it is about to print; pageEnd reads the total for the page.
    d->onBeforePrint = [this] { ++rowsOnPage_; };
}

// The circles of 認定済 and 申請中, 720 by 345 twips, each centred on its
// word where the label's font lays the word out (the label is left-aligned
// on one line), so that each surrounds its whole word and neither reaches
// the "・" between them. Placed again when the run has set the printed font
// sizes.
void rptServiceVote::placeAuthorizedCircles()
{
    const QFontMetricsF& metrics = fontMetrics(lblAuthorized->fontValue);
    const QString& text = lblAuthorized->text;
    // The centre of a word is the label's left edge, plus the width of the text before the word,
    // plus half the word's own width. Both words must stay in the label's text, because a word
    // that is not found would be measured from the end of the whole text.
    const auto circleOver = [&](const QString& word) {
        constexpr double width = 720;
        const double from = metrics.horizontalAdvance(text.left(text.indexOf(word)));
        const double centre = lblAuthorized->left + from + metrics.horizontalAdvance(word) / 2;
        return QRectF(centre - width / 2, lblAuthorized->top, width, lblAuthorized->height);
    };
    shpAuthorized1->setRect(circleOver(QStringLiteral("認定済")));
    shpAuthorized2->setRect(circleOver(QStringLiteral("申請中")));
}

// Puts the page header into its blank state for the current kind_ and copy_, so both must be set
// beforehand. The Fill methods rely on it: where the record has no value they often write nothing
// and let the placeholder set here print.
void rptServiceVote::ClearVoteHeader()
{
    const bool usage = kind_ == QLatin1String("U");
    shpAuthorized1->visible = false;
    shpAuthorized2->visible = false;
    lblTitle->text = QStringLiteral("  年  月分　サービス")
        + (usage ? QStringLiteral("利用") : QStringLiteral("提供"))
        + QStringLiteral("票（兼居宅サービス計画）");
    // The copy mark takes precedence over the slip kind: a file copy names no recipient, whether
    // it is a usage or a provision slip.
    lblTItle2->text = QStringLiteral("居宅介護支援事業者")
        + (copy_        ? QStringLiteral("（控）")
                : usage ? QStringLiteral("→利用者")
                        : QStringLiteral("→サービス事業者"));
    // Empties the header's text boxes first; the placeholders below must come after this loop, or
    // it would wipe them.
    for (Section* s : { pageHeader() })
        for (const auto& c : s->controls())
            if (c->kind() == ControlKind::TextBox)
                static_cast<TextBox*>(c.get())->text.clear();
    for (const char* name : { "txtCreateDate1", "txtCreateDate2", "txtReportDate", "txtLevelDate" })
        box(QLatin1String(name))->text = kBlankDate;
    box(QStringLiteral("txtBirthDay"))->text = QStringLiteral("   年  月  日");
    box(QStringLiteral("txtUnitPerMonth1"))->text = QStringLiteral("単位／月");
    box(QStringLiteral("txtTermFrom1"))->text = QStringLiteral("　　   年  月");
    box(QStringLiteral("txtTermTo1"))->text = QStringLiteral("　　   年  月");
    // The confirmation area belongs to the usage slip alone. A label and lines are not in the box
    // index, hence the lookup through the section.
    for (const char* name : { "lblKakunin", "linKakunin1", "linKakunin2" })
        pageHeader()->control(QLatin1String(name))->visible = usage;
    for (int d = 0; d < 31; ++d) {
        shpWeek[std::size_t(d)]->visible = false;
        txtWeek[std::size_t(d)]->text.clear();
    }
}

// Prepares one slip and must run before the report does. typSw "U" selects the usage slip and any
// other value the provision slip; hikaeSw marks the file copy. If loading throws, a message is
// added to faults and the result is false, with the header left blank. A voucher without a header
// row still returns true and prints the blank form.
bool rptServiceVote::PRsvcExec(
    dao::Database& db, qint32 generalID, const QString& typSw, bool hikaeSw, db::DbFaults& faults)
{
    id_ = generalID;
    kind_ = typSw;
    copy_ = hikaeSw;
    // Comes after the three assignments, since titles and visibility depend on them, and before
    // loading, so that texts of an earlier slip are gone even if the load fails.
    ClearVoteHeader();
    printer().orientation = OrientLandscape;
    printer().paperSize = PaperA4;
    try {
        voucher_ = LoadSvcUseVoucher(db, generalID);
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "rptServiceVote" << generalID << detail::errorText(e);
        faults.push_back({ 0, QStringLiteral("レコードセットを作成できません。(ページヘッダー)"),
            win::vbOKOnly, QStringLiteral("メッセージ") });
        return false;
    }
    // FillVoteHeader goes first because it sets month_, from which SetVoteWeekdays works out the
    // weekdays.
    FillVoteHeader();
    FillVoteLimit();
    SetVoteWeekdays();
    next_ = 0;
    return true;
}

// Writes the voucher's header row over the blank form. With no row it only empties the
// creation-date box that this kind of slip does not use, so that a single placeholder prints in
// the shared cell.
void rptServiceVote::FillVoteHeader()
{
    const StoredRow& h = voucher_.header;
    const bool usage = kind_ == QLatin1String("U");
    if (h.isEmpty()) {
        box(usage ? QStringLiteral("txtCreateDate1") : QStringLiteral("txtCreateDate2"))->text.clear();
        return;
    }
    // Exactly one circle shows once a header exists: anything other than "1", a missing value
    // included, counts as still being applied for.
    const bool authorized = h[QStringLiteral("authorized")].toString() == QLatin1String("1");
    shpAuthorized1->visible = authorized;
    shpAuthorized2->visible = !authorized;

    const QString kindText = usage ? QStringLiteral("利用") : QStringLiteral("提供");
    const QString planText = usage ? QStringLiteral("（兼居宅サービス計画）") : QString();
    const tvn::Value useDate = h[QStringLiteral("svc_use_date")];
    if (const auto d = useDate.toDate()) {
        month_ = d->date();
        const QString ym = EraYearMonthText(useDate);
        // Joins the parts before and after the first space, so that the era and year run together
        // in the title. The month is kept in month_ for the weekday row.
        lblTitle->text = ym.left(ym.indexOf(u' ')) + ym.mid(ym.indexOf(u' ') + 1)
            + QStringLiteral("分　サービス") + kindText + u'票' + planText;
    } else {
        lblTitle->text = QStringLiteral("サービス") + kindText + u'票' + planText;
    }
    documentName = lblTitle->text;

    const QString tempFlg = h[QStringLiteral("temp_flg")].toString();
    const QChar first = tempFlg.isEmpty() ? QChar() : tempFlg.front();
    // Prints the flag only if it starts with an ASCII letter: "T1" would print whole, while "1" or
    // an empty flag leaves the box blank.
    box(QStringLiteral("txtTempFlg"))->text
        = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ? tempFlg : QString();

    std::vector<TextBox*> insurer, insured;
    for (int i = 1; i <= 6; ++i)
        insurer.push_back(box(QStringLiteral("txtHokensyaNo%1").arg(i)));
    for (int i = 1; i <= 10; ++i)
        insured.push_back(box(QStringLiteral("txtHiHokensyaNo%1").arg(i)));
    spreadDigits(insurer, h[QStringLiteral("hokensha_no")].toString());
    box(QStringLiteral("txtHokensyaNm"))->text = h[QStringLiteral("hokensha_nm")].toString();

    // Stacks office name, contact and surname on separate lines and skips empty ones, so no blank
    // line appears between them. The given name follows the surname after a space, or takes a new
    // line when there is no surname.
    QString office = h[QStringLiteral("jigyosha_nm")].toString();
    for (const char* column : { "jigyosha_contact", "tanto_lnm" }) {
        const QString v = h[QLatin1String(column)].toString();
        if (!v.isEmpty())
            office += (office.isEmpty() ? QString() : QStringLiteral("\n")) + v;
    }
    const QString fnm = h[QStringLiteral("tanto_fnm")].toString();
    if (!fnm.isEmpty())
        office += (h[QStringLiteral("tanto_lnm")].toString().isEmpty() ? QStringLiteral("\n")
                                                                       : QStringLiteral(" "))
            + fnm;
    TextBox* officeBox = box(QStringLiteral("txtJigyousya"));
    officeBox->text = office;
    officeBox->fontValue.size = 8;

    // The usage slip puts the date in the narrow second box and the provision slip in the wide
    // first one; the other box is emptied.
    const QString created = EraDateText(h[QStringLiteral("create_date")]);
    box(QStringLiteral("txtCreateDate1"))->text
        = usage ? QString() : (created.isEmpty() ? kBlankDate : created);
    box(QStringLiteral("txtCreateDate2"))->text
        = usage ? (created.isEmpty() ? kBlankDate : created) : QString();

    spreadDigits(insured, h[QStringLiteral("hihokensha_no")].toString());
    box(QStringLiteral("txtPasonFurigana"))->text = h[QStringLiteral("hihokensha_knm")].toString() + u' '
        + h[QStringLiteral("hihokensha_knm2")].toString();
    box(QStringLiteral("txtPersonName"))->text = h[QStringLiteral("hihokensha_lnm")].toString() + u' '
        + h[QStringLiteral("hihokensha_fnm")].toString();
    const QString reported = EraDateText(h[QStringLiteral("report_date")]);
    if (!reported.isEmpty())
        box(QStringLiteral("txtReportDate"))->text = reported;

    const tvn::Value birthday = h[QStringLiteral("birthday")];
    if (birthday.toDate()) {
        // The era gets its own line above the date, for the three eras listed; with another era
        // that line stays blank. The date below prints without its era, by cutting the text after
        // the first space.
        const QString era = WarekiPart(birthday, QStringLiteral("ggg"));
        if (era == QStringLiteral("明治") || era == QStringLiteral("大正") || era == QStringLiteral("昭和"))
            box(QStringLiteral("txtBirthDayGG"))->text = era;
        const QString full = EraDateText(birthday);
        box(QStringLiteral("txtBirthDay"))->text = full.mid(full.indexOf(u' ') + 1);
    }
    const qint64 sex = h[QStringLiteral("sex_cd")].toInt();
    box(QStringLiteral("txtSex"))->text = sex == 1 ? QStringLiteral("男")
        : sex == 2                                 ? QStringLiteral("女")
                                                   : QString();
    setCareLevel(box(QStringLiteral("txtYoukaigo1")), h[QStringLiteral("stat_level")]);
    setCareLevel(box(QStringLiteral("txtYoukaigo2")), h[QStringLiteral("stat_level_new")]);
    const QString changed = EraDateText(h[QStringLiteral("stat_changed_date")]);
    if (!changed.isEmpty())
        box(QStringLiteral("txtLevelDate"))->text = changed;
    const tvn::Value past = h[QStringLiteral("past_short_stay_days")];
    // A null count prints as 0, whereas a slip without a header row leaves the box empty.
    box(QStringLiteral("txtPastShortStayDays"))->text = past.isNull() ? QStringLiteral("0") : past.toString();
}

// Fills the monthly limit and its period. Without a limit row the placeholders from
// ClearVoteHeader remain, ready to be filled in by hand.
void rptServiceVote::FillVoteLimit()
{
    const StoredRow& l = voucher_.limit;
    if (l.isEmpty())
        return;
    const tvn::Value limit = l[QStringLiteral("limit_per_month")];
    // The English locale fixes the comma grouping whatever the system's settings: 16692 prints as
    // 16,692.
    box(QStringLiteral("txtLimitPerMonth1"))->text
        = limit.isNull() ? QString() : QLocale(QLocale::English).toString(limit.toInt());
    box(QStringLiteral("txtUnitPerMonth1"))->text
        = l[QStringLiteral("unit_per_month")].toString() + QStringLiteral("単位／月");
    // Each end of the period prints in its own era.
    const QString from = EraYearMonthText(l[QStringLiteral("apply_from")]);
    const QString to = EraYearMonthText(l[QStringLiteral("apply_to")]);
    if (!from.isEmpty())
        box(QStringLiteral("txtTermFrom1"))->text = from;
    if (!to.isEmpty())
        box(QStringLiteral("txtTermTo1"))->text = to;
}

// Writes the weekday letters and circles the Sundays. It depends on ClearVoteHeader having emptied
// the 31 columns: in a 30-day month the loop does not touch day 31, which therefore stays blank.
void rptServiceVote::SetVoteWeekdays()
{
    if (!month_.isValid())
        return;
    static const QString letters = QStringLiteral("月火水木金土日");
    for (int d = 1; d <= month_.daysInMonth(); ++d) {
        const int dow = QDate(month_.year(), month_.month(), d).dayOfWeek(); // 1 Monday .. 7 Sunday
        // The weekday counts from 1 and the string from 0: a Thursday is 4, so position 3 gives 木.
        txtWeek[std::size_t(d - 1)]->text = letters.mid(dow - 1, 1);
        shpWeek[std::size_t(d - 1)]->visible = dow == 7;
    }
}

void rptServiceVote::reportStart()
{
    // The base class goes first, so that the circles are measured with the label's font as it
    // stands for this run.
    acrA4_Base_Yoko::reportStart();
    placeAuthorizedCircles();
    // The style is kept in a member because pageEnd draws the same rules by hand in the empty rows
    // and must match it.
    dividerStyle_ = lineStyleFromNumber(db::settings().SvcUseListLineType);
    for (Line* l : dividers_) // linT5 to linT34 of the rows, linH5 to linH34 of the heading
        l->style = dividerStyle_;
    // Starting again from the first line lets the same loaded voucher be run more than once.
    next_ = 0;
}

// Moves one voucher line into the detail's boxes. Every box is written, blanks included, because
// the same controls serve all rows and would otherwise show the previous row's values.
void rptServiceVote::fillRow(const SvcUseLine& line)
{
    box(QStringLiteral("txtTimeFrom"))->text = hhmm(line.timeFrom);
    box(QStringLiteral("Field1"))->text = hhmm(line.timeTo);
    box(QStringLiteral("txtSvcCon"))->text = line.svcCon;
    box(QStringLiteral("txtSvcNm"))->text = line.pvdNm;
    box(QStringLiteral("txtConId"))->text = QString::number(line.conId);
    int planned = 0;
    int results = 0;
    for (std::size_t d = 0; d < 31; ++d) {
        // A zero prints as blank, and so does a total of zero. With a 1 planned on four days,
        // those columns show 1, the others stay empty and the total shows 4.
        txtPl[d]->text = line.planned[d] ? QString::number(line.planned[d]) : QString();
        txtRs[d]->text = line.results[d] ? QString::number(line.results[d]) : QString();
        planned += line.planned[d];
        results += line.results[d];
    }
    box(QStringLiteral("txtPlKey"))->text = planned > 0 ? QString::number(planned) : QString();
    box(QStringLiteral("txtRsKey"))->text = results > 0 ? QString::number(results) : QString();
}

// Delivers the next line, or sets eof once they are used up; a voucher without lines ends at once.
// The row is filled before next_ advances, so next_ is the index of the line still to come.
void rptServiceVote::fetchData(bool& eof)
{
    eof = next_ >= voucher_.lines.size();
    if (!eof)
        fillRow(voucher_.lines[next_++]);
}

// The empty part of the table below the rows of the page: the rules of a
// row run down to the foot of the table, and each empty row gets its top
// line from the left edge and its middle line from the 予定/実績 column, in
// the pitch of the printed rows.
void rptServiceVote::pageEnd()
{
    Canvas& c = canvas();
    const double top = kTopMargin + kHeaderHeight;
    const double bottom = kRowHeight * kRowsPerPage;
    // On a full page this equals the table's height: the vertical rules below then have no length
    // and the loop for empty rows does not run, which leaves just the foot line.
    const double from = kRowHeight * rowsOnPage_;
    for (int n = 0; n <= 36; ++n) {
        c.lineStyle = n >= 5 && n <= 34 ? dividerStyle_ : LineStyle::Solid;
        c.lineWeight = n == 0 || n == 36 ? 2 : 1;
        c.drawLine(kLeftMargin + ruleX(n), top + from, kLeftMargin + ruleX(n), top + bottom);
    }
    c.lineStyle = LineStyle::Solid;
    c.lineWeight = 2;
    c.drawLine(kLeftMargin, top + bottom, kLeftMargin + kWidth, top + bottom);
    c.lineWeight = 1;
    // Two lines per empty row, half a row apart: even k is a row's top line across the full width,
    // odd k its middle line starting at rule 3. With three empty rows, k runs from 0 to 5.
    const int empty = 2 * (kRowsPerPage - rowsOnPage_);
    for (int k = 0; k < empty; ++k) {
        const double y = top + from + kRowHeight / 2 * k;
        c.drawLine(kLeftMargin + ruleX(k % 2 == 0 ? 0 : 3), y, kLeftMargin + kWidth, y);
    }
}

} // namespace tvn::schedule
