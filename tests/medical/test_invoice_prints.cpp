// The invoices to the insurers: the social-insurance invoice on two pages
// per row (figures in their rows, the era of the month, public expense
// alone, several rows in order) and the national-health-insurance and
// late-elderly invoices with three public-expense rows a page. Pages are
// read back from a PDF with pdftotext.

#include "common/acrA4_Base.h"
#include "medical/rptF10.h"
#include "medical/rptF9.h"
#include "platform/report/Pdf.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

const QString kInvoiceOffice = QStringLiteral("1310000001");

// The text with every blank taken out, so that a row reads as one word.
QString invoiceText(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return s;
}

class InvoicePrints : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_station_cd) VALUES (?, "
                            "'訪問看護ステーション青空', '2', '1234567')"),
            { kInvoiceOffice });
        ASSERT_TRUE(dir.isValid());
    }

    // A new row of table with the given columns; its key_id is its ID.
    qint32 addRow(const QString& table, const QList<std::pair<QString, Value>>& columns)
    {
        QStringList names;
        QStringList marks;
        QList<Value> values;
        for (const auto& [name, value] : columns) {
            names << name;
            marks << QStringLiteral("?");
            values << value;
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT MAX(ID) FROM ") + table, dao::dbOpenSnapshot);
        const qint32 id = qint32(rs->value(0).toInt());
        exec(QStringLiteral("UPDATE %1 SET key_id = ID WHERE ID = ?").arg(table), { id });
        return id;
    }

    qint32 addF10(const char* month, const QList<std::pair<QString, Value>>& more = {})
    {
        QList<std::pair<QString, Value>> columns { { QStringLiteral("pvd_no"), kInvoiceOffice },
            { QStringLiteral("d00"), date(month) }, { QStringLiteral("d01"), date("2025-06-10") },
            { QStringLiteral("jigyoushashimei"), QStringLiteral("代表 一郎") },
            { QStringLiteral("t00"),
                QStringLiteral("東京都港区1-2-3\n訪問看護ステーション青空\n03-1234-5678") },
            { QStringLiteral("t04"), QStringLiteral("12(生保)") },
            { QStringLiteral("t10"), QStringLiteral("12(生保)") },
            { QStringLiteral("t16"), QStringLiteral("12(生保)") } };
        columns << more;
        return addRow(QStringLiteral("f10"), columns);
    }

    void addCells(qint32 f10id, const QList<std::pair<int, qint64>>& cells)
    {
        for (const auto& [nid, value] : cells)
            exec(QStringLiteral("INSERT INTO f10meisai (f10id, nid, nvalue) VALUES (?, ?, ?)"),
                { f10id, nid, Value(yen(value)) });
    }

    // The pages of the run written to a PDF; the number of pages appended.
    int printF10(const QList<qint32>& keys, const QString& name)
    {
        acrA4_Base container;
        QString fault;
        const int pages = RunF10Reports(*conn, container, keys, &fault);
        EXPECT_GE(pages, 0) << fault.toStdString();
        writeOut(container, name);
        return pages;
    }

    int printF9(const QList<qint32>& keys, bool kouki, const QString& name)
    {
        acrA4_Base container;
        QString fault;
        const int pages = RunF9Reports(*conn, container, keys, kouki, &fault);
        EXPECT_GE(pages, 0) << fault.toStdString();
        writeOut(container, name);
        return pages;
    }

    void writeOut(acrA4_Base& container, const QString& name)
    {
        pdf = dir.filePath(name);
        EXPECT_EQ(container.pages().count(), container.printer().toPage);
        if (container.pages().count() == 0)
            return;
        QString error;
        ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("請求書"), &error))
            << error.toStdString();
        keepSamplePdf(pdf, name);
    }

    QString page(int n) { return invoiceText(pdfText(pdf, n)); }

    QTemporaryDir dir;
    QString pdf;
};

// The medical statements of a 本人 of law 06 (insurance alone, 8 days,
// 83,000 yen) and of a 家族 with public expense (1 statement, 5 days,
// 41,000 yen, burden 2,000), with the totals.
const QList<std::pair<int, qint64>> kShahoCells { { 11, 1 }, { 35, 8 }, { 58, 83000 }, { 14, 1 }, { 38, 8 },
    { 61, 83000 }, { 15, 1 }, { 39, 5 }, { 62, 41000 }, { 258, 2000 }, { 24, 2 }, { 74, 1 }, { 93, 9000 },
    { 111, 0 }, { 92, 1 }, { 129, 3 }, { 130, 133000 } };

