// The patient list print: its lines, ages, care levels and marks from the
// queue, its geometry on A4 landscape, the ruling of the empty part of each
// page, the fallback without a printer driver, and a PDF read back.

#include "masters/PatList.h"
#include "masters/rptInsd.h"
#include "platform/report/Pdf.h"
#include "platform/report/Units.h"
#include "tests/masters/PatientsTest.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using namespace tvn::report;

namespace {

// Lays the list out from a test database and compares the resulting pages item by item. The tests
// that expect pages add patients, fill the print queue, build rptInsd on the same connection and
// read its pages after run() has returned. The fixture pins the day, the printer list and the
// error display, because ages, marks, paper and messages depend on them. The displayed list
// gathers the numbers of errors shown to the user, which separates them from a reason that only
// comes back through failure().
class RptInsdTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2019, 2, 20), QTime(10, 0)));
        setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        setErrorDisplay([this](int n, const QString&) { displayed << n; });
    }
    void TearDown() override
    {
        // The error display holds a lambda that captures this, so it has to go before the fixture
        // does; a later error would otherwise write into a destroyed object. nullopt withdraws the
        // test's printer list, which differs from the empty list that means no printer is
        // installed.
        Clock::setFixed(QDateTime());
        setInstalledPrintersForTests(std::nullopt);
        setErrorDisplay(nullptr);
        PatientsTest::TearDown();
    }
    // Queues every patient in number order.
    void queueAll()
    {
        // The queue takes pat_id values as text, not the printed codes such as P001.
        QStringList keys;
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT pat_id FROM m_insd ORDER BY pat_id"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            keys << rs->value(0).toString();
        FillPatPrintQueue(*conn, keys);
    }
    // The texts of the line whose patient code is cd, left to right.
    static QStringList lineOf(const Page& page, const QString& cd)
    {
        const TextItem* first = page.findText(cd);
        // An unknown code gives an empty list, so the caller's comparison fails with a readable
        // difference instead of a null pointer.
        if (!first)
            return {};
        std::vector<const TextItem*> line;
        // Items belong to one line when their tops differ by less than 1 twip; lines are 360
        // apart, so neighbours cannot mix. Empty texts are dropped, so a blank column leaves no
        // gap in the result and the later texts move up.
        for (const TextItem* t : page.texts())
            if (std::abs(t->rect.top() - first->rect.top()) < 1 && !t->text.isEmpty())
                line.push_back(t);
        // Sorting by the left edge makes the result independent of the order in which the report
        // placed its items.
        std::sort(line.begin(), line.end(),
            [](const TextItem* a, const TextItem* b) { return a->rect.left() < b->rect.left(); });
        QStringList out;
        for (const TextItem* t : line)
            out << t->text;
        return out;
    }
    QList<int> displayed;
};

} // namespace

