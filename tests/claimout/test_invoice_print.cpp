// The invoice pages: the issue's figures from the totals to the PDF, the row
// captions and the totals row of each era, the totals cells, empty amounts,
// postal codes and the form-number labels.

#include "claimout/InvoicePrint.h"
#include "claimout/InvoiceTotals.h"
#include "claimout/rptF3.h"
#include "common/acrA4_Base.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/report/Pdf.h"
#include "tests/claimout/InvoiceFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

using namespace tvn;
using namespace tvn::claimout;
using namespace tvn::report;
using tvn::test::kInvoiceMonth;
using tvn::test::OWN;

namespace {

// Text rectangles on a page include these margins; the helpers below take them off so that tests
// can speak in the detail's own coordinates.
constexpr double kLeft = 850; // the designs' margins
constexpr double kTop = 1133;

// Most tests skip the summing: addRow() writes a totals row directly, print() turns the keys into
// pages in container, and the page helpers find text by wording or position. Only the first test
// goes the whole way from claim data through run() to the PDF. Pages gather in container until a
// test clears them.
class InvoicePages : public tvn::test::InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // Set anew for each test because the program context outlives the fixture and one test
        // switches the setting off.
        db::programContext().settings.PrintFormID = 1;
    }

    // A row of r_nib_form011 as the totals write it; its key.
    QString addRow(
        const QDate& month, std::initializer_list<std::pair<int, int>> amounts, const char* zip = "1600023")
    {
        // The column list, the marks and the values grow together; a column added to one must be
        // added to the others at the same place.
        QString cols = QStringLiteral("YM, pvd_no, create_date, pvd_nm, pvd_zip, pvd_address, pvd_tel");
        QString marks = QStringLiteral(
            "?, ?, ?, '訪問看護ステーション本店', ?, '東京都新宿区西新宿1-1', '03-1234-5678'");
        // These four fill the question marks only. The name, the address and the telephone number
        // stand as literals between them.
        QList<Value> values { ym(month), OWN, ym(QDate(2020, 7, 10)), tvn::test::text(zip) };
        for (const auto& [index, value] : amounts) {
            // The index is padded to two digits, so 3 becomes f03.
            cols += QStringLiteral(", f%1").arg(index, 2, 10, QLatin1Char('0'));
            marks += QStringLiteral(", ?");
            values << value;
        }
        exec(QStringLiteral("INSERT INTO r_nib_form011 (%1) VALUES (%2)").arg(cols, marks), values);
        // Runs over the whole table, which changes nothing for older rows since their key already
        // equals their ID.
        exec(QStringLiteral("UPDATE r_nib_form011 SET key_id=ID"));
        // Newest first, so the first entry is the row just inserted.
        const QStringList ids = rows(QStringLiteral("r_nib_form011"), QStringLiteral("ID"),
            QStringLiteral("1=1"), {}, QStringLiteral("ID DESC"));
        return ids.value(0);
    }

    // Returns the count RunInvoiceReports() gives, one per printed key in these tests. A negative
    // count means a fault and fails the test with its text, so a test that expects a fault has to
    // call RunInvoiceReports() itself.
    int print(const QStringList& keys)
    {
        QString fault;
        const int n = RunInvoiceReports(container, keys, &fault);
        EXPECT_GE(n, 0) << fault.toStdString();
        return n;
    }

    // The top of the text item on the page, in the detail's coordinates.
    static double topOf(const TextItem* t) { return std::round(t->rect.top() - kTop); }

    // The texts of the page drawn from x (detail coordinates) rightwards
    // below y.
    static QStringList textsFrom(const Page& page, double x, double y)
    {
        // Both bounds are inclusive, and items holding only blanks are left out, so a cell printed
        // empty does not appear in the result.
        QStringList out;
        for (const TextItem* t : page.texts())
            if (t->rect.left() >= kLeft + x && t->rect.top() >= kTop + y && !t->text.trimmed().isEmpty())
                out << t->text;
        return out;
    }

    // The public-expense totals label (the second "合　計").
    static const TextItem* pubTotal(const Page& page)
    {
        // The loop runs to the end on purpose: the last match wins, and the result is null if the
        // label is not on the page.
        const TextItem* found = nullptr;
        for (const TextItem* t : page.texts())
            if (t->text == u"合　計")
                found = t;
        return found;
    }

    acrA4_Base container;
};

