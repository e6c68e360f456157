/*
 * Draws and fills a care-service claim statement: printed frames, rows of character boxes,
 * ellipses that mark a choice, ten service lines, four service-type columns and their totals. The
 * constructor builds every control, sets the captions of the form variant and then looks the
 * controls up by name once, keeping pointers in slots_ for the filling code. During a run
 * fetchData wipes what the last record left, and the detail section's onFormat calls formatDetail,
 * which takes the header values from the data row and the lines, columns and totals from page_.
 * Text too long for its boxes is collected in overflows_ and does not stop the run. SetYosikiType
 * chooses both the captions and the codes that receive a mark, so the variant must be set before
 * the detail is formatted.
 */
#include "claimout/acrf2_form02.h"

#include "common/Wareki.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Units.h"
#include "svccode/modSvcCdConverter.h"

#include <stdexcept>

namespace tvn::claimout {

using namespace tvn::report;

namespace {

// Holds the failure text that formatDetail throws when one is set. The static lives inside the
// function, so it is created at first use and shared by every instance of the form in the process.
std::optional<QString>& fillFault()
{
    static std::optional<QString> fault;
    return fault;
}

// Boxed values print in a fixed-pitch font whose half-width character is a
// third of a box.
const Font kBoxFont { QStringLiteral("ＭＳ ゴシック"), 9 };
const Font kCaptionFont { QStringLiteral("ＭＳ 明朝"), 7 };
const Font kSmallCaptionFont { QStringLiteral("ＭＳ 明朝"), 6 };
const Font kTextFont { QStringLiteral("ＭＳ ゴシック"), 8 };
const Font kChoiceFont { QStringLiteral("ＭＳ ゴシック"), 9 };

constexpr double kW = acrf2_form02::kWidth;
// Both the diameter of a mark and the height of the choice captions, so a mark and a caption
// placed at the same top are centred on one line.
constexpr double kMarkSize = 260;
// In the 9-point choice font a half-width digit is 90 wide, so its centre lies at 85 + 45 = 130
// from the mark's left edge, which is half of kMarkSize. A change of font or mark size needs a new
// offset.
constexpr double kChoiceOffset = 85; // a choice's digit stands in the middle of its mark
constexpr double kRow = 280; // rows of the service-type columns

// The era of a date as the caption before its era-year boxes: the era of
// the date itself, or of the statement's month when the date is empty.
QString eraCaption(const Value& date, const Value& month)
{
    const QString era = WarekiPart(date, QStringLiteral("ggg"));
    return era.isEmpty() ? WarekiPart(month, QStringLiteral("ggg")) : era;
}

} // namespace

// Gives the text unchanged unless it is null, empty or parses as a zero amount. Text that is no
// number fails to parse and is returned as it stands, so it still reaches the page.
QString BlankIfZero(const Value& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    if (const auto c = Currency::parse(text); c && c->isZero())
        return {};
    return text;
}

QString BlankIfZero(qint64 value)
{
    return value == 0 ? QString() : QString::number(value);
}

// Fits the text to exactly the given width. Short text gets leading spaces, so "45" in 4 becomes "
// 45"; long text loses its leading characters, so "12345" in 3 becomes "345". Callers that must
// not lose digits silently have to check the length first, as setNumberText does.
QString RightAlign(const QString& text, int width)
{
    return text.size() > width ? text.right(width) : text.rightJustified(width, u' ');
}

// Spreads the characters so that a fixed-pitch font drops one into each box. Styles 0 and 2 use
// three half-width positions per box, styles 1 and 3 use two. "12" becomes " 1  2" in style 0, " 1
// 2" in style 1, "  1  2" in style 2 and "1 2" in style 3. The style must be the one the field was
// built with in boxedField, or the characters drift off their boxes.
QString SpaceChars(const QString& value, int style)
{
    // Only the test is trimmed, not the value: leading spaces must survive because each one holds
    // the place of an empty box in a right-aligned number.
    if (value.trimmed().isEmpty())
        return {};
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        switch (style) {
        case 0:
            out += (i == 0 ? QStringLiteral(" ") : QStringLiteral("  ")) + value.at(i);
            break;
        case 1:
            out += QStringLiteral(" ") + value.at(i);
            break;
        case 2:
            out += QStringLiteral("  ") + value.at(i);
            break;
        case 3:
            out += (i == 0 ? QString() : QStringLiteral(" ")) + value.at(i);
            break;
        // An unknown style gives empty text, not unspaced text.
        default:
            return {};
        }
    }
    return out;
}

// Always returns four strings, era letter, year, month and day, so callers may index 0 to 3
// without a check. A missing date gives four empty ones.
QStringList SplitWareki(const Value& date)
{
    if (!date.toDate())
        return { QString(), QString(), QString(), QString() };
    const QString t = FormatWareki(date, QStringLiteral("geemmdd"));
    // The fixed cuts below hold only for one era letter and three two-digit parts: "S450307"
    // splits into S, 45, 03 and 07. Any other length is treated as no date.
    if (t.size() != 7)
        return { QString(), QString(), QString(), QString() };
    return { t.mid(0, 1), t.mid(1, 2), t.mid(3, 2), t.mid(5, 2) };
}

// Returns eight places with the hyphen's place at index 3, so "1234567" becomes "123-4567". An
// empty code gives eight spaces; a code of another length is padded or cut to eight, and its
// fourth character is then taken to be the hyphen by fillHeaderRow.
QString ZipCodePlaces(const QString& code)
{
    if (code.isEmpty())
        return QString(8, u' ');
    if (code.size() == 7)
        return code.left(3) + u'-' + code.mid(3);
    return code.leftJustified(8, u' ', true);
}

// The order matters: SetYosikiType and setAllDataCnt look for controls that the build methods
// create, and resolveSlots throws if a boxed field it names has not been built. A control added
// later than resolveSlots would not be in slots_.
acrf2_form02::acrf2_form02()
{
    documentName = QStringLiteral("acrf2_form02");
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 0, 0 };
    Section* rh = addReportHeader(60);
    rh->addLine(QStringLiteral("Line1"), 0, 30, kW, 30)->visible = false;
    buildHeader();
    buildDetail();
    addPageFooter(100);
    addReportFooter(0);
    SetYosikiType(0);
    setAllDataCnt(1);
    resolveSlots();
}

// Gives a null pointer for an unknown name, unlike boxed(), which throws.
TextBox* acrf2_form02::field(const QString& name) const
{
    return fields_.value(name);
}

// The result points into boxed_ itself, so the entry must stay in the map for as long as slots_ is
// in use. Throwing on an unknown name makes a misspelt one fail in the constructor and not in the
// middle of a print run.
const acrf2_form02::Boxed* acrf2_form02::boxed(const QString& name) const
{
    const auto it = boxed_.find(name);
    if (it == boxed_.end())
        throw std::logic_error(("the statement has no boxed field " + name).toStdString());
    return &it->second;
}

