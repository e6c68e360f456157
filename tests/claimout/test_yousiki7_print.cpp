// The care-management statement's pages (様式第七): five patients a page
// over the empty form, grouped by month, insurer, payer and office, the
// item numbers running on, the unit price and the amounts in their boxes,
// a code missing from the master, the care-level marks and the era of
// later months.

#include "claimout/CareMgmtStatement.h"
#include "claimout/rptYousiki7.h"
#include "common/acrA4_Base.h"
#include "platform/report/Pdf.h"
#include "tests/claimout/CareMgmtFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using namespace tvn::report;
using test::OWN;

constexpr double kY7Left = 1134;
constexpr double kY7Top = 1134;

class Yousiki7Pages : public test::CareMgmtTest {
protected:
    void SetUp() override
    {
        CareMgmtTest::SetUp();
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        report::setInstalledPrintersForTests(std::nullopt);
        CareMgmtTest::TearDown();
    }
    // The work rows of the patients' claims, as the print run makes them.
    void convert(const QList<std::pair<qint32, QDate>>& pats)
    {
        bool keep = false;
        for (const auto& [pat, month] : pats) {
            ASSERT_EQ(ConvNPB2R_Nah(*conn, pat, OWN, month, keep ? -1 : 0), QString()) << pat;
            keep = true;
        }
    }
    Yousiki7Print print()
    {
        container.run();
        container.pages().clear();
        ContainerPageSink sink(container);
        return RunYousiki7Reports(sink);
    }
    // The characters of boxes first..first+count-1 of a section's prefix
    // on a page: the header (detail -1) or the detail of that index.
    QString boxes(int page, const char* prefix, int first, int count, int detailIndex = -1)
    {
        const Section* s = detailIndex < 0 ? probe.pageHeader() : probe.detail();
        const double top = kY7Top
            + (detailIndex < 0 ? 0
                               : Yousiki7Layout::kHeaderHeight + detailIndex * Yousiki7Layout::kDetailHeight);
        QString out;
        for (int i = first; i < first + count; ++i) {
            const QRectF r
                = s->control(QLatin1String(prefix) + QString::number(i))->rect().translated(kY7Left, top);
            QString c = QStringLiteral("_");
            for (const TextItem* t : container.pages()[page].texts())
                if ((t->rect.center() - r.center()).manhattanLength() < 2 && !t->text.isEmpty())
                    c = t->text;
            out += c;
        }
        return out;
    }
    bool ovalShown(int page, const char* name, int detailIndex)
    {
        const QRectF r
            = probe.detail()
                  ->control(QLatin1String(name))
                  ->rect()
                  .translated(kY7Left,
                      kY7Top + Yousiki7Layout::kHeaderHeight + detailIndex * Yousiki7Layout::kDetailHeight);
        for (const ShapeItem* s : container.pages()[page].shapes())
            if (s->kind == ShapeKind::Ellipse && (s->rect.center() - r.center()).manhattanLength() < 2)
                return true;
        return false;
    }

    acrA4_Base container;
    rptYousiki7 probe;
};

