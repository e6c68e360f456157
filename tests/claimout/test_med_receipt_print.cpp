// The receipt print of medical home nursing: the pages of a receipt with
// more than ten lines, the kinds and date modes, the name, the tax note, the
// print of a patient-month's stored receipts, and the hub's receipt run with
// its report states. Pages are read back from a PDF with pdftotext.

#include "claimout/MedReceiptPageRun.h"
#include "claimout/ReportStates.h"
#include "common/acrA4_Base_Yoko.h"
#include "db/ReportStat.h"
#include "medical/MedBillForPat.h"
#include "medical/MedBillForPatPageRun.h"
#include "medical/rptMedBillForPat.h"
#include "platform/report/Pdf.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/ClaimRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// SetUp stores this office in m_pvd. The fallback test passes another number on purpose, one that
// has no row there.
const QString kOffice = QStringLiteral("1310000001");
const QDate kMay(2024, 5, 1);

// Each test starts with two patients and one office and stores its own receipts through
// storeReceipt. The receipts are then printed, written to a PDF by pdfOf and read back as text, so
// the checks see what stands on the page and not what the page run holds in memory.
class MedReceiptPrintTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, 'P001', '山田')"));
        // This name already ends in 様. The print must not add a second one, which the test of the
        // kinds checks.
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (2, 'P002', '佐藤 様')"));
        // The one office row of these tests. It also serves receipts whose own office has no row,
        // so its name and manager are what the fallback test looks for.
        exec(
            QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_address, pvd_tel, "
                           "svc00_manager_nm) VALUES (?, '訪問看護ステーション青空', '2', '東京都港区1-2-3', "
                           "'03-1234-5678', '管理 花子')"),
            { kOffice });
    }

    // A stored receipt of the patient's month with the given lines.
    qint32 storeReceipt(qint32 pat, int insured, int hokengai, const QDate& from, const QDate& month = kMay,
        const QString& office = kOffice)
    {
        clsMedBillForPatHeaderCollection coll;
        coll.InitClass(pat, DateTime::fromDate(month), office);
        MedBillHeaderPtr r = coll.GetNewHeader();
        // The period start is given apart from the month because the tax of the lines hangs on it.
        // Callers that test a tax rule pass a start on the right side of April 2014.
        r->MBH_SeikyuuFrom = DateTime::fromDate(from);
        // The period ends on the last day of the receipt's own month, the 29th for February 2024
        // and the 31st for May.
        r->MBH_SeikyuuTo = DateTime::fromDate(QDate(month.year(), month.month(), month.daysInMonth()));
        r->MBH_Futan = QStringLiteral("3");
        r->MBH_Honnin = QStringLiteral("本人");
        r->MBH_Kubun = QStringLiteral("一般");
        // The same list is stored whatever the length of the month, so the calendar test gets it
        // for a February as well as for a May.
        r->MBH_SvcDaysList = QStringLiteral("1000000700000000000000000000001");
        r->MBH_Bikou = QStringLiteral("備考の文");
        for (int n = 1; n <= insured; ++n) {
            MedBillDetailPtr l = r->AddNewDetail(kInsuredLines);
            l->SetValues(n, false, QStringLiteral("保険項目%1").arg(n, 2, 10, QLatin1Char('0')),
                yen(1000 + n), yen(1), yen(1000 + n), false, {});
        }
        for (int n = 1; n <= hokengai; ++n) {
            MedBillDetailPtr l = r->AddNewDetail(kHokengaiLines);
            // The tax of the line is worked out from the period start: 1,050 yen give 105 for May
            // 2024 and 84 for April 2014.
            l->SetValues(n, true, QStringLiteral("保険外項目%1").arg(n), yen(1050), yen(1), yen(1050), true,
                MedBillLineTax(yen(1050), true, from, from));
        }
        // The totals are computed after both lists are filled and before the save, so the stored
        // header matches its lines.
        r->CalcKingaku(kBothLists);
        // A failed save is reported but does not stop the helper. The tests notice it again when
        // the returned id has nothing to print.
        const MedBillOutcome saved = r->SaveToDB(*conn);
        EXPECT_FALSE(saved.failed()) << saved.fault.message.toStdString();
        return r->MBH_MBID;
    }

    // Hands back the raw value and not a date, because the tests must tell a cleared issue date
    // (null) from a stored one.
    Value issueDate(qint32 mbid)
    {
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT issue_date FROM t_med_bill_header WHERE mbid=?"),
            dao::dbOpenSnapshot, 0, { mbid });
        return rs->value(0);
    }

    // Writes the pages to the test's temporary directory, hands a sample to keepSamplePdf and
    // returns the path for pdfText. Calls with the same name in one test write to the same path,
    // so a text must be read before the next call.
    QString pdfOf(const report::Pages& pages, const QString& name)
    {
        const QString pdf = tmp.filePath(name);
        QString error;
        EXPECT_TRUE(report::writePdf(pages, pdf, QStringLiteral("領収書"), &error)) << error.toStdString();
        keepSamplePdf(pdf, name);
        return pdf;
    }

    // The directory and the PDFs in it are removed when the fixture goes, after each test.
    QTemporaryDir tmp;
};