void acrf2_form02::resolveSlots()
{
    Slots& s = slots_;
    auto label = [this](const QString& name) { return detail()->find<Label>(name); };
    // Parts are named by the stem and 01 to 03 for year, month and day, the same names dateBoxes
    // builds.
    auto date = [&](const QString& stem, const QString& eraLabel) {
        DateSlots d;
        for (int i = 0; i < 3; ++i)
            d.parts[std::size_t(i)] = boxed(stem + QStringLiteral("0%1").arg(i + 1));
        d.era = label(eraLabel);
        return d;
    };
    s.pubFNo = boxed(QStringLiteral("pub_f_no"));
    s.pubJNo = boxed(QStringLiteral("pub_j_no"));
    s.ymEra = label(QStringLiteral("lblYmEra"));
    s.ym01 = boxed(QStringLiteral("ym01"));
    s.ym02 = boxed(QStringLiteral("ym02"));
    s.insrNo = boxed(QStringLiteral("insr_no"));
    s.insdNo = boxed(QStringLiteral("insd_no"));
    // The boxes start at 02 because pat_birthday01 is the name of the ellipse that marks the era.
    for (int i = 0; i < 3; ++i)
        s.birthday[std::size_t(i)] = boxed(QStringLiteral("pat_birthday0%1").arg(i + 2));
    s.termStart = date(QStringLiteral("term_start"), QStringLiteral("lblTermStartEra"));
    s.termEnd = date(QStringLiteral("term_end"), QStringLiteral("lblTermEndEra"));
    s.startDate = date(QStringLiteral("start_date"), QStringLiteral("lblStartEra"));
    s.stopDate = date(QStringLiteral("stop_date"), QStringLiteral("lblStopEra"));
    s.pvdNo = boxed(QStringLiteral("pvd_no"));
    for (int i = 0; i < 7; ++i)
        s.zip[std::size_t(i)] = field(QStringLiteral("pvd_zip_code0%1").arg(i + 1));
    s.plannerNo = boxed(QStringLiteral("planner_no"));
    // The index is the reason's own digit, so element 0 is not filled here. No label lblSR2 is
    // laid out, and fillHeaderRow passes over reason 2.
    for (int r = 1; r <= 9; ++r)
        s.stopReasons[std::size_t(r)] = label(QStringLiteral("lblSR%1").arg(r));
    // Line names carry two digits, svc_nm01 to svc_nm10, and must match those made by the loop in
    // buildDetail.
    for (int i = 0; i < 10; ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        LineSlots& l = s.lines[std::size_t(i)];
        l.svcNm = field(QStringLiteral("svc_nm") + n);
        l.svcCd = boxed(QStringLiteral("svc_cd") + n);
        l.pts = boxed(QStringLiteral("pts") + n);
        l.times = boxed(QStringLiteral("times") + n);
        l.svcPts = boxed(QStringLiteral("service_pts") + n);
        l.pubTimes = boxed(QStringLiteral("pub_times") + n);
        l.pubTarg = boxed(QStringLiteral("pub_targ") + n);
        l.comment = field(QStringLiteral("comment") + n);
    }
    // This order ties three places together: the names are the row stems in buildDetail, and the
    // positions are those of the values array in fillColumns. Moving one entry here alone would
    // print amounts in the wrong rows.
    const char* values[] = { "svc_days", "plan_pts", "wi_lm_pts", "wo_lm_pts", "kyufu_tani", "pub_pts",
        "unit_price", "ins_claim", "riyou_futan", "pub_claim", "pub_share" };
    for (int c = 0; c < 4; ++c) {
        const QString n = QStringLiteral("0%1").arg(c + 1);
        ColumnSlots& col = s.columns[std::size_t(c)];
        col.svcTypeCd = boxed(QStringLiteral("svc_type_cd") + n);
        col.svcType = field(QStringLiteral("svc_type") + n);
        for (std::size_t v = 0; v < col.values.size(); ++v)
            col.values[v] = boxed(QLatin1String(values[v]) + n);
    }
    s.insRate = boxed(QStringLiteral("ins_rate"));
    s.pubRate = boxed(QStringLiteral("pub_rate"));
    // The order must follow page_->StmtTotals, which fillColumns copies by index.
    const char* totals[]
        = { "ins_claim_goukei", "riyou_futan_goukei", "pub_claim_goukei", "pub_share_goukei" };
    for (std::size_t i = 0; i < 4; ++i)
        s.totals[i] = boxed(QLatin1String(totals[i]));
    s.allDataCnt = field(QStringLiteral("All_Data_Cnt"));
    s.dataCnt = field(QStringLiteral("Data_Cnt"));
}

void acrf2_form02::buildHeader()
{
    Section* ph = addPageHeader(kPageHeaderHeight);
    // The label starts empty, like the title and the three small lines below it, because its
    // wording depends on the variant and is written by SetYosikiType.
    ph->addLabel(
        QStringLiteral("lblFormID"), {}, { 0, 0, 1400, 240 }, Font { QStringLiteral("ＭＳ 明朝"), 8.5 });
    ph->addLabel(QStringLiteral("lblFormID2"), QStringLiteral("（附則第二条関係）"), { 1400, 0, 2200, 240 },
        Font { QStringLiteral("ＭＳ 明朝"), 8.5 });
    Label* title = ph->addLabel(
        QStringLiteral("Label34"), {}, { 0, 220, kW, 300 }, Font { QStringLiteral("ＭＳ 明朝"), 11.5, true });
    title->alignment = Qt::AlignHCenter;
    for (const auto& [name, top] :
        { std::pair { "Label35", 540.0 }, { "Label219", 670.0 }, { "Label203", 800.0 } }) {
        Label* l = ph->addLabel(
            QLatin1String(name), {}, { 0, top, kW, 140 }, Font { QStringLiteral("ＭＳ 明朝"), 6 });
        l->alignment = Qt::AlignHCenter;
        l->wordWrap = false;
    }
    // The setting is read each time the header is formatted, so a change to it takes effect
    // without rebuilding the form.
    ph->onFormat = [this] {
        const bool show = db::settings().PrintFormID != 0;
        for (const char* name : { "lblFormID", "lblFormID2" })
            pageHeader()->control(QLatin1String(name))->visible = show;
    };
}

// Draws a frame with dotted separators and lays a single text box over it; the characters reach
// their boxes through the spacing of SpaceChars, not through separate controls. The field is
// entered in fields_, so fetchData clears it, and in boxed_ with its box count and caption, which
// an overflow entry needs. Names must be unique, since a second field of the same name would
// replace the first in both.
TextBox* acrf2_form02::boxedField(Section* s, const QString& name, const QString& caption, double x, double y,
    int boxes, int style, double height)
{
    // Styles 1 and 3 space their text by two half-width positions, not three, so their boxes are
    // two thirds as wide: 180 where the normal pitch is 270.
    const double pitch = style == 1 || style == 3 ? kBoxPitch * 2 / 3 : kBoxPitch;
    Shape* frame
        = s->addShape(name + QStringLiteral("_frame"), ShapeKind::Rectangle, { x, y, pitch * boxes, height });
    frame->weight = 1;
    // One separator fewer than boxes, as the frame draws the outer edges.
    for (int i = 1; i < boxes; ++i) {
        Line* l
            = s->addLine(name + QStringLiteral("_sep%1").arg(i), x + pitch * i, y, x + pitch * i, y + height);
        l->style = LineStyle::Dot;
    }
    // Each style leaves its character in a different place of a box's
    // half-width positions: the text is moved so that it stands in the
    // middle of its box.
    const double shift = style == 1 ? -45 : style == 2 ? -90 : style == 3 ? 45 : 0;
    // With a half-width character of 90, style 2 puts the digit's centre at 225 in a box of 270,
    // and the shift of -90 brings it to the middle, 135. In the narrow boxes of 180, style 1 has
    // its centre at 135 and style 3 at 45, so -45 and +45 both lead to 90. Style 0 is centred
    // already.
    TextBox* t = s->addTextBox(name, {}, { x + shift, y, pitch * boxes + 90, height }, kBoxFont);
    t->verticalAlignment = VAlign::Middle;
    t->wordWrap = false;
    fields_.insert(name, t);
    boxed_[name] = Boxed { t, boxes, caption };
    return t;
}