TEST_F(InvoicePages, TheIssuesFiguresGoFromTheTotalsToThePdf)
{
    addPatient(1, "0000000001", 90);
    addBase(1, kInvoiceMonth, "1");
    // 1852 units at 11.40 give 21112.8, which is cut to 21112.
    addSum(1, kInvoiceMonth, "1", "13", 1852, "11.40", 19000, 2112);
    const QStringList keys = run({ 1 });
    ASSERT_EQ(keys.size(), 1);
    ASSERT_EQ(print(keys), 1);
    ASSERT_EQ(container.pages().count(), 1);
    const Page& page = container.pages()[0];
    // The service row and the totals row both show the figures.
    const QStringList amounts = textsFrom(page, 2300, 3000);
    // With only insured service in the month nothing else is added to the totals, so each figure
    // must appear exactly twice.
    for (const char* t : { "1,852", "21,112", "19,000", "2,112" })
        EXPECT_EQ(amounts.count(QString::fromUtf8(t)), 2) << t << amounts.join(u'|').toStdString();
    // The number of patients, again once in the service row and once in the totals row.
    EXPECT_EQ(amounts.count(QStringLiteral("1")), 2);
    EXPECT_NE(page.findText(QStringLiteral("難病法")), nullptr)
        << "a month of 2020 prints the layout of 2015";
    // 2020 is the second year of Reiwa. Year, month and day are padded to two digits.
    EXPECT_NE(page.findText(QStringLiteral("令和 02 年 06 月分")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("令和 02 年 07 月 10 日")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("160-0023")), nullptr);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("介護給付費請求書"), &error))
        << error.toStdString();
    tvn::test::keepSamplePdf(pdf, QStringLiteral("invoice.pdf"));
    EXPECT_EQ(tvn::test::pdfPageCount(pdf), 1);
    QString text = tvn::test::pdfText(pdf, 1);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // The last entry shows law number and caption side by side: once the blanks are gone, 54 and
    // 難病法 join into one string.
    for (const char* t : { "1,852", "21,112", "19,000", "2,112", "介護給付費請求書",
             "訪問看護ステーション本店", "1370000001", "令和02年06月分", "54難病法" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

TEST_F(InvoicePages, EachRowPrintsTheCaptionsOfItsOwnMonth)
{
    // The keys are deliberately out of date order, so a page that took its layout from its
    // neighbour or from today would show the wrong captions. The pages are expected in the order
    // the rows were added.
    const QStringList keys { addRow(QDate(2009, 3, 1), { { 53, 11 }, { 81, 22 } }),
        addRow(QDate(2015, 1, 1), { { 49, 33 } }), addRow(QDate(2009, 4, 1), { { 77, 44 } }) };
    ASSERT_EQ(print(keys), 3);
    const Page& march = container.pages()[0];
    const Page& jan = container.pages()[1];
    const Page& april = container.pages()[2];

    // The service month prints in the era of its own date.
    EXPECT_NE(march.findText(QStringLiteral("平成 21 年 03 月分")), nullptr);
    // Heisei years are the calendar year less 1988, so 2015 is year 27 and 2009 is year 21.
    EXPECT_NE(jan.findText(QStringLiteral("平成 27 年 01 月分")), nullptr);
    // Before 2009-04: row 8 is law 57, row 15 law 25, and row 15 prints.
    EXPECT_NE(march.findText(QStringLiteral("障害者・支援措置(経過措置)")), nullptr);
    EXPECT_NE(march.findText(QStringLiteral("中国残留邦人等")), nullptr);
    EXPECT_NE(march.findText(QStringLiteral("51")), nullptr);
    EXPECT_EQ(march.findText(QStringLiteral("難病法")), nullptr);
    // Nothing in the row itself is 33: it is f53 with 11 plus f81 with 22. If the fifteenth row
    // were left out of the sum, the total would read 11.
    EXPECT_NE(march.findText(QStringLiteral("33")), nullptr) << "row 15's claim, added into the total";
    // From 2009-04: one row up, no row 15, the totals one row higher.
    EXPECT_EQ(april.findText(QStringLiteral("障害者・支援措置(経過措置)")), nullptr);
    // The eighth row is compared across two eras: the caption changes with the law, the height on
    // the page does not.
    const TextItem* rowEight = april.findText(QStringLiteral("被爆者助成"));
    const TextItem* marchEight = march.findText(QStringLiteral("障害者・支援措置(経過措置)"));
    ASSERT_NE(rowEight, nullptr);
    EXPECT_EQ(topOf(rowEight), topOf(marchEight));
    ASSERT_NE(pubTotal(march), nullptr);
    ASSERT_NE(pubTotal(april), nullptr);
    // One public-expense row fewer in April 2009, so the totals move up by exactly one row height.
    EXPECT_EQ(topOf(pubTotal(march)) - topOf(pubTotal(april)), InvoiceDesign::kRow);
    // In 2015 the fifteenth row is back, and the totals stand where they stood in March 2009.
    EXPECT_EQ(topOf(pubTotal(jan)), topOf(pubTotal(march)));
    // The row-14 total of 2009-04 (law 25, f74 .. f77) shows its claim.
    EXPECT_NE(april.findText(QStringLiteral("44")), nullptr);
    // From 2015-01: row 7 law 54 難病法, row 8 law 51 on two lines.
    const TextItem* nanbyo = jan.findText(QStringLiteral("難病法"));
    ASSERT_NE(nanbyo, nullptr);
    // The seventh row lies six row heights below the first.
    EXPECT_EQ(topOf(nanbyo), InvoiceDesign::kPubRowsTop + 6 * InvoiceDesign::kRow);
    EXPECT_NE(jan.findText(QStringLiteral("特定疾患等\n治療研究")), nullptr);
    EXPECT_NE(jan.findText(QStringLiteral("54")), nullptr);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice_eras.pdf"));
    ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("介護給付費請求書")));
    tvn::test::keepSamplePdf(pdf, QStringLiteral("invoice_eras.pdf"));
    EXPECT_EQ(tvn::test::pdfPageCount(pdf), 3);
}