TEST_F(InvoicePrints, SocialInsuranceFiguresStandInTheirRowsUnderTheEraOfTheMonth)
{
    const qint32 id = addF10("2025-05-01", { { QStringLiteral("t22"), QStringLiteral("備考の文") } });
    addCells(id, kShahoCells);
    // A late-elderly cell is stored but never printed.
    addCells(id, { { 0, 777 } });
    ASSERT_EQ(printF10({ id }, QStringLiteral("f10.pdf")), 2);

    const QString p1 = page(1);
    EXPECT_TRUE(p1.contains(QStringLiteral("令和07年05月分訪問看護療養費請求書"))) << p1.toStdString();
    EXPECT_FALSE(p1.contains(QStringLiteral("平成")));
    EXPECT_TRUE(p1.contains(QStringLiteral("令和07年06月10日")));
    EXPECT_TRUE(p1.contains(QStringLiteral("ステーションコード1234567")));
    EXPECT_TRUE(p1.contains(QStringLiteral("03-1234-5678代表一郎"))) << p1.toStdString();
    // 本人, row 06（組）: count, days, amount; its subtotal; 家族's row with
    // public expense with its burden; ①合計.
    EXPECT_TRUE(p1.contains(QStringLiteral("06（組）1883,000"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("小計1883,000")));
    EXPECT_TRUE(p1.contains(QStringLiteral("医保家族と公費の併用1541,0002,000")));
    EXPECT_TRUE(p1.contains(QStringLiteral("①合計2")));
    EXPECT_FALSE(p1.contains(QStringLiteral("777")));

    const QString p2 = page(2);
    EXPECT_TRUE(p2.contains(QStringLiteral("ステーションコード1234567")));
    // Row 4 with its count and amount; the deduction of 0 prints empty.
    EXPECT_TRUE(p2.contains(QStringLiteral("12(生保)19,000"))) << p2.toStdString();
    EXPECT_TRUE(p2.contains(QStringLiteral("②合計1")));
    EXPECT_TRUE(p2.contains(QStringLiteral("総件数①＋②3件")));
    EXPECT_TRUE(p2.contains(QStringLiteral("請求金額133,000円")));
    EXPECT_TRUE(p2.contains(QStringLiteral("備考の文")));
}

TEST(InvoicePages, EraFollowsTheMonth)
{
    struct Case {
        const char* month;
        const char* title;
    } cases[] = { { "2019-04-01", "平成31年04月分" }, { "2019-05-01", "令和01年05月分" },
        { "2025-12-01", "令和07年12月分" } };
    for (const Case& c : cases) {
        const InvoiceMonthCaption caption = InvoiceMonthCaptionOf(date(c.month));
        EXPECT_EQ(caption.era + caption.year + u'年' + caption.month + QStringLiteral("月分"),
            QString::fromUtf8(c.title))
            << c.month;
    }
    EXPECT_TRUE(InvoiceMonthCaptionOf(Value()).era.isEmpty());
}

TEST_F(InvoicePrints, PublicExpenseAlonePrintsNoFigureOnTheFirstPage)
{
    const qint32 id = addF10("2025-05-01",
        { { QStringLiteral("t11"), QStringLiteral("54(難病)") },
            { QStringLiteral("t17"), QStringLiteral("21(精神通院)") } });
    addCells(id,
        { { 80, 1 }, { 99, 12000 }, { 117, 1000 }, { 81, 1 }, { 100, 3000 }, { 87, 1 }, { 106, 7000 },
            { 92, 3 }, { 129, 3 }, { 130, 7000 } });
    // The same invoice without cells: its first page reads the same.
    const qint32 blank = addF10("2025-05-01");
    ASSERT_EQ(printF10({ id, blank }, QStringLiteral("f10_kouhi.pdf")), 4);

    const QString p1 = page(1);
    EXPECT_EQ(p1, page(3));
    EXPECT_TRUE(p1.endsWith(QStringLiteral("①合計"))) << p1.toStdString();
    const QString p2 = page(2);
    EXPECT_TRUE(p2.contains(QStringLiteral("12(生保)112,0001,000"))) << p2.toStdString();
    EXPECT_TRUE(p2.contains(QStringLiteral("54(難病)13,000")));
    EXPECT_TRUE(p2.contains(QStringLiteral("21(精神通院)17,000")));
    EXPECT_TRUE(p2.contains(QStringLiteral("②合計3")));
    EXPECT_TRUE(p2.contains(QStringLiteral("請求金額7,000円")));
}

TEST_F(InvoicePrints, TwoRowsPrintFourPagesInTheirOrder)
{
    const qint32 may = addF10("2025-05-01");
    addCells(may, { { 24, 1 }, { 130, 11111 } });
    const qint32 june = addF10("2025-06-01");
    addCells(june, { { 24, 1 }, { 130, 22222 } });
    const qint32 other = addF10("2025-07-01");
    addCells(other, { { 130, 33333 } });
    ASSERT_EQ(printF10({ june, may }, QStringLiteral("f10_two.pdf")), 4);
    EXPECT_EQ(pdfPageCount(pdf), 4);
    EXPECT_TRUE(page(1).contains(QStringLiteral("05月分")));
    EXPECT_TRUE(page(2).contains(QStringLiteral("11,111")));
    EXPECT_TRUE(page(3).contains(QStringLiteral("06月分")));
    EXPECT_TRUE(page(4).contains(QStringLiteral("22,222")));
    EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("33,333")));
}