void acrf2_form02::buildDetail()
{
    Section* d = addDetail(kDetailHeight);
    // The form is drawn at fixed coordinates, so the section must keep its height however long the
    // text is.
    d->canGrow = false;
    auto caption = [d](const QString& name, const QString& text, const QRectF& r, bool frame = true,
                       Qt::Alignment align = Qt::AlignHCenter, const Font& font = kCaptionFont) {
        Label* l = d->addLabel(name, text, r, font);
        l->alignment = align;
        l->verticalAlignment = VAlign::Middle;
        if (frame)
            l->border = Border { LineStyle::Solid, 1, Qt::black };
        return l;
    };
    // Enters the field in fields_ but not in boxed_, so it has no length check. Unless the caller
    // gives it a dataField, fetchData empties it before each record.
    auto plain = [this, d](const QString& name, const QRectF& r, const Font& font = kTextFont,
                     Qt::Alignment align = Qt::AlignLeft) {
        TextBox* t = d->addTextBox(name, {}, r, font);
        t->verticalAlignment = VAlign::Middle;
        t->alignment = align;
        t->wordWrap = false;
        fields_.insert(name, t);
        return t;
    };
    auto text = [d](const QString& name, const QString& t, const QRectF& r, const Font& font = kCaptionFont) {
        Label* l = d->addLabel(name, t, r, font);
        l->verticalAlignment = VAlign::Middle;
        l->wordWrap = false;
        return l;
    };
    auto frame = [d](const QString& name, const QRectF& r, double weight = 1) {
        d->addShape(name, ShapeKind::Rectangle, r)->weight = weight;
    };
    // A mark is built hidden at the origin. placeMark moves and shows it when a value matches, and
    // fetchData hides it again.
    auto mark = [d](const QString& name) {
        Shape* m = d->addShape(name, ShapeKind::Ellipse, { 0, 0, kMarkSize, kMarkSize });
        m->visible = false;
        return m;
    };
    // A date as era caption, year, month and day boxes of style 1 and the
    // words 年 月 日 between them.
    auto dateBoxes
        = [&](const QString& stem, const QString& eraLabel, const QString& what, double x, double y) {
              text(eraLabel, {}, { x, y, 420, 270 });
              const char16_t* words[] = { u"年", u"月", u"日" };
              // A part takes 560: two narrow boxes of 180 make 360, and the word begins at 370 and
              // is 190 wide. The year, month and day therefore start at 420, 980 and 1540 from x.
              for (int i = 0; i < 3; ++i) {
                  boxedField(d, stem + QStringLiteral("0%1").arg(i + 1), what, x + 420 + i * 560, y, 2, 1);
                  text(stem + QStringLiteral("_w%1").arg(i + 1), QString::fromUtf16(words[i]),
                      { x + 420 + i * 560 + 370, y, 190, 270 });
              }
          };

    // Public expense, the month and the insurer.
    caption(QStringLiteral("lblPubFNo"), QStringLiteral("公費負担者番号"), { 0, 0, 1400, 300 });
    boxedField(d, QStringLiteral("pub_f_no"), QStringLiteral("公費負担者番号"), 1400, 15, 8, 0);
    caption(QStringLiteral("lblPubJNo"), QStringLiteral("公費受給者番号"), { 0, 300, 1400, 300 });
    boxedField(d, QStringLiteral("pub_j_no"), QStringLiteral("公費受給者番号"), 1400, 315, 7, 0);
    text(QStringLiteral("lblYmEra"), {}, { 5600, 15, 500, 270 }, Font { QStringLiteral("ＭＳ 明朝"), 9 });
    boxedField(d, QStringLiteral("ym01"), QStringLiteral("サービス提供年月"), 6100, 15, 2, 0);
    text(QStringLiteral("lblYmYear"), QStringLiteral("年"), { 6660, 15, 200, 270 },
        Font { QStringLiteral("ＭＳ 明朝"), 9 });
    boxedField(d, QStringLiteral("ym02"), QStringLiteral("サービス提供年月"), 6880, 15, 2, 0);
    text(QStringLiteral("lblYmMonth"), QStringLiteral("月分"), { 7440, 15, 400, 270 },
        Font { QStringLiteral("ＭＳ 明朝"), 9 });
    caption(QStringLiteral("lblInsrNo"), QStringLiteral("保険者番号"), { 7900, 300, 1100, 300 });
    boxedField(d, QStringLiteral("insr_no"), QStringLiteral("保険者番号"), 9000, 315, 6, 0);

    // The insured.
    frame(QStringLiteral("frmInsured"), { 0, 700, 5400, 3250 }, 2);
    caption(QStringLiteral("lblInsured"), QStringLiteral("被\n保\n険\n者"), { 0, 700, 300, 3250 });
    caption(QStringLiteral("lblInsdNo"), QStringLiteral("被保険者番号"), { 300, 700, 1000, 300 });
    boxedField(d, QStringLiteral("insd_no"), QStringLiteral("被保険者番号"), 1350, 715, 10, 0);
    caption(QStringLiteral("lblKana"), QStringLiteral("（フリガナ）"), { 300, 1000, 1000, 250 });
    TextBox* knm = plain(QStringLiteral("pat_knm"), { 1350, 1000, 4000, 250 }, kTextFont);
    knm->dataField = QStringLiteral("pat_knm");
    caption(QStringLiteral("lblName"), QStringLiteral("氏名"), { 300, 1250, 1000, 1000 });
    TextBox* nm = plain(
        QStringLiteral("pat_nm"), { 1400, 1250, 3950, 1000 }, Font { QStringLiteral("ＭＳ 明朝"), 14 });
    nm->dataField = QStringLiteral("pat_nm");
    caption(QStringLiteral("lblBirthday"), QStringLiteral("生年月日"), { 300, 2250, 1000, 600 });
    markBirthEra_ = mark(QStringLiteral("pat_birthday01"));
    const char16_t* eras[] = { u"1.明治", u"2.大正", u"3.昭和" };
    // The same three left edges are written again in fillHeaderRow, where the era mark is placed.
    // Here kChoiceOffset is added, so the digit falls inside the ellipse; move both together.
    const double eraLeft[] = { 1330, 2100, 2870 };
    for (int i = 0; i < 3; ++i)
        text(QStringLiteral("lblBirthEra%1").arg(i + 1), QString::fromUtf16(eras[i]),
            { eraLeft[i] + kChoiceOffset, 2400, 700, kMarkSize }, kChoiceFont);
    const char16_t* ymd[] = { u"年", u"月", u"日" };
    for (int i = 0; i < 3; ++i) {
        // Style 3 must agree with the style fillHeaderRow passes for the birthday. The box is only
        // 200 high, lower than the other rows, to fit under the line of eras.
        boxedField(d, QStringLiteral("pat_birthday0%1").arg(i + 2), QStringLiteral("生年月日"),
            1500 + i * 560, 2640, 2, 3, 200)
            ->verticalAlignment
            = VAlign::Middle;
        text(QStringLiteral("lblBirth_w%1").arg(i + 1), QString::fromUtf16(ymd[i]),
            { 1500.0 + i * 560 + 370, 2610, 190, 260 });
    }
    caption(QStringLiteral("lblSex"), QStringLiteral("性別"), { 3580, 2250, 360, 600 });
    markSex_ = mark(QStringLiteral("pat_sex"));
    // The mark for either sex goes to the same top, 2560, and to 3960 or 4500 in fillHeaderRow,
    // which are these lefts without the offset.
    text(QStringLiteral("lblSex1"), QStringLiteral("1.男"), { 3960 + kChoiceOffset, 2560, 450, kMarkSize },
        kChoiceFont);
    text(QStringLiteral("lblSex2"), QStringLiteral("2.女"), { 4500 + kChoiceOffset, 2560, 450, kMarkSize },
        kChoiceFont);
    d->addLine(QStringLiteral("linBirth"), 300, 2850, 5400, 2850);
    Label* l15 = caption(QStringLiteral("Label15"), {}, { 300, 2850, 1000, 300 }, false);
    l15->verticalAlignment = VAlign::Bottom;
    Label* state = caption(
        QStringLiteral("lblNursState"), QStringLiteral("状態区分"), { 300, 3150, 1000, 300 }, false);
    state->verticalAlignment = VAlign::Top;
    d->addLine(QStringLiteral("linNursStat"), 1300, 2850, 1300, 3450);
    // Text, font size and left edge are set by SetYosikiType, which computes the left so that the
    // digits match the marks.
    text(QStringLiteral("lblNursStat"), {}, { 2251, 3120, 3100, kMarkSize },
        Font { QStringLiteral("ＭＳ ゴシック"), 10 });
    markNursStat_ = mark(QStringLiteral("nurs_stat"));
    TextBox* fldNursStat = plain(QStringLiteral("fldNursStat"), { 0, 0, 0, 0 });
    fldNursStat->dataField = QStringLiteral("nurs_stat");
    fldNursStat->visible = false;
    d->addLine(QStringLiteral("linTerm"), 300, 3450, 5400, 3450);
    caption(QStringLiteral("lblTerm"), QStringLiteral("認定有効\n期間"), { 300, 3450, 1000, 500 });
    dateBoxes(QStringLiteral("term_start"), QStringLiteral("lblTermStartEra"), QStringLiteral("認定有効期間"),
        1400, 3460);
    text(QStringLiteral("lblTermFrom"), QStringLiteral("から"), { 3500, 3460, 400, 240 });
    dateBoxes(QStringLiteral("term_end"), QStringLiteral("lblTermEndEra"), QStringLiteral("認定有効期間"),
        1400, 3690);
    text(QStringLiteral("lblTermTo"), QStringLiteral("まで"), { 3500, 3690, 400, 240 });

    // The office that claims.
    frame(QStringLiteral("frmOffice"), { 5500, 700, kW - 5500, 3250 }, 2);
    caption(QStringLiteral("lblOffice"), QStringLiteral("請\n求\n事\n業\n者"), { 5500, 700, 300, 3250 });
    caption(QStringLiteral("lblPvdNo"), QStringLiteral("事業所番号"), { 5800, 700, 1000, 300 });
    // This number is laid out in style 2 and must also be filled in style 2.
    boxedField(d, QStringLiteral("pvd_no"), QStringLiteral("事業所番号"), 6950, 715, 10, 2);
    caption(QStringLiteral("lblPvdNm"), QStringLiteral("事業所\n名称"), { 5800, 1000, 1000, 900 });
    TextBox* pvdNm = plain(
        QStringLiteral("pvd_nm"), { 6900, 1000, kW - 6950, 900 }, Font { QStringLiteral("ＭＳ 明朝"), 11 });
    pvdNm->dataField = QStringLiteral("pvd_nm");
    pvdNm->wordWrap = true;
    caption(QStringLiteral("lblPvdAddress"), QStringLiteral("所在地"), { 5800, 1900, 1000, 1450 });
    text(QStringLiteral("lblZip"), QStringLiteral("〒"), { 6900, 1950, 200, 270 }, kChoiceFont);
    for (int i = 1; i <= 7; ++i) {
        // The second group is moved by 200 to make room for the hyphen: box 3 ends at 7100 + 3 ×
        // 240 = 7820, the hyphen fills 7820 to 8020, and box 4 starts at 8020.
        const double x = 7100 + (i - 1) * 240 + (i >= 4 ? 200 : 0);
        d->addShape(
            QStringLiteral("pvd_zip_code0%1_frame").arg(i), ShapeKind::Rectangle, { x, 1950, 240, 270 });
        plain(QStringLiteral("pvd_zip_code0%1").arg(i), { x, 1950, 240, 270 }, kBoxFont, Qt::AlignHCenter);
    }
    text(QStringLiteral("lblZipHyphen"), QStringLiteral("－"), { 7820, 1950, 200, 270 }, kChoiceFont);
    TextBox* address = plain(QStringLiteral("pvd_address"), { 6900, 2300, kW - 6950, 1000 }, kTextFont);
    address->dataField = QStringLiteral("pvd_address");
    address->wordWrap = true;
    address->verticalAlignment = VAlign::Top;
    caption(QStringLiteral("lblPvdTel"), QStringLiteral("連絡先"), { 5800, 3350, 1000, 600 });
    text(QStringLiteral("lblTelNo"), QStringLiteral("電話番号"), { 6900, 3500, 700, 300 });
    TextBox* tel = plain(QStringLiteral("pvd_tel"), { 7600, 3500, 2500, 300 }, kBoxFont);
    tel->dataField = QStringLiteral("pvd_tel");

    // The care plan.
    frame(QStringLiteral("frmPlan"), { 0, 3950, kW, 750 }, 2);
    caption(QStringLiteral("lblPlan"), QStringLiteral("居宅サービス\n計画"), { 0, 3950, 1300, 750 });
    // The plan makers in 8 points: the longest reaches the office number.
    const Font planFont { QStringLiteral("ＭＳ ゴシック"), 8 };
    // The two captions change with the variant but their places do not, so fillHeaderRow maps
    // different codes to the same two marks at 1730 and 4730.
    text(QStringLiteral("Label28"), {}, { 1730 + kChoiceOffset, 4130, 2900, kMarkSize }, planFont);
    text(QStringLiteral("Label29"), {}, { 4730 + kChoiceOffset, 4130, 2100, kMarkSize }, planFont);
    markPlanner_ = mark(QStringLiteral("planner"));
    caption(QStringLiteral("lblPlannerNo"), QStringLiteral("事業所番号"), { 6950, 3950, 900, 300 });
    boxedField(d, QStringLiteral("planner_no"), QStringLiteral("居宅介護支援事業所番号"), 7900, 3965, 10, 0);
    caption(QStringLiteral("lblPlannerNm"), QStringLiteral("事業所名称"), { 6950, 4250, 900, 450 });
    TextBox* plannerNm = plain(QStringLiteral("planner_nm"), { 7900, 4250, kW - 7950, 450 }, kTextFont);
    plannerNm->dataField = QStringLiteral("planner_nm");
    plannerNm->wordWrap = true;

    // Start, stop and the reason of the stop.
    frame(QStringLiteral("frmDates"), { 0, 4700, kW, 600 }, 2);
    caption(QStringLiteral("lblStart"), QStringLiteral("開始年月日"), { 0, 4700, 1300, 300 });
    dateBoxes(QStringLiteral("start_date"), QStringLiteral("lblStartEra"), QStringLiteral("開始年月日"), 1400,
        4715);
    caption(QStringLiteral("lblStop"), QStringLiteral("中止年月日"), { 0, 5000, 1300, 300 });
    dateBoxes(
        QStringLiteral("stop_date"), QStringLiteral("lblStopEra"), QStringLiteral("中止年月日"), 1400, 5015);
    caption(QStringLiteral("lblStopReason"), QStringLiteral("中止理由"), { 3700, 4700, 700, 600 });
    // The list is in reading order, not in code order. fillHeaderRow takes the mark's position
    // from the label, so a reason can be moved here without touching the filling code.
    const struct {
        const char* name;
        const char16_t* text;
        double left, top, width;
    } reasons[]
        = { { "lblSR1", u"1.非該当", 4500, 4720, 1000 }, { "lblSR3", u"3.医療機関入院", 5500, 4720, 1550 },
              { "lblSR4", u"4.死亡", 7050, 4720, 800 }, { "lblSR5", u"5.その他", 7850, 4720, 1000 },
              { "lblSR6", u"6.介護老人福祉施設入所", 4500, 5010, 2100 },
              { "lblSR7", u"7.介護老人保健施設入所", 6600, 5010, 2100 },
              { "lblSR8", u"8.介護療養型医療施設入院", 8700, 5010, 2050 },
              { "lblSR9", u"9.介護医療院入所", 8850, 4720, 1900 } };
    for (const auto& r : reasons) {
        Label* l = text(QLatin1String(r.name), QString::fromUtf16(r.text),
            { r.left, r.top, r.width, kMarkSize }, Font { QStringLiteral("ＭＳ ゴシック"), 7 });
        l->wordWrap = false;
    }
    markStopReason_ = mark(QStringLiteral("stop_reason"));

    // The service lines.
    const double top = kLinesTop;
    const double head = 450;
    // The left edges follow from the box counts at a pitch of 270: six boxes from 2400 end at
    // 4020, four more at 5100, two at 5640, five at 6990 and two at 7530. A change to the pitch or
    // to a count shifts these edges and those repeated in the loop below.
    const struct {
        const char* name;
        const char16_t* text;
        double left, width;
    } heads[] = { { "lblLnSvcNm", u"サービス内容", 300, 2100 },
        { "lblLnSvcCd", u"サービスコード", 2400, 6 * kBoxPitch },
        { "lblLnPts", u"単位数", 4020, 4 * kBoxPitch }, { "lblLnTimes", u"回数", 5100, 2 * kBoxPitch },
        { "lblLnSvcPts", u"サービス単位数", 5640, 5 * kBoxPitch },
        { "lblLnPubTimes", u"公費分\n回数", 6990, 2 * kBoxPitch },
        { "lblLnPubPts", u"公費対象単位数", 7530, 5 * kBoxPitch },
        { "lblLnComment", u"摘要", 8880, kW - 8880 } };
    frame(QStringLiteral("frmLines"), { 0, top, kW, head + 10 * kLineHeight }, 2);
    caption(QStringLiteral("lblLines"), QStringLiteral("給\n付\n費\n明\n細\n欄"),
        { 0, top, 300, head + 10 * kLineHeight });
    for (const auto& h : heads)
        caption(QLatin1String(h.name), QString::fromUtf16(h.text), { h.left, top, h.width, head });
    // The count of ten is also fixed in the frame's height above, in resolveSlots and in
    // fillLines, and has to change in all of them.
    for (int i = 1; i <= 10; ++i) {
        const double y = top + head + (i - 1) * kLineHeight;
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        d->addLine(QStringLiteral("linLine") + n, 300, y + kLineHeight, kW, y + kLineHeight);
        TextBox* name = plain(QStringLiteral("svc_nm") + n, { 340, y, 2040, kLineHeight }, kTextFont);
        name->wordWrap = false;
        boxedField(
            d, QStringLiteral("svc_cd") + n, QStringLiteral("サービスコード"), 2400, y, 6, 0, kLineHeight);
        boxedField(d, QStringLiteral("pts") + n, QStringLiteral("単位数"), 4020, y, 4, 0, kLineHeight);
        boxedField(d, QStringLiteral("times") + n, QStringLiteral("回数"), 5100, y, 2, 0, kLineHeight);
        boxedField(d, QStringLiteral("service_pts") + n, QStringLiteral("サービス単位数"), 5640, y, 5, 0,
            kLineHeight);
        boxedField(
            d, QStringLiteral("pub_times") + n, QStringLiteral("公費分回数"), 6990, y, 2, 0, kLineHeight);
        boxedField(
            d, QStringLiteral("pub_targ") + n, QStringLiteral("公費対象単位数"), 7530, y, 5, 0, kLineHeight);
        plain(QStringLiteral("comment") + n, { 8920, y, kW - 8960, kLineHeight },
            Font { QStringLiteral("ＭＳ ゴシック"), 7 });
    }

    // The service-type columns, the rates and the totals.
    const double st = kSumsTop;
    const double codeRow = 420;
    // The stem names the fields of a row, so it must match the names used in resolveSlots. The
    // rates row has width 0 because it has no box for each column and is drawn apart.
    const struct {
        const char* stem;
        const char16_t* text;
        int width; // boxes of the value, right-aligned in the column
    } rows[] = { { "svc_days", u"③サービス実日数", 2 }, { "plan_pts", u"④計画単位数", 6 },
        { "wi_lm_pts", u"⑤限度額管理対象単位数", 6 }, { "wo_lm_pts", u"⑥限度額管理対象外単位数", 6 },
        { "kyufu_tani", u"⑦給付単位数（④⑤のうち少ない数）＋⑥", 6 }, { "pub_pts", u"⑧公費分単位数", 6 },
        { "unit_price", u"⑨単位数単価（円／単位）", 4 }, { "rates", u"⑩給付率（／100）", 0 },
        { "ins_claim", u"⑪請求額　保険", 6 }, { "riyou_futan", u"⑫利用者負担額", 6 },
        { "pub_claim", u"⑬公費請求額", 6 }, { "pub_share", u"⑭公費分本人負担", 6 } };
    const int rowCount = int(std::size(rows));
    const double tableHeight = codeRow + rowCount * kRow;
    frame(QStringLiteral("frmSums"), { 0, st, kW, tableHeight }, 2);
    caption(QStringLiteral("lblSums"), QStringLiteral("請\n求\n額\n集\n計\n欄"), { 0, st, 300, tableHeight });
    caption(QStringLiteral("lblSumCode"), QStringLiteral("①サービス種類コード／②名称"),
        { 300, st, 2100, codeRow }, true, Qt::AlignLeft, kSmallCaptionFont);
    // The total column begins where the fourth service-type column ends and takes the rest of the
    // width.
    const double totalLeft = kSumLeft + 4 * kSumWidth;
    caption(QStringLiteral("lblTotal"), QStringLiteral("合計"), { totalLeft, st, kW - totalLeft, codeRow });
    for (int c = 1; c <= 4; ++c) {
        const double x = kSumLeft + (c - 1) * kSumWidth;
        const QString n = QStringLiteral("0%1").arg(c);
        d->addLine(QStringLiteral("linSum") + n, x, st, x, st + tableHeight);
        boxedField(
            d, QStringLiteral("svc_type_cd") + n, QStringLiteral("サービス種類コード"), x, st + 75, 2, 0);
        plain(QStringLiteral("svc_type") + n,
            { x + 2 * kBoxPitch + 40, st, kSumWidth - 2 * kBoxPitch - 60, codeRow },
            Font { QStringLiteral("ＭＳ ゴシック"), 6 })
            ->wordWrap
            = true;
    }
    d->addLine(QStringLiteral("linSumTotal"), totalLeft, st, totalLeft, st + tableHeight);
    for (int r = 0; r < rowCount; ++r) {
        const double y = st + codeRow + r * kRow;
        const QString stem = QLatin1String(rows[r].stem);
        d->addLine(QStringLiteral("linSumRow%1").arg(r), 300, y, kW, y);
        text(QStringLiteral("lblSumRow%1").arg(r), QString::fromUtf16(rows[r].text), { 340, y, 2040, kRow },
            kSmallCaptionFont);
        // The rates apply to the whole statement, so the insurer's rate stands in the first column
        // and the public one in the second. Three boxes starting three pitches in end on the same
        // right edge as the six-box amounts. The continue skips the boxes by column and the total.
        if (stem == u"rates") {
            text(QStringLiteral("lblRateIns"), QStringLiteral("保険"), { kSumLeft + 40, y, 500, kRow });
            boxedField(d, QStringLiteral("ins_rate"), QStringLiteral("給付率（保険）"),
                kSumLeft + 3 * kBoxPitch, y, 3, 0, kRow);
            text(QStringLiteral("lblRatePub"), QStringLiteral("公費"),
                { kSumLeft + kSumWidth + 40, y, 500, kRow });
            boxedField(d, QStringLiteral("pub_rate"), QStringLiteral("給付率（公費）"),
                kSumLeft + kSumWidth + 3 * kBoxPitch, y, 3, 0, kRow);
            continue;
        }
        // Makes the caption for an overflow entry from the printed row heading by dropping the
        // circled number and what follows the opening bracket: ⑨単位数単価（円／単位） becomes 単位数単価.
        const QString what = QString::fromUtf16(rows[r].text).mid(1).section(u'（', 0, 0);
        for (int c = 1; c <= 4; ++c) {
            // Moves narrow values right so that all rows end at the sixth box: two boxes for the
            // days start four pitches in, and four for the unit price start two pitches in.
            const double x = kSumLeft + (c - 1) * kSumWidth + (6 - rows[r].width) * kBoxPitch;
            boxedField(d, stem + QStringLiteral("0%1").arg(c), what, x, y, rows[r].width, 0, kRow);
            // The unit price is filled as a whole number without a point. The point is printed
            // between the second and third box, so 1072 reads as 10.72.
            if (stem == u"unit_price")
                text(stem + QStringLiteral("_dot%1").arg(c), QStringLiteral("."),
                    { x + 2 * kBoxPitch - 40, y, 80, kRow }, kBoxFont);
        }
        // Rows 8 to 11 are the four money rows from ins_claim to pub_share, and they alone have a
        // total. Inserting a row above them means changing this number.
        if (r >= 8)
            boxedField(
                d, stem + QStringLiteral("_goukei"), what + QStringLiteral("合計"), totalLeft, y, 6, 0, kRow);
    }

    // The blocks this program leaves empty.
    const double special = st + tableHeight + 100;
    frame(QStringLiteral("frmSpecial"), { 0, special, kW, 600 }, 2);
    caption(QStringLiteral("lblSpecial"), QStringLiteral("給付費明細欄（住所地特例対象者）"),
        { 0, special, 2400, 600 }, true, Qt::AlignHCenter, kSmallCaptionFont);
    const double reduce = special + 700;
    frame(QStringLiteral("frmReduce"), { 0, reduce, kW, 500 }, 2);
    caption(QStringLiteral("lblReduce"), QStringLiteral("社会福祉法人等による軽減欄"),
        { 0, reduce, 2400, 500 }, true, Qt::AlignHCenter, kSmallCaptionFont);
    caption(QStringLiteral("lblReduceRate"), QStringLiteral("軽減率"), { 2400, reduce, 900, 500 }, true,
        Qt::AlignHCenter, kSmallCaptionFont);
    caption(QStringLiteral("Label214"), {}, { 3300, reduce, 1500, 500 }, true, Qt::AlignHCenter,
        kSmallCaptionFont);
    caption(QStringLiteral("Label215"), QStringLiteral("軽減額（円）"), { 6300, reduce, 1500, 500 }, true,
        Qt::AlignHCenter, kSmallCaptionFont);
    caption(QStringLiteral("Label216"), {}, { 7800, reduce, 1500, 500 }, true, Qt::AlignHCenter,
        kSmallCaptionFont);
    static_cast<Label*>(d->control(QStringLiteral("Label214")))->text
        = QStringLiteral("受領すべき利用者\n負担の総額（円）");
    static_cast<Label*>(d->control(QStringLiteral("Label216")))->text
        = QStringLiteral("軽減後利用者\n負担額（円）");

    // The page numbers.
    const double foot = reduce + 600;
    plain(QStringLiteral("All_Data_Cnt"), { kW - 1900, foot, 400, 260 }, kBoxFont, Qt::AlignRight);
    text(QStringLiteral("lblAllDataCnt"), QStringLiteral("枚中"), { kW - 1480, foot, 450, 260 });
    plain(QStringLiteral("Data_Cnt"), { kW - 950, foot, 400, 260 }, kBoxFont, Qt::AlignRight);
    text(QStringLiteral("lblDataCnt"), QStringLiteral("枚目"), { kW - 530, foot, 450, 260 });

    // The lambda keeps this, so the form must stay at the same address while its section can still
    // be formatted.
    d->onFormat = [this] { formatDetail(); };
}

