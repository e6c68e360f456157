/*
 * Lays out and fills a two-sheet guidance document: advice for the patient first, then, after a
 * page break, a sheet for the care manager. The constructor builds both sheets once inside a
 * single detail section, with named empty labels and a named mark shape for the choice words.
 * PRF04bExec or bindRow then attaches a document row, and the section's format step turns its raw
 * columns into label texts and visible marks. The two halves meet through names: the labels and
 * marks that formatDetail looks up must be ones the constructor made, so a renaming has to be done
 * on both sides.
 */
#include "documents/rptF4b.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "documents/FormLayoutPrint.h"
#include "platform/types/Era.h"

#include <memory>

namespace tvn::documents {

using namespace tvn::report;

namespace {
constexpr double kF4bWidth = 9600; // the sheets' width
constexpr double kF4bLabel = 2300; // the column of the care manager's captions
using Piece = FormLayout::Piece;

// Reads up to the terminating zero, so it takes u"" literals; the layout lambdas can therefore
// pass captions around as plain pointers.
QString f4s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The one place that forms a mark's name: column "o050" with code 2 gives "mo050_2". showMark
// matches on the same pattern, so the two must change together.
QString markName(const QString& column, int code)
{
    return QStringLiteral("m%1_%2").arg(column).arg(code);
}

// The words of a choice line, each with the mark of its code: "正常・Ｊ１・…".
QList<Piece> choiceLine(const QString& column, const QStringList& words)
{
    // Codes count from 1 in the order of the words, and the separators use up none. Inserting or
    // reordering a word therefore changes which stored code marks which word; code 0 belongs to no
    // word.
    QList<Piece> out;
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0)
            out << Piece { QStringLiteral("・") };
        out << Piece { words[i], markName(column, i + 1) };
    }
    return out;
}

// A numbered choice of a section: "１．" and the word with its mark.
QList<Piece> numbered(const char16_t* number, const QString& column, int code, const char16_t* word)
{
    // The printed number and the code are passed separately and nothing compares them, so the
    // caller keeps them in step. The mark goes on the word, not on the number.
    return { Piece { f4s(number) }, Piece { f4s(word), markName(column, code) } };
}

// An item the format step fills.
Piece item(const QString& name, double width, Qt::Alignment align = Qt::AlignRight)
{
    return Piece { {}, {}, name, width, align };
}

QString twoDigits(int n)
{
    // Pads with a zero on the left: 5 becomes "05", 12 stays as it is.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The option columns.
const char* const kF4bOptions[]
    = { "o010", "o020", "o030", "o040", "o050", "o060", "o070", "o080", "o090", "o100", "o110" };

// The free texts that shrink to fit their boxes, with their start sizes.
const std::pair<const char*, double> kF4bLongTexts[] = { { "t02", 11 }, { "t10", 8.5 }, { "t11", 8.5 },
    { "t12", 8.5 }, { "t14", 8.5 }, { "t15", 8.5 }, { "t16", 8.5 }, { "t17", 9 }, { "t18", 9 } };
} // namespace