TEST_F(InvoicePrints, NoRowsAppendNoPage)
{
    acrA4_Base container;
    QString fault;
    EXPECT_EQ(RunF10Reports(*conn, container, { 99 }, &fault), 0);
    EXPECT_EQ(RunF10Reports(*conn, container, {}, &fault), 0);
    EXPECT_EQ(RunF9Reports(*conn, container, { 99 }, false, &fault), 0);
    EXPECT_EQ(container.pages().count(), 0);
}

TEST_F(InvoicePrints, AnUnreadableTableIsAFault)
{
    const qint32 id = addF10("2025-05-01");
    exec(QStringLiteral("DROP TABLE f10meisai"));
    exec(QStringLiteral("DROP TABLE f09kouki"));
    acrA4_Base container;
    QString fault;
    EXPECT_EQ(RunF10Reports(*conn, container, { id }, &fault), -1);
    EXPECT_FALSE(fault.isEmpty());
    fault.clear();
    EXPECT_EQ(RunF9Reports(*conn, container, { 1 }, true, &fault), -1);
    EXPECT_FALSE(fault.isEmpty());
    EXPECT_EQ(container.pages().count(), 0);
}

TEST(InvoicePages, PublicExpenseRowsGoThreeToAPage)
{
    struct Case {
        const char* name;
        F9Kind kind;
        int rows; // labels t03 ... filled
        int pages;
        int lastPageFirstColumn;
        int lastPageFirstCell;
    } cases[] = {
        { "none", F9Kind::Kokuho, 0, 1, 3, 29 },
        { "three", F9Kind::Kokuho, 3, 1, 3, 29 },
        { "four", F9Kind::Kokuho, 4, 2, 6, 41 },
        { "five", F9Kind::Kokuho, 5, 2, 6, 41 },
        { "six", F9Kind::Kouki, 6, 2, 6, 21 },
        { "seven", F9Kind::Kouki, 7, 3, 9, 33 },
        { "eighteen", F9Kind::Kokuho, 18, 6, 18, 89 },
        { "eighteen late-elderly", F9Kind::Kouki, 18, 6, 18, 69 },
    };
    for (const Case& c : cases) {
        QStringList labels;
        for (int i = 0; i < c.rows; ++i)
            labels << QStringLiteral("%1(公費)").arg(50 + i);
        const QList<F9Page> pages = F9Pages(c.kind, labels);
        ASSERT_EQ(pages.size(), c.pages) << c.name;
        for (int k = 0; k < pages.size(); ++k) {
            EXPECT_EQ(pages[k].page, k) << c.name;
            EXPECT_EQ(pages[k].insuranceCells(), k == 0) << c.name;
            for (int j = 0; j < 3; ++j) {
                const F9PublicRow& r = pages[k].rows[std::size_t(j)];
                const int column = 3 + j + 3 * k;
                EXPECT_EQ(r.column, column <= 20 ? column : 0) << c.name << " page " << k;
                if (column <= 20 && column - 3 < c.rows)
                    EXPECT_EQ(r.label, labels[column - 3]) << c.name;
                else
                    EXPECT_TRUE(r.label.isEmpty()) << c.name;
            }
        }
        EXPECT_EQ(pages.last().rows[0].column, c.lastPageFirstColumn) << c.name;
        EXPECT_EQ(pages.last().rows[0].firstCell, c.lastPageFirstCell) << c.name;
    }
    // The last rows: t20 is the second row of page 5; cells n97 and n77.
    const QList<F9Page> full = F9Pages(F9Kind::Kokuho, QStringList(18, QStringLiteral("12(生保)")));
    EXPECT_EQ(full.last().rows[2].column, 20);
    EXPECT_EQ(full.last().rows[2].firstCell, 97);
    EXPECT_EQ(F9PublicFirstCell(F9Kind::Kouki, 20), 77);
    // A gap ends the pages: the rows after an empty row 6 are not printed.
    EXPECT_EQ(
        F9Pages(F9Kind::Kokuho,
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("e") })
            .size(),
        1);
}