// Value 1 selects the second variant and every other value the first. May be called again after
// the constructor, since it only rewrites texts and positions of labels that exist.
void acrf2_form02::SetYosikiType(long aType)
{
    kind_ = aType == 1 ? 1 : 0;
    const bool k0 = kind_ == 0;
    // Looks in each section, as the labels are spread over the page header and the detail. A name
    // that is found nowhere is passed over without an error.
    auto set = [this](const char* name, const QString& text) {
        for (Section* s : sections())
            if (auto* l = s->find<Label>(QLatin1String(name)))
                l->text = text;
    };
    set("lblFormID", k0 ? QStringLiteral("様式第二") : QStringLiteral("様式第二の二"));
    set("Label34",
        k0 ? QStringLiteral("居宅サービス・地域密着型サービス介護給付費明細書")
           : QStringLiteral("介護予防サービス・地域密着型介護予防サービス介護給付費明細書"));
    set("Label35",
        k0 ? QStringLiteral("（訪問介護・訪問入浴介護・訪問看護・訪問リハ・居宅療養管理指導・通所介護・通所リ"
                            "ハ・福祉用具貸与・"
                            "定期巡回・随時対応型訪問介護看護・")
           : QStringLiteral("（介護予防訪問入浴介護・介護予防訪問看護・介護予防訪問リハ・介護予防居宅療養管理"
                            "指導・介護予防"));
    set("Label219",
        k0 ? QStringLiteral("夜間対応型訪問看護・地域密着型通所介護・認知症対応型通所介護・小規模多機能型居宅"
                            "介護（短期利用以外）・"
                            "小規模多機能型居宅介護（短期利用）・")
           : QStringLiteral("通所リハ・介護予防福祉用具貸与・介護予防認知症対応型通所介護・介護予防小規模多機"
                            "能型居宅介護（短期利用"
                            "以外）・"));
    set("Label203",
        k0 ? QStringLiteral("複合型サービス（看護小規模多機能型居宅介護・短期利用以外）・複合型サービス（看護"
                            "小規模多機能型居宅介護・"
                            "短期利用））")
           : QStringLiteral("介護予防小規模多機能型居宅介護（短期利用））"));
    set("Label15", k0 ? QStringLiteral("要介護") : QStringLiteral("要支援"));
    set("lblNursStat", k0 ? QStringLiteral("要介護1・2・3・4・5") : QStringLiteral("要支援1・要支援2"));
    set("Label28", k0 ? QStringLiteral("1.居宅介護支援事業者作成") : QStringLiteral("2.被保険者自己作成"));
    set("Label29", k0 ? QStringLiteral("2.被保険者自己作成") : QStringLiteral("3.介護予防支援事業者作成"));
    // The caption stands so that each level's digit falls in its mark: one
    // and a half characters of 10 (9.75) points apart for the care levels,
    // four and a half of 9 points for the two support levels.
    if (auto* l = detail()->find<Label>(QStringLiteral("lblNursStat"))) {
        // The first digit's centre lies 3.25 full-width characters from the left: three characters
        // and half of a half-width digit. At 195 per character the care caption starts at 2885 -
        // 633.75 = 2251.25, where 2885 is the centre of the mark placed at 2755. At 180 the
        // support caption starts at 3008 - 585 = 2423, for the mark at 2878.
        l->fontValue.size = k0 ? 10 : 9;
        l->left = k0 ? 2885 - 3.25 * 195 : 3008 - 3.25 * 180;
    }
}

