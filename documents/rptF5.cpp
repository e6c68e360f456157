/*
 * Builds a one-page A4 form and fills it from a single database row. The constructor places the
 * words, bound fields and marks once, and keeps pointers to the marks in lists whose order is
 * fixed there. PRF05Exec reads the row and passes it to bindRow, which also stores the care-level
 * code, since that code comes from the caller and not from the row. When the report runs,
 * reportStart takes the current date, and formatDetail then indexes the lists to decide which
 * marks show and writes the computed texts.
 */
#include "documents/rptF5.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "documents/DocumentKinds.h"
#include "documents/FormLayoutPrint.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"

#include <memory>

namespace tvn::documents {

using namespace tvn::report;

namespace {
constexpr double kF5Width = 9000; // the form's frame
constexpr double kF5Label = 1600; // the column of the row captions
constexpr double kF5Table = 3400; // the top of the table

// Reads up to the literal's terminating zero, so callers pass no length.
QString f5s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The free texts that shrink to fit their cells.
const char* const kF5LongTexts[] = { "t06", "t15", "t16", "t11", "t12", "t13" };
} // namespace

// From the table down, y holds the top of the next row and each block adds its own height, so
// changing one height moves everything below it. The head above the table uses fixed positions and
// has to end before kF5Table.
rptF5::rptF5()
    : DocumentDesign(QStringLiteral("訪問看護の情報提供書"))
{
    Section* d = addDetail(15500);
    d->canGrow = false;
    FormLayout l(d);

    // The head: form number, date, title, recipient and station.
    l.word(f5s(u"別紙様式１"), { 0, 0, 2000, 300 }, 10);
    TextBox* d00 = l.field(QStringLiteral("d00"), { 4500, 0, kF5Width - 4500, 300 }, false);
    d00->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    d00->alignment = Qt::AlignRight;
    Label* title = l.word(f5s(u"訪問看護の情報提供書"), { 0, 400, kF5Width, 500 }, 16, Qt::AlignHCenter,
        QStringLiteral("lblTitle"));
    title->fontValue.bold = true;
    l.word(f5s(u"（情報提供先市町村等）"), { 0, 1050, 2600, 350 }, 10);
    TextBox* t14 = l.field(QStringLiteral("t14"), { 2600, 1050, 3800, 350 }, false, VAlign::Middle, 11);
    t14->wordWrap = false;
    l.word(f5s(u"殿"), { 6450, 1050, 450, 350 }, 11);
    d->addLine(QStringLiteral("lnRecipient"), 2600, 1400, 6900, 1400);

    const double sx = 3400; // the station's block
    l.word(f5s(u"指定訪問看護ステーションの所在地及び名称"), { sx, 1500, kF5Width - sx, 300 });
    l.field(QStringLiteral("t00"), { sx + 200, 1800, kF5Width - sx - 200, 300 }, false);
    l.field(QStringLiteral("t01"), { sx + 200, 2100, 4200, 300 }, false);
    // Left empty here, as is l01 below; formatDetail writes the text of both.
    l.word({}, { 7800, 2100, 1200, 300 }, 9, Qt::AlignRight, QStringLiteral("l00"));
    l.word(f5s(u"電話番号"), { sx, 2400, 1100, 300 });
    l.field(QStringLiteral("t02"), { sx + 1100, 2400, kF5Width - sx - 1100, 300 }, false);
    l.word(f5s(u"管理者氏名"), { sx, 2700, 1300, 300 });
    l.field(QStringLiteral("t03"), { sx + 1300, 2700, 3100, 300 }, false);
    l.word({}, { 7800, 2700, 1200, 300 }, 9, Qt::AlignRight, QStringLiteral("l01"));
    l.word(f5s(u"以下の利用者に関する訪問看護の情報を提供いたします。"), { 0, 3000, kF5Width, 300 }, 10);

    // The patient.
    double y = kF5Table;
    l.caption(f5s(u"利用者氏名"), { 0, y, kF5Label, 450 });
    l.field(QStringLiteral("t04"), { kF5Label, y, 5200 - kF5Label, 450 });
    l.caption(f5s(u"性別"), { 5200, y, 800, 450 });
    l.frame({ 6000, y, kF5Width - 6000, 450 });
    l.word(f5s(u"（"), { 6200, y, 250, 450 });
    // The order of appending matters: formatDetail takes sex_[0] for code 1 and sex_[1] for code
    // 2. The offset of 75 centres the mark, as 75 + 300 + 75 fills the row of 450.
    sex_ << l.markedWord(QStringLiteral("m00"), f5s(u"男"), { 6500, y + 75, 300, 300 });
    l.word(f5s(u"・"), { 6850, y, 250, 450 }, 9, Qt::AlignHCenter);
    sex_ << l.markedWord(QStringLiteral("m01"), f5s(u"女"), { 7150, y + 75, 300, 300 });
    l.word(f5s(u"）"), { 7500, y, 250, 450 });
    y += 450;

    l.caption(f5s(u"生年月日"), { 0, y, kF5Label, 450 });
    l.frame({ kF5Label, y, 6000 - kF5Label, 450 });
    const char16_t* eras[] = { u"明", u"大", u"昭", u"平" };
    for (int i = 0; i < 4; ++i) {
        // A word of 260 and a dot of 160 make the step of 420, so the four eras start at 1700,
        // 2120, 2540 and 2960.
        const double x = 1700 + i * 420;
        // The names run from m02 to m05, and the order has to match the list of short names in
        // formatDetail.
        era_ << l.markedWord(QStringLiteral("m0%1").arg(2 + i), f5s(eras[i]), { x, y + 75, 260, 300 });
        if (i < 3)
            l.word(f5s(u"・"), { x + 260, y, 160, 450 }, 9, Qt::AlignHCenter);
    }
    // Each entry is a number's box and the word after it, laid end to end: 3400 + 380 + 220 gives
    // 4000, where the month starts. The last one ends at 5350 + 330 + 320 = 6000, the left edge of
    // the next caption.
    const struct {
        const char* name;
        double left, width;
        const char16_t* after;
        double afterWidth;
    } birth[] = { { "l02", 3400, 380, u"年", 220 }, { "l03", 4000, 330, u"月", 220 },
        { "l04", 4550, 330, u"日生(", 470 }, { "l05", 5350, 330, u"歳)", 320 } };
    for (const auto& b : birth) {
        // Filled as year, month, day and age, the positions 0 to 3 that formatDetail writes to.
        birth_ << l.word({}, { b.left, y, b.width, 450 }, 9, Qt::AlignRight, QString::fromLatin1(b.name));
        l.word(f5s(b.after), { b.left + b.width, y, b.afterWidth, 450 });
    }
    l.caption(f5s(u"職業"), { 6000, y, 800, 450 });
    l.field(QStringLiteral("t05"), { 6800, y, kF5Width - 6800, 450 });
    y += 450;

    // Adds a caption with its field and moves y, captured by reference, to the next row. The size
    // applies to the caption alone. Rows higher than 450 start their text at the top, so the
    // address at 600 does, while the telephone at 400 is centred.
    const auto row = [&](const QString& caption, const char* column, double h, double size = 9) {
        l.caption(caption, { 0, y, kF5Label, h }, size);
        l.field(QString::fromLatin1(column), { kF5Label, y, kF5Width - kF5Label, h }, true,
            h > 450 ? VAlign::Top : VAlign::Middle);
        y += h;
    };
    row(f5s(u"住　　所"), "t06", 600);
    row(f5s(u"電話番号"), "t07", 400);

    // The doctor.
    row(f5s(u"主治医氏名"), "t08", 400);
    row(f5s(u"住　　　所"), "t09", 400);
    row(f5s(u"主傷病名"), "t10", 400);

    // The ADL: two columns of three activities, a circle over the degree.
    l.frame({ 0, y, kF5Width, 350 });
    l.word(f5s(u"日常生活活動（ADL)の状況（該当する事項に○）"), { 100, y, kF5Width - 100, 350 });
    y += 350;
    const char16_t* acts[] = { u"移動", u"排泄", u"着替", u"食事", u"入浴", u"整容" };
    const char16_t* degrees[] = { u"自立", u"一部介助", u"全面介助" };
    const double degreeLeft[] = { 1000, 1750, 2750 };
    const double degreeWidth[] = { 420, 780, 780 };
    for (int g = 0; g < 6; ++g) {
        // Activities 0 to 2 fill the left half and 3 to 5 the right, going down. For g = 4 the
        // cell starts at x 4500, one row below the top.
        const double x0 = g < 3 ? 0 : kF5Width / 2;
        const double top = y + (g % 3) * 350;
        l.frame({ x0, top, kF5Width / 2, 350 });
        l.word(f5s(acts[g]), { x0 + 150, top, 700, 350 });
        for (int a = 0; a < 3; ++a) {
            // Appended activity by activity, three degrees each, so the mark for g and a sits at g
            // * 3 + a. The name counts from 1: g = 1 and a = 2 give om23 at index 5.
            om_ << l.markedWord(QStringLiteral("om%1%2").arg(g + 1).arg(a + 1), f5s(degrees[a]),
                { x0 + degreeLeft[a], top + 50, degreeWidth[a], 250 });
            if (a < 2) {
                // The dot is centred in the space between two words: after the first degree that
                // is 1420 to 1750, a width of 330.
                const double gap = degreeLeft[a] + degreeWidth[a];
                l.word(f5s(u"・"), { x0 + gap, top, degreeLeft[a + 1] - gap, 350 }, 9, Qt::AlignHCenter);
            }
        }
    }
    // Six activities in two columns take up three rows.
    y += 3 * 350;

    // The care level.
    l.frame({ 0, y, kF5Width, 350 });
    l.word(f5s(u"要介護認定の状況（該当する事項に○）"), { 100, y, kF5Width - 100, 350 });
    y += 350;
    l.frame({ 0, y, kF5Width, 400 });
    m06_ = l.markedWord(QStringLiteral("m06"), f5s(u"自立"), { 400, y + 75, 420, 250 });
    l.word(f5s(u"要支援"), { 1300, y, 600, 400 });
    l.word(f5s(u"（"), { 1900, y, 200, 400 });
    // Adding i to the full-width １ gives the next full-width digit, so the marks m13 and m14 print
    // １ and ２.
    for (int i = 0; i < 2; ++i)
        support_ << l.markedWord(QStringLiteral("m1%1").arg(3 + i), QString(QChar(u'１' + i)),
            { 2150 + i * 380.0, y + 75, 230, 250 });
    l.word(f5s(u"）"), { 2900, y, 200, 400 });
    l.word(f5s(u"要介護"), { 3600, y, 600, 400 });
    l.word(f5s(u"（"), { 4200, y, 200, 400 });
    // The number is padded to two places, which gives m08, m09, m10, m11 and m12 for the levels １
    // to ５.
    for (int i = 0; i < 5; ++i)
        care_ << l.markedWord(QStringLiteral("m%1").arg(8 + i, 2, 10, QLatin1Char('0')),
            QString(QChar(u'１' + i)), { 4450 + i * 380.0, y + 75, 230, 250 });
    l.word(f5s(u"）"), { 6350, y, 200, 400 });
    y += 400;

    row(f5s(u"病状・障害等の\n状態"), "t15", 1200);

    // The month's visits.
    l.caption(f5s(u"１月当たりの\n訪問日数"), { 0, y, kF5Label, 550 }, 8.5);
    l.frame({ kF5Label, y, kF5Width - kF5Label, 550 });
    TextBox* n01 = l.field(QStringLiteral("n01"), { kF5Label + 100, y, 700, 550 }, false);
    n01->alignment = Qt::AlignRight;
    l.word(f5s(u"日　（"), { kF5Label + 800, y, 600, 550 });
    TextBox* n00 = l.field(QStringLiteral("n00"), { kF5Label + 1400, y, 700, 550 }, false);
    n00->alignment = Qt::AlignRight;
    l.word(f5s(u"回）"), { kF5Label + 2100, y, 400, 550 });
    l.word(f5s(u"（訪問看護療養費明細書の実日数を記入すること）"),
        { kF5Label + 2600, y, kF5Width - kF5Label - 2600, 550 }, 8);
    y += 550;

    row(f5s(u"家族等及び主な\n介護者に係る情報"), "t16", 1100, 8.5);
    row(f5s(u"看護の内容"), "t11", 1200);
    row(f5s(u"必要と考えられる\n保健福祉サービス"), "t12", 1100, 8.5);
    row(f5s(u"その他\n特記すべき事項"), "t13", 1100);

    y += 100;
    l.word(f5s(u"【記入上の注意】"), { 0, y, kF5Width, 280 }, 8.5);
    l.word(f5s(u"１　必要がある場合には、続紙に記載して添付すること。"),
        { 200, y + 280, kF5Width - 200, 280 }, 8.5);

    // The values the format step reads.
    for (const char* c : { "b00", "b01", "d01", "o10", "o20", "o30", "o40", "o50", "o60" })
        l.carrier(QString::fromLatin1(c), 0);

    // The marks depend on the bound row, so they are set when the section is formatted and not
    // here, where no row is bound yet.
    d->onFormat = [this] { formatDetail(); };
}

rptF5::~rptF5() = default;

// When no row is found, a default-constructed one is bound in its place, and yNin is still passed
// on. The result is therefore true in both cases, and a caller cannot tell from it whether the key
// existed.
bool rptF5::PRF05Exec(dao::Database& db, qint32 key, const QString& yNin)
{
    const std::optional<DocumentRow> row = ReadDocumentRow(db, QStringLiteral("f05"), key);
    bindRow(row.value_or(DocumentRow()), yNin);
    return true;
}

void rptF5::bindRow(const DocumentRow& row, const QString& yNin)
{
    yNin_ = yNin;
    BindDocumentRow(*this, row);
}

// The base step runs first, so the page settings assigned here replace whatever it leaves. The
// date is taken once per run, and formatDetail needs it for the age.
void rptF5::reportStart()
{
    DocumentDesign::reportStart();
    pageSettings() = PageSettings { 1700, 907, 0, 0 };
    today_ = DateTime::today().date();
}

void rptF5::formatDetail()
{
    const auto field = [this](const char* column) { return fields().value(QString::fromLatin1(column)); };

    // The care level the editor showed.
    m06_->visible = yNin_ == u"01";
    // Codes 12 and 13 select the first and second support mark. Each mark is set to shown or
    // hidden, so nothing stays from an earlier format.
    for (int i = 0; i < 2; ++i)
        support_[i]->visible = yNin_ == QStringLiteral("1%1").arg(2 + i);
    // Codes 21 to 25 select care_[0] to care_[4].
    for (int i = 0; i < 5; ++i)
        care_[i]->visible = yNin_ == QStringLiteral("2%1").arg(1 + i);

    for (const char* name : { "l00", "l01" })
        detail()->find<Label>(QString::fromLatin1(name))->text = QStringLiteral("訪問看護");

    // Any code other than 1 or 2 hides both marks.
    const qint64 sex = field("b01").toInt();
    sex_[0]->visible = sex == 1;
    sex_[1]->visible = sex == 2;

    // The birth date: a circle over its era, the era year, month and day,
    // and the age today.
    const std::optional<QDate> birth = DbValueToDate(field("d01"));
    // Stays null without a birth date, which hides all four era marks below.
    const Era* era = birth ? eraOf(*birth) : nullptr;
    const QString eras[]
        = { QStringLiteral("明"), QStringLiteral("大"), QStringLiteral("昭"), QStringLiteral("平") };
    for (int i = 0; i < 4; ++i)
        era_[i]->visible = era && era->shortName == eras[i];
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The year needs both a date and its era, while month, day and age need the date alone. Month
    // 5 prints as 05.
    birth_[0]->text = birth && era ? twoDigits(eraYear(*birth)) : QString();
    birth_[1]->text = birth ? twoDigits(birth->month()) : QString();
    birth_[2]->text = birth ? twoDigits(birth->day()) : QString();
    birth_[3]->text = birth ? QString::number(fncFncGetAge(today_, birth)) : QString();

    // The columns are o10 to o60 and the list holds three marks per activity: o20 with code 3
    // shows index 1 * 3 + 3 - 1 = 5. A value outside 1 to 3 shows none.
    for (int g = 1; g <= 6; ++g) {
        const qint64 a = fields().value(QStringLiteral("o%1").arg(g * 10)).toInt();
        for (int code = 1; code <= 3; ++code)
            om_[(g - 1) * 3 + code - 1]->visible = a == code;
    }
    // A count of zero prints as a blank. Just the text is cleared; the value stays as bound.
    for (const char* name : { "n00", "n01" }) {
        auto* n = detail()->find<TextBox>(QString::fromLatin1(name));
        if (n->value.toDouble() == 0)
            n->text.clear();
    }
    // The result of find is dereferenced directly, so each name in the list must be a text box the
    // constructor has placed.
    for (const char* name : kF5LongTexts)
        FitFontToWidth(*this, *detail()->find<TextBox>(QString::fromLatin1(name)), 9);
}

} // namespace tvn::documents
