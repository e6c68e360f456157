/*
 * Prints the annex to a usage or provision voucher: a ruled table of its lines, group totals in
 * the footer, and a band laid over the foot of each page. Construction only builds the design; the
 * start of a run reads lines, header and limit into memory, and the same lines feed the record
 * source and the group totals. As lines print, burdens and day counts gather by service type,
 * along with the height used on the page. The page end rules the empty rest from that height. The
 * end of the run turns the gathered amounts into text, runs the band report once and overlays its
 * first page, so it depends on all lines having printed.
 */
#include "schedule/rptSvcBetu.h"

#include "common/TextUtil.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"
#include "platform/types/VbFormat.h"

namespace tvn::schedule {

using namespace tvn::report;

namespace {

const Font kBetuFont { QStringLiteral("ＭＳ ゴシック"), 8 };
const Font kBetuHeadFont { QStringLiteral("ＭＳ 明朝"), 6 };
const Border kBetuFrame { LineStyle::Solid, 1, Qt::black };

// The columns of an annex line: field, x, width, column, heading.
struct BetuColumn {
    // The number after "txtDt" ties the parts together: buildLayout names the heading "lblH" plus
    // that number, the formatting code finds boxes by it, and the footer box under the column is
    // "txtKey" plus the same number.
    const char* field;
    double x;
    double width;
    // The field of the record source the box is bound to; the names come from AnnexLineColumns().
    const char* column;
    const char16_t* heading;
};
// The x values are also repeated as literals in the footer's key table and in the alignment test
// of the detail, so moving a column means changing those and kRules too.
const BetuColumn kColumns[] = {
    { "txtDt1", 0, 1275, "PVD_S_NM", u"事業所名" },
    { "txtDt2", 1276, 1133, "PVD_CD", u"事業所番号" },
    { "txtDt3", 2409, 1985, "SVC_CON", u"サービス内容/種類" },
    { "txtDt4", 4364, 794, "SVC_CD", u"サービス\nコード" },
    { "txtDt5", 5158, 538, "BASE_PTS", u"単位" },
    { "txtDt6", 5696, 340, "PTS_RATE", u"割引後\n率%" },
    { "txtDt7", 6036, 567, "PTS_DISCOUNTED", u"割引後\n単位数" },
    { "txtDt8", 6603, 397, "SVC_TIMES", u"回数" },
    { "txtDt9", 7000, 850, "SVC_PTS", u"サービス\n単位/金額" },
    { "txtDt10", 7850, 794, "TYPE_EXCESS_PTS", u"種類支給限度\n基準を超える\n単位数" },
    { "txtDt11", 8644, 794, "TYPE_LIMIT_PTS", u"種類支給限度\n基準内単位数" },
    { "txtDt12", 9438, 794, "CLASS_EXCESS_PTS", u"区分支給限度\n基準を超える\n単位数" },
    { "txtDt13", 10232, 794, "CLASS_LIMIT_PTS", u"区分支給限度\n基準内単位数" },
    { "txtDt14", 11026, 510, "PTS_UNIT_PRICE", u"単位数\n単価" },
    { "txtDt15", 11536, 794, "ins_cost", u"費用総額\n(保険対象分)" },
    { "txtDt16", 12330, 397, "PRESENT_RATE", u"給付率\n(%)" },
    { "txtDt17", 12727, 795, "ins_present", u"保険給付額" },
    { "txtDt18", 13512, 708, "burden_ins", u"利用者負担\n(保険対象分)" },
    { "txtDt19", 14229, 794, "burden_excess", u"利用者負担\n(全額負担分)" },
};
// The 20 vertical rules that bound the 19 columns. Header, detail, footer and pageEnd all take the
// table's left and right edge from entries 0 and 19.
constexpr double kRules[] = { 0, 1275, 2385, 4365, 5160, 5669, 6024, 6600, 7005, 7845, 8640, 9435, 10230,
    11025, 11535, 12330, 12720, 13515, 14235, 15024 };

// Empty text stays empty, so a blank cell doesn't print "()". Text that already opens with a
// parenthesis is kept, so a cell that two rules want to wrap gets one pair: "120" becomes "(120)",
// and "(120)" stays.
QString inParentheses(const QString& text)
{
    return text.isEmpty() || text.startsWith(u'(') ? text : u'(' + text + u')';
}

// True when some character has distinct upper and lower case forms. Digits, kana, kanji and an
// empty string give false.
bool containsLetter(const QString& s)
{
    return s.toUpper() != s.toLower();
}

} // namespace

rptSvcBetuSyurui::rptSvcBetuSyurui()
{
    documentName = QStringLiteral("rptSvcBetuSyurui");
    // The top margin is 11906 - 3076 = 8830, exactly where the annex's bottom margin begins. The
    // detail of 2700 fits in those 3076 twips, so the band doesn't cover the annex's table or
    // footer.
    pageSettings()
        = PageSettings { rptSvcBetu::kLeftMargin, rptSvcBetu::kPageHeight - rptSvcBetu::kBottomMargin, 0, 0 };
    Section* d = addDetail(2700);
    // A fixed height keeps long meal text from stretching the band; reportEnd overlays only the
    // first page of this report.
    d->canGrow = false;
    const Font title { QStringLiteral("ＭＳ 明朝"), 9 };
    d->addLabel("lblSyurui", QStringLiteral("種類別支給限度管理"), { 213, 71, 3000, 250 }, title);
    static const char16_t* kinds[2][5]
        = { { u"訪問介護", u"訪問入浴介護", u"訪問看護", u"訪問ﾘﾊﾋﾞﾘﾃｰｼｮﾝ", u"通所介護" },
              { u"通所ﾘﾊﾋﾞﾘﾃｰｼｮﾝ", u"福祉用具貸与", u"短期入所生活介護", u"短期入所療養介護", u"合計" } };
    static const char16_t* heads[] = { u"サービス種類", u"種類支給限度\n基準額(単位)", u"合計単位数",
        u"種類支給限度基準\nを超える単位数" };
    static constexpr double widths[] = { 1300, 842, 842, 843 };
    // Numbers run down a column before moving right: Field1 to Field5 are the second column of the
    // left block, Field6 to Field10 the third, and the right block starts at Field16.
    int field = 1;
    for (int block = 0; block < 2; ++block) {
        // 3827 is the sum of the four widths (1300 + 842 + 842 + 843), so the right block starts
        // where the left one ends.
        double x = 3827.0 * block;
        for (int c = 0; c < 4; ++c) {
            Label* h = d->addLabel(QStringLiteral("lblHead%1_%2").arg(block).arg(c),
                QString::fromUtf16(heads[c]), { x, 354, widths[c], 427 }, kBetuHeadFont);
            h->alignment = Qt::AlignHCenter;
            h->verticalAlignment = VAlign::Middle;
            h->border = kBetuFrame;
            for (int r = 0; r < 5; ++r) {
                // 781 is the bottom of the headings, 354 + 427; five rows of 184 then end at 1701,
                // above the caption of the day counts at 1772.
                const QRectF cell { x, 781 + 184.0 * r, widths[c], 184 };
                if (c == 0) {
                    Label* k = d->addLabel(QStringLiteral("lblKind%1_%2").arg(block).arg(r),
                        QString::fromUtf16(kinds[block][r]), cell, kBetuHeadFont);
                    k->border = kBetuFrame;
                } else {
                    TextBox* v
                        = d->addTextBox(QStringLiteral("Field%1").arg(field++), QString(), cell, kBetuFont);
                    v->border = kBetuFrame;
                }
            }
            x += widths[c];
        }
    }
    d->addLabel(
        "lblDays", QStringLiteral("要介護認定期間中の短期入所利用日数"), { 213, 1772, 4000, 250 }, title);
    static const char16_t* dayHeads[] = { u"前月までの利用日数", u"当月の計画利用日数", u"累積利用日数" };
    static constexpr double dayX[] = { 0, 1276, 2551 };
    for (int i = 0; i < 3; ++i) {
        Label* h = d->addLabel(QStringLiteral("lblDayHead%1").arg(i), QString::fromUtf16(dayHeads[i]),
            { dayX[i], 1950, 1205, 247 }, kBetuHeadFont);
        h->alignment = Qt::AlignHCenter;
        h->border = kBetuFrame;
        // The boxes are txtCmp02, txtCmp03 and txtCmp04 from left to right; onFormat below finds
        // them by these names.
        TextBox* v = d->addTextBox(QStringLiteral("txtCmp0%1").arg(i + 2), QString(),
            { dayX[i], 2197, 1205, 354 }, Font { QStringLiteral("ＭＳ ゴシック"), 10 });
        v->alignment = Qt::AlignRight;
        v->verticalAlignment = VAlign::Middle;
        v->border = kBetuFrame;
    }
    shokuji_[0] = d->addTextBox(
        "txtVelboShokuji0", QString(), { 7866, 71, 3543, 2551 }, Font { QStringLiteral("ＭＳ ゴシック"), 9 });
    shokuji_[1] = d->addTextBox("txtVelboShokuji1", QString(), { 11409, 71, 3544, 2551 },
        Font { QStringLiteral("ＭＳ ゴシック"), 9 });
    // The meal lines are padded to fixed widths, so wrapping one would break the alignment of the
    // amounts.
    for (TextBox* box : shokuji_)
        box->wordWrap = false;
    // The values are read when the band is formatted, not when it is built, because
    // setShortStayDays is called between construction and run().
    d->onFormat = [this, d] {
        d->find<TextBox>(QStringLiteral("txtCmp02"))->text.clear();
        d->find<TextBox>(QStringLiteral("txtCmp03"))->text.clear();
        d->find<TextBox>(QStringLiteral("txtCmp04"))->text.clear();
        // Both are null only when setShortStayDays was not called, since that turns null into 0;
        // the three boxes then stay blank.
        if (past_.isNull() && total_.isNull())
            return;
        // Text without a usable whole number counts as 0. With 5 past days and 3 in this voucher
        // the boxes show 5, 3 and the running total 8.
        const qint64 past = tvn::WholeNumber<qint64>(tvn::Val(past_.toString())).value_or(0);
        const qint64 total = tvn::WholeNumber<qint64>(tvn::Val(total_.toString())).value_or(0);
        d->find<TextBox>(QStringLiteral("txtCmp02"))->text = u' ' + QString::number(past);
        d->find<TextBox>(QStringLiteral("txtCmp03"))->text = u' ' + QString::number(total);
        d->find<TextBox>(QStringLiteral("txtCmp04"))->text = QString::number(past + total);
    };
}

// Must be called before run() for the text to appear in the pages.
void rptSvcBetuSyurui::VelboShokuji(int index, const QString& text)
{
    if (index == 0 || index == 1)
        shokuji_[index]->text = text;
}

void rptSvcBetuSyurui::VelboShokujiFontSize(double size)
{
    for (TextBox* box : shokuji_)
        box->fontValue.size = size;
}

// A missing count becomes 0, so the boxes print figures rather than blanks: null and 4 print as 0,
// 4 and 4.
void rptSvcBetuSyurui::setShortStayDays(const tvn::Value& past, const tvn::Value& total)
{
    past_ = past.isNull() ? tvn::Value(0) : past;
    total_ = total.isNull() ? tvn::Value(0) : total;
}

void rptSvcBetuSyurui::reportStart()
{
    acrA4_Base_Yoko::reportStart();
    // Set again after the base class has started, so that the band's own margins are the ones in
    // force for the run.
    pageSettings()
        = PageSettings { rptSvcBetu::kLeftMargin, rptSvcBetu::kPageHeight - rptSvcBetu::kBottomMargin, 0, 0 };
}

// Keeps a reference to db, which must outlive the report. Nothing is read here; reportStart
// queries the voucher, so each run prints what is stored at that time.
rptSvcBetu::rptSvcBetu(dao::Database& db, SvcBetuPrint print)
    : db_(db)
    , print_(std::move(print))
{
    documentName = QStringLiteral("サービス 利用票・提供票 別表 ");
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 0, kBottomMargin };
    buildLayout();
}