// Hides both page numbers when there is just one sheet; the printed words 枚中 and 枚目 stay. The
// fields are found by name because the constructor calls this before slots_ is filled.
void acrf2_form02::setAllDataCnt(long n)
{
    allDataCnt_ = n;
    for (const char* name : { "All_Data_Cnt", "Data_Cnt" })
        if (TextBox* t = field(QLatin1String(name)))
            t->visible = n > 1;
}

void acrf2_form02::reportStart()
{
    acrA4_Base::reportStart();
    // The list covers one run, so entries of an earlier run must be read before the report starts
    // again.
    overflows_.clear();
    double used = pageSettings().topMargin;
    for (Section* s : { reportHeader(), pageHeader(), detail(), pageFooter(), reportFooter() })
        used += s ? s->height : 0;
    // The bottom margin takes up what the sections leave over, except 5 units of slack, so the
    // body is just high enough for one set of sections. Sections that do not exist count as 0.
    pageSettings().bottomMargin = pageSize().height() - used - 5;
}

// The clearing has to come before the base class fetches. The fill methods write only what they
// have: marks appear on a match, lines and columns stop at the first unused entry, and totals are
// left out on a continuation page. Without it the last record's values would show through.
void acrf2_form02::fetchData(bool& eof)
{
    for (Shape* m : { markBirthEra_, markSex_, markNursStat_, markPlanner_, markStopReason_ })
        m->visible = false;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        if (it.value() && it.value()->dataField.isEmpty())
            it.value()->text.clear();
    acrA4_Base::fetchData(eof);
}