TEST_F(InvoicePages, TotalsCellsSumTheirRowsAndZeroPrintsEmpty)
{
    // The values are picked so that each sum is distinct: f00 and f12 give 3 patients, f01 and f13
    // give 150 units, f19 and f33 give 15 of public claims. f03 has no partner, so its total
    // repeats it. The empty rows that follow carry the postal codes to test.
    const QStringList keys {
        addRow(kInvoiceMonth,
            { { 0, 1 }, { 12, 2 }, { 1, 100 }, { 13, 50 }, { 19, 10 }, { 33, 5 }, { 3, 900 } }),
        addRow(kInvoiceMonth, {}, "1234567"), addRow(kInvoiceMonth, {}, "12345"),
        addRow(kInvoiceMonth, {}, "123456")
    };
    ASSERT_EQ(print(keys), 4);
    const Page& sums = container.pages()[0];
    const QStringList amounts = textsFrom(sums, 2300, 3000);
    // A count of exactly one shows both that the cell was printed and that no figure slipped into
    // a second cell.
    for (const char* t : { "1", "2", "3", "100", "50", "150", "10", "5", "15" })
        EXPECT_EQ(amounts.count(QString::fromUtf8(t)), 1) << t << " in " << amounts.join(u'|').toStdString();
    EXPECT_EQ(amounts.count(QStringLiteral("900")), 2) << "f03 and k03";
    // k12 stands in the totals row under 公費請求額.
    EXPECT_EQ(textsFrom(sums, 6450, InvoiceDesign::kTotalsTop), QStringList { QStringLiteral("15") });

    // A row of zeros prints no amount and no total.
    QStringList figures;
    // Captions stay on a page without amounts; the pattern picks out texts made only of digits and
    // commas.
    for (const QString& t : textsFrom(container.pages()[1], 2300, 3000))
        if (QRegularExpression(QStringLiteral("^[0-9,]+$")).match(t).hasMatch())
            figures << t;
    EXPECT_TRUE(figures.isEmpty()) << figures.join(u'|').toStdString();

    // Seven digits are split after the third, and so are five: 12345 becomes 123-45. Another
    // length, such as the six digits on the last page, prints as stored.
    EXPECT_NE(container.pages()[1].findText(QStringLiteral("123-4567")), nullptr);
    EXPECT_NE(container.pages()[2].findText(QStringLiteral("123-45")), nullptr);
    EXPECT_NE(container.pages()[3].findText(QStringLiteral("123456")), nullptr);
    // Blanks around the code are removed before its length is judged; counted with them it would
    // have nine characters.
    EXPECT_EQ(InvoiceZipCode(QStringLiteral(" 1600023 ")), QStringLiteral("160-0023"));
}