// The temporary flag is added only when it holds a letter: "a" appends " (a)", while "1" or an
// empty flag adds nothing.
QString rptSvcBetu::title(bool providers) const
{
    return (providers ? QStringLiteral("サービス提供票別表") : QStringLiteral("サービス利用票別表"))
        + print_.ymCaption
        + (containsLetter(print_.tempFlg) ? QStringLiteral(" (") + print_.tempFlg + u')' : QString());
}

void rptSvcBetu::buildLayout()
{
    Section* ph = addPageHeader(kHeaderHeight);
    Label* lblTitle = ph->addLabel("lblTitle", QStringLiteral("サービス提供票別表"), { 0, 0, 15030, 300 },
        Font { QStringLiteral("ＭＳ 明朝"), 14, true });
    lblTitle->alignment = Qt::AlignHCenter;
    ph->addLabel("Label2", QStringLiteral("区分支給限度管理・利用者負担計算"), { 200, 284, 4000, 250 },
        Font { QStringLiteral("ＭＳ 明朝"), 10 });
    ph->addTextBox(
        "txtPatFullName", QString(), { 12780, 90, 2160, 300 }, Font { QStringLiteral("ＭＳ 明朝"), 11 });
    for (const BetuColumn& c : kColumns) {
        // mid(5) drops "txtDt", so the heading of txtDt12 becomes lblH12.
        Label* h = ph->addLabel(QStringLiteral("lblH") + QLatin1String(c.field).mid(5),
            QString::fromUtf16(c.heading).replace(u'/', u'\n'), { c.x, 567, c.width, 496 }, kBetuHeadFont);
        h->alignment = Qt::AlignHCenter;
        h->verticalAlignment = VAlign::Middle;
    }
    // "サービス内容/種類" and "単位/金額" keep their slash.
    ph->find<Label>(QStringLiteral("lblH3"))->text = QStringLiteral("サービス内容/種類");
    ph->find<Label>(QStringLiteral("lblH9"))->text = QStringLiteral("サービス\n単位/金額");
    ph->addLine("linHTop", kRules[0], 567, kRules[19], 567, 2);
    ph->addLine("linHBottom", kRules[0], 1063, kRules[19], 1063, 1);
    for (int i = 0; i < 20; ++i)
        ph->addLine(QStringLiteral("linV%1").arg(i + 1), kRules[i], 567, kRules[i], kHeaderHeight,
            i == 0 || i == 19 ? 2 : 1);
    // Counts pages from 1 within a run; the detail's onAfterPrint uses it to recognise the first
    // page.
    ph->onFormat = [this] { ++pageCounter_; };

    Section* gh = addGroupHeader("GroupHeader1", "group_cd", 0);
    // A page never mixes groups. The footer relies on this, because sums_ holds the totals of one
    // group at a time.
    gh->newPage = NewPage::Before;
    TextBox* kei = gh->addTextBox("txtKei", "group_cd", { 0, 0, 0, 0 });
    kei->visible = false;
    // Computes the totals of the whole group up front from the lines in memory, so a group that
    // runs over two pages shows the same full totals on both, not page subtotals.
    gh->onFormat = [this, kei] {
        sumGroup(fields().value(QStringLiteral("group_cd")).toString());
        Q_UNUSED(kei);
    };

    Section* d = addDetail(kLineHeight);
    for (const BetuColumn& c : kColumns) {
        // A little room on both sides keeps the text off the column rules.
        TextBox* t = d->addTextBox(QLatin1String(c.field), QLatin1String(c.column),
            { c.x + 30, 0, c.width - 60, kLineHeight }, kBetuFont);
        t->verticalAlignment = VAlign::Middle;
        // The column is picked by its x: the service code at 4364 is centred, the figures from
        // 5158 on are right-aligned, and the first three columns stay left-aligned.
        t->alignment = c.x >= 4364 && c.x < 4400 ? Qt::AlignHCenter
            : c.x >= 5158                        ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    }
    d->find<TextBox>(QStringLiteral("txtDt14"))->outputFormat = QStringLiteral("0.00");
    // These two may take more than one text line, so a row can be taller than kLineHeight. That is
    // why onAfterPrint measures the printed height instead of counting rows.
    for (const char* grow : { "txtDt1", "txtDt3" })
        d->find<TextBox>(QLatin1String(grow))->canGrow = true;
    d->addLine("linDBottom", kRules[0], kLineHeight, kRules[19], kLineHeight);
    d->onFormat = [this, d, lblTitle] {
        auto text
            = [d](int n) -> QString& { return d->find<TextBox>(QStringLiteral("txtDt%1").arg(n))->text; };
        // The units of a kind total are put in parentheses because sumGroup leaves them out of the
        // footer's total: 800 prints as "(800)".
        if (fields().value(QStringLiteral("sum_line")).toInt() == 2 && !text(9).isEmpty())
            text(9) = u'(' + text(9) + u')';
        // Amounts put in parentheses here are the ones sumGroup skips for such a line. Column 9
        // may already be wrapped by the step above, which inParentheses allows for.
        if (fields().value(QStringLiteral("special_addition")).toString() == QLatin1String("A")) {
            for (int n : { 6, 10, 11 })
                text(n).clear();
            for (int n : { 12, 13, 9 })
                text(n) = inParentheses(text(n));
        }
        // A line with a group code belongs to a provider, so the title follows the line's group;
        // reportStart sets it from rpType before lines are formatted.
        lblTitle->text = title(!fields().value(QStringLiteral("group_cd")).toString().isEmpty());
    };
    d->onAfterPrint = [this, d] {
        const QString group = fields().value(QStringLiteral("group_cd")).toString();
        // The first line of a page decides which group the page counts for. Two pages of group A
        // followed by one of B give the entries A with 2 pages and B with 1. Only the last entry
        // is compared, so a group's pages must follow one another.
        if (linesOnPage_ == 0) {
            if (pageCounter_ == 1 || groups_.empty() || groups_.back().groupCd != group)
                groups_.push_back({ group, 1, 0 });
            else
                ++groups_.back().pages;
        }
        ++linesOnPage_;
        // The row is as high as its tallest box; pageEnd subtracts the sum of these heights from
        // the body to find the empty part.
        double tallest = 0;
        for (const BetuColumn& c : kColumns)
            tallest = std::max(tallest, d->find<TextBox>(QLatin1String(c.field))->printedHeight());
        usedHeight_ += tallest;
        const QString code = fields().value(QStringLiteral("svc_cd")).toString();
        const QString type = code.left(2);
        const tvn::Value times = fields().value(QStringLiteral("svc_times"));
        bool numeric = false;
        type.toInt(&numeric);
        // Counts days only for codes with a numeric two-character type and a third character below
        // "5". A code starting "151" with 8 times adds 8 to type "15"; one starting "155" adds
        // nothing.
        if (numeric && code.mid(2, 1) < QLatin1String("5") && times.isNumber())
            days_[type] += times.toInt();
        // A line without a service code keeps the type of the line before it, so its burden is
        // booked under that type. The order in which lines print therefore matters.
        if (!type.isEmpty())
            currentType_ = type;
        for (const char* column : { "burden_ins", "burden_excess" }) {
            const tvn::Value v = fields().value(QLatin1String(column));
            if (v.isNumber())
                burden_[currentType_] += v.toCurrency();
        }
    };

    Section* pf = addPageFooter(kFooterHeight);
    Label* cap = pf->addLabel(
        "lblLimit", QStringLiteral("区分支給限度\n基準額 (単位)"), { 4364, 0, 794, 369 }, kBetuHeadFont);
    cap->alignment = Qt::AlignHCenter;
    cap->verticalAlignment = VAlign::Middle;
    Label* sum = pf->addLabel("lblSum", QStringLiteral("合計"), { 6603, 0, 397, 369 }, kBetuHeadFont);
    sum->alignment = Qt::AlignHCenter;
    sum->verticalAlignment = VAlign::Middle;
    const std::pair<int, double> keys[] = { { 5, 5158 }, { 9, 7000 }, { 10, 7850 }, { 11, 8644 },
        { 12, 9438 }, { 13, 10232 }, { 15, 11536 }, { 17, 12727 }, { 18, 13512 }, { 19, 14229 } };
    for (auto [n, x] : keys) {
        // The limit box spans columns 5 to 7: 538 + 340 + 567 = 1445. The other boxes take the
        // width of the column with exactly the same x, and 794 remains only if none matches.
        double width = n == 5 ? 1445 : 794;
        for (const BetuColumn& c : kColumns)
            if (c.x == x && n != 5)
                width = c.width;
        TextBox* t
            = pf->addTextBox(QStringLiteral("txtKey%1").arg(n), QString(), { x, 0, width, 369 }, kBetuFont);
        t->alignment = Qt::AlignRight;
        t->verticalAlignment = VAlign::Middle;
    }
    pf->addTextBox("txtKey6", QString(), { 5696, 0, 340, 369 }, kBetuFont);
    pf->addTextBox("txtKey7", QString(), { 6036, 0, 567, 369 }, kBetuFont);
    pf->addLine("linFBottom", kRules[0], 369, kRules[19], 369, 2);
    for (double x : { 4364.0, 5158.0, 6603.0, 7000.0, 7850.0, 8644.0, 9438.0, 10232.0, 11026.0, 11536.0,
             12330.0, 12727.0, 13512.0, 14229.0, 15024.0 })
        pf->addLine(QStringLiteral("linF%1").arg(int(x)), x, 0, x, 369);
    pf->addLine("linF0", 4364, 0, 4364, 369);
    pf->onFormat = [this, pf] {
        // Pairs the footer boxes with sums_ in the order of the columns array in sumGroup; the two
        // lists must be changed together. A zero prints as blank, as does the limit of a voucher
        // that has none.
        const std::pair<int, qint64> values[]
            = { { 9, sums_[0] }, { 10, sums_[1] }, { 11, sums_[2] }, { 12, sums_[3] }, { 13, sums_[4] },
                  { 15, sums_[5] }, { 17, sums_[6] }, { 18, sums_[7] }, { 19, sums_[8] }, { 5, limit_ } };
        for (auto [n, v] : values)
            pf->find<TextBox>(QStringLiteral("txtKey%1").arg(n))->text = v ? QString::number(v) : QString();
    };
}