void acrf2_form02::placeMark(Shape* mark, double top, double left)
{
    mark->top = top;
    mark->left = left;
    mark->visible = true;
}

// Too long a text is recorded but still written in full, so it runs past the last box. The length
// includes spaces, because each of them takes a box.
void acrf2_form02::setBoxed(const Boxed* field, const QString& text, int style)
{
    if (field->boxes > 0 && text.size() > field->boxes)
        overflows_.push_back({ field->caption, text, field->boxes });
    field->box->text = SpaceChars(text, style);
}

// Records an overflow before RightAlign cuts the text: 1234567 in six boxes prints 234567, and the
// entry keeps the full number. A fitting 45 in four boxes becomes "  45" and is then spread so
// that 4 and 5 stand in the third and fourth box.
void acrf2_form02::setNumberText(const Boxed* field, const QString& text)
{
    if (text.size() > field->boxes)
        overflows_.push_back({ field->caption, text, field->boxes });
    field->box->text = SpaceChars(RightAlign(text, field->boxes), 0);
}

// Zero leaves the boxes empty. A negative value needs one box for its sign.
void acrf2_form02::setNumber(const Boxed* field, qint64 value)
{
    setNumberText(field, BlankIfZero(value));
}

void acrf2_form02::formatDetail()
{
    // A failure here goes to the design's error event and fails the run: a
    // page with sections left empty must not pass as the statement.
    fillHeaderRow();
    if (fillFault())
        throw std::runtime_error(fillFault()->toStdString());
    // Without a page the header values and page numbers are still printed, while lines, columns
    // and totals stay empty.
    if (page_) {
        fillLines();
        fillColumns();
    }
    slots_.allDataCnt->text = RightAlign(QString::number(allDataCnt_), 2);
    slots_.dataCnt->text = RightAlign(QString::number(dataCnt_), 2);
}