TEST_F(InvoicePages, TheFormNumberPrintsOnlyWhenTheSettingIsOn)
{
    const QString key = addRow(kInvoiceMonth, {});
    ASSERT_EQ(print({ key }), 1);
    EXPECT_NE(container.pages()[0].findText(QStringLiteral("様式第一")), nullptr);
    EXPECT_NE(container.pages()[0].findText(QStringLiteral("（附則第二条関係）")), nullptr);
    db::programContext().settings.PrintFormID = 0;
    // The second print adds to the container, so without clearing, page 0 would still be the one
    // printed with the setting on.
    container.pages().clear();
    ASSERT_EQ(print({ key }), 1);
    EXPECT_EQ(container.pages()[0].findText(QStringLiteral("様式第一")), nullptr);
    EXPECT_EQ(container.pages()[0].findText(QStringLiteral("（附則第二条関係）")), nullptr);
}

TEST_F(InvoicePages, KeysAreBoundAndNoKeysPrintNothing)
{
    const QString key = addRow(kInvoiceMonth, {});
    QList<Value> params;
    // A key that is not a number is dropped, not bound: two keys go in, one mark and one parameter
    // come out, and the statement text holds no key.
    EXPECT_EQ(InvoiceRecordSource({ key, QStringLiteral("1) OR (1=1") }, &params),
        QStringLiteral("SELECT * FROM r_nib_form011 WHERE key_id IN (?)"));
    EXPECT_EQ(params.size(), 1);
    // No keys and a key without a row both count as 0 pages. -1 is kept for faults, so callers can
    // tell the two apart.
    EXPECT_EQ(print({}), 0);
    EXPECT_EQ(print({ QStringLiteral("999") }), 0);
    EXPECT_EQ(container.pages().count(), 0);
}

TEST_F(InvoicePages, RowsThatCannotBeReadAreAFaultNotAnEmptyPrint)
{
    rptF3H2701 design;
    // The design alone is tried first: a record source that cannot be opened is kept as its bind
    // fault.
    design.PRF03Exec(nullptr, db::DbFilePath, QStringLiteral("SELECT * FROM r_nib_form011_missing"));
    EXPECT_FALSE(design.bindFault().isEmpty());
    const QString key = addRow(kInvoiceMonth, {});
    // Dropped only after addRow(), so the key is a real one and the fault comes from reading, not
    // from the key.
    exec(QStringLiteral("DROP TABLE r_nib_form011"));
    QString fault;
    // Called directly because print() treats a negative count as a test failure.
    EXPECT_EQ(RunInvoiceReports(container, { key }, &fault), -1);
    EXPECT_FALSE(fault.isEmpty());
}

} // namespace