rptF4b::rptF4b()
    : DocumentDesign(QStringLiteral("居宅療養管理指導書"))
{
    // One section holds both sheets at fixed positions. The second starts at kPageBreak and its
    // last block ends 14250 below that, which leaves 550 of the 14800 spare. Rows added to it must
    // fit in that rest or the height must be raised.
    Section* d = addDetail(kPageBreak + 14800);
    d->canGrow = false;
    FormLayout l(d);

    // The patient's sheet.
    l.word(f4s(u"[居宅療養管理指導」（利用者用）"), { 0, 0, kF4bWidth, 300 }, 10, Qt::AlignLeft,
        QStringLiteral("lblHead1"));
    Label* title = l.word(f4s(u"在宅療養生活のポイント"), { 0, 400, kF4bWidth, 600 }, 18, Qt::AlignHCenter);
    title->fontValue.bold = true;
    l.word(f4s(u"作成年月"), { 5600, 1150, 1100, 350 }, 10);
    TextBox* d00
        = l.field(QStringLiteral("d00"), { 6700, 1150, kF4bWidth - 6700, 350 }, false, VAlign::Middle, 10);
    d00->outputFormat = QStringLiteral("ggg ee 年 mm 月");
    l.word(f4s(u"あなたの主治医は、私、"), { 0, 1650, 3200, 450 }, 12);
    TextBox* t00 = l.field(QStringLiteral("t00"), { 3200, 1650, 3200, 450 }, false, VAlign::Middle, 12);
    t00->alignment = Qt::AlignHCenter;
    d->addLine(QStringLiteral("lnDoctor"), 3200, 2100, 6400, 2100);
    l.word(f4s(u"です。"), { 6450, 1650, 900, 450 }, 12);
    l.frame({ 0, 2300, kF4bWidth, 1100 });
    l.word(f4s(u"居宅療養管理指導とは、通院が難しい方のお宅へ医師がうかがい、療養上の管理と指導を行うもの"
               u"です。ご家庭での療養生活のポイントをお伝えしますので、毎日の暮らしにお役立てください。"),
        { 150, 2350, kF4bWidth - 300, 1000 }, 10);

    // The visit days: the first day in its own item, the others after it.
    const auto days = [&](const char16_t* caption, double top, const QString& name) {
        l.word(f4s(caption), { 0, top, 1900, 400 }, 11);
        // The label is made empty and found again by name in formatDetail: "lblThis" gives
        // lblThisFirst here and lblThisMore below. The 日 after the first day is fixed text, which
        // is why DayItems leaves it off the first day.
        l.word({}, { 1900, top, 400, 400 }, 11, Qt::AlignRight, name + QStringLiteral("First"));
        l.word(f4s(u" 日"), { 2300, top, 350, 400 }, 11);
        l.word({}, { 2650, top, kF4bWidth - 2650, 400 }, 11, Qt::AlignLeft, name + QStringLiteral("More"));
    };
    days(u"今月の訪問日", 3600, QStringLiteral("lblThis"));
    days(u"来月の訪問予定", 4050, QStringLiteral("lblNext"));

    l.word(f4s(u"（"), { 0, 4650, 250, 450 }, 12);
    l.word({}, { 250, 4650, 600, 450 }, 12, Qt::AlignHCenter, QStringLiteral("lblN01"));
    l.word(f4s(u"）月のアドバイス"), { 850, 4650, 3000, 450 }, 12);
    l.field(QStringLiteral("t02"), { 0, 5150, kF4bWidth, 7000 }, true, VAlign::Top, 11);
    l.word(f4s(u"このアドバイスは、あなたのケアマネージャーにも伝えてあります。"),
        { 0, 12250, kF4bWidth, 350 }, 10);
    const char16_t* clinic[] = { u"医療機関名", u"担当医師名", u"連　絡　先" };
    for (int i = 0; i < 3; ++i) {
        const double top = 12800 + i * 450;
        l.word(f4s(clinic[i]), { 3600, top, 1400, 450 }, 11);
        // The column number follows the row: the captions in their order take t03, t04 and t05.
        l.field(QStringLiteral("t%1").arg(3 + i, 2, 10, QLatin1Char('0')),
            { 5000, top, kF4bWidth - 5000, 450 }, false, VAlign::Middle, 11);
        d->addLine(QStringLiteral("lnClinic%1").arg(i), 5000, top + 420, kF4bWidth, top + 420);
    }

    // Has to stand at the same height as the start value of y below, since the second sheet is
    // placed from there downwards.
    d->addPageBreak(QStringLiteral("PageBreak1"), kPageBreak);

    // The care manager's sheet.
    double y = kPageBreak;
    l.word(f4s(u"[居宅療養管理指導」（介護支援専門員用）"), { 0, y, kF4bWidth, 300 }, 10, Qt::AlignLeft,
        QStringLiteral("lblHead2"));
    Label* title2 = l.word(f4s(u"居宅療養管理指導書"), { 0, y + 400, kF4bWidth, 500 }, 16, Qt::AlignHCenter);
    title2->fontValue.bold = true;
    // From here y is a running position that the code and the lambdas below move down, so the
    // order of the statements is the order of the rows on the sheet.
    y += 1050;
    l.word(f4s(u"介護支援専門員"), { 0, y, 1700, 400 }, 10);
    l.field(QStringLiteral("t06"), { 1700, y, 2400, 400 }, false, VAlign::Middle, 10);
    l.word(f4s(u"殿"), { 4100, y, 350, 400 }, 10);
    l.word(f4s(u"（事業所名"), { 4600, y, 1150, 400 }, 10);
    l.field(QStringLiteral("t07"), { 5750, y, 3600, 400 }, false, VAlign::Middle, 10);
    l.word(f4s(u"）"), { 9350, y, 250, 400 }, 10);
    y += 450;
    l.word(f4s(u"作成年月"), { 4900, y, 1100, 350 }, 10);
    TextBox* d01
        = l.field(QStringLiteral("d01"), { 6000, y, kF4bWidth - 6000, 350 }, false, VAlign::Middle, 10);
    d01->outputFormat = QStringLiteral("ggg ee 年 mm 月 dd 日");
    y += 450;

    // The patient, the care level and the grades: a caption and a line each.
    const double rowH = 400;
    const double x0 = kF4bLabel + 200;
    // Places one row at the current y and then advances it; y is captured by reference, so each
    // call changes where the next row lands.
    const auto line = [&](const char16_t* caption, const QList<Piece>& pieces) {
        l.caption(f4s(caption), { 0, y, kF4bLabel, rowH }, 8.5);
        l.frame({ kF4bLabel, y, kF4bWidth - kF4bLabel, rowH });
        l.flow(x0, y, rowH, pieces);
        y += rowH;
    };
    // The prefix plus Y, M or D names the three items. formatDetail builds the same names from its
    // own table of prefixes.
    const auto dateItems = [](const QString& prefix) {
        return QList<Piece> { item(prefix + QStringLiteral("Y"), 350), Piece { f4s(u"年") },
            item(prefix + QStringLiteral("M"), 350), Piece { f4s(u"月") },
            item(prefix + QStringLiteral("D"), 350), Piece { f4s(u"日") } };
    };
    l.caption(f4s(u"利用者氏名"), { 0, y, kF4bLabel, rowH }, 8.5);
    l.field(QStringLiteral("t08"), { kF4bLabel, y, 5400 - kF4bLabel, rowH });
    l.caption(f4s(u"性別"), { 5400, y, 900, rowH }, 8.5);
    l.frame({ 6300, y, kF4bWidth - 6300, rowH });
    l.flow(6600, y, rowH, choiceLine(QStringLiteral("b00"), { f4s(u"男"), f4s(u"女") }));
    y += rowH;
    line(u"生年月日",
        choiceLine(QStringLiteral("d02"), { f4s(u"明"), f4s(u"大"), f4s(u"昭") })
            + QList<Piece> { { f4s(u"　") } } + dateItems(QStringLiteral("lblD02")));
    l.caption(f4s(u"主傷病名"), { 0, y, kF4bLabel, rowH }, 8.5);
    l.field(QStringLiteral("t09"), { kF4bLabel, y, kF4bWidth - kF4bLabel, rowH });
    y += rowH;
    line(u"発症年月日",
        choiceLine(QStringLiteral("d03"), { f4s(u"明"), f4s(u"大"), f4s(u"昭"), f4s(u"平") })
            + QList<Piece> { { f4s(u"　") } } + dateItems(QStringLiteral("lblD03")));
    // The codes run one ahead of the care levels because 要支援 takes code 1: a stored 2 marks 要介護１,
    // a stored 3 marks the word ２, and 6 marks ５.
    line(u"要介護認定",
        choiceLine(QStringLiteral("o010"),
            { f4s(u"要支援"), f4s(u"要介護１"), f4s(u"２"), f4s(u"３"), f4s(u"４"), f4s(u"５") })
            + QList<Piece> { { f4s(u"　（認定期間") }, item(QStringLiteral("lblD04Y"), 500), { f4s(u"年") },
                item(QStringLiteral("lblD04M"), 350), { f4s(u"月まで）") } });
    // 正常 is code 1 here, not 0, and likewise in the next row. A stored 0 leaves the row without a
    // mark.
    line(u"障害老人日常生活自立度",
        choiceLine(QStringLiteral("o020"),
            { f4s(u"正常"), f4s(u"Ｊ１"), f4s(u"Ｊ２"), f4s(u"Ａ１"), f4s(u"Ａ２"), f4s(u"Ｂ１"),
                f4s(u"Ｂ２"), f4s(u"Ｃ１"), f4s(u"Ｃ２") }));
    line(u"痴呆性老人日常生活自立度",
        choiceLine(QStringLiteral("o030"),
            { f4s(u"正常"), f4s(u"Ⅰ"), f4s(u"Ⅱａ"), f4s(u"Ⅱｂ"), f4s(u"Ⅲａ"), f4s(u"Ⅲｂ"), f4s(u"Ⅳ"),
                f4s(u"Ｍ") }));

    // The six sections: three lines of choices and the box of remarks.
    const double sectionH = 1150;
    const double remarks = 6300;
    // Draws one section at the current y and moves y past it. The lines start 100, 420 and 740
    // below the top and the third ends at 1060, inside the height of 1150; a fourth would run out
    // of the frame.
    const auto section = [&](const char16_t* caption, const QList<QList<Piece>>& lines, const char* column) {
        l.caption(f4s(caption), { 0, y, kF4bLabel, sectionH }, 9);
        l.frame({ kF4bLabel, y, remarks - kF4bLabel, sectionH });
        for (int i = 0; i < lines.size(); ++i)
            l.flow(x0, y + 100 + i * 320, 320, lines[i]);
        l.caption(f4s(u"その他\n留意点"), { remarks, y, 800, sectionH }, 8.5);
        l.field(QString::fromLatin1(column), { remarks + 800, y, kF4bWidth - remarks - 800, sectionH }, true,
            VAlign::Top, 8.5);
        y += sectionH;
    };
    const QString o040 = QStringLiteral("o040");
    // The words in brackets belong to a column of their own, o050. formatDetail sets the marks of
    // both columns independently, so a bracketed word is marked by its own code even when o040 is
    // not 2. The bath and meal sections pair their columns in the same way.
    section(u"＜病状の変化＞",
        { numbered(u"１．", o040, 1, u"安定"),
            numbered(u"２．", o040, 2, u"不安定") + QList<Piece> { { f4s(u"（") } }
                + choiceLine(QStringLiteral("o050"), { f4s(u"改善"), f4s(u"悪化") })
                + QList<Piece> { { f4s(u"）") } },
            numbered(u"３．", o040, 3, u"特になし") },
        "t10");
    const QString o060 = QStringLiteral("o060");
    section(u"＜移動＞",
        { numbered(u"１．", o060, 1, u"常時介助が必要"), numbered(u"２．", o060, 2, u"見守りが必要"),
            numbered(u"３．", o060, 3, u"特になし") },
        "t11");
    const QString o070 = QStringLiteral("o070");
    section(u"＜入浴＞",
        { numbered(u"１．", o070, 1, u"入浴困難"),
            numbered(u"２．", o070, 2, u"介助あれば可能") + QList<Piece> { { f4s(u"（") } }
                + choiceLine(QStringLiteral("o080"), { f4s(u"訪問"), f4s(u"通所") })
                + QList<Piece> { { f4s(u"）") } },
            numbered(u"３．", o070, 3, u"特になし") },
        "t12");
    // ＜精神の状態＞: what the problem behaviour is, inside its brackets.
    const QString o090 = QStringLiteral("o090");
    const QList<Piece> trouble
        = numbered(u"２．", o090, 2, u"問題行動がある") + QList<Piece> { { f4s(u"（→") } };
    // The free text gets what the fixed words leave of the line. The space from x0 to the remarks
    // is 6300 - 2500 = 3800; 300 is kept back for the closing bracket and the edge, and the widths
    // of the words, measured at size 9, come off the remaining 3500.
    double troubleWidth = remarks - x0 - 300;
    for (const Piece& p : trouble)
        troubleWidth -= FormLayout::textWidth(p.text, 9);
    section(u"＜精神の状態＞",
        { numbered(u"１．", o090, 1, u"痴呆症状がある"),
            trouble
                + QList<Piece> { item(QStringLiteral("lblT13"), troubleWidth, Qt::AlignLeft),
                    { f4s(u"）") } },
            numbered(u"３．", o090, 3, u"特になし") },
        "t14");
    const QString o100 = QStringLiteral("o100");
    section(u"＜摂食＞",
        { numbered(u"１．", o100, 1, u"嚥下不能") + QList<Piece> { { f4s(u"（") } }
                + choiceLine(QStringLiteral("o110"), { f4s(u"IVH"), f4s(u"胃ろう"), f4s(u"鼻腔栄養") })
                + QList<Piece> { { f4s(u"）") } },
            numbered(u"２．", o100, 2, u"見守りが必要"), numbered(u"３．", o100, 3, u"特になし") },
        "t15");
    const QString c10 = QStringLiteral("c10");
    // Unlike the numbered sections, these three choices do not exclude each other: c10 holds one
    // character for each, and several marks can show at once.
    section(u"＜その他注意点＞",
        { QList<Piece> { { f4s(u"血圧不安定"), markName(c10, 1) }, { f4s(u"　要連絡血圧 H") },
              item(QStringLiteral("lblN02"), 450), { f4s(u"／ L") }, item(QStringLiteral("lblN03"), 450) },
            QList<Piece> { { f4s(u"糖尿病"), markName(c10, 2) } },
            QList<Piece> { { f4s(u"発熱"), markName(c10, 3) }, { f4s(u"　要連絡体温") },
                item(QStringLiteral("lblN04"), 500), { f4s(u"℃") } } },
        "t16");

    const auto block = [&](const char16_t* caption, const char* column) {
        l.caption(f4s(caption), { 0, y, kF4bLabel, 1300 }, 9);
        l.field(
            QString::fromLatin1(column), { kF4bLabel, y, kF4bWidth - kF4bLabel, 1300 }, true, VAlign::Top);
        y += 1300;
    };
    block(u"定時処方内容", "t17");
    block(u"利用者への指示内容", "t18");

    // The values the format step reads.
    for (const char* c :
        { "t01", "t13", "t19", "n01", "n02", "n03", "n04", "b00", "d02", "d03", "d04", "c10" })
        l.carrier(QString::fromLatin1(c), 0);
    // Runs over the same list that formatDetail walks, so a new option column is entered in
    // kF4bOptions once and is both carried and marked. Its choice words still have to be laid out
    // above.
    for (const char* column : kF4bOptions)
        l.carrier(QString::fromLatin1(column), 0);

    // Must come after the whole layout, because it collects the mark shapes already present in the
    // section. The map holds plain pointers; the section keeps the controls. The kind is tested
    // before the cast, and a leading m in a shape's name is what makes it count as a mark.
    for (const auto& c : d->controls())
        if (c->kind() == ControlKind::Shape && c->name.startsWith(u'm'))
            marks_.insert(c->name, static_cast<Shape*>(c.get()));
    d->onFormat = [this] { formatDetail(); };
}