// The fault stays set for every later run in the process until it is called with an empty
// optional.
void setStatementFillFaultForTests(std::optional<QString> fault)
{
    fillFault() = std::move(fault);
}

void acrf2_form02::fillHeaderRow()
{
    auto value = [this](const char* column) { return fields().value(QLatin1String(column)); };
    const Value ym = value("ym");
    const Slots& s = slots_;
    setBoxed(s.pubFNo, value("pub_f_no").toString());
    setBoxed(s.pubJNo, value("pub_j_no").toString());
    // The day is ignored, as the statement is for a month. If ym is no date, the parts are empty
    // strings and the boxes stay blank.
    const QStringList month = SplitWareki(ym);
    const QString ymEra = WarekiPart(ym, QStringLiteral("ggg"));
    // A two-character era is spread over its label with a space, so 令和 prints as 令 和; an era of
    // another length is printed as it comes.
    s.ymEra->text = ymEra.size() == 2 ? QString(ymEra.at(0)) + u' ' + ymEra.at(1) : ymEra;
    setBoxed(s.ym01, month[1]);
    setBoxed(s.ym02, month[2]);
    setBoxed(s.insrNo, value("insr_no").toString());
    setBoxed(s.insdNo, value("insd_no").toString());

    const QStringList birth = SplitWareki(value("pat_birthday"));
    // Only the three eras printed on the form can be marked. A birthday in a later era gets no
    // mark, but its year, month and day are still filled in.
    const QString letter = birth[0];
    if (letter == u"M")
        placeMark(markBirthEra_, 2400, 1330);
    else if (letter == u"T")
        placeMark(markBirthEra_, 2400, 2100);
    else if (letter == u"S")
        placeMark(markBirthEra_, 2400, 2870);
    for (int i = 1; i <= 3; ++i)
        setBoxed(s.birthday[std::size_t(i - 1)], birth[i], 3);
    const QString sex = value("pat_sex").toString().trimmed();
    if (sex == u"1")
        placeMark(markSex_, 2560, 3960);
    else if (sex == u"2")
        placeMark(markSex_, 2560, 4500);

    const QString level = fields().value(QStringLiteral("nurs_stat")).toString().trimmed();
    // Left edges of the marks over the digits 1 to 5 of the care caption. They belong to the font
    // size and left edge that SetYosikiType computes. A level of the other variant, or an unknown
    // one, gets no mark.
    static const QHash<QString, double> careLeft { { QStringLiteral("21"), 2755 },
        { QStringLiteral("22"), 3050 }, { QStringLiteral("23"), 3345 }, { QStringLiteral("24"), 3630 },
        { QStringLiteral("25"), 3900 } };
    if (kind_ == 0 && careLeft.contains(level))
        placeMark(markNursStat_, 3120, careLeft.value(level));
    else if (kind_ == 1 && level == u"12")
        placeMark(markNursStat_, 3120, 2878);
    else if (kind_ == 1 && level == u"13")
        placeMark(markNursStat_, 3120, 3663);

    fillDate(s.termStart, value("term_start"), ym);
    fillDate(s.termEnd, value("term_end"), ym);

    setBoxed(s.pvdNo, value("pvd_no").toString(), 2);
    const QString zipCode = value("pvd_zip_code").toString();
    const QString zip = ZipCodePlaces(zipCode);
    // The check is on the raw code, since ZipCodePlaces has already cut it to eight places.
    // "123-4567" passes, while eight characters without the hyphen in fourth place, or more than
    // eight, are recorded against the seven boxes. A shorter code is not recorded.
    if (zipCode.size() > 8 || (zipCode.size() == 8 && zipCode.at(3) != u'-'))
        overflows_.push_back({ QStringLiteral("郵便番号"), zipCode, 7 });
    // Boxes 1 to 3 take places 0 to 2 and boxes 4 to 7 take places 4 to 7, which skips the hyphen
    // at place 3.
    for (int i = 1; i <= 7; ++i)
        s.zip[std::size_t(i - 1)]->text = zip.mid(i <= 3 ? i - 1 : i, 1).trimmed();

    const QString planner = value("planner").toString().trimmed();
    // The captions at these two places change with the variant: the left one is choice 1 in the
    // first variant and 2 in the second, the right one is 2 or 3. Other values leave the choice
    // unmarked.
    if (planner == (kind_ == 0 ? u"1" : u"2"))
        placeMark(markPlanner_, 4130, 1730);
    else if (planner == (kind_ == 0 ? u"2" : u"3"))
        placeMark(markPlanner_, 4130, 4730);
    setBoxed(s.plannerNo, value("planner_no").toString());

    fillDate(s.startDate, value("start_date"), ym);
    fillDate(s.stopDate, value("stop_date"), ym);
    const QString reason = value("stop_reason").toString().trimmed();
    // Accepts a single digit from 1 to 9 except 2, which keeps the index below within the range
    // resolveSlots filled.
    if (reason.size() == 1 && reason != u"2" && reason.at(0) >= u'1' && reason.at(0) <= u'9') {
        if (Label* l = s.stopReasons[std::size_t(reason.at(0).unicode() - u'0')])
            placeMark(markStopReason_, l->top, l->left - 90);
    }
}