// Six patients of one insurer and office: five on the first page, the
// sixth on the second numbered on; the unit price 10.72 prints 1072, the
// amount of 1053 units is 11288 yen (11288.16 truncated).
TEST_F(Yousiki7Pages, FivePatientsAPageNumberedOnOverTheForm)
{
    QList<std::pair<qint32, QDate>> pats;
    for (qint32 pat = 1; pat <= 6; ++pat) {
        addClaim(pat, "2015-03-01");
        pats.push_back({ pat, QDate(2015, 3, 1) });
    }
    convert(pats);
    const Yousiki7Print printed = print();
    ASSERT_EQ(printed.pages, 2) << printed.fault.toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(boxes(0, "txtDtlIn", 62, 1, i), QString::number(i + 1));
    EXPECT_EQ(boxes(1, "txtDtlIn", 62, 1, 0), QStringLiteral("6"));
    EXPECT_EQ(boxes(1, "txtDtlIn", 62, 1, 1), QStringLiteral("_")) << "the rest of the page stays empty";
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(boxes(page, "txtIn", 39, 4), QStringLiteral("1072"));
        EXPECT_EQ(boxes(page, "txtIn", 9, 4), QStringLiteral("27_3"));
        EXPECT_EQ(boxes(page, "txtIn", 13, 6), QStringLiteral("131001"));
        EXPECT_EQ(boxes(page, "txtIn", 19, 10), OWN);
        EXPECT_EQ(boxes(page, "txtIn", 1, 8), QStringLiteral("________")) << "no public payer";
        EXPECT_TRUE(container.pages()[page].findText(QStringLiteral("居宅介護支援介護給付費明細書")))
            << "the form lies under the values";
        EXPECT_TRUE(container.pages()[page].findText(QStringLiteral("平成")));
    }
    EXPECT_EQ(boxes(0, "txtDtlIn", 1, 10, 0), QStringLiteral("0000000001"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 44, 6, 0), QStringLiteral("431111"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 50, 6, 0), QStringLiteral("__1053"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 56, 6, 0), QStringLiteral("_11288"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 18, 6, 0), QStringLiteral("13_5_6"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 26, 6, 0), QStringLiteral("2610_1"));
    EXPECT_TRUE(ovalShown(0, "malDtlIn3", 0)) << "昭和";
    EXPECT_TRUE(ovalShown(0, "malDtlIn7", 0)) << "要介護３";
    EXPECT_TRUE(ovalShown(0, "malDtlIn10", 0)) << "男";

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("yousiki7.pdf"));
    ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("居宅介護支援介護給付費明細書")));
    test::keepSamplePdf(pdf, QStringLiteral("yousiki7.pdf"));
    QString read = test::pdfText(pdf, 1);
    read.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(read.contains(QStringLiteral("居宅介護支援介護給付費明細書"))) << read.toStdString();
}

// Two insurers give two groups, each on its own page; a code missing from
// the service-code master prints "データ無し" and an amount of 0.
TEST_F(Yousiki7Pages, GroupsByInsurerAndACodeMissingFromTheMaster)
{
    addClaim(1, "2015-03-01", "山田太郎", "131001", "439999");
    addClaim(2, "2015-03-01", "鈴木一郎", "132001");
    convert({ { 1, QDate(2015, 3, 1) }, { 2, QDate(2015, 3, 1) } });
    ASSERT_EQ(print().pages, 2);
    EXPECT_EQ(boxes(0, "txtIn", 13, 6), QStringLiteral("131001"));
    EXPECT_EQ(boxes(1, "txtIn", 13, 6), QStringLiteral("132001"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 50, 6, 0), QStringLiteral("データ無し_"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 56, 6, 0), QStringLiteral("_____0"));
    EXPECT_EQ(boxes(1, "txtDtlIn", 62, 1, 0), QStringLiteral("2"));
}

// The care levels mark their captions: the support levels 要支援, the care
// levels １ to ５, nothing else; a month of 令和 prints its era.
TEST_F(Yousiki7Pages, CareLevelsAndTheEraOfTheMonth)
{
    const std::pair<const char*, const char*> levels[]
        = { { "12", "malDtlIn4" }, { "21", "malDtlIn5" }, { "25", "malDtlIn9" }, { "01", nullptr } };
    qint32 pat = 0;
    QList<std::pair<qint32, QDate>> pats;
    for (const auto& [level, oval] : levels) {
        ++pat;
        addClaim(pat, "2019-06-01");
        exec(QStringLiteral("UPDATE npb_nah SET nurs_stat=?, unit_price=11.4 WHERE pat_id=?"),
            { test::text(level), pat });
        pats.push_back({ pat, QDate(2019, 6, 1) });
    }
    convert(pats);
    ASSERT_EQ(print().pages, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(levels[i].first);
        for (int m = 4; m <= 9; ++m) {
            const QByteArray name = "malDtlIn" + QByteArray::number(m);
            EXPECT_EQ(ovalShown(0, name.constData(), i), levels[i].second && name == levels[i].second) << m;
        }
    }
    const QRectF era
        = probe.pageHeader()->control(QStringLiteral("txtInEra"))->rect().translated(kY7Left, kY7Top);
    const TextItem* eraText = nullptr;
    for (const TextItem* t : container.pages()[0].texts())
        if ((t->rect.center() - era.center()).manhattanLength() < 2)
            eraText = t;
    ASSERT_TRUE(eraText);
    EXPECT_EQ(eraText->text, QStringLiteral("令和"));
    EXPECT_EQ(boxes(0, "txtIn", 9, 4), QStringLiteral("_1_6"));
    EXPECT_EQ(boxes(0, "txtIn", 39, 4), QStringLiteral("1140"));
    EXPECT_EQ(boxes(0, "txtDtlIn", 56, 6, 0), QStringLiteral("_12004")) << "11.4 × 1053 = 12004.2";
}

