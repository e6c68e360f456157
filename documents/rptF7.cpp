/*
 * Lays out a one-page report form and prints one row on it, with hand-drawn marks over two
 * calendars of visit days. The constructor places the controls for one of two layouts, in twips
 * from the margins. PRF07Exec then keeps the form type, words the captions by it and binds the
 * row, so it has to run before printing. During the run reportStart sets margins and date,
 * formatDetail fills what plain column binding cannot, and drawMarks paints once the detail is
 * printed. dayLabel is the geometry that the labels and the marks share.
 */
#include "documents/rptF7.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "common/Wareki.h"
#include "documents/DayMarks.h"
#include "documents/DocumentKinds.h"
#include "platform/types/DateTime.h"

#include <memory>

namespace tvn::documents {

using namespace tvn::report;

namespace {
constexpr double kFormWidth = 9146; // the form's right edge
constexpr double kCaption = 1205; // the captions' column; the left table begins here
constexpr double kRightTable = 5173; // where the right table begins
constexpr double kDayWidth = 496;
constexpr double kDayHeight = 283;
constexpr double kFirstDayTop = 2197;
// The steps alternate between 283 and 284 twips, so the tops are listed rather than computed from
// kDayHeight. The first entry must stay equal to kFirstDayTop and the last plus 283 equal to
// kDaysBottom (3331 + 283 = 3614), because the grid lines use those constants while the day labels
// use this table.
const double kRowTops[] = { 2197, 2480, 2764, 3047, 3331 };
constexpr double kDaysBottom = 3614;

// The rows of the form, from the top of the page's detail.
constexpr double kFrameTop = 520;
constexpr double kLevelTop = 920;
constexpr double kAddressTop = 1500;
constexpr double kMonthTop = 1900;
constexpr double kLegendBottom = 4514;
constexpr double kProgressBottom = 5994; // t05, 7 lines
constexpr double kCareBottom = 7874; // t06, 9 lines
constexpr double kHomeBottom = 9554; // t07, 8 lines
constexpr double kUseRow = 440; // t09, t10, t11, 2 lines each
// From here down each edge is built on the one above, so a changed row height moves everything
// below it. The present values give 10874 here, then 12054 for kChangeBottom, 13134 for
// kRemarksBottom and 13834 for kFrameBottom.
constexpr double kUseBottom = kHomeBottom + 3 * kUseRow;
constexpr double kNeedRow = 300;
constexpr double kChangeBottom = kUseBottom + kNeedRow + 880; // t12, 4 lines
constexpr double kRemarksBottom = kChangeBottom + 1080; // t08, 5 lines
constexpr double kPeopleRow = 350;
constexpr double kFrameBottom = kRemarksBottom + 2 * kPeopleRow;

// The column serves both as the control's name and as its data field. That is why formatDetail can
// look up a box such as "t02" and read the value of the same name from the row.
TextBox* field(Section* d, const QString& column, const QRectF& r, VAlign v = VAlign::Top, double size = 8.5)
{
    TextBox* t = d->addTextBox(column, column, r, MinchoFont(size));
    t->verticalAlignment = v;
    return t;
}

// A block of the frame: its caption in the captions' column and its text
// beside it, between top and bottom.
void textBlock(Section* d, const QString& captionName, const QString& caption, const QString& column,
    double top, double bottom)
{
    Label* l = AddCaption(d, captionName, caption, { kTextPad, top, kCaption - 2 * kTextPad, bottom - top });
    l->wordWrap = true;
    // The text box is inset by kTextPad on all four sides, so its text keeps clear of the frame,
    // the caption column's line and the block's bottom line.
    field(d, column,
        { kCaption + kTextPad, top + kTextPad, kFormWidth - kCaption - 2 * kTextPad,
            bottom - top - 2 * kTextPad });
    // Only the bottom line is drawn. The top line has to come from the block above or, for the
    // first block, from the constructor's line at kLegendBottom.
    d->addLine(captionName + QStringLiteral("Line"), 0, bottom, kFormWidth, bottom);
}
} // namespace

// Numbers above 31 belong to the right table and are brought back to 1 .. 31 first; the rest is a
// column and a row of seven. For n = 38, i is 6, which gives column 6 of row 0, at x = 5173 + 6 *
// 496 = 8149 and y = 2197. For n = 31, i is 30, so column 2 of row 4, at x = 2197 and y = 3331. An
// n outside 1 .. 62 would index past kRowTops or land outside the tables.
QRectF rptF7Design::dayLabel(int n)
{
    const int right = n > 31 ? 1 : 0;
    const int i = n - 1 - right * 31;
    return { (right ? kRightTable : kCaption) + (i % 7) * kDayWidth, kRowTops[i / 7], kDayWidth, kDayHeight };
}

rptF7Design::rptF7Design(Layout layout)
    : DocumentDesign(QStringLiteral("訪問看護報告書"))
    , layout_(layout)
{
    // The layout decides which controls exist. The form type is known only in PRF07Exec and
    // changes captions and marks, not the set of controls.
    const bool kaigo = layout_ == Layout::Kaigo;
    // The detail is as high as the page less its top margin, 15703 twips. The lowest row below the
    // frame ends at 13834 + 1450 + 300 = 15584, so 119 twips are left before content added at the
    // bottom no longer fits.
    Section* d = addDetail(16837 - 1134);
    // The marks are placed from constants, not from the printed labels, so the section must not
    // stretch with a long text.
    d->canGrow = false;

    Label* title = d->addLabel(
        QStringLiteral("lblTitle"), s16(u"訪問看護報告書"), { 0, 0, kFormWidth, 450 }, MinchoFont(16, true));
    title->alignment = Qt::AlignHCenter;
    title->verticalAlignment = VAlign::Middle;

    // The frame: its outer lines and the captions' column.
    for (double y : { kFrameTop, kLevelTop, kAddressTop, kMonthTop, kDaysBottom, kLegendBottom })
        d->addLine(QStringLiteral("lnRow%1").arg(int(y)), 0, y, kFormWidth, y);
    d->addLine(QStringLiteral("lnLeft"), 0, kFrameTop, 0, kFrameBottom);
    d->addLine(QStringLiteral("lnRight"), kFormWidth, kFrameTop, kFormWidth, kFrameBottom);
    // The captions' column line is drawn in two parts, because the legend between kDaysBottom and
    // kLegendBottom runs across the full width of the form.
    d->addLine(QStringLiteral("lnCaptions"), kCaption, kFrameTop, kCaption, kDaysBottom);
    d->addLine(QStringLiteral("lnCaptions2"), kCaption, kLegendBottom, kCaption, kFrameBottom);

    // The patient.
    const double nameH = kLevelTop - kFrameTop;
    AddCaption(d, QStringLiteral("lblName"), kaigo ? s16(u"利用者氏名") : s16(u"患者氏名"),
        { 0, kFrameTop, kCaption, nameH });
    field(d, QStringLiteral("t00"), { kCaption + kTextPad, kFrameTop, 3000, nameH }, VAlign::Middle, 10);
    d->addLine(QStringLiteral("lnBirth"), 4300, kFrameTop, 4300, kLevelTop);
    birth_ = AddBirthDate(d, 4300 + kTextPad, kFormWidth, kFrameTop, nameH, 0);
    AddCaption(d, QStringLiteral("Label10"), s16(u"要介護認"), { 0, kLevelTop + 40, kCaption, 260 });
    AddCaption(d, QStringLiteral("Label11"), s16(u"定の状況"), { 0, kLevelTop + 300, kCaption, 260 });
    levels_ = AddCareLevels(d, kCaption + 60, kLevelTop, kAddressTop - kLevelTop);
    AddCaption(d, QStringLiteral("lblAddress"), s16(u"住　　所"),
        { 0, kAddressTop, kCaption, kMonthTop - kAddressTop });
    field(d, QStringLiteral("t01"),
        { kCaption + kTextPad, kAddressTop, kFormWidth - kCaption - 2 * kTextPad, kMonthTop - kAddressTop },
        VAlign::Middle, 9);

    // The visit days: the month above each table, then its days seven a row.
    AddCaption(d, QStringLiteral("lblHoumonbi"), s16(u"訪　問　日"),
        { 0, kMonthTop, kCaption, kDaysBottom - kMonthTop });
    // Both tables are built by the same pass, t = 0 on the left and t = 1 on the right, and t also
    // enters the control names. Each table is 7 * 496 = 3472 twips wide, so the left one ends at
    // 4677 and the right one at 8645, inside the form's 9146.
    for (int t = 0; t < 2; ++t) {
        const double left = t == 0 ? kCaption : kRightTable;
        const double right = left + 7 * kDayWidth;
        const double h = kFirstDayTop - kMonthTop;
        AddCaption(d, QStringLiteral("lblEra%1").arg(t), QString(), { left + kTextPad, kMonthTop, 700, h }, 9,
            Qt::AlignLeft);
        // The name works out to l04 for the left table and l06 for the right, the era year; the
        // month's label below becomes l05 and l07. formatDetail repeats the same arithmetic to
        // find them, so both places must change together.
        AddCaption(d, QStringLiteral("l%1").arg(4 + 2 * t, 2, 10, QLatin1Char('0')), QString(),
            { left + 700, kMonthTop, 400, h }, 9, Qt::AlignRight);
        AddCaption(d, QStringLiteral("lblYear%1").arg(t), s16(u"年"), { left + 1100, kMonthTop, 250, h });
        AddCaption(d, QStringLiteral("l%1").arg(5 + 2 * t, 2, 10, QLatin1Char('0')), QString(),
            { left + 1350, kMonthTop, 400, h }, 9, Qt::AlignRight);
        AddCaption(d, QStringLiteral("lblMonth%1").arg(t), s16(u"月"), { left + 1750, kMonthTop, 250, h });
        for (double y : { kFirstDayTop, kRowTops[1], kRowTops[2], kRowTops[3], kRowTops[4] })
            d->addLine(QStringLiteral("lnDays%1_%2").arg(t).arg(int(y)), left, y, right, y);
        // Eight verticals close seven columns, hence the <= in the condition.
        for (int k = 0; k <= 7; ++k)
            d->addLine(QStringLiteral("lnDay%1_%2").arg(t).arg(k), left + k * kDayWidth, kFirstDayTop,
                left + k * kDayWidth, kDaysBottom);
        // The left table needs no such line: its left edge is the captions' column line, which
        // already runs through the month row.
        if (t == 1)
            d->addLine(QStringLiteral("lnMonths"), left, kMonthTop, left, kFirstDayTop);
        // All 31 days are labelled whatever the month's length. The labels are lc01 .. lc31 on the
        // left and lc32 .. lc62 on the right, and dayLabel gets the same running number.
        for (int day = 1; day <= 31; ++day)
            AddCaption(d, QStringLiteral("lc%1").arg(day + 31 * t, 2, 10, QLatin1Char('0')),
                QString::number(day), dayLabel(day + 31 * t), 8.5);
    }
    // The legend stays empty here because its wording depends on the form type; subSetTitles fills
    // it.
    Label* legend = AddCaption(d, QStringLiteral("lblHoumonnBI"), QString(),
        { kTextPad, kDaysBottom + 40, kFormWidth - 2 * kTextPad, kLegendBottom - kDaysBottom - 80 }, 8,
        Qt::AlignLeft);
    legend->wordWrap = true;

    // The texts.
    textBlock(d, QStringLiteral("lblByoujou"), s16(u"病状の経過"), QStringLiteral("t05"), kLegendBottom,
        kProgressBottom);
    textBlock(d, QStringLiteral("lblKangoNaiyo"), s16(u"看護・リハビリテーションの内容"),
        QStringLiteral("t06"), kProgressBottom, kCareBottom);
    textBlock(d, QStringLiteral("lblKatei"), s16(u"家庭での介護の状況"), QStringLiteral("t07"), kCareBottom,
        kHomeBottom);

    // Hygiene materials: their use, then their change.
    Label* use = AddCaption(d, QStringLiteral("lblEiseiZairyou"), s16(u"衛生材料等の使用量および使用状況"),
        { kTextPad, kHomeBottom, kCaption - 2 * kTextPad, kUseBottom - kHomeBottom });
    use->wordWrap = true;
    const char16_t* uses[] = { u"衛生材料等の名称：", u"使用及び交換頻度：", u"使用量：" };
    // The three rows bind t09, t10 and t11 in this order, so the order of the captions in uses
    // must follow the columns.
    for (int i = 0; i < 3; ++i) {
        const double top = kHomeBottom + i * kUseRow;
        AddCaption(d, QStringLiteral("lblUse%1").arg(i), s16(uses[i]),
            { kCaption + kTextPad, top, 1700, kUseRow }, 8.5, Qt::AlignLeft);
        field(d, QStringLiteral("t%1").arg(9 + i, 2, 10, QLatin1Char('0')),
            { kCaption + 1800, top + 20, kFormWidth - kCaption - 1860, kUseRow - 40 }, VAlign::Middle);
    }
    d->addLine(QStringLiteral("lnUse"), 0, kUseBottom, kFormWidth, kUseBottom);
    Label* change = AddCaption(d, QStringLiteral("lblHenkou"), s16(u"衛生材料等の種類・量の変更"),
        { kTextPad, kUseBottom, kCaption - 2 * kTextPad, kChangeBottom - kUseBottom });
    change->wordWrap = true;
    AddCaption(d, QStringLiteral("lblHitsuyousei"),
        s16(u"衛生材料等（種類・サイズ・必要量等）の変更の必要性："),
        { kCaption + kTextPad, kUseBottom, 5400, kNeedRow }, 8.5, Qt::AlignLeft);
    Label* yesNo = AddCaption(d, QStringLiteral("lblAriNasi"), s16(u"有　・　無"),
        { kCaption + 5500, kUseBottom, 1200, kNeedRow }, 8.5, Qt::AlignLeft);
    AddCircle(d, QStringLiteral("EiseiZairyoCircleAri"), CircleOverText(yesNo, 0, 1, kUseBottom, kNeedRow));
    AddCircle(d, QStringLiteral("EiseiZairyoCircleNasi"), CircleOverText(yesNo, 4, 1, kUseBottom, kNeedRow));
    AddCaption(d, QStringLiteral("lblHenkouNaiyou"), s16(u"変更内容"),
        { kCaption + kTextPad, kUseBottom + kNeedRow, 1000, 280 }, 8.5, Qt::AlignLeft);
    field(d, QStringLiteral("t12"),
        { kCaption + 1100, kUseBottom + kNeedRow + 20, kFormWidth - kCaption - 1160,
            kChangeBottom - kUseBottom - kNeedRow - 40 });
    d->addLine(QStringLiteral("lnChange"), 0, kChangeBottom, kFormWidth, kChangeBottom);
    textBlock(d, QStringLiteral("lblTokki"), s16(u"特記すべき事項　（頻回に訪問看護が必要な理由を含む）"),
        QStringLiteral("t08"), kChangeBottom, kRemarksBottom);
    // The caption is long for the narrow column, so it is set smaller than the other captions. It
    // is looked up by name because textBlock does not return it.
    d->find<Label>(QStringLiteral("lblTokki"))->fontValue.size = 8;

    // The authors (long-term care) or the information provision (medical).
    if (kaigo) {
        // authors_ is filled in this layout alone, which is why formatDetail touches it only after
        // the same test.
        authors_ = AddAuthors(d, kCaption, kFormWidth, kRemarksBottom, kPeopleRow, QStringLiteral("t14"),
            QStringLiteral("t16"), true);
    } else {
        AddCaption(d, QStringLiteral("lblJouhouTeikyou"), s16(u"情報提供"),
            { 0, kRemarksBottom, kCaption, 2 * kPeopleRow });
        AddCaption(d, QStringLiteral("lblTeikyousaki"), s16(u"訪問看護情報提供療養費に係る情報提供先："),
            { kCaption + kTextPad, kRemarksBottom, 4000, kPeopleRow }, 8.5, Qt::AlignLeft);
        field(d, QStringLiteral("t13"),
            { kCaption + 4100, kRemarksBottom, kFormWidth - kCaption - 4160, kPeopleRow }, VAlign::Middle, 9);
        AddCaption(d, QStringLiteral("lblTeikyoubi"), s16(u"情報提供日："),
            { kCaption + kTextPad, kRemarksBottom + kPeopleRow, 1500, kPeopleRow }, 8.5, Qt::AlignLeft);
        TextBox* d04 = field(d, QStringLiteral("d04"),
            { kCaption + 1600, kRemarksBottom + kPeopleRow, 3600, kPeopleRow }, VAlign::Middle, 9);
        d04->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    }
    // In the medical layout the line starts at the captions' column, since the caption 情報提供 spans
    // both rows. In the long-term care layout each row has its own caption, so the line crosses
    // the full width.
    d->addLine(QStringLiteral("lnPeople"), kaigo ? 0 : kCaption, kRemarksBottom + kPeopleRow, kFormWidth,
        kRemarksBottom + kPeopleRow);
    d->addLine(QStringLiteral("lnBottom"), 0, kFrameBottom, kFormWidth, kFrameBottom);

    // Below the frame: the closing sentence, the date, the station, the
    // manager and the addressee.
    const double y = kFrameBottom;
    AddCaption(d, QStringLiteral("lbl01"),
        s16(u"上記のとおり、指定訪問看護又は看護サービスの提供の実施について報告いたします。"),
        { kTextPad, y + 100, kFormWidth - 2 * kTextPad, 280 }, 9, Qt::AlignLeft);
    TextBox* d01 = field(d, QStringLiteral("d01"), { 600, y + 420, 3600, 280 }, VAlign::Middle, 9);
    d01->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    AddCaption(d, QStringLiteral("lblJigyousho"), s16(u"事 業 所 名"), { 3600, y + 760, 1500, 300 }, 9,
        Qt::AlignLeft);
    field(d, QStringLiteral("t03"), { 5100, y + 760, kFormWidth - 5160, 300 }, VAlign::Middle, 9);
    AddCaption(d, QStringLiteral("lblKanrisha"), s16(u"管理者氏名"), { 3600, y + 1080, 1500, 300 }, 9,
        Qt::AlignLeft);
    // The manager's box stops 460 twips before the form's edge, to leave room for the seal mark 印
    // that begins 400 twips before it.
    field(d, QStringLiteral("t02"), { 5100, y + 1080, kFormWidth - 5560, 300 }, VAlign::Middle, 9);
    AddCaption(d, QStringLiteral("lblIn"), s16(u"印"), { kFormWidth - 400, y + 1080, 340, 300 });
    field(d, QStringLiteral("t04"), { kTextPad, y + 1450, 3400, 300 }, VAlign::Middle, 9);
    AddCaption(d, QStringLiteral("lblDono"), s16(u"殿"), { 3500, y + 1450, 400, 300 }, 9, Qt::AlignLeft);

    // Both handlers keep a plain this pointer, so they hold only as long as this design stays
    // alive at its address. The marks go into the after-print handler so that they lie over the
    // day numbers.
    d->onFormat = [this] { formatDetail(); };
    d->onAfterPrint = [this] { drawMarks(); };
}

rptF7Design::~rptF7Design() = default;

bool rptF7Design::PRF07Exec(dao::Database& db, qint32 key, const QString& formType)
{
    // The form type must be stored first: subSetTitles reads it at once, and subDrawDayMark reads
    // it again while printing.
    formType_ = formType;
    subSetTitles();
    const std::optional<DocumentRow> row = ReadDocumentRow(db, QStringLiteral("f07"), key);
    // An absent row is replaced by an empty one, so the form is still bound and its frame and
    // captions print.
    BindDocumentRow(*this, row.value_or(DocumentRow()));
    return true;
}

// Sets the captions that depend on the layout and the form type. In the medical layout each of
// them is assigned in every case, so binding the same design again with another form type leaves
// no wording of the earlier one behind.
void rptF7Design::subSetTitles()
{
    Section* d = detail();
    const auto label = [d](const char* name) { return d->find<Label>(QString::fromLatin1(name)); };
    levels_.jiritsu->text = s16(u"自立");
    if (layout_ == Layout::Kaigo) {
        label("lblHoumonnBI")->text
            = s16(u"訪問日を○で囲むこと。理学療法士、作業療法士又は言語聴覚士による\r\n"
                  u"訪問看護を実施した場合は◇、特別訪問看護指示書に基づく訪問看護を\r\n"
                  u"実施した日は△で囲むこと。緊急時訪問を行った場合は×印とすること。\r\n"
                  u"なお、右表は訪問日が２月にわたる場合使用すること。");
        // The long-term care layout keeps the title, the closing sentence and the block captions
        // given by the constructor.
        return;
    }
    const bool seisinka = fncIsSeisinkaForm(formType_);
    label("lbl01")->text = s16(u"上記のとおり、指定訪問看護の実施について報告いたします。");
    // The long-term care test comes before the psychiatric one, so a form type that met both would
    // get this legend, while the captions further down follow seisinka alone.
    if (fncIsKaigoForm(formType_))
        label("lblHoumonnBI")->text = s16(u"　訪問日を○で囲むこと。特別訪問看護指示書に基づく訪問看護を実施し"
                                          u"た日は△で囲むこと。緊急時訪問を行った日は×印とすること。\r\n"
                                          u"　なお、右表は訪問日が２月にわたる場合使用すること。");
    else if (seisinka)
        label("lblHoumonnBI")->text
            = s16(u"　訪問日を○で囲むこと。精神科特別訪問看護指示書に基づく訪問看護\r\n"
                  u"を実施した日は△で囲むこと。１日に２回以上訪問した日は◎で、長時\r\n"
                  u"間精神科訪問看護加算を算定した日を□で囲むこと。30分未満の訪問看\r\n"
                  u"護を実施した日はレ印をつけること。\r\n"
                  u"　なお、右表は訪問日が２月にわたる場合使用すること。");
    else
        label("lblHoumonnBI")->text
            = s16(u"　訪問日を○で囲むこと。特別訪問看護指示書に基づく訪問看護を実施\r\n"
                  u"した場合は△で囲むこと。１日に２回以上訪問した日は◎で、長時間訪\r\n"
                  u"問看護加算を算定した日を□で囲むこと。\r\n"
                  u"　なお、右表は訪問日が２月にわたる場合使用すること。");
    label("lblKangoNaiyo")->text = seisinka ? s16(u"看護の内容") : s16(u"看護・リハビリテーションの内容");
    label("lblKatei")->text = seisinka ? s16(u"家族等との関係") : s16(u"家庭での介護の状況");
    label("lblTitle")->text = seisinka ? s16(u"精神科訪問看護報告書") : s16(u"訪問看護報告書");
}

// The base class goes first, so the margins set here are the ones that hold. subDrawDayMark adds
// the left and top margin to its positions and so depends on them. Today's date is taken once, so
// that the birth date and the eras of one run agree even across midnight.
void rptF7Design::reportStart()
{
    DocumentDesign::reportStart();
    pageSettings() = PageSettings { 1440, 1134, 0, 0 };
    today_ = DateTime::today().date();
}

// Fills the controls whose content is computed: the birth date, the care level, both month
// headings, the circles and the fitted names. It runs before the detail is printed, whereas the
// day marks wait for drawMarks.
void rptF7Design::formatDetail()
{
    Section* d = detail();
    const auto label = [d](const QString& name) { return d->find<Label>(name); };
    ShowBirthDate(birth_, fields().value(QStringLiteral("d00")), today_);
    // The care level: an empty value counts as 自立, -1 as none.
    ShowCareLevel(levels_, fields().value(QStringLiteral("o10")).toInt());

    // The months: each with the era it lies in (today's era for a month not
    // given), its era year and month.
    for (int t = 0; t < 2; ++t) {
        const std::optional<QDate> month
            = DbValueToDate(fields().value(t == 0 ? QStringLiteral("d02") : QStringLiteral("d03")));
        label(QStringLiteral("lblEra%1").arg(t))->text
            = FormatWareki(month.value_or(today_), QStringLiteral("ggg"));
        // A month that is not given leaves its year and month blank but still shows an era name,
        // so the figures can be written in by hand.
        label(QStringLiteral("l%1").arg(4 + 2 * t, 2, 10, QLatin1Char('0')))->text
            = month ? FormatWareki(*month, QStringLiteral("ee")) : QString();
        label(QStringLiteral("l%1").arg(5 + 2 * t, 2, 10, QLatin1Char('0')))->text
            = month ? FormatWareki(*month, QStringLiteral("mm")) : QString();
    }

    const QString o20 = fields().value(QStringLiteral("o20")).toString();
    // The codes run against the order on the form: "2" circles 有, the first choice, and "1"
    // circles 無. Any other value, the empty one included, hides both circles.
    d->find<Shape>(QStringLiteral("EiseiZairyoCircleAri"))->visible = o20 == u"2";
    d->find<Shape>(QStringLiteral("EiseiZairyoCircleNasi"))->visible = o20 == u"1";
    if (layout_ == Layout::Kaigo)
        ShowProfessions(authors_, fields().value(QStringLiteral("t15")).toString(),
            fields().value(QStringLiteral("t17")).toString());
    for (const char* name : { "t02", "t03", "t04" }) {
        TextBox* t = d->find<TextBox>(QString::fromLatin1(name));
        // The text is put in before the fitting, so that the size is worked out for this row's
        // value. The 9 is the size these boxes were built with.
        t->text = fields().value(QString::fromLatin1(name)).toString();
        FitFontToBox(*this, *t, 9);
    }
}

// The marks of both tables over their day labels.
void rptF7Design::drawMarks()
{
    // The pen is set anew because the canvas may still carry the settings of what was drawn
    // before. Without a fill the day numbers stay readable inside the shapes.
    Canvas& c = canvas();
    c.lineWeight = 1;
    c.lineStyle = LineStyle::Solid;
    c.fillColor.reset();
    // Each string holds one character per day, with day n at index n - 1: b00 for the left table
    // and b01 for the right.
    const QString marks[] = { fields().value(QStringLiteral("b00")).toString(),
        fields().value(QStringLiteral("b01")).toString() };
    for (int t = 0; t < 2; ++t)
        for (int n = 1; n <= std::min<int>(31, int(marks[t].size())); ++n)
            if (marks[t][n - 1] != u'0')
                subDrawDayMark(n, marks[t][n - 1], 31 * t);
}

// Draws the mark of day n at its cell, where offset is 0 for the left table and 31 for the right.
// The shapes below have the coordinates they take on day 1 and are shifted by the distance between
// that cell and the wanted one.
void rptF7Design::subDrawDayMark(int n, QChar c, int offset)
{
    // The stored character is turned into the symbols to print, depending on both form type and
    // layout. An empty result means that nothing is drawn for the day.
    const QString mark = PrintedDayMark(c, !fncIsKaigoForm(formType_), layout_ == Layout::Iryou);
    if (mark.isEmpty())
        return;
    const QRectF first = dayLabel(1);
    const QRectF day = dayLabel(n + offset);
    // The canvas counts from the page's edge and dayLabel from the margins, so the margin is
    // added. For day 9, column 1 of row 1, x = 496 + 1440 = 1936 and y = 283 + 1134 = 1417, which
    // puts the left edge of a ○ at 1936 + 1300 = 3236.
    const double x = day.left() - first.left() + pageSettings().leftMargin;
    const double y = day.top() - first.top() + pageSettings().topMargin;
    Canvas& cv = canvas();
    const auto line
        = [&](double x1, double y1, double x2, double y2) { cv.drawLine(x + x1, y + y1, x + x2, y + y2); };
    // A mark may consist of several symbols; they are drawn on top of one another in the same
    // cell.
    for (const QChar single : mark) {
        switch (single.unicode()) {
        case u'○':
            cv.drawEllipse(x + 1300, y + 2230, 283, 283);
            break;
        case u'◎':
            // The two circles share a centre near (1440, 2370): 1290 + 150 and 1336 + 104 both
            // give 1440.
            cv.drawEllipse(x + 1290, y + 2220, 300, 300);
            cv.drawEllipse(x + 1336, y + 2265, 208, 208);
            break;
        case u'□':
            cv.drawRect(x + 1300, y + 2230, 283, 283);
            break;
        case u'×':
            // The diagonals of the same 283-twip square that frames the ○ and the □, from 1300 to
            // 1583 across and from 2230 to 2513 down.
            line(1300, 2230, 1583, 2513);
            line(1583, 2230, 1300, 2513);
            break;
        case u'△':
            line(1440, 2250, 1544, 2430);
            line(1440, 2250, 1336, 2430);
            line(1544, 2430, 1336, 2430);
            break;
        case u'◇':
            // At 364 twips from tip to tip the diamond is higher than the 283-twip cell. It
            // reaches 32 twips above it and 49 below, into the neighbouring rows.
            line(1439, 2165, 1621, 2347);
            line(1621, 2347, 1439, 2529);
            line(1439, 2529, 1257, 2347);
            line(1257, 2347, 1439, 2165);
            break;
        case u'レ':
            line(1300, 2301, 1371, 2456);
            line(1371, 2456, 1583, 2230);
            break;
        default:
            break;
        }
    }
}

} // namespace tvn::documents