// Goes through all lines and picks those of the group, so it doesn't depend on their order. An
// empty code selects the lines without a provider group.
void rptSvcBetu::sumGroup(const QString& groupCd)
{
    sums_.fill(0);
    static const char* columns[] = { "svc_pts", "type_excess_pts", "type_limit_pts", "class_excess_pts",
        "class_limit_pts", "ins_cost", "ins_present", "burden_ins", "burden_excess" };
    for (const StoredRow& line : lines_) {
        if (line[QStringLiteral("group_cd")].toString() != groupCd)
            continue;
        const bool outside = line[QStringLiteral("special_addition")].toString() == QLatin1String("A");
        const bool kindTotal = line[QStringLiteral("sum_line")].toInt() == 2;
        for (int i = 0; i < 9; ++i) {
            // Counting a kind total's units would double them: lines of 300 and 500 with a total
            // line of 800 must give 800, not 1600. Only the units are skipped on a total line; its
            // other columns are added. Lines marked "A" are left out of the units, the
            // within-limit columns and the class excess.
            if ((i == 0 && (kindTotal || outside)) || ((i == 2 || i == 3 || i == 4) && outside))
                continue;
            // The whole part is taken line by line before adding, so fractions of several lines
            // never add up to an extra unit.
            sums_[std::size_t(i)] += line[QLatin1String(columns[i])].toCurrency().wholePart();
        }
    }
}