TEST(InvoicePages, Addressees)
{
    EXPECT_EQ(F9Addressee(F9Kind::Kokuho, QStringLiteral("港区")), QStringLiteral("港区 殿"));
    EXPECT_EQ(F9Addressee(F9Kind::Kokuho, {}), QStringLiteral("（別　       　　　　記） 殿    "));
    EXPECT_EQ(F9Addressee(F9Kind::Kouki, {}), QStringLiteral("各広域保険者 殿"));
    EXPECT_EQ(F9Addressee(F9Kind::Kouki, QStringLiteral("東京都後期高齢者医療広域連合")),
        QStringLiteral("東京都後期高齢者医療広域連合 殿"));
}

TEST(InvoicePages, CellTexts)
{
    EXPECT_EQ(InvoiceCellText(Value()), QString());
    EXPECT_EQ(InvoiceCellText(Value(0)), QString());
    EXPECT_EQ(InvoiceCellText(Value(yen(0))), QString());
    EXPECT_EQ(InvoiceCellText(Value(yen(1234567))), QStringLiteral("1,234,567"));
    EXPECT_EQ(InvoiceCellText(Value(7)), QStringLiteral("7"));
    EXPECT_TRUE(F10CellPrinted(3));
    EXPECT_TRUE(F10CellPrinted(275));
    for (int late : { 0, 1, 25, 26, 48, 49, 71, 72, 131, 132, 135, 136, 137, 138, 276 })
        EXPECT_FALSE(F10CellPrinted(late)) << late;
}

