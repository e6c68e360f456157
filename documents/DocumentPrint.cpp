/*
 * Builds and fills the blocks that the nursing document designs have in common, and runs a design
 * to a page count or a fault. A design first calls the Add functions, which create controls in a
 * section and return pointers to them; the Show functions then switch circles and set texts
 * through those pointers for the data at hand. Circles are placed by measuring caption text, so
 * the wording of a caption and the character offsets used with it have to change together.
 */
#include "documents/DocumentPrint.h"

#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "db/PageDesignRun.h"
#include "documents/DocumentKinds.h"
#include "platform/report/Format.h"
#include "platform/types/Seams.h"

namespace tvn::documents {

using namespace tvn::report;

namespace {

// The circle around a whole caption in its row.
QRectF circleAround(const Label* caption, double top, double h)
{
    // The circle is 140 wider than the text, and its height is the row less 40, at most 340. In a
    // row of 300, a text 180 wide gets a circle 320 wide and 260 high. A very short text gets a
    // true circle, since the width is never less than the height.
    const double w = measureText(caption->fontValue, caption->text).width() + 140;
    const double x = caption->left + caption->width / 2;
    const double d = std::min(h - 40, 340.0);
    const double width = std::max(w, d);
    return { x - width / 2, top + (h - d) / 2, width, d };
}

// The static lives inside the function, so it is constructed on first use, whatever the order in
// which other static objects start up.
std::optional<QString>& documentPrintFault()
{
    static std::optional<QString> fault;
    return fault;
}
const SeamReset resetDocumentPrintFault([] { documentPrintFault().reset(); });

// Hands each page on to a sink and counts them.
class CountedDocumentPages : public PageSink {
public:
    // The sink is held by reference and has to outlive this object.
    explicit CountedDocumentPages(PageSink& sink)
        : sink_(sink)
    {
    }
    void addPage(Page&& page) override
    {
        // The page is passed on before it is counted, so a sink that throws leaves the count at
        // the pages it has accepted.
        sink_.addPage(std::move(page));
        ++count_;
    }
    int count() const { return count_; }

private:
    PageSink& sink_;
    int count_ = 0;
};

// The cause told when a run ended without an error of its own.
const QString kDocumentRunFailed = QStringLiteral("帳票を作成できませんでした。");
} // namespace

DocumentDesign::DocumentDesign(const QString& name)
    : acrA4_Base(name, false)
{
}

void DocumentDesign::error(int number, const QString& description, bool& cancelDisplay)
{
    keepRunFault(fault_, number, description, cancelDisplay);
}

// Throwing from inside the run lets a forced fault end the design by way of a ReportError, not by
// a shortcut in the run functions.
void DocumentDesign::dataInitialize()
{
    if (documentPrintFault())
        throw ReportError(0, *documentPrintFault());
}

int RunDocumentDesign(DocumentDesign& design, QString* fault)
{
    return db::RunPageDesign(
        [&design] {
            // The run has to finish before the outcome is put together, because fault() and the
            // page count are read from the design afterwards.
            const bool ok = design.run();
            return db::PageDesignOutcome { ok, design.fault(), design.pages().count() };
        },
        kDocumentRunFailed, fault);
}

int RunDocumentDesign(DocumentDesign& design, PageSink& sink, QString* fault)
{
    return db::RunPageDesign(
        [&design, &sink] {
            // A new counter for each run keeps the result to this run's pages, even if the sink
            // has already received others.
            CountedDocumentPages pages(sink);
            const bool ok = design.run(pages);
            return db::PageDesignOutcome { ok, design.fault(), pages.count() };
        },
        kDocumentRunFailed, fault);
}

void setDocumentPrintFaultForTests(std::optional<QString> fault)
{
    documentPrintFault() = std::move(fault);
}

void BindDocumentRow(Report& design, const DocumentRow& row)
{
    // The source's columns and the values below both come from row.columns(), so each value lines
    // up with its column by position.
    auto source = std::make_shared<MemoryRecordSource>(row.columns());
    std::vector<Value> values;
    for (const QString& c : row.columns())
        values.push_back(row.value(c));
    source->addRecord(std::move(values));
    design.setRecordSource(source);
}

Label* AddCaption(
    Section* s, const QString& name, const QString& text, const QRectF& r, double size, Qt::Alignment align)
{
    Label* l = s->addLabel(name, text, r, MinchoFont(size));
    l->alignment = align;
    l->verticalAlignment = VAlign::Middle;
    return l;
}

Shape* AddCircle(Section* s, const QString& name, const QRectF& r)
{
    Shape* c = s->addShape(name, ShapeKind::Ellipse, r);
    c->visible = false;
    return c;
}

QRectF CircleOverText(const Label* caption, int from, int length, double top, double h)
{
    // Both edges are measured from the start of the caption, as the widths of the text before and
    // through the marked characters. This holds only while the text starts at the caption's left
    // edge.
    const double x0 = caption->left + measureText(caption->fontValue, caption->text.left(from)).width();
    const double x1
        = caption->left + measureText(caption->fontValue, caption->text.left(from + length)).width();
    // The circle reaches 50 past the text on either side. For a text 400 wide in a row of 300 it
    // is 500 wide and 260 high.
    const double d = std::min(h - 40, x1 - x0 + 100);
    const double w = std::max(d, x1 - x0 + 100);
    return { (x0 + x1) / 2 - w / 2, top + (h - d) / 2, w, d };
}

BirthDateFields AddBirthDate(Section* s, double x, double right, double top, double h, int first)
{
    BirthDateFields f;
    Label* caption = AddCaption(s, QStringLiteral("Label67"), s16(u"生年月日　明・大・昭・平"),
        { x, top, 2300, h }, 9, Qt::AlignLeft);
    // 明 is character 5 of the caption, after four characters and a wide space, and the dots
    // between put the next eras at 7, 9 and 11.
    for (int i = 0; i < 4; ++i)
        f.eras << AddCircle(s, QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')),
            CircleOverText(caption, 5 + i * 2, 1, top, h));
    // Each part takes 480: 300 for the number and 180 for its unit. The three end at 1440 and the
    // age starts at 1480, so right has to lie more than 3830 beyond x.
    const double dateX = x + 2350;
    const char16_t* parts[] = { u"年", u"月", u"日" };
    QList<Label*> numbers;
    for (int i = 0; i < 3; ++i) {
        // Numbers are padded to two digits: a first of 8 gives l08, l09 and l10 here and l11 for
        // the age.
        numbers << AddCaption(s, QStringLiteral("l%1").arg(first + i, 2, 10, QLatin1Char('0')), QString(),
            { dateX + i * 480, top, 300, h }, 9, Qt::AlignRight);
        AddCaption(
            s, QStringLiteral("lblBirth%1").arg(i), s16(parts[i]), { dateX + 300 + i * 480, top, 180, h });
    }
    f.year = numbers[0];
    f.month = numbers[1];
    f.day = numbers[2];
    f.age = AddCaption(s, QStringLiteral("l%1").arg(first + 3, 2, 10, QLatin1Char('0')), QString(),
        { dateX + 1480, top, right - dateX - 1480, h }, 9, Qt::AlignLeft);
    return f;
}

void ShowBirthDate(const BirthDateFields& f, const Value& birth, const QDate& today)
{
    // Everything is cleared before the date is looked at, so a row without a birth date shows
    // nothing of the one before.
    for (Shape* m : f.eras)
        m->visible = false;
    for (Label* l : { f.year, f.month, f.day, f.age })
        l->text.clear();
    const std::optional<QDate> d = DbValueToDate(birth);
    if (!d)
        return;
    // The era list below has to keep the order in which AddBirthDate made the circles. A date
    // whose era matches none of them still gets its numbers and age.
    const QString era = FormatWareki(*d, QStringLiteral("gg"));
    const char16_t* eras[] = { u"明", u"大", u"昭", u"平" };
    for (int i = 0; i < 4; ++i)
        f.eras[i]->visible = era == QString::fromUtf16(eras[i]);
    f.year->text = FormatWareki(*d, QStringLiteral("ee"));
    f.month->text = FormatWareki(*d, QStringLiteral("mm"));
    f.day->text = FormatWareki(*d, QStringLiteral("dd"));
    f.age->text = QStringLiteral("(  ") + formatValue(Value(fncFncGetAge(today, d)), QStringLiteral("###"))
        + QStringLiteral("歳)");
}

CareLevelFields AddCareLevels(Section* s, double x, double top, double h)
{
    CareLevelFields f;
    f.jiritsu = AddCaption(s, QStringLiteral("lblYoukaigo"), s16(u"自立"), { x, top, 600, h });
    Label* keika = AddCaption(s, QStringLiteral("Label119"), s16(u"経過的要介護"), { x + 650, top, 1300, h });
    // The hidden caption is still measured and keeps its place in the list, so that an index into
    // byCode equals the care level code.
    keika->visible = false;
    AddCaption(s, QStringLiteral("Label130"), s16(u"要支援"), { x + 2000, top, 700, h });
    QList<Label*> shien;
    for (int i = 0; i < 2; ++i)
        shien << AddCaption(s, QStringLiteral("Label%1").arg(131 + i), QString(QChar(u'１' + i)),
            { x + 2700 + i * 300.0, top, 300, h });
    AddCaption(s, QStringLiteral("Label122"), s16(u"要介護"), { x + 3550, top, 700, h });
    QList<Label*> kaigo;
    for (int i = 0; i < 5; ++i)
        kaigo << AddCaption(s, QStringLiteral("Label%1").arg(123 + i), QString(QChar(u'１' + i)),
            { x + 4250 + i * 300.0, top, 300, h });
    // By code: 0 自立, 1 経過的要介護, 2 3 要支援１ ２, 4 .. 8 要介護１ .. ５.
    const QList<Label*> captions
        = { f.jiritsu, keika, shien[0], shien[1], kaigo[0], kaigo[1], kaigo[2], kaigo[3], kaigo[4] };
    // The circle names do not follow the codes: code 2 is m11 and code 4 is m06. Look circles up
    // through byCode, not by counting names.
    const int names[] = { 4, 5, 11, 12, 6, 7, 8, 9, 10 };
    for (int code = 0; code < 9; ++code)
        f.byCode << AddCircle(s, QStringLiteral("m%1").arg(names[code], 2, 10, QLatin1Char('0')),
            circleAround(captions[code], top, h));
    return f;
}

void ShowCareLevel(const CareLevelFields& f, std::optional<std::int64_t> code)
{
    // Every circle is set on each call, so the mark of an earlier row goes out without a separate
    // reset.
    for (int i = 0; i < f.byCode.size(); ++i)
        f.byCode[i]->visible = code && *code == i;
}

AuthorFields AddAuthors(Section* s, double captionWidth, double right, double top, double h,
    const QString& firstName, const QString& secondName, bool boundFields)
{
    AuthorFields f;
    const char16_t* heads[] = { u"作 成 者 ①", u"作 成 者 ②" };
    const char16_t* jobs[] = { u"職種：　看護師・保健師", u"職種：　理学療法士・作業療法士・言語聴覚士" };
    const QString names[] = { firstName, secondName };
    QList<Label*> jobLabels;
    for (int i = 0; i < 2; ++i) {
        const double y = top + i * h;
        // The name suffixes go by kind, not by line: the first author has 01, 03 and 05, the
        // second 02, 04 and 06.
        AddCaption(s, QStringLiteral("lblSS0%1").arg(1 + i), s16(heads[i]), { 0, y, captionWidth, h });
        AddCaption(s, QStringLiteral("lblSS0%1").arg(3 + i), s16(u"氏名："),
            { captionWidth + kTextPad, y, 700, h }, 9, Qt::AlignLeft);
        TextBox* name = s->addTextBox(
            names[i], boundFields ? names[i] : QString(), { captionWidth + 760, y, 2500, h }, MinchoFont(9));
        name->verticalAlignment = VAlign::Middle;
        // This box starts at a fixed 4500 and ends 60 before right. The name box ends at
        // captionWidth + 3260, so a captionWidth above 1240 would make the two overlap.
        jobLabels << AddCaption(s, QStringLiteral("lblSS0%1").arg(5 + i), s16(jobs[i]),
            { 4500, y, right - 4560, h }, 9, Qt::AlignLeft);
    }
    const char* circles[] = { "sakuseishaMaruKangosi", "sakuseishaMaruHokensi",
        "sakuseishaMaruRigakuRyouhousi", "sakuseishaMaruSagyouRyouhousi", "sakuseishaMaruGengoChoukakusi" };
    // Where each profession stands in its caption.
    const int starts[] = { 4, 8, 4, 10, 16 };
    // Starts and lengths count characters in the job captions. In the second, 理学療法士 covers 4 to 8,
    // a dot is at 9 and 作業療法士 begins at 10; rewording a caption means recounting both arrays.
    const int lengths[] = { 3, 3, 5, 5, 5 };
    for (int i = 0; i < 5; ++i)
        f.professions << AddCircle(s, QString::fromLatin1(circles[i]),
            CircleOverText(jobLabels[i < 2 ? 0 : 1], starts[i], lengths[i], top + (i < 2 ? 0 : h), h));
    return f;
}

void ShowProfessions(const AuthorFields& f, const QString& first, const QString& second)
{
    // A string too short for a position counts as not ticked, so an empty one circles nothing.
    // With first "21" and second "121", 看護師 and 作業療法士 are circled.
    const auto ticked = [](const QString& s, int i) { return s.size() > i && s[i] == u'2'; };
    for (int i = 0; i < 5; ++i)
        f.professions[i]->visible = i < 2 ? ticked(first, i) : ticked(second, i - 2);
}

} // namespace tvn::documents