// The item numbers of one group's patients page by page, as the design
// prints them in both numbering modes: 1 runs on through the run from the
// first number, 0 numbers every page's patients from 1, the patient that
// opens a page included.
TEST_F(Yousiki7Pages, ItemNumbersRunOnOrRestartOnEveryPage)
{
    struct Case {
        const char* name;
        int patients;
        int koubanSw;
        long koubanStart;
        QList<QStringList> pages; // the numbers of each page's patients
    };
    const auto numbers = [](int from, int to) {
        QStringList out;
        for (int n = from; n <= to; ++n)
            out << QString::number(n);
        return out;
    };
    const Case cases[] = {
        { "five run on", 5, 1, 1, { numbers(1, 5) } },
        { "five restart", 5, 0, 1, { numbers(1, 5) } },
        { "six run on", 6, 1, 1, { numbers(1, 5), numbers(6, 6) } },
        { "six restart", 6, 0, 1, { numbers(1, 5), numbers(1, 1) } },
        { "eleven run on", 11, 1, 1, { numbers(1, 5), numbers(6, 10), numbers(11, 11) } },
        { "eleven restart", 11, 0, 1, { numbers(1, 5), numbers(1, 5), numbers(1, 1) } },
        { "eleven run on from 3", 11, 1, 3, { numbers(3, 7), numbers(8, 12), numbers(13, 13) } },
        { "eleven restart ignores the start", 11, 0, 3, { numbers(1, 5), numbers(1, 5), numbers(1, 1) } },
    };
    QList<std::pair<qint32, QDate>> pats;
    for (qint32 pat = 1; pat <= 11; ++pat) {
        addClaim(pat, "2015-03-01");
        pats.push_back({ pat, QDate(2015, 3, 1) });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        convert(pats.mid(0, c.patients));
        rptYousiki7 design;
        ASSERT_TRUE(design.PRYousiki7Exec(*conn, QDate(2015, 3, 1), c.koubanSw, c.koubanStart, false));
        container.pages().clear();
        ContainerPageSink sink(container);
        ASSERT_TRUE(design.run(sink));
        ASSERT_EQ(container.pages().count(), c.pages.size());
        for (int page = 0; page < c.pages.size(); ++page) {
            QStringList printed;
            for (int i = 0; i < 5; ++i)
                if (const QString n = boxes(page, "txtDtlIn", 62, 1, i); n != u"_")
                    printed << n;
            EXPECT_EQ(printed, c.pages[page]) << "page " << page + 1;
        }
    }
}

TEST(Yousiki7Amounts, TheAmountIsTruncatedToWholeYen)
{
    EXPECT_EQ(Yousiki7Amount(QStringLiteral("10.72"), 1053), 11288);
    EXPECT_EQ(Yousiki7Amount(QStringLiteral("11.4"), 1053), 12004);
    EXPECT_EQ(Yousiki7Amount(QStringLiteral("10"), 1053), 10530);
    EXPECT_EQ(Yousiki7Amount(QStringLiteral("10.99"), 1), 10);
    EXPECT_EQ(Yousiki7Amount(QString(), 1053), 0);
}

} // namespace
} // namespace tvn::claimout