// An empty date leaves the boxes blank but still prints an era, that of the statement's month, so
// the form can be completed by hand.
void acrf2_form02::fillDate(const DateSlots& date, const Value& value, const Value& month)
{
    const QStringList parts = SplitWareki(value);
    for (int i = 1; i <= 3; ++i)
        setBoxed(date.parts[std::size_t(i - 1)], parts[i], 1);
    date.era->text = eraCaption(value, month);
}

void acrf2_form02::fillLines()
{
    // From April 2012 on, the service name is looked up by its code; for earlier months, or when
    // ym is no date, the name stored in the line is printed.
    const bool shortNames = [&] {
        const auto d = fields().value(QStringLiteral("ym")).toDate();
        return d && d->date() >= QDate(2012, 4, 1);
    }();
    for (int i = 0; i < 10; ++i) {
        const StmtLineRec& l = page_->StmtLines[std::size_t(i)];
        // Lines are taken to be filled from the front, so the first unused one ends the loop and
        // any used line after a gap would not print.
        if (!l.used)
            break;
        const LineSlots& f = slots_.lines[std::size_t(i)];
        f.svcNm->text = shortNames ? svccode::modSvcCdConverter::GetSvcNmByCd(l.svcCd) : l.svcNm;
        setBoxed(f.svcCd, l.svcCd);
        // For these codes the unit column is passed as 0 and so stays blank; the total points of
        // the line are still printed.
        setNumber(f.pts, svccode::modSvcCdConverter::IsDouitsuTatemonoGensan(l.svcCd) ? 0 : l.pts);
        setNumber(f.times, l.times);
        setNumber(f.svcPts, l.svcPts);
        setNumber(f.pubTimes, l.pubTimes);
        setNumber(f.pubTarg, l.pubPts);
        f.comment->text = l.comment;
    }
}

void acrf2_form02::fillColumns()
{
    for (int c = 0; c < 4; ++c) {
        const StmtSumRec& s = page_->StmtSums[std::size_t(c)];
        // As with the lines, used columns must come first without a gap.
        if (!s.used)
            break;
        const ColumnSlots& f = slots_.columns[std::size_t(c)];
        // A one-character code is moved into the second box. A longer code is cut to its last two
        // characters before setBoxed sees it, so it makes no overflow entry.
        setBoxed(f.svcTypeCd, RightAlign(s.svcTypeCd, 2));
        f.svcType->text = s.svcType;
        // Service types beginning with 31 or 34 leave the planned points and both limit rows
        // blank; the remaining rows print as usual.
        const bool noLimit
            = s.svcTypeCd.startsWith(QLatin1String("31")) || s.svcTypeCd.startsWith(QLatin1String("34"));
        // In the order of ColumnSlots::values.
        const qint64 values[]
            = { s.svcDays, noLimit ? 0 : s.planPts, noLimit ? 0 : s.wiLmPts, noLimit ? 0 : s.woLmPts,
                  s.kyufuTani, s.pubPts, s.unitPrice, s.insClaim, s.patShare, s.pubClaim, s.pubShare };
        for (std::size_t v = 0; v < f.values.size(); ++v)
            setNumber(f.values[v], values[v]);
    }
    // The rates come from the data row, not from page_, which only decides whether they are shown.
    // A rate of zero or null stays blank.
    if (page_->ShowRates) {
        setNumberText(slots_.insRate, BlankIfZero(fields().value(QStringLiteral("ins_rate"))));
        setNumberText(slots_.pubRate, BlankIfZero(fields().value(QStringLiteral("pub_rate"))));
    }
    // A continuation page leaves the totals blank, as fetchData has already cleared them.
    if (!page_->IsContPage) {
        for (std::size_t i = 0; i < 4; ++i)
            setNumber(slots_.totals[i], page_->StmtTotals[i]);
    }
}

} // namespace tvn::claimout