// pdftotext reads the gaps of a text as it likes; compare without blanks.
QString squeezed(QString s)
{
    // The full-width space U+3000 is named beside \s, which does not cover it in a pattern without
    // Unicode properties. Line breaks go too, so a text that pdftotext splits is still found.
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return s;
}

} // namespace

// These helpers need no database, hence the plain TEST without the fixture.
TEST(MedReceiptTexts, KindsNamesAndPages)
{
    EXPECT_EQ(MedBillPrintTitle(0), QStringLiteral("訪問看護療養費請求書兼領収書"));
    EXPECT_EQ(MedBillPrintTitle(1), QStringLiteral("訪問看護療養費請求書"));
    EXPECT_EQ(MedBillPrintTitle(2), QStringLiteral("訪問看護療養費領収書"));
    // A kind outside 0 to 2 gets the title of kind 0.
    EXPECT_EQ(MedBillPrintTitle(7), MedBillPrintTitle(0));
    struct Blank {
        int kind, mode;
        bool blank;
    };
    // Mode 1 leaves the date blank for every kind, mode 0 prints it, and mode 2 blanks it on the
    // receipt (kind 2) alone. Kind 0 in mode 2 therefore still shows its date.
    for (const Blank& b :
        { Blank { 0, 0, false }, Blank { 0, 1, true }, Blank { 0, 2, false }, Blank { 1, 1, true },
            Blank { 1, 2, false }, Blank { 2, 0, false }, Blank { 2, 1, true }, Blank { 2, 2, true } })
        EXPECT_EQ(MedBillIssueDateBlank(b.kind, b.mode), b.blank) << b.kind << "/" << b.mode;
    EXPECT_EQ(MedBillNameWithSama(QStringLiteral("山田")), QStringLiteral("山田 様"));
    EXPECT_EQ(MedBillNameWithSama(QStringLiteral("山田 様")), QStringLiteral("山田 様"));
    // The number of pages comes first and the page second, the order of the printed words.
    EXPECT_EQ(MedBillPageText(2, 1), QStringLiteral("2枚中 1枚目"));
    // A page takes ten lines and a receipt without lines still counts one page. The edges are 10
    // lines on one page, 11 on two and 21 on three.
    EXPECT_EQ(MedBillPageCount(0), 1);
    EXPECT_EQ(MedBillPageCount(10), 1);
    EXPECT_EQ(MedBillPageCount(11), 2);
    EXPECT_EQ(MedBillPageCount(21), 3);
}