void rptSvcBetu::reportStart()
{
    acrA4_Base_Yoko::reportStart();
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 0, kBottomMargin };
    // What the last run gathered must go first, or a second run of the same object would add its
    // days and burdens to the old ones.
    pageCounter_ = 0;
    groups_.clear();
    days_.clear();
    burden_.clear();
    currentType_.clear();
    meal_ = {};
    mealCount_ = 0;
    limit_ = 0;

    lines_ = LoadAnnexWorkLines(db_, print_.svcUseId);
    const SvcUseVoucher voucher = LoadSvcUseVoucher(db_, print_.svcUseId);
    header_ = voucher.header;
    if (!voucher.limit.isEmpty())
        limit_ = voucher.limit[QStringLiteral("limit_per_month")].toInt();
    // Names by type code, the fallback of BuildMealLines for types outside its own short list.
    typeNames_.clear();
    auto rs = db_.OpenRecordset(QStringLiteral("SELECT svc_type_cd, svc_type FROM m_svc_type_cd"),
        dao::dbOpenForwardOnly, dao::dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext())
        typeNames_.insert(rs->value(0).toString(), rs->value(1).toString());
    rs->Close();

    auto source = std::make_shared<MemoryRecordSource>(AnnexLineColumns());
    const QStringList names = AnnexLineColumns();
    for (const StoredRow& line : lines_) {
        std::vector<tvn::Value> values;
        // Values are matched to columns by position, so they are taken in the order of the list
        // the source was created with.
        for (const QString& n : names)
            values.push_back(line[n]);
        source->addRecord(std::move(values));
    }
    setRecordSource(source);

    QString name;
    // The separating blank is added only when there is a family name, so a lone given name prints
    // without a leading blank.
    if (!header_[QStringLiteral("hihokensha_lnm")].toString().isEmpty())
        name = header_[QStringLiteral("hihokensha_lnm")].toString() + u' ';
    name += header_[QStringLiteral("hihokensha_fnm")].toString();
    pageHeader()->find<TextBox>(QStringLiteral("txtPatFullName"))->text = name;
    pageHeader()->find<Label>(QStringLiteral("lblTitle"))->text = title(print_.rpType != QLatin1String("U"));
}