// A national-health-insurance invoice with five public-expense rows: rows 1
// to 3 on the first page with the insured rows' cells, rows 4 and 5 on the
// second with the same header and no insured cells.
TEST_F(InvoicePrints, FivePublicExpenseRowsPrintTwoPages)
{
    QList<std::pair<QString, Value>> columns { { QStringLiteral("d00"), date("2025-05-01") },
        { QStringLiteral("d01"), date("2025-06-10") }, { QStringLiteral("t01"), QStringLiteral("7654321") },
        { QStringLiteral("t02"), QStringLiteral("東京都港区1-2-3\n訪問看護ステーション青空") },
        { QStringLiteral("jigyoushashimei"), QStringLiteral("代表 一郎") },
        { QStringLiteral("insr_nm"), QStringLiteral("港区") }, { QStringLiteral("n09"), 2 },
        { QStringLiteral("n10"), 9 }, { QStringLiteral("n11"), 98765 }, { QStringLiteral("n12"), 0 } };
    const QStringList labels { QStringLiteral("12(生保)"), QStringLiteral("54(難病)"),
        QStringLiteral("21(精神)"), QStringLiteral("15(更生)"), QStringLiteral("51(特定)") };
    for (int i = 0; i < labels.size(); ++i) {
        const int column = 3 + i;
        columns << std::pair { QStringLiteral("t%1").arg(column, 2, 10, QLatin1Char('0')), Value(labels[i]) };
        const int first = 4 * column + 17;
        columns << std::pair { QStringLiteral("n%1").arg(first), Value(1) }
                << std::pair { QStringLiteral("n%1").arg(first + 2), Value(1000 * (i + 1) + 111) };
    }
    const qint32 id = addRow(QStringLiteral("f09"), columns);
    ASSERT_EQ(printF9({ id }, false, QStringLiteral("f09.pdf")), 2);

    const QString p1 = page(1);
    EXPECT_TRUE(p1.contains(QStringLiteral("令和07年05月分訪問看護療養費請求書"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("港区殿")));
    EXPECT_TRUE(p1.contains(QStringLiteral("令和07年06月10日")));
    EXPECT_TRUE(p1.contains(QStringLiteral("代表一郎")));
    EXPECT_TRUE(p1.contains(QStringLiteral("一般被保険者請求2998,765※決定"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("12(生保)請求11,111")));
    EXPECT_TRUE(p1.contains(QStringLiteral("21(精神)請求13,111")));
    EXPECT_FALSE(p1.contains(QStringLiteral("15(更生)")));

    const QString p2 = page(2);
    EXPECT_TRUE(p2.contains(QStringLiteral("令和07年05月分訪問看護療養費請求書")));
    EXPECT_TRUE(p2.contains(QStringLiteral("港区殿")));
    EXPECT_TRUE(p2.contains(QStringLiteral("7654321")));
    EXPECT_FALSE(p2.contains(QStringLiteral("98,765")));
    EXPECT_TRUE(p2.contains(QStringLiteral("一般被保険者請求※決定")));
    EXPECT_TRUE(p2.contains(QStringLiteral("15(更生)請求14,111"))) << p2.toStdString();
    EXPECT_TRUE(p2.contains(QStringLiteral("51(特定)請求15,111")));
    EXPECT_FALSE(p2.contains(QStringLiteral("12(生保)")));
}

TEST_F(InvoicePrints, PagesByPublicExpenseRowsAndAddresseesOfEmptyNames)
{
    struct Case {
        const char* name;
        bool kouki;
        int rows;
        int pages;
        const char* addressee;
    } cases[] = {
        { "three", false, 3, 1, "（別記）殿" },
        { "eighteen", false, 18, 6, "（別記）殿" },
        { "late-elderly three", true, 3, 1, "各広域保険者殿" },
        { "late-elderly eighteen", true, 18, 6, "各広域保険者殿" },
    };
    for (const Case& c : cases) {
        QList<std::pair<QString, Value>> columns { { QStringLiteral("d00"), date("2025-05-01") },
            { QStringLiteral("insr_nm"), QStringLiteral("") } };
        for (int i = 0; i < c.rows; ++i) {
            const int column = 3 + i;
            columns << std::pair { QStringLiteral("t%1").arg(column, 2, 10, QLatin1Char('0')),
                Value(QStringLiteral("%1(公費)").arg(60 + i)) };
            const int first = c.kouki ? 4 * column - 3 : 4 * column + 17;
            columns << std::pair { QStringLiteral("n%1").arg(first, 2, 10, QLatin1Char('0')), Value(1) };
        }
        const qint32 id = addRow(c.kouki ? QStringLiteral("f09kouki") : QStringLiteral("f09"), columns);
        const QString file = QStringLiteral("f09_%1.pdf").arg(QString::fromUtf8(c.name).replace(u' ', u'_'));
        ASSERT_EQ(printF9({ id }, c.kouki, file), c.pages) << c.name;
        const QString last = page(c.pages);
        EXPECT_TRUE(last.contains(QString::fromUtf8(c.addressee))) << c.name << last.toStdString();
        // The last page ends with the last row: t20 on a page of 18 rows.
        const QString lastLabel = QStringLiteral("%1(公費)").arg(60 + c.rows - 1);
        EXPECT_TRUE(last.contains(lastLabel + QStringLiteral("請求1"))) << c.name;
        EXPECT_TRUE(c.kouki ? last.contains(QStringLiteral("後期高齢9割請求※決定"))
                            : last.contains(QStringLiteral("退職者(6歳)請求※決定")))
            << c.name << last.toStdString();
    }
}

} // namespace