TEST_F(MedReceiptPrintTest, TwelveInsuredLinesPrintOnTwoPagesWithTheTotalsOnTheFirst)
{
    const qint32 mbid = storeReceipt(1, 12, 3, QDate(2024, 5, 1));
    acrA4_Base_Yoko container;
    QString fault;
    // The answer is the number of pages and not of receipts: one receipt of twelve lines gives 2.
    ASSERT_EQ(RunMedBillReports(*conn, { mbid }, kMedBillBoth, kMedBillDated, container, &fault), 2)
        << fault.toStdString();
    EXPECT_GT(container.pages()[0].size().width(), container.pages()[0].size().height()) << "landscape";
    const QString pdf = pdfOf(container.pages(), QStringLiteral("medreceipt_two_pages.pdf"));
    // pdfText counts pages from 1, while container.pages() counts from 0.
    const QString one = squeezed(pdfText(pdf, 1));
    const QString two = squeezed(pdfText(pdf, 2));

    EXPECT_TRUE(one.contains(QStringLiteral("訪問看護療養費請求書兼領収書")));
    EXPECT_TRUE(one.contains(QStringLiteral("山田様")));
    EXPECT_TRUE(one.contains(QStringLiteral("2枚中1枚目")));
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(one.contains(QStringLiteral("保険項目%1").arg(n, 2, 10, QLatin1Char('0')))) << n;
    EXPECT_FALSE(one.contains(QStringLiteral("保険項目11")));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(one.contains(QStringLiteral("保険外項目%1").arg(n))) << n;
    // 12 insured lines of 1,001 to 1,012 yen: 12,078 yen, 30 % is 3,623.4,
    // rounded to 3,620; three taxed lines of 1,050 yen at 10 %: 105 each.
    EXPECT_TRUE(one.contains(QStringLiteral("3,620"))) << one.toStdString();
    // Three lines of 1,050 yen make 3,150, and their tax of 105 each makes 315.
    EXPECT_TRUE(one.contains(QStringLiteral("3,150")));
    EXPECT_TRUE(one.contains(QStringLiteral("315")));
    // The grand total is 3,620 for the insured share, 3,150 for the other lines and 315 tax,
    // together 7,085.
    EXPECT_TRUE(one.contains(QStringLiteral("7,085")));
    // The share comes from MBH_Futan, stored as 3, and is the 30 % used in the sum above.
    EXPECT_TRUE(one.contains(QStringLiteral("3割")));
    EXPECT_TRUE(one.contains(QStringLiteral("領収印")));
    EXPECT_TRUE(one.contains(QStringLiteral("訪問看護ステーション青空")));
    EXPECT_TRUE(one.contains(QStringLiteral("消費税が反映されています")));

    EXPECT_TRUE(two.contains(QStringLiteral("2枚中2枚目")));
    EXPECT_TRUE(two.contains(QStringLiteral("保険項目11")));
    EXPECT_TRUE(two.contains(QStringLiteral("保険項目12")));
    EXPECT_FALSE(two.contains(QStringLiteral("保険項目10")));
    // The three lines outside the insurance fit on the first page, so the second page carries on
    // the insured list alone.
    EXPECT_FALSE(two.contains(QStringLiteral("保険外項目")));
    EXPECT_FALSE(two.contains(QStringLiteral("7,085"))) << "the totals print on the first page only";
}