// Without this reset the page's first line would not be recognised in onAfterPrint, and pageEnd
// would rule from the height of earlier pages.
void rptSvcBetu::pageStart()
{
    usedHeight_ = 0;
    linesOnPage_ = 0;
}

// The empty part of the table is ruled in the pitch of a line, from the
// bottom of the body up, and the column rules run down the whole body.
void rptSvcBetu::pageEnd()
{
    Canvas& c = canvas();
    // The canvas is drawn in page coordinates, so margins and header height are added by hand,
    // unlike the controls placed within a section.
    const double top = kTopMargin + kHeaderHeight;
    c.lineStyle = LineStyle::Solid;
    c.lineWeight = 1;
    // Whole rows that still fit. Three rows of 354 leave 6494 - 1062 = 5432, which gives 15 rules;
    // the odd 122 twips stay between the last line and the top rule. With 18 such rows only 122
    // are left and no rule is drawn.
    const int k = int((kBodyHeight - usedHeight_) / kLineHeight);
    for (int j = 1; j <= k; ++j)
        c.drawLine(kLeftMargin + kRules[0], top + kBodyHeight - kLineHeight * j, kLeftMargin + kRules[19],
            top + kBodyHeight - kLineHeight * j);
    for (int i = 0; i < 20; ++i) {
        c.lineWeight = i == 0 || i == 19 ? 2 : 1;
        c.drawLine(kLeftMargin + kRules[i], top, kLeftMargin + kRules[i], top + kBodyHeight);
    }
}