TEST_F(RptInsdTest, LinesShowAgeCurrentCareLevelItsEndAndMark)
{
    const qint32 a
        = addPat({ "P001", "佐藤 花子", "さとう", "2", "1940-02-20", "1", "0000012345", "居宅ひかり" });
    // Only this row covers the pinned day, 2019-02-20. The older row and the 2030 date in the
    // patient row are there to be ignored: either would show if the report picked the wrong
    // source.
    addCareLevel(a, "23", "2018-04-01", "2019-03-31");
    addCareLevel(a, "21", "2017-04-01", "2018-03-31");
    exec(QStringLiteral("UPDATE m_insd SET valid_thru = ? WHERE pat_id = ?"), { date("2030-01-01"), a });
    const qint32 b = addPat({ "P002", "鈴木 一郎", "すずき", "1", "1940-02-21", "2", nullptr, nullptr });
    addCareLevel(b, "12", "2018-02-01", "2019-01-31");
    const qint32 c = addPat({ "P003", "高橋 清", "たかはし", "3", nullptr });
    addCareLevel(c, "25", "2018-10-01", "2020-09-30");
    addPat({ "P004", "田中 明美", "たなか", "2", "1950-12-31" }); // no care level
    addPat({ "P005", "伊藤 勇", "いとう" }); // not queued
    // P004's id was not kept; c + 1 relies on ids being handed out one after another. P005 is in
    // the table but not in the queue.
    FillPatPrintQueue(
        *conn, { QString::number(a), QString::number(b), QString::number(c), QString::number(c + 1) });

    rptInsd report(*conn);
    ASSERT_TRUE(report.run()) << report.failure().toStdString();
    EXPECT_TRUE(displayed.isEmpty());
    ASSERT_EQ(report.pages().count(), 1);
    const Page& page = report.pages()[0];
    EXPECT_TRUE(page.isLandscape());
    EXPECT_EQ(page.size(), QSizeF(kA4Height, kA4Width));
    EXPECT_EQ(report.documentName, QStringLiteral("利用者一覧票"));

    // The birthday 1940-02-20 is reached on the pinned day, so 2019 - 1940 = 79 counts in full.
    // The care level ends 2019-03-31, 39 days ahead, and gets the asterisk; H31 is 2019, as 1988 +
    // 31.
    EXPECT_EQ(lineOf(page, "P001"),
        (QStringList { "P001", "0000012345", "佐藤 花子", "女", "79", "要介護３", "H31/03/31", "03-1234-5678",
            "居宅ひかり", "*" }))
        << "the end of the care-level row, not the patient row's own column; birthday today: 79";
    // Born one day later than P001, so the birthday is still to come and the age stays 78. The
    // level ended on 2019-01-31, before the pinned day, which gives the cross. The insured number
    // and office are null and leave no text.
    EXPECT_EQ(lineOf(page, "P002"),
        (QStringList { "P002", "鈴木 一郎", "男", "78", "要支援１", "H31/01/31", "03-1234-5678", "×" }));
    // Sex code 3 prints nothing. The end in 2020 falls in the next era: 2020 - 2018 = 2, hence
    // R02.
    EXPECT_EQ(
        lineOf(page, "P003"), (QStringList { "P003", "高橋 清", "要介護５", "R02/09/30", "03-1234-5678" }))
        << "no sex, no age, an end far ahead has no mark";
    EXPECT_EQ(lineOf(page, "P004"), (QStringList { "P004", "田中 明美", "女", "68", "03-1234-5678" }));
    EXPECT_EQ(page.findText("P005"), nullptr);
    EXPECT_EQ(page.findText("昭和15年02月20日"), nullptr) << "the birthday field does not show";

    // Geometry in twips from the paper's corner: margins left 720, top 1440.
    const TextItem* title = page.findText(QStringLiteral("利用者一覧"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect, QRectF(720, 1440, 14669, 354));
    EXPECT_EQ(title->font.size, 15.75);
    const TextItem* printed = page.findText(QStringLiteral("平成31年02月20日"));
    ASSERT_NE(printed, nullptr) << "today in the era calendar";
    // The date box ends at 13323 + 1842 = 15165, flush with the right outer rule.
    EXPECT_EQ(printed->rect, QRectF(720 + 13323, 1440 + 71, 1842, 283));
    for (const char* h : { "利用者ＩＤ", "氏名", "性別", "年齢", "要介護状態", "区分(現在)", "有効期限",
             "住所", "電話番号", "居宅事業所名", "その他" })
        EXPECT_NE(page.findText(QString::fromUtf8(h)), nullptr) << h;
    EXPECT_EQ(page.findText(QStringLiteral("有効期限"))->rect, QRectF(720 + 6094, 1440 + 638, 993, 283));
    const TextItem* first = page.findText(QStringLiteral("P001"));
    // The header is 921 high and each field sits 71 inside its line, so the first text is at 1440
    // + 921 + 71 = 2432 and the second line's at 2792.
    EXPECT_EQ(first->rect.topLeft(), QPointF(720 + 71, 1440 + 921 + 71));
    EXPECT_EQ(page.findText(QStringLiteral("P002"))->rect.top(), 1440 + 921 + 360 + 71);
    EXPECT_EQ(page.findText(QStringLiteral("×"))->rect.left(), 720 + 14173);

    // The vertical rules run from under the header down the available height;
    // the empty part is ruled every 360 twips above the footer.
    const double bodyTop = 1440 + 921;
    // What remains for lines after the margins, the 921 of the header and the 360 of the footer.
    const double available = rptInsd::kPageHeight - 1440 - 720 - 921 - 360;
    int verticals = 0;
    std::vector<double> horizontals;
    for (const LineItem* l : page.lines()) {
        // Exact comparison of doubles works here because the expected positions are whole twips.
        // Rules that start elsewhere, such as in the header, are not counted.
        if (l->line.x1() == l->line.x2() && l->line.y1() == bodyTop) {
            ++verticals;
            EXPECT_EQ(l->line.y2(), bodyTop + available);
            const bool outer = l->line.x1() == 720 || l->line.x1() == 720 + 15165;
            EXPECT_EQ(l->weight, outer ? 2 : 1);
        } else if (l->line.y1() == l->line.y2() && l->line.y1() > bodyTop && l->line.x1() == 720) {
            EXPECT_EQ(l->line.x2(), 720 + 15165);
            horizontals.push_back(l->line.y1());
        }
    }
    // Twelve rules enclose eleven columns: two heavy outer ones and ten light ones between.
    EXPECT_EQ(verticals, 12);
    std::sort(horizontals.begin(), horizontals.end());
    // Only whole lines count; a remainder below 360 stays unruled.
    const int rows = int(std::floor(available / 360));
    ASSERT_EQ(int(horizontals.size()), rows + 1) << "a rule under every line and the page footer's rule";
    // After sorting, the footer's rule is the last entry. It is counted above, but its position is
    // not compared.
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(horizontals[std::size_t(i)], bodyTop + 360 * (i + 1));

    QProcess probe;
    probe.start(QStringLiteral("pdftotext"), { QStringLiteral("-v") });
    // waitForFinished is also false when the program cannot be started. The layout checks above
    // have run by then, so a skip loses only the PDF part.
    if (!probe.waitForFinished(10000))
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = dir.file(QStringLiteral("insd.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(report.pages(), pdf, report.documentName, &error)) << error.toStdString();
    const QString read = pdfText(pdf);
    for (const char* t : { "利用者一覧", "平成31年02月20日", "佐藤 花子", "79", "78", "68", "H31/03/31",
             "R02/09/30", "×", "*", "要介護３", "居宅ひかり" })
        EXPECT_TRUE(read.contains(QString::fromUtf8(t))) << t << "\n" << read.toStdString();
    keepSamplePdf(pdf, QStringLiteral("rptInsd.pdf"));
}

TEST_F(RptInsdTest, ManyPatientsRunOntoMorePagesEachRuledToItsEnd)
{
    for (int i = 0; i < 40; ++i) {
        // The byte array is named so that its characters outlive the addPat call. Codes run from
        // C000 to C039.
        const QByteArray cd = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        addPat({ cd.constData(), "名", "かな", "1", "1950-01-01" });
    }
    queueAll();
    rptInsd report(*conn);
    ASSERT_TRUE(report.run());
    const int perPage = int(std::floor((rptInsd::kPageHeight - 1440 - 720 - 921 - 360) / 360));
    // Integer division rounded up: if 23 lines fit, (40 + 22) / 23 gives 2 pages.
    ASSERT_EQ(report.pages().count(), (40 + perPage - 1) / perPage);
    int lines = 0;
    for (const Page& p : report.pages()) {
        EXPECT_NE(p.findText(QStringLiteral("利用者一覧")), nullptr) << "every page has its header";
        // Only the patient codes start with a C, so this counts printed lines over all pages.
        for (const QString& t : p.textList())
            lines += t.startsWith(u'C') ? 1 : 0;
    }
    EXPECT_EQ(lines, 40);
}

TEST_F(RptInsdTest, WithoutAPrinterDriverThePagesLayOutOnA4LandscapeAllTheSame)
{
    // An empty list means no printer at all. The run must still succeed, with a user-defined paper
    // size and no device name.
    setInstalledPrintersForTests(QStringList());
    addPat({ "P001", "佐藤 花子", "さとう" });
    queueAll();
    rptInsd report(*conn);
    ASSERT_TRUE(report.run());
    EXPECT_TRUE(displayed.isEmpty()) << "the missing driver is kept back";
    EXPECT_EQ(report.printer().paperSize, PaperUser);
    EXPECT_TRUE(report.printer().deviceName.isEmpty());
    ASSERT_EQ(report.pages().count(), 1);
    EXPECT_TRUE(report.pages()[0].isLandscape());
    EXPECT_NE(report.pages()[0].findText(QStringLiteral("P001")), nullptr);
}

TEST_F(RptInsdTest, AQueueThatCannotBeReadEndsTheRunWithItsReason)
{
    // Without its table the queue cannot be opened, so run() returns false and leaves the reason
    // in failure().
    exec(QStringLiteral("DROP TABLE w_print_queue"));
    rptInsd report(*conn);
    EXPECT_FALSE(report.run());
    EXPECT_FALSE(report.failure().isEmpty());
    EXPECT_TRUE(displayed.isEmpty()) << "the caller tells the user";
}