TEST_F(MedReceiptPrintTest, ATaxedLineOfAPeriodFromApril2014PrintsItsTaxAndTheNote)
{
    // The first day of April 2014 is the edge of the rule: a period starting on it already shows
    // the tax and the note.
    const qint32 mbid = storeReceipt(1, 0, 1, QDate(2014, 4, 1), QDate(2014, 4, 1));
    acrA4_Base_Yoko container;
    ASSERT_EQ(RunMedBillReports(*conn, { mbid }, 0, 0, container), 1);
    const QString text = pdfText(pdfOf(container.pages(), QStringLiteral("medreceipt_tax2014.pdf")));
    // The text is compared with its blanks here, because the order of the columns matters: price,
    // quantity, amount, tax mark and tax. At 8 % the 1,050 yen carry 84, which makes 1,134 with
    // tax.
    EXPECT_TRUE(text.contains(QStringLiteral("1,050 1 1,050 ○ 84"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(消費税額) 84")));
    EXPECT_TRUE(text.contains(QStringLiteral("1,134")));
    EXPECT_TRUE(squeezed(text).contains(QStringLiteral("消費税が反映されています")));
}

TEST_F(MedReceiptPrintTest, EachKindPrintsItsTitleWordingAndIssueDate)
{
    // Patient 2 is used for the name that already ends in 様, and a period of 2013 for the missing
    // tax note.
    const qint32 mbid = storeReceipt(2, 1, 0, QDate(2013, 5, 1), QDate(2013, 5, 1));
    // The date is written straight into the header because RunMedBillReports prints the stored
    // one; filling a missing date is the work of PrintMedBillsToCanvas.
    exec(QStringLiteral("UPDATE t_med_bill_header SET issue_date=? WHERE mbid=?"),
        { Value(day(2013, 6, 10)), mbid });
    struct Case {
        int kind, mode;
        const char* title;
        const char* total;
        bool dated;
    };
    // The cases pair each kind with a mode that dates it and one that does not. Mode 2 stands on
    // both sides: it dates the bill of kind 1 and leaves the receipt of kind 2 blank.
    const Case cases[] = {
        { 0, 0, "訪問看護療養費請求書兼領収書", "領収額合計", true },
        { 0, 1, "訪問看護療養費請求書兼領収書", "領収額合計", false },
        { 1, 2, "訪問看護療養費請求書", "請求額合計", true },
        { 1, 1, "訪問看護療養費請求書", "請求額合計", false },
        { 2, 2, "訪問看護療養費領収書", "領収額合計", false },
        { 2, 0, "訪問看護療養費領収書", "領収額合計", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 mode %2").arg(c.kind).arg(c.mode).toStdString());
        // A new container for each case, so that page 1 of the PDF belongs to this kind and mode.
        acrA4_Base_Yoko container;
        ASSERT_EQ(RunMedBillReports(*conn, { mbid }, c.kind, c.mode, container), 1);
        const QString text = squeezed(pdfText(pdfOf(
            container.pages(), QStringLiteral("medreceipt_kind%1_mode%2.pdf").arg(c.kind).arg(c.mode))));
        // The title of kind 1 is also the beginning of the title of kind 0, so the total wording
        // and the seal below are what tell the two apart.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title)));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.total)));
        EXPECT_EQ(text.contains(QStringLiteral("平成25年6月10日")), c.dated);
        // An undated print keeps the label and the empty year, month and day for writing by hand.
        // Squeezed, they stand next to each other.
        EXPECT_EQ(text.contains(QStringLiteral("発行日年月日")), !c.dated) << text.toStdString();
        // The seal box belongs to a receipt, so the pure bill goes without it.
        EXPECT_EQ(text.contains(QStringLiteral("領収印")), c.kind != 1);
        EXPECT_TRUE(text.contains(QStringLiteral("佐藤様")));
        EXPECT_FALSE(text.contains(QStringLiteral("様様")));
        EXPECT_FALSE(text.contains(QStringLiteral("消費税が反映されています")))
            << "a period before April 2014";
    }
}

TEST_F(MedReceiptPrintTest, AReceiptOfAnOfficeWithoutRowPrintsTheOwnStation)
{
    // The number has no row in m_pvd, so the name and the manager can come only from the station
    // stored in SetUp.
    const qint32 mbid = storeReceipt(1, 1, 0, QDate(2024, 5, 1), kMay, QStringLiteral("9999999999"));
    acrA4_Base_Yoko container;
    ASSERT_EQ(RunMedBillReports(*conn, { mbid }, 0, 0, container), 1);
    const QString text
        = squeezed(pdfText(pdfOf(container.pages(), QStringLiteral("medreceipt_station.pdf"))));
    EXPECT_TRUE(text.contains(QStringLiteral("訪問看護ステーション青空")));
    EXPECT_TRUE(text.contains(QStringLiteral("管理花子")));
}

TEST_F(MedReceiptPrintTest, ThePrintOfAPatientMonthSkipsReceiptsWithoutLinesAndKeepsTheIssueDate)
{
    const qint32 withLines = storeReceipt(1, 2, 1, QDate(2024, 5, 1));
    // A second receipt of the month without lines: stored by hand, as a
    // save leaves a receipt without lines out.
    exec(
        QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no, pat_nm) VALUES (1, ?, ?, "
                       "'99', '山田')"),
        { Value(DateTime::fromDate(kMay)), kOffice });
    const DateTime now = DateTime::fromDateTime(QDate(2024, 6, 3), QTime(9, 30));

    acrA4_Base_Yoko container;
    MedBillCanvasResult r
        = PrintMedBillsToCanvas(ClaimRun(), 1, kMay, kOffice, container, 0, kMedBillDated, now);
    ASSERT_FALSE(r.failed()) << r.fault.message.toStdString();
    EXPECT_TRUE(r.printed);
    // One page for two stored headers: the one without lines was passed over.
    EXPECT_EQ(container.pages().count(), 1);
    ASSERT_TRUE(issueDate(withLines).isDate());
    EXPECT_EQ(issueDate(withLines).toDate()->date(), now.date()) << "a missing issue date is filled";
    EXPECT_TRUE(squeezed(pdfText(pdfOf(container.pages(), QStringLiteral("medreceipt_dated.pdf"))))
                    .contains(QStringLiteral("令和6年6月3日")));

    // Mode 1 clears the stored date; mode 2 fills it again.
    r = PrintMedBillsToCanvas(ClaimRun(), 1, kMay, kOffice, container, 0, kMedBillNoDate, now);
    // The container is used again and keeps its earlier pages, so these calls are judged by the
    // result and the stored date and not by a page count.
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(issueDate(withLines).isNull());
    // Kind 1 in mode 2 is a dated bill, so the date that mode 1 cleared is filled from now again.
    r = PrintMedBillsToCanvas(ClaimRun(), 1, kMay, kOffice, container, 1, kMedBillNoDateOnReceipt, now);
    EXPECT_TRUE(issueDate(withLines).isDate());

    // No receipts of the month, or no patient: nothing, and nothing created.
    const int pages = container.pages().count();
    // A month without receipts is not a failure: both printed and failed() stay false.
    r = PrintMedBillsToCanvas(ClaimRun(), 1, QDate(2024, 4, 1), kOffice, container, 0, 0, now);
    EXPECT_FALSE(r.printed);
    EXPECT_FALSE(r.failed());
    // No patient 5 exists. That is told apart from an empty month by patientMissing.
    r = PrintMedBillsToCanvas(ClaimRun(), 5, kMay, kOffice, container, 0, 0, now);
    EXPECT_FALSE(r.printed);
    EXPECT_TRUE(r.patientMissing);
    EXPECT_EQ(container.pages().count(), pages);
    // Still the two headers from the start of the test, so looking up a month without receipts
    // stored no new one.
    auto count = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header"));
    EXPECT_EQ(count->value(0).toInt(), 2);
}

TEST_F(MedReceiptPrintTest, TheHubRunPrintsEachKindAndMovesMedInsdOnlyForItsRows)
{
    storeReceipt(1, 12, 3, QDate(2024, 5, 1));
    storeReceipt(2, 1, 0, QDate(2024, 5, 1));
    const DateTime now = DateTime::fromDateTime(QDate(2024, 6, 3), QTime(9, 30));
    using namespace tvn::claimout;

    // Separate bill and receipt: patient 1's two pages twice, patient 2's page twice.
    acrA4_Base_Yoko container;
    // With separate documents the pages come patient by patient, the bill before the receipt: 2 +
    // 2 pages for patient 1 and 1 + 1 for patient 2, six in all.
    PrintRunResult run = PrintMedReceipts({ { 1, 1, kMay }, { 2, 2, kMay } }, true, 2, container, now);
    ASSERT_EQ(run.end, PrintRunEnd::Built) << run.fault.message.toStdString();
    EXPECT_EQ(run.doneRows, (QList<int> { 1, 2 }));
    ASSERT_EQ(container.pages().count(), 6);
    const QString pdf = pdfOf(container.pages(), QStringLiteral("medreceipt_hub.pdf"));
    const QString titles[] = { QStringLiteral("訪問看護療養費請求書"), QStringLiteral("訪問看護療養費請求書"),
        QStringLiteral("訪問看護療養費領収書"), QStringLiteral("訪問看護療養費領収書"),
        QStringLiteral("訪問看護療養費請求書"), QStringLiteral("訪問看護療養費領収書") };
    for (int p = 1; p <= 6; ++p) {
        const QString text = squeezed(pdfText(pdf, p));
        EXPECT_TRUE(text.contains(titles[p - 1])) << p;
        // Needed beside the title check, as the title of the combined document begins with that of
        // the bill.
        EXPECT_FALSE(text.contains(QStringLiteral("兼領収書"))) << p;
    }
    // Mode 2: the bill dated, the receipt blank.
    EXPECT_TRUE(squeezed(pdfText(pdf, 1)).contains(QStringLiteral("令和6年6月3日")));
    // Page 3 is the first page of patient 1's receipt, after the two pages of the bill.
    EXPECT_FALSE(squeezed(pdfText(pdf, 3)).contains(QStringLiteral("令和6年6月3日")));

    // Building the pages moves the state to 2. It becomes 3 when FixReportStat is called with true
    // and the rows that the run moved.
    EXPECT_EQ(HighestReportStat(*conn, 1, kMay, db::kReportMedInsd), 2);
    EXPECT_EQ(HighestReportStat(*conn, 2, kMay, db::kReportMedInsd), 2);
    EXPECT_EQ(run.moved.size(), 2);
    ASSERT_FALSE(FixReportStat(true, run.moved).isFault());
    EXPECT_EQ(HighestReportStat(*conn, 1, kMay, db::kReportMedInsd), 3);

    // One document a patient in kind 0; a month without receipts prints
    // nothing and puts its state back.
    acrA4_Base_Yoko single;
    run = PrintMedReceipts({ { 1, 1, kMay } }, false, 0, single, now);
    ASSERT_EQ(run.end, PrintRunEnd::Built);
    EXPECT_EQ(single.pages().count(), 2);
    EXPECT_TRUE(squeezed(pdfText(pdfOf(single.pages(), QStringLiteral("medreceipt_hub_both.pdf")), 1))
                    .contains(QStringLiteral("訪問看護療養費請求書兼領収書")));
    // With false the moved rows return to the state they had before this run. That is 3 from the
    // first run, not the 2 set while printing.
    ASSERT_FALSE(FixReportStat(false, run.moved).isFault());
    EXPECT_EQ(HighestReportStat(*conn, 1, kMay, db::kReportMedInsd), 3) << "a refused run goes back";

    acrA4_Base_Yoko none;
    run = PrintMedReceipts({ { 1, 1, QDate(2024, 4, 1) } }, false, 0, none, now);
    EXPECT_EQ(run.end, PrintRunEnd::NothingBuilt);
    EXPECT_EQ(none.pages().count(), 0);
    // A month that printed nothing must not look printed, so no state above 0 may remain.
    EXPECT_LE(HighestReportStat(*conn, 1, QDate(2024, 4, 1), db::kReportMedInsd), 0);
}

TEST_F(MedReceiptPrintTest, AFailedPrintFailsTheHubRunAndKeepsNothingOfIt)
{
    const qint32 first = storeReceipt(1, 1, 0, QDate(2024, 5, 1));
    storeReceipt(2, 1, 0, QDate(2024, 5, 1));
    // Storing patient 2's filled issue date fails.
    exec(QStringLiteral("CREATE TRIGGER no_issue BEFORE UPDATE ON t_med_bill_header WHEN NEW.pat_id = 2 "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused'); END"));
    // Patient 1 is printed first and gets an issue date before the trigger stops patient 2. The
    // checks below show that this finished part is undone as well.
    acrA4_Base_Yoko container;
    const claimout::PrintRunResult run = claimout::PrintMedReceipts(
        { { 1, 1, kMay }, { 2, 2, kMay } }, false, 0, container, DateTime::fromDate(QDate(2024, 6, 3)));
    EXPECT_EQ(run.end, claimout::PrintRunEnd::Failed);
    EXPECT_TRUE(run.fault.message.startsWith(claimout::kPrintFailed));
    EXPECT_TRUE(run.moved.isEmpty());
    // The container was empty before the run and is empty again, without the page of patient 1.
    EXPECT_EQ(container.pages().count(), 0);
    EXPECT_TRUE(issueDate(first).isNull()) << "patient 1's filled date went back with the run";
    EXPECT_LE(claimout::HighestReportStat(*conn, 1, kMay, db::kReportMedInsd), 0);
}

TEST_F(MedReceiptPrintTest, TheCalendarDrawsTheDaysOfTheMonthOnly)
{
    struct Case {
        QDate month;
        const char* lastRow;
    };
    // The rows hold seven days counted from the 1st and do not follow the weekdays. A month of 28
    // days ends with a full fourth row, and the 29th opens a fifth.
    for (const Case& c :
        { Case { QDate(2023, 2, 1), "22 23 24 25 26 27 28" }, Case { QDate(2024, 2, 1), "29" },
            Case { QDate(2024, 4, 1), "29 30" }, Case { QDate(2024, 5, 1), "29 30 31" } }) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        const qint32 mbid = storeReceipt(1, 1, 0, c.month, c.month);
        acrA4_Base_Yoko container;
        ASSERT_EQ(RunMedBillReports(*conn, { mbid }, 0, 0, container), 1);
        // Read with its blanks, which part the day numbers. The calendar is the last text on the
        // page, so the end of the text is its last row.
        const QString text = pdfText(pdfOf(container.pages(), QStringLiteral("medreceipt_days.pdf")));
        EXPECT_TRUE(text.trimmed().endsWith(QString::fromLatin1(c.lastRow))) << text.right(60).toStdString();
    }
}