QString rptSvcBetu::PadToBytes(const QString& value, int n)
{
    // Appending n blanks first guarantees enough to cut from, whatever the length of the value.
    // With n = 14, "デイケア" takes 8 bytes and keeps 6 blanks.
    return AnsiLeftB(value + QString(n, u' '), n);
}

// The width n includes the separators: 12345 in 7 gives " 12,345", and 999,999 is the largest
// amount that fits in 7. The closing 0 of the pattern makes a zero print as "0".
QString rptSvcBetu::FormatAmount(tvn::Currency value, int n)
{
    const QString text = vbFormat(tvn::Value(value), QString(n, u'#') + QStringLiteral(",0"));
    return text.rightJustified(n, u' ').right(n);
}

// The first 12 lines go to the right box (index 1) and the 13th onward to the left one. The
// counter rises before the test, and BuildMealLines also reads it to see whether anything was
// added.
void rptSvcBetu::AddMealLine(const QString& line)
{
    ++mealCount_;
    QString& text = meal_[mealCount_ < 13 ? 1 : 0];
    text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + line;
}

// Builds the text from the burdens and days gathered while the lines printed. For type "15" with a
// burden of 3000, 8 days and a meal price of 500, it adds a burden line of 3,000, a meal line of
// 4,000 and brings the total to 7,000.
bool rptSvcBetu::BuildMealLines()
{
    meal_ = {};
    mealCount_ = 0;
    const auto& s = db::settings();
    tvn::Currency total;
    QString codes = s.VelboServiceCodes;
    while (!codes.isEmpty()) {
        const QString token = CutToken(codes, QStringLiteral(","));
        bool numeric = false;
        token.toInt(&numeric);
        // Entries of the setting that aren't two-digit codes are passed over; the loop ends
        // because CutToken takes each entry off the list.
        if (token.size() != 2 || !numeric)
            continue;
        const tvn::Currency burden = burden_.value(token);
        // A type without a burden gets no line at all, and its meals aren't charged either, even
        // when days were counted.
        if (burden == tvn::Currency())
            continue;
        total += burden;
        static const QHash<QString, QString> names { { QStringLiteral("15"), QStringLiteral("デイサービス") },
            { QStringLiteral("16"), QStringLiteral("デイケア") },
            { QStringLiteral("21"), QStringLiteral("短期入所生活") },
            { QStringLiteral("22"), QStringLiteral("短期療養(老)") },
            { QStringLiteral("23"), QStringLiteral("短期療養(医)") } };
        const QString name = names.value(token, typeNames_.value(token));
        AddMealLine(PadToBytes(name, 14) + u'＝' + FormatAmount(burden, 7) + u'円');
        // Only types 15, 16 and 21 have a meal price; the others get zero, so no meal line follows
        // their burden line.
        const tvn::Currency perDay = token == QLatin1String("15") ? s.VelboDaySvcMeal
            : token == QLatin1String("16")                        ? s.VelboDayCareMeal
            : token == QLatin1String("21")                        ? s.VelboShortMeal
                                                                  : tvn::Currency();
        const qint64 days = days_.value(token);
        const tvn::Currency meal = perDay * days;
        total += meal;
        if (meal != tvn::Currency())
            AddMealLine(QStringLiteral("　食事代(") + FormatAmount(tvn::Currency::fromInt(days), 2)
                + QStringLiteral("日)＝") + FormatAmount(meal, 7) + u'円');
    }
    // Nothing was listed, so the divider and total are left off and the boxes stay empty.
    if (mealCount_ == 0)
        return false;
    AddMealLine(QStringLiteral("---------------------------"));
    AddMealLine(QStringLiteral("■負担額合計　　＝") + FormatAmount(total, 7) + u'円');
    return true;
}

void rptSvcBetu::reportEnd()
{
    rptSvcBetuSyurui band;
    // BuildMealLines stands first, so it also runs for a providers' voucher; the else branch then
    // clears its text, which keeps mealTexts() empty for that kind.
    if (BuildMealLines() && print_.rpType == QLatin1String("U")) {
        band.VelboShokuji(0, meal_[0]);
        band.VelboShokuji(1, meal_[1]);
        band.VelboShokujiFontSize(10);
    } else {
        meal_ = {};
    }
    band.setShortStayDays(
        header_[QStringLiteral("past_short_stay_days")], header_[QStringLiteral("total_short_stay_days")]);
    // If the band yields no page, the annex keeps its pages as printed, without the band.
    if (!band.run() || band.pages().isEmpty())
        return;
    // Every page of every group carries the band.
    for (int i = 0; i < pages().count(); ++i)
        pages()[i].overlay(band.pages()[0]);
}

} // namespace tvn::schedule