rptF4b::~rptF4b() = default;

// Returns true whether or not the key was found. For a missing row an empty DocumentRow is bound
// in its place.
bool rptF4b::PRF04bExec(dao::Database& db, qint32 key)
{
    const std::optional<DocumentRow> row = ReadDocumentRow(db, QStringLiteral("f04b"), key);
    bindRow(row.value_or(DocumentRow()));
    return true;
}

void rptF4b::bindRow(const DocumentRow& row)
{
    BindDocumentRow(*this, row);
}

void rptF4b::reportStart()
{
    DocumentDesign::reportStart();
    // Assigned after the base step, so whatever that step leaves in the page settings is replaced
    // as a whole.
    pageSettings() = PageSettings { 1157, 1024, 0, 0 };
}

// Splits a comma list into the first day and the text for the rest. "3,10,7" gives "3" and "  10 日
// 7 日": later days are padded to two characters and carry their own 日. An empty list gives two
// empty texts, and a single day leaves the second one empty.
std::pair<QString, QString> rptF4b::DayItems(const QString& list)
{
    if (list.isEmpty())
        return {};
    const QStringList days = list.split(u',');
    QString more;
    for (int i = 1; i < days.size(); ++i)
        more += QStringLiteral("  ") + QStringLiteral("%1").arg(days[i].trimmed(), 2) + QStringLiteral(" 日");
    return { days.first().trimmed(), more };
}

