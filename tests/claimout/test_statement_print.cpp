// The statement pages: pagination, the boxed formats, the pages of fixture
// claims laid out through the work tables (texts, marks, page numbers,
// continuation pages, values longer than their boxes) and their PDF read
// back with pdftotext.

#include "claimout/NibWork.h"
#include "claimout/StatementPrint.h"
#include "claimout/acrf2_form02.h"
#include "common/acrA4_Base.h"
#include "platform/report/Pdf.h"
#include "svccode/modSvcCdConverter.h"
#include "tests/claimout/StatementFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

using namespace tvn;
using namespace tvn::claimout;
using namespace tvn::report;
using tvn::test::itemsOf;
using tvn::test::kStatementMonth;
using tvn::test::OWN;

namespace {

// The page's texts without their spreading blanks, empty ones left out.
QStringList compact(const Page& page)
{
    // A box field spreads its digits with blanks, so "0000012345" may sit on the page as separated
    // characters. Removing all white space, not just trimming, lets the tests compare whole
    // values. The list keeps duplicates, because several tests count how often a value is printed.
    QStringList out;
    for (const TextItem* t : page.texts()) {
        QString s = t->text;
        s.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// The ellipses (marks) of a page by their place in the detail section.
QList<QPointF> marks(const Page& page)
{
    // Shapes are placed in page coordinates. Subtracting the left margin and this top offset gives
    // positions relative to the detail section, and rounding makes them whole numbers that can be
    // compared exactly. The order of the result is the order of the page's shapes, so expected
    // lists have to follow it.
    const double top = acrf2_form02::kTopMargin + 60 + acrf2_form02::kPageHeaderHeight;
    QList<QPointF> out;
    for (const ShapeItem* s : page.shapes())
        if (s->kind == ShapeKind::Ellipse)
            out << QPointF(
                std::round(s->rect.left() - acrf2_form02::kLeftMargin), std::round(s->rect.top() - top));
    return out;
}

// "page/total" from the fields before 枚目 and 枚中; "" when they are hidden.
QString pageNumbers(const Page& page)
{
    // Both labels have to be on the page even when the numbers are hidden, because the loop reads
    // their rectangles to locate the number fields.
    const TextItem* of = page.findText(QStringLiteral("枚目"));
    const TextItem* all = page.findText(QStringLiteral("枚中"));
    QString n, total;
    for (const TextItem* t : page.texts()) {
        // A number field is recognised by position alone: same top as its label, and its right
        // edge 20 units left of the label's left edge, each within 1 unit. With a label starting
        // at 500, a field ending at 480 matches, as 480 - 500 + 20 = 0.
        if (std::abs(t->rect.top() - of->rect.top()) < 1
            && std::abs(t->rect.right() - of->rect.left() + 20) < 1)
            n = t->text.trimmed();
        if (std::abs(t->rect.top() - all->rect.top()) < 1
            && std::abs(t->rect.right() - all->rect.left() + 20) < 1)
            total = t->text.trimmed();
    }
    // If just one of the two numbers is present the result is something like "1/", so a
    // half-hidden pair fails a comparison instead of passing as hidden.
    return n.isEmpty() && total.isEmpty() ? QString() : n + u'/' + total;
}

// Lines and types are cut independently, ten and four to a page, and the longer of the two decides
// the page count. For 25 lines and 9 types the lines go 10, 10, 5 and the types 4, 4, 1, giving
// three pages. Whichever runs out first keeps its start index at the end with a count of 0. Rates
// show on the first page and on later pages that still have types, and an empty claim still gets
// one page.
TEST(StatementPagination, TenLinesAndFourTypesAPage)
{
    const struct {
        int lines, types;
        // per page: first line, lines, first type, types, rates, continuation
        std::vector<std::array<int, 6>> pages;
    } cases[] = {
        { 10, 4, { { 0, 10, 0, 4, 1, 0 } } },
        { 11, 4, { { 0, 10, 0, 4, 1, 0 }, { 10, 1, 4, 0, 0, 1 } } },
        { 3, 5, { { 0, 3, 0, 4, 1, 0 }, { 3, 0, 4, 1, 1, 1 } } },
        { 12, 1, { { 0, 10, 0, 1, 1, 0 }, { 10, 2, 1, 0, 0, 1 } } },
        { 0, 0, { { 0, 0, 0, 0, 1, 0 } } },
        { 25, 9, { { 0, 10, 0, 4, 1, 0 }, { 10, 10, 4, 4, 1, 1 }, { 20, 5, 8, 1, 1, 1 } } },
    };
    for (const auto& c : cases) {
        const std::vector<StatementPagePlan> plans = PaginateStatement(c.lines, c.types);
        // This has to stop the test on a mismatch, since the loop below indexes the expected pages
        // by the planned page number.
        ASSERT_EQ(plans.size(), c.pages.size()) << c.lines << " lines, " << c.types << " types";
        for (std::size_t p = 0; p < plans.size(); ++p) {
            const StatementPagePlan& a = plans[p];
            EXPECT_EQ((std::array<int, 6> { a.firstLine, a.lineCount, a.firstType, a.typeCount,
                          int(a.showRates), int(a.contPage) }),
                c.pages[p])
                << c.lines << " lines, " << c.types << " types, page " << p + 1;
        }
    }
}

TEST(StatementFormats, BoxesEraPartsAndPostalCodes)
{
    // The second argument picks the spacing: 0 puts a blank on both sides of a character, 1 one
    // blank before it, 2 two blanks before it, and 3 one blank between characters. Trailing blanks
    // do not remain in mode 0.
    EXPECT_EQ(SpaceChars(QStringLiteral("123"), 0), QStringLiteral(" 1  2  3"));
    EXPECT_EQ(SpaceChars(QStringLiteral("123"), 1), QStringLiteral(" 1 2 3"));
    EXPECT_EQ(SpaceChars(QStringLiteral("123"), 2), QStringLiteral("  1  2  3"));
    EXPECT_EQ(SpaceChars(QStringLiteral("123"), 3), QStringLiteral("1 2 3"));
    // Input made up of blanks gives an empty string, not a run of spaces, so an unfilled field
    // prints nothing.
    EXPECT_EQ(SpaceChars(QStringLiteral("   "), 0), QString());
    EXPECT_EQ(SpaceChars(QString(), 1), QString());
    // A right-aligned number keeps each digit in its box.
    EXPECT_EQ(SpaceChars(RightAlign(QStringLiteral("50"), 4), 0), QStringLiteral("       5  0"));
    // A number too long for its width loses its leading digits, not its last ones. The overflow
    // notes tested further down exist alongside this cut.
    EXPECT_EQ(RightAlign(QStringLiteral("123456"), 5), QStringLiteral("23456"));
    // Zero and a missing value both print as blank, for currency as well as for an empty Value.
    EXPECT_EQ(BlankIfZero(Value(Currency::fromInt(0))), QString());
    EXPECT_EQ(BlankIfZero(Value()), QString());
    EXPECT_EQ(BlankIfZero(qint64(90)), QStringLiteral("90"));

    // The dates sit near era boundaries: 30 April 2019 is the last day of Heisei, year 31, and 30
    // July 1912 already counts as Taisho 1. Year, month and day are padded to two digits. An empty
    // value or text that is no date gives four empty parts, so callers can index the list without
    // checking its size.
    const struct {
        Value date;
        QStringList parts;
    } dates[] = {
        { DateTime::fromDate(QDate(2020, 6, 1)), { "R", "02", "06", "01" } },
        { DateTime::fromDate(QDate(2019, 4, 30)), { "H", "31", "04", "30" } },
        { DateTime::fromDate(QDate(1940, 1, 2)), { "S", "15", "01", "02" } },
        { DateTime::fromDate(QDate(1912, 7, 30)), { "T", "01", "07", "30" } },
        { DateTime::fromDate(QDate(1911, 12, 31)), { "M", "44", "12", "31" } },
        { Value(), { "", "", "", "" } },
        { Value(QStringLiteral("いつか")), { "", "", "", "" } },
    };
    for (const auto& d : dates)
        EXPECT_EQ(SplitWareki(d.date), d.parts) << d.date.toString().toStdString();

    // Seven digits get the hyphen after the third, and a code that already has it stays as it is.
    // Shorter input is filled with blanks to eight places, the width of the hyphenated form, so
    // "16" is followed by six blanks.
    EXPECT_EQ(ZipCodePlaces(QStringLiteral("1600023")), QStringLiteral("160-0023"));
    EXPECT_EQ(ZipCodePlaces(QStringLiteral("160-0023")), QStringLiteral("160-0023"));
    EXPECT_EQ(ZipCodePlaces(QString()), QStringLiteral("        "));
    EXPECT_EQ(ZipCodePlaces(QStringLiteral("16")), QStringLiteral("16      "));
}

// Tests run in three steps: claim() fills the source tables, build() converts them into the work
// tables, and print02() lays the pages out from those. Changes to m_insd or npb_ tables therefore
// have to come before build(), while changes to r_nib_ tables come after it, or the conversion
// would replace them.
class StatementPages : public tvn::test::StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        // A fixed printer list keeps the runs independent of the printers on the machine. TearDown
        // takes it away again so that it does not reach other tests.
        setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        // The one-page test looks for this address and telephone number among the printed texts.
        exec(QStringLiteral("UPDATE m_pvd SET pvd_zip_code='1600023', pvd_address='東京都新宿区西新宿1-1', "
                            "pvd_tel='03-1234-5678' WHERE pvd_no=?"),
            { OWN });
    }
    void TearDown() override
    {
        setInstalledPrintersForTests(std::nullopt);
        StatementTest::TearDown();
    }

    // Patient pat's home-service claim of the month: n lines of the codes
    // 1311xx (467 units, 8 times) and one type column per entry of types.
    void claim(qint32 pat, int lines, const QStringList& types = { QStringLiteral("13") },
        std::initializer_list<Value> rates = {}, const char* kana = "やまだはなこ")
    {
        // The patient row has to exist before the kana name can be set on it. The kana matters
        // beyond the printed text, since it decides the order of patients in a run.
        addPatient(pat, "0000012345", 90);
        exec(QStringLiteral("UPDATE m_insd SET pat_knm=? WHERE pat_id=?"), { QString::fromUtf8(kana), pat });
        addBase(pat, "1", rates);
        // Codes count up from 131111, so the tenth line is 131120 and the eleventh 131121; the
        // pagination tests use these two as the last code of page one and the first of page two. A
        // line's total is 467 x 8 = 3736.
        for (int i = 0; i < lines; ++i)
            addDtl(pat, "1", QStringLiteral("1311%1").arg(11 + i).toLatin1().constData(), 467, 8);
        // Every type gets the same amounts, so totals follow from the number of types: two give
        // 92000 and 10222, five give 230000.
        for (const QString& t : types)
            addSum(pat, "1", t.toLatin1().constData(), 46000, 5111);
    }

    void build(std::initializer_list<qint32> pats)
    {
        // The first conversion replaces what the work tables hold and the following ones add to
        // it. This lets a test call build() a second time with fewer patients and get just those.
        // An empty string from the conversion means success. A failed ASSERT here leaves this
        // helper but not the calling test.
        bool append = false;
        for (qint32 pat : pats) {
            ASSERT_EQ(ConvNPB2R_NIB(pat, OWN, kStatementMonth, append, nullptr), QString());
            append = true;
        }
    }

    int print02(StatementRunNotes* notes = nullptr)
    {
        // The container is shared by all runs of a test, so the old pages must go first for counts
        // and indexes to refer to this run. Pointers and references to earlier pages are invalid
        // afterwards. The tests below expect 1 when pages were made, 2 when there was nothing for
        // this form, and -1 on failure.
        container.pages().clear();
        return RunForm02Reports(container, notes);
    }

    acrA4_Base container;
};

TEST_F(StatementPages, OnePageShowsTheStatementWithItsMarksAndTotals)
{
    claim(1, 2, { QStringLiteral("13"), QStringLiteral("31") });
    build({ 1 });
    StatementRunNotes notes;
    ASSERT_EQ(print02(&notes), 1);
    EXPECT_TRUE(notes.overflows.empty());
    EXPECT_TRUE(notes.fault.isEmpty());
    ASSERT_EQ(container.pages().count(), 1);
    EXPECT_EQ(container.printer().toPage, 1);
    const Page& page = container.pages()[0];
    const QStringList texts = compact(page);
    // Some values are worked out from the fixture: 3736 is 467 x 8, while 92000 and 10222 are the
    // sums of the two type columns, 2 x 46000 and 2 x 5111.
    for (const char* t :
        { "居宅サービス・地域密着型サービス介護給付費明細書", "令和", "02", "06", "131001", "0000012345",
            "やまだはなこ", "山田花子", "1370000001", "訪問看護ステーション本店", "1", "6", "0", "2", "3",
            "東京都新宿区西新宿1-1", "03-1234-5678", "1370000009", "居宅介護支援ひまわり", "131111", "131112",
            "467", "3736", "13", "訪問看護", "31", "居宅療養管理指導", "1072", "90", "92000", "10222" })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // Type 31 shows its benefit units (1050) but no planned or limit units.
    EXPECT_EQ(texts.count(QStringLiteral("1200")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("1050")), 2);
    // Born in 昭和, a woman, care level 3, plan made by a support office,
    // stopped for a stay in hospital (3).
    EXPECT_EQ(marks(page),
        (QList<QPointF> { { 2870, 2400 }, { 4500, 2560 }, { 3345, 3120 }, { 1730, 4130 }, { 5410, 4720 } }));
    // A patient with a single page gets no page number, rather than "1/1".
    EXPECT_EQ(pageNumbers(page), QString());
    // The form number prints only when the setting asks for it.
    EXPECT_EQ(page.findText(QStringLiteral("様式第二")), nullptr);
}

TEST_F(StatementPages, ElevenLinesMakeAContinuationPageWithoutColumnsRatesOrTotals)
{
    claim(1, 11);
    build({ 1 });
    ASSERT_EQ(print02(), 1);
    ASSERT_EQ(container.pages().count(), 2);
    const QStringList first = compact(container.pages()[0]);
    const QStringList second = compact(container.pages()[1]);
    EXPECT_TRUE(first.contains(QStringLiteral("131120")));
    EXPECT_FALSE(first.contains(QStringLiteral("131121")));
    EXPECT_TRUE(second.contains(QStringLiteral("131121")));
    // The unit value is the same on all eleven lines, so finding it once proves that a single line
    // was carried over.
    EXPECT_EQ(second.count(QStringLiteral("467")), 1);
    // 46000 is the column's claim and the total on the first page only.
    EXPECT_EQ(first.count(QStringLiteral("46000")), 2);
    EXPECT_EQ(first.count(QStringLiteral("90")), 1);
    for (const char* absent : { "46000", "5111", "90", "訪問看護", "1072" })
        EXPECT_FALSE(second.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_EQ(pageNumbers(container.pages()[0]), QStringLiteral("1/2"));
    EXPECT_EQ(pageNumbers(container.pages()[1]), QStringLiteral("2/2"));
}

// The three lines fit on the first page, so the second exists for the fifth type alone. It shows
// the rates, unlike a continuation page that carries only lines, and leaves out the service lines.
// The total on page one already includes the column printed on page two.
TEST_F(StatementPages, FiveTypesPutTheFifthWithTheRatesOnTheSecondPage)
{
    claim(1, 3, { "11", "12", "13", "14", "15" });
    build({ 1 });
    ASSERT_EQ(print02(), 1);
    ASSERT_EQ(container.pages().count(), 2);
    const QStringList first = compact(container.pages()[0]);
    const QStringList second = compact(container.pages()[1]);
    EXPECT_TRUE(first.contains(QStringLiteral("訪問リハビリテーション")));
    EXPECT_FALSE(first.contains(QStringLiteral("通所介護")));
    EXPECT_TRUE(second.contains(QStringLiteral("通所介護")));
    EXPECT_FALSE(second.contains(QStringLiteral("131111")));
    EXPECT_TRUE(second.contains(QStringLiteral("90"))); // the rates
    EXPECT_EQ(second.count(QStringLiteral("46000")), 1); // the column, no total
    EXPECT_EQ(first.count(QStringLiteral("230000")), 1); // five columns' total
    EXPECT_FALSE(second.contains(QStringLiteral("230000")));
}

// Patient 1 has eleven lines and a public expense, which makes two insurance pages and two
// public-expense pages numbered 1/4 to 4/4 as one series. Patient 2 has one unnumbered page and
// comes first, because あべ sorts before わたなべ although it was built second.
TEST_F(StatementPages, PagesAreNumberedAcrossAPatientsStatementsInKanaOrder)
{
    claim(1, 11, { QStringLiteral("13") }, { 100, 100, 0 }, "わたなべ");
    claim(2, 1, { QStringLiteral("13") }, {}, "あべ");
    build({ 1, 2 });
    ASSERT_EQ(print02(), 1);
    ASSERT_EQ(container.pages().count(), 5);
    QStringList numbers;
    for (const Page& p : container.pages())
        numbers << pageNumbers(p);
    EXPECT_EQ(numbers, QStringList({ "", "1/4", "2/4", "3/4", "4/4" }));
    EXPECT_TRUE(compact(container.pages()[0]).contains(QStringLiteral("あべ")));
    // The public-expense statement shows its numbers and rate but no
    // insurance claim.
    const QStringList pub = compact(container.pages()[3]);
    EXPECT_TRUE(pub.contains(QStringLiteral("12130002")));
    EXPECT_TRUE(pub.contains(QStringLiteral("7654322")));
    EXPECT_TRUE(pub.contains(QStringLiteral("100")));
    EXPECT_FALSE(pub.contains(QStringLiteral("46000")));
}

// One design lays out every page of a run: a page that follows pages with
// every mark, public expenses, page numbers, continuation and more columns
// is drawn exactly as when it is the run's only page.
TEST_F(StatementPages, APageAfterOthersIsDrawnAsInARunOfItsOwn)
{
    // Patient 1 is given as much as possible that could stay behind in the shared design, and
    // sorts first by kana. Eleven lines and five types need two pages, doubled by the
    // public-expense statement, so indexes 0 to 3 are patient 1 and index 4 is patient 2.
    claim(1, 11, { "11", "12", "13", "14", "31" }, { 100, 100 }, "あべ");
    exec(QStringLiteral("UPDATE m_insd SET pat_sex='1', pat_birthday=? WHERE pat_id=1"),
        { Value(DateTime::fromDate(QDate(1910, 5, 6))) });
    exec(QStringLiteral("UPDATE npb_base SET nurs_stat='25', planner='2', end_reason=5, end_date=? "
                        "WHERE pat_id=1"),
        { Value(DateTime::fromDate(QDate(2020, 6, 20))) });
    exec(QStringLiteral("UPDATE npb_dtl SET comment='摘要あり' WHERE pat_id=1"));
    claim(2, 1, { "13" }, {}, "わたなべ");
    // Patient 2 lacks the values that would overwrite what came before. With no birthday, end
    // reason or insurance rate, anything left from patient 1 would show up as a difference.
    exec(QStringLiteral("UPDATE m_insd SET pat_birthday=NULL WHERE pat_id=2"));
    exec(QStringLiteral("UPDATE npb_base SET nurs_stat='21', start_date=NULL, end_reason=NULL, ins_rate=NULL "
                        "WHERE pat_id=2"));
    build({ 1, 2 });
    ASSERT_EQ(print02(), 1);
    ASSERT_EQ(container.pages().count(), 5);
    EXPECT_EQ(pageNumbers(container.pages()[3]), QStringLiteral("4/4"));
    // This checks that the page just before patient 2's really has all five marks; without them
    // the comparison would prove little.
    EXPECT_EQ(marks(container.pages()[3]).size(), 5);
    // The items are copied out now because the next print02() clears the container.
    const QStringList after = itemsOf(container.pages()[4]);

    build({ 2 });
    ASSERT_EQ(print02(), 1);
    ASSERT_EQ(container.pages().count(), 1);
    const QStringList alone = itemsOf(container.pages()[0]);
    EXPECT_EQ(after, alone);
    // Only the marks for sex, care level and planner remain. The era and end-reason marks are
    // missing because their columns are NULL. Level 1 sits at 2755 and level 3 in the one-page
    // test at 3345, two steps of 295.
    EXPECT_EQ(
        marks(container.pages()[0]), (QList<QPointF> { { 4500, 2560 }, { 2755, 3120 }, { 1730, 4130 } }));
}

TEST_F(StatementPages, PreventiveStatementsPrintOnlyThroughTheirRoutine)
{
    addPatient(2, "0000000002", 90);
    addBase(2, "6");
    exec(QStringLiteral("UPDATE npb_base SET nurs_stat='13', planner='3'"));
    addDtl(2, "6", "631111", 448, 3);
    addSum(2, "6", "63", 12000, 1344);
    build({ 2 });
    // The claim is in the work tables but belongs to the other form, so this run reports 2 and
    // leaves the container empty. The page counted after the next call therefore comes from the
    // preventive routine.
    EXPECT_EQ(print02(), 2);
    EXPECT_EQ(container.pages().count(), 0);
    ASSERT_EQ(RunForm07Reports(container), 1);
    ASSERT_EQ(container.pages().count(), 1);
    const Page& page = container.pages()[0];
    const QStringList texts = compact(page);
    EXPECT_TRUE(
        texts.contains(QStringLiteral("介護予防サービス・地域密着型介護予防サービス介護給付費明細書")));
    EXPECT_TRUE(texts.contains(QStringLiteral("要支援1・要支援2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("631111")));
    EXPECT_EQ(marks(page),
        (QList<QPointF> { { 2870, 2400 }, { 4500, 2560 }, { 3663, 3120 }, { 4730, 4130 }, { 5410, 4720 } }));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("preventive.pdf"));
    ASSERT_TRUE(writePdf(container.pages(), pdf));
    tvn::test::keepSamplePdf(pdf, QStringLiteral("preventive.pdf"));
    // Text read back from the PDF still has the blanks that spread characters over boxes, so they
    // are removed before searching.
    QString read = tvn::test::pdfText(pdf, 1);
    read.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(
        read.contains(QStringLiteral("介護予防サービス・地域密着型介護予防サービス介護給付費明細書")));
    EXPECT_TRUE(read.contains(QStringLiteral("631111")));

    // Care level 3 has no mark on the preventive form.
    exec(QStringLiteral("UPDATE r_nib_header SET nurs_stat='23', planner='1'"));
    // RunForm07Reports is called directly here, without the clearing that print02() does, so the
    // old page has to be removed for index 0 to be the new one.
    container.pages().clear();
    ASSERT_EQ(RunForm07Reports(container), 1);
    // Compared with the first run, the care-level mark at 3663 and the planner mark at 4730 are
    // gone; planner 1 has no mark on this form either.
    EXPECT_EQ(
        marks(container.pages()[0]), (QList<QPointF> { { 2870, 2400 }, { 4500, 2560 }, { 5410, 4720 } }));
}

TEST_F(StatementPages, AValueLongerThanItsBoxesIsPrintedAsLaidOutAndTold)
{
    claim(1, 1);
    build({ 1 });
    // The long values are written straight into the work tables, after the conversion, because
    // those are what the run reads.
    exec(QStringLiteral("UPDATE r_nib_svc_detail SET svc_pts=123456"));
    exec(QStringLiteral("UPDATE r_nib_header SET pub_j_no='12345678'"));
    StatementRunNotes notes;
    // Overflowing values do not fail the run. It still returns 1 and reports them through the
    // notes.
    ASSERT_EQ(print02(&notes), 1);
    const QStringList texts = compact(container.pages()[0]);
    // The two fields behave differently: the units are cut to their five boxes and lose the
    // leading 1, while the eight-digit recipient number is printed whole.
    EXPECT_TRUE(texts.contains(QStringLiteral("23456")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12345678")));
    ASSERT_EQ(notes.overflows.size(), 2u);
    // The header field is noted before the detail line, so the indexes depend on the order in
    // which a page is filled. The note keeps the full 123456 with the box count 5, although the
    // page shows only 23456.
    EXPECT_EQ(notes.overflows[0].field, QStringLiteral("公費受給者番号"));
    EXPECT_EQ(notes.overflows[1].patId, 1);
    EXPECT_EQ(notes.overflows[1].patNm, QStringLiteral("山田花子"));
    EXPECT_EQ(notes.overflows[1].field, QStringLiteral("サービス単位数"));
    EXPECT_EQ(notes.overflows[1].value, QStringLiteral("123456"));
    EXPECT_EQ(notes.overflows[1].boxes, 5);
    const QString message = StatementOverflowMessage(notes.overflows);
    EXPECT_TRUE(
        message.contains(QStringLiteral("山田花子（利用者ID 1）　サービス単位数「123456」（5桁の欄）")))
        << message.toStdString();
    // With no overflows the message is empty, so it can also be used to tell whether there is
    // anything to report.
    EXPECT_EQ(StatementOverflowMessage({}), QString());
}

TEST_F(StatementPages, AFailedRunSaysWhy)
{
    claim(1, 1);
    build({ 1 });
    // The table is dropped only after build() has filled it, so that the failure happens in the
    // print run and not in the conversion.
    exec(QStringLiteral("DROP TABLE r_nib_svc_detail"));
    StatementRunNotes notes;
    EXPECT_EQ(print02(&notes), -1);
    EXPECT_FALSE(notes.fault.isEmpty());
}

TEST_F(StatementPages, ThePdfReadsBackTheStatement)
{
    claim(1, 11, { QStringLiteral("13") });
    build({ 1 });
    ASSERT_EQ(print02(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("statements.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("介護給付費明細書"), &error))
        << error.toStdString();
    tvn::test::keepSamplePdf(pdf, QStringLiteral("statements.pdf"));
    // Eleven lines need two pages. The checks below find codes 131111 and 131120 with the totals
    // on the first, and 131121 without totals on the second.
    EXPECT_EQ(tvn::test::pdfPageCount(pdf), 2);
    QString first = tvn::test::pdfText(pdf, 1);
    first.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char* t : { "0000012345", "山田花子", "やまだはなこ", "131111", "131120", "3736", "46000",
             "5111", "訪問看護ステーション本店", "居宅サービス・地域密着型サービス介護給付費明細書" })
        EXPECT_TRUE(first.contains(QString::fromUtf8(t))) << t;
    QString second = tvn::test::pdfText(pdf, 2);
    second.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(second.contains(QStringLiteral("131121")));
    EXPECT_FALSE(second.contains(QStringLiteral("46000")));
}

} // namespace

namespace {

// The service month in the header decides the source of the name: March 2012 prints the name
// stored with the line, April 2012 the converter's. The two cases are the months on either side of
// the change.
TEST_F(StatementPages, FromApril2012TheLinesShowTheConvertersShortNames)
{
    claim(1, 1);
    build({ 1 });
    exec(QStringLiteral("UPDATE r_nib_svc_detail SET svc_nm='保存された名前'"));
    const QString shortName = svccode::modSvcCdConverter::GetSvcNmByCd(QStringLiteral("131111"));
    // If the converter merely returned the code, the April case would not show that a name was
    // looked up, so the test stops here.
    ASSERT_NE(shortName, QStringLiteral("131111"));
    const struct {
        const char* month;
        QString name;
    } cases[] = { { "2012-03-01", QStringLiteral("保存された名前") }, { "2012-04-01", shortName } };
    for (const auto& c : cases) {
        // Changing the month in the header is enough, without a new build(), because print02()
        // reads the work tables again on each call.
        exec(QStringLiteral("UPDATE r_nib_header SET ym=?"), { tvn::test::date(c.month) });
        ASSERT_EQ(print02(), 1);
        EXPECT_NE(container.pages()[0].findText(c.name), nullptr) << c.month;
    }
}

} // namespace