// Goes through all marks of the column, so choosing one also hides the others, including one left
// visible by an earlier format. A code without a mark, such as 0, hides them all. The underscore
// in the prefix keeps a column from matching another whose name merely begins with it.
void rptF4b::showMark(const QString& column, int code)
{
    for (auto it = marks_.begin(); it != marks_.end(); ++it)
        if (it.key().startsWith(QStringLiteral("m%1_").arg(column)))
            it.value()->visible = it.key() == markName(column, code);
}

void rptF4b::setItem(const QString& name, const QString& text)
{
    // The result of find is used directly, so the name must be that of a label laid out in the
    // constructor.
    detail()->find<Label>(name)->text = text;
}

void rptF4b::formatDetail()
{
    const auto field = [this](const char* column) { return fields().value(QString::fromLatin1(column)); };
    // Turns a null column into an empty text, so the items below are cleared rather than left with
    // an earlier value.
    const auto text = [&](const char* column) {
        const Value v = field(column);
        return v.isNull() ? QString() : v.toString();
    };

    const auto [thisFirst, thisMore] = DayItems(text("t19"));
    setItem(QStringLiteral("lblThisFirst"), thisFirst);
    setItem(QStringLiteral("lblThisMore"), thisMore);
    const auto [nextFirst, nextMore] = DayItems(text("t01"));
    setItem(QStringLiteral("lblNextFirst"), nextFirst);
    setItem(QStringLiteral("lblNextMore"), nextMore);

    const std::pair<const char*, const char*> numbers[]
        = { { "n01", "lblN01" }, { "n02", "lblN02" }, { "n03", "lblN03" }, { "n04", "lblN04" } };
    for (const auto& [column, name] : numbers) {
        // Zero counts as not filled in and prints blank. Other numbers appear without padding:
        // 37.5 as "37.5", 38 as "38".
        const double n = field(column).toDouble();
        setItem(QString::fromLatin1(name), n == 0 ? QString() : QString::number(n));
    }

    setItem(QStringLiteral("lblT13"), text("t13"));
    showMark(QStringLiteral("b00"), int(field("b00").toInt()));

    // Birth and onset dates: the era's mark (明, 大, 昭; the onset also 平),
    // then the era year, month and day.
    const std::pair<const char*, const char*> dates[] = { { "d02", "lblD02" }, { "d03", "lblD03" } };
    for (const auto& [column, prefix] : dates) {
        const std::optional<QDate> d = DbValueToDate(field(column));
        const Era* era = d ? eraOf(*d) : nullptr;
        const QStringList marked
            = { QStringLiteral("明"), QStringLiteral("大"), QStringLiteral("昭"), QStringLiteral("平") };
        // The position in the list plus one is the code: 昭 is at index 2 and so shows mark 3. An
        // era not in the list gives -1 + 1 = 0, hence no mark, as does a missing date. The order
        // must match the words laid out in the constructor; code 4 has a mark in the onset row but
        // none in the birth row.
        showMark(QString::fromLatin1(column), era ? int(marked.indexOf(era->shortName)) + 1 : 0);
        const QString p = QString::fromLatin1(prefix);
        // The year needs an era to count from, while month and day need just the date. A date for
        // which eraOf finds no era therefore prints with its year blank.
        setItem(p + QStringLiteral("Y"), d && era ? twoDigits(eraYear(*d)) : QString());
        setItem(p + QStringLiteral("M"), d ? twoDigits(d->month()) : QString());
        setItem(p + QStringLiteral("D"), d ? twoDigits(d->day()) : QString());
    }
    const std::optional<QDate> end = DbValueToDate(field("d04"));
    // The end of the certification prints the calendar year, not an era year as the dates above
    // do; its item is laid out wider for that.
    setItem(QStringLiteral("lblD04Y"), end ? QString::number(end->year()) : QString());
    setItem(QStringLiteral("lblD04M"), end ? twoDigits(end->month()) : QString());

    for (const char* column : kF4bOptions)
        showMark(QString::fromLatin1(column), int(field(column).toInt()));
    const QString c10 = text("c10");
    // Character i of c10 switches mark i: "101" shows the first and third and hides the second. A
    // text that is too short yields an empty piece, which hides the mark. The looked-up pointer is
    // used directly, so the loop's bound must not exceed the marks laid out for c10.
    for (int i = 1; i <= 3; ++i)
        marks_.value(markName(QStringLiteral("c10"), i))->visible = c10.mid(i - 1, 1) == u"1";

    // Passes the start size from the table each time, so a text shrunk for one row does not set
    // the size for the next.
    for (const auto& [name, size] : kF4bLongTexts)
        FitFontToWidth(*this, *detail()->find<TextBox>(QString::fromLatin1(name)), size);
}

} // namespace tvn::documents
