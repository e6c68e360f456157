// The patients' bills and receipts: the paged row lists, the options kept in
// the settings file, a patient's rows built from the claim data and the bill
// editor's lines, and the pages laid out from the print queue (bill, receipt
// or both, page marks, sums, skipped patients, date lines), read back from a
// PDF with pdftotext; and the queue of a patient-bill run.

#include "claimout/InsdBill.h"
#include "claimout/InsdBillRun.h"
#include "claimout/rptInsdBill.h"
#include "common/acrA4_Base.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/report/Pdf.h"
#include "platform/types/DateTime.h"
#include "svccode/modSvcCdConverter.h"
#include "tests/claimout/StatementFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tvn;
using namespace tvn::claimout;
using namespace tvn::report;
using tvn::test::kStatementMonth;
using tvn::test::OWN;
using tvn::test::text;

namespace {

// Walks one list through its states: empty, filled, at chosen rows and past the end. The empty
// list must answer each getter with a harmless default, because callers may ask before they have
// checked for rows.
TEST(InsdBillRows, PagesAndCurrentRowOfAList)
{
    // With three rows to a page, the seven rows added below fall into pages of 3, 3 and 1, so the
    // rows at index 0, 3 and 6 open pages 1, 2 and 3.
    clsInsdBillRowCollection list;
    list.Init(3);
    EXPECT_FALSE(list.MoveFirst()) << "an empty list";
    EXPECT_TRUE(list.Eof());
    EXPECT_EQ(list.GetTotalPageCount(), 0);
    // Without a current row the page number is -1, which cannot be mistaken for a real page, as
    // these count from 1.
    EXPECT_EQ(list.GetPageNo(), -1);
    EXPECT_EQ(list.SName(), QString());
    EXPECT_TRUE(list.Riyouryou().isNull());

    // Row 4 gets a null amount, so the sum is 100 + 200 + 300 + 500 + 600 + 700 = 2400 instead of
    // 2800, while the row itself still counts for the paging.
    for (int i = 1; i <= 7; ++i)
        list.AddItem(
            QStringLiteral("行%1").arg(i), i, Value(), i == 4 ? Value() : Value(Currency::fromInt(i * 100)));
    EXPECT_EQ(list.GetTotalPageCount(), 3);
    EXPECT_EQ(list.Syoukei(), Currency::fromInt(2400)) << "a null amount adds nothing";
    const struct {
        int index, page;
        bool firstInPage, first;
    } cases[]
        = { { 0, 1, true, true }, { 1, 1, false, false }, { 3, 2, true, false }, { 6, 3, true, false } };
    // The two moves answer in opposite senses: MoveFirst returns true when there is a row to stand
    // on, MoveNext returns true when it has run past the last one. A loop that treats them alike
    // stops at once or never starts.
    for (const auto& c : cases) {
        ASSERT_TRUE(list.MoveFirst());
        for (int i = 0; i < c.index; ++i)
            EXPECT_FALSE(list.MoveNext());
        EXPECT_EQ(list.GetPageNo(), c.page) << c.index;
        EXPECT_EQ(list.IsFirstRowInPage(), c.firstInPage) << c.index;
        EXPECT_EQ(list.IsFirstRow(), c.first) << c.index;
        EXPECT_EQ(list.SName(), QStringLiteral("行%1").arg(c.index + 1));
    }
    // The last case left the list on index 6, the seventh and last row, so these checks depend on
    // that case staying last in the table.
    EXPECT_TRUE(list.MoveNext()) << "past the last row";
    EXPECT_TRUE(list.Eof());
    EXPECT_TRUE(list.MoveNext()) << "stays at the end";
    EXPECT_FALSE(list.IsFirstRowInPage());
}

// Gives each test its own temporary folder, so a settings file written by one test is never seen
// by the next. The file does not exist until write or a save creates it.
class InsdBillSettings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("tavenna.ini")); }
    void write(const QByteArray& text)
    {
        QFile f(ini());
        // A failed assertion here leaves only this helper and not the calling test, which then
        // goes on and fails at its own comparison.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Reads the raw bytes back, so that a test can check the exact spelling of the entries and not
    // just what the loader makes of them. A file that cannot be opened reads as empty.
    QByteArray file() const
    {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(InsdBillSettings, MissingKeysGiveBillWithSums)
{
    // The first load runs before any file exists, so a missing file, and below a key with an empty
    // value, both give kind 0 with sums and the other two flags off. The fields are kind, sums,
    // deduction and print-all, in that order.
    EXPECT_EQ(LoadInsdBillChoice(ini()), (InsdBillChoice { 0, true, false, false }));
    write("[tvn]\nInsdBillType=\n");
    EXPECT_EQ(LoadInsdBillChoice(ini()), (InsdBillChoice { 0, true, false, false })) << "an empty value";
}

TEST_F(InsdBillSettings, ValuesAsTheOlderProgramWroteThem)
{
    // InsdBillType packs two choices into one number: 0 to 2 is the kind without sums, and 4 more
    // means with sums. So 5 is kind 1 with sums and 6 is kind 2 with sums. 7 would be kind 3,
    // which does not exist, and gives kind -1 while the sums stay on. Text that is no number reads
    // as 0, so unlike a missing value it turns the sums off.
    const struct {
        const char* file;
        InsdBillChoice choice;
    } cases[] = {
        { "[tvn]\nInsdBillType= 0\n", { 0, false, false, false } },
        { "[tvn]\nInsdBillType= 5\nIryouhikoujo= 1\n", { 1, true, true, false } },
        { "[tvn]\nInsdBillType= 2\nInsdBillPrintAllTaishousha= 1\n", { 2, false, false, true } },
        { "[tvn]\nInsdBillType=6\nIryouhikoujo=0\n", { 2, true, false, false } },
        { "InsdBillType 1\n", { 1, false, false, false } }, // the old one-line form
        { "[tvn]\nInsdBillType= 7\n", { -1, true, false, false } }, // no kind of the dialog
        { "[tvn]\nInsdBillType=abc\n", { 0, false, false, false } },
    };
    // Each case overwrites the whole file, so no key of an earlier case is left to influence the
    // next one.
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(LoadInsdBillChoice(ini()), c.choice) << c.file;
    }
}

TEST_F(InsdBillSettings, ChoicesRoundTripThroughTheFile)
{
    for (int kind = 0; kind < 3; ++kind)
        for (int flags = 0; flags < 8; ++flags) {
            // The three bits of the counter switch the three flags, so 3 kinds times 8 flag sets
            // cover all 24 choices. For example, flags 5 gives sums and print-all without the
            // deduction.
            const InsdBillChoice c { kind, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0 };
            ASSERT_TRUE(SaveInsdBillChoice(ini(), c));
            EXPECT_EQ(LoadInsdBillChoice(ini()), c) << kind << " " << flags;
        }
    // A round trip alone would also pass if saving and loading changed their format together, so
    // the written text is pinned as well: kind 1 with sums is stored as 5, and a blank stands
    // between the equals sign and the number.
    ASSERT_TRUE(SaveInsdBillChoice(ini(), { 1, true, true, false }));
    const QByteArray text = file();
    EXPECT_TRUE(text.contains("InsdBillType= 5")) << text.constData();
    EXPECT_TRUE(text.contains("Iryouhikoujo= 1")) << text.constData();
    EXPECT_TRUE(text.contains("InsdBillPrintAllTaishousha= 0")) << text.constData();
}

TEST(InsdBillOptionsTest, PrintAndClose)
{
    // The print-all flag arrives inverted: asking for all patients clears skipNoCharge. A receipt
    // date that was not given stays empty here and is turned into a blank date line only when the
    // text is made.
    const InsdBillOptions o = InsdBillOptionsOf({ 2, true, false, true }, QDate(2026, 12, 1), std::nullopt);
    EXPECT_EQ(o.printKind, kInsdBillBoth);
    EXPECT_TRUE(o.printSums);
    EXPECT_FALSE(o.printDeduction);
    EXPECT_FALSE(o.skipNoCharge);
    EXPECT_EQ(o.billDate, QDate(2026, 12, 1));
    EXPECT_FALSE(o.receiptDate);
    EXPECT_TRUE(o.prints());
    // Closing the dialog is expressed as a print kind of its own, so callers can pass the options
    // on and test prints() instead of handling a separate cancel result.
    const InsdBillOptions closed = ClosedInsdBillOptions();
    EXPECT_EQ(closed.printKind, kInsdBillClosed);
    EXPECT_FALSE(closed.prints());
}

// A given date is written in the era it falls in, whatever today is. A missing date leaves gaps to
// be filled in by hand, and only then does today decide which era name is printed.
TEST(InsdBillTexts, DatesInTheirEraAndBlankLinesInTodays)
{
    const QDate today(2026, 12, 14);
    EXPECT_EQ(InsdBillDateText(QDate(2026, 12, 1), today), QStringLiteral("令和 08 年 12 月 01 日"));
    // 30 April 2019 is the last day of Heisei and 1 May 2019 the first of Reiwa, so these dates
    // and the month checks below sit on both sides of the change.
    EXPECT_EQ(InsdBillDateText(QDate(2019, 4, 30), today), QStringLiteral("平成 31 年 04 月 30 日"));
    EXPECT_EQ(InsdBillDateText(std::nullopt, today), QStringLiteral("令和    年    月    日"));
    EXPECT_EQ(InsdBillDateText(std::nullopt, QDate(2018, 1, 1)), QStringLiteral("平成    年    月    日"));
    // The spacing after the label differs by case: two ordinary blanks before a blank date, two
    // full-width ones before a real date. The comparison is exact, so an edit that unifies them
    // fails here.
    EXPECT_EQ(
        InsdBillReceiptDateText(std::nullopt, today), QStringLiteral("領収年月日  令和    年    月    日"));
    EXPECT_EQ(InsdBillReceiptDateText(QDate(2026, 12, 2), today),
        QStringLiteral("領収年月日　　令和 08 年 12 月 02 日"));
    EXPECT_EQ(InsdBillMonthEra(QDate(2019, 4, 1)), QStringLiteral("平成"));
    EXPECT_EQ(InsdBillMonthEra(QDate(2019, 5, 1)), QStringLiteral("令和"));
    // A document of one page carries no mark at all, so the text is empty and not 1/1.
    EXPECT_EQ(InsdBillPageMark(1, 1), QString());
    EXPECT_EQ(InsdBillPageMark(2, 3), QStringLiteral("2/3"));
    EXPECT_EQ(InsdBillAmountText(Currency::fromInt(12345)), QStringLiteral("12,345"));
    EXPECT_EQ(InsdBillAmountText(std::nullopt), QString());
    EXPECT_EQ(InsdBillYenText(Currency::fromInt(1234)), QStringLiteral("1,234 円"));
    EXPECT_EQ(InsdBillYenText(Currency::fromInt(-1234)), QStringLiteral("-1,234 円"));
    EXPECT_EQ(InsdBillYenText(Currency()), QString());
}

// Claim totals, lines and bill lines of the statement month at OWN.
class InsdBillTest : public test::StatementTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the update below changes an office row that must
        // already exist.
        StatementTest::SetUp();
        // The setting lives in the shared program context, so it is set anew before every test,
        // also after one that switched it off.
        db::programContext().settings.PrintFurikomisakiwaku = true;
        exec(QStringLiteral("UPDATE m_pvd SET pvd_address = '東京都新宿区西新宿1-1', pvd_tel = "
                            "'03-1234-5678', svc00_manager_nm = '管理太郎', bankname = 'みどり銀行', "
                            "branchname = '新宿支店', accounttype = '普通', accountnumber = '1234567', "
                            "accountname = 'ホウモンカンゴ' WHERE pvd_no = ?"),
            { OWN });
    }

    // A service type's totals: the patient's share, units within and beyond
    // the limit and the insured units at 10.72 yen; public shares slot k
    // (pub<k>_share + pub<k>_d_share) when given.
    void sum(qint32 pat, const char* type, int patShare, int wi = 0, int wo = 0, int ins = 0,
        std::array<int, 3> pubShares = {}, const char* formId = "2")
    {
        // Slot 1 is split over two columns, the given amount less 1 and then 1, so a reader that
        // forgets the second column comes out one yen short: 301 is stored as 300 and 1. The
        // default of 0 is stored as -1 and 1, which again adds up to nothing.
        exec(QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, wi_lm_pts, "
                            "wo_lm_pts, ins_pts, ins_unit_price, pat_share, ins_d_share, pub1_share, "
                            "pub2_share, pub3_share, pub1_d_share) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 10.72, ?, "
                            "NULL, ?, ?, ?, ?)"),
            { pat, OWN, month(), text(type), text(formId), wi, wo, ins, patShare, pubShares[0] - 1,
                pubShares[1], pubShares[2], 1 });
    }
    void line(qint32 pat, const char* code, int pts, int times)
    {
        // The service type is taken from the first two characters of the code, so 131111 is filed
        // under 13 and belongs to the totals that sum() writes for that type.
        exec(QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, "
                            "form_id) VALUES (?, ?, ?, ?, ?, ?, ?, '2')"),
            { pat, OWN, month(), QString::fromLatin1(code).left(2), text(code), pts, times });
    }
    void billLine(const char* table, qint32 pat, int lineNo, const char* item, const Value& amount)
    {
        // A table name cannot be bound as a parameter, so it is put into the statement text, and
        // the values are bound. Line numbers from 1 up are printed rows; -1, -2 and -3 hold the
        // consumption tax amount, the deductible medical amount and, in the item name, the care
        // office.
        exec(QStringLiteral("INSERT INTO %1 (pat_id, pvd_no, ym, line_no, item_name, amount) VALUES (?, ?, "
                            "?, ?, ?, ?)")
                 .arg(QLatin1String(table)),
            { pat, OWN, month(), lineNo, text(item), amount });
    }
    void queue(qint32 pat, const QString& pvd = OWN)
    {
        exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
            { pat, month(), pvd });
    }
    void pubKind(int no, const char* name)
    {
        // The old entry is removed first, because the master may already hold this kind and the
        // test needs its own name to be the one found.
        exec(QStringLiteral("DELETE FROM m_pub_exp WHERE ins_type = '1' AND pub_exp_no = ?"), { no });
        exec(QStringLiteral("INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_nm) VALUES ('1', ?, ?)"),
            { no, text(name) });
    }
    static Value yen(int n) { return Value(Currency::fromInt(n)); }

    // The texts of the list rows as "text|units|count|amount".
    static QStringList rowsOf(clsInsdBillRowCollection list)
    {
        // The list is taken by value because walking it moves its current row, and the callers
        // pass lists of a const patient. A null amount becomes an empty last field, which keeps it
        // apart from an amount of 0.
        QStringList out;
        if (!list.MoveFirst())
            return out;
        for (; !list.Eof(); list.MoveNext())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(list.SName(), list.TaniSuu().toString(), list.Kaisuu().toString(),
                           list.Riyouryou().isNull() ? QString() : list.Riyouryou().toCurrency().toString());
        return out;
    }

    InsdBillPatient build(qint32 pat) { return InsdBillReader(*conn).read(pat, OWN, kStatementMonth); }

    // Runs the design into a container.
    int runPages(const InsdBillOptions& o, acrA4_Base& container, QString* fault = nullptr)
    {
        // The result is the number of pages laid out, 0 when there was nothing to print and -1
        // when the run failed, in which case the fault holds the message.
        return RunInsdBillReports(o, container, fault);
    }

    static InsdBillOptions options(int kind, bool sums = true, bool printAll = false, bool deduction = false)
    {
        // Mind the order: this helper takes print-all before the deduction, while the choice it
        // fills takes the deduction first. The bill date and receipt date differ, so a test can
        // tell which of the two a page used.
        return InsdBillOptionsOf({ kind, sums, deduction, printAll }, QDate(2020, 7, 10), QDate(2020, 7, 15));
    }

    // The texts of a page without blanks, empty ones left out.
    static QStringList texts(const Page& page)
    {
        QStringList out;
        for (const TextItem* t : page.texts()) {
            QString s = t->text;
            // The full-width blank U+3000 is named explicitly, because without Unicode properties
            // the whitespace class of the expression covers only the ASCII blanks.
            s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
            if (!s.isEmpty())
                out << s;
        }
        return out;
    }
    // The text must equal a whole item of the page, not a part of one, and must be given without
    // blanks. So a search for 300 is not met by an item reading 4,300.
    static bool has(const Page& page, const QString& text) { return texts(page).contains(text); }
};

TEST_F(InsdBillTest, ServiceRowsTypeSharesAndUnitsOverTheLimit)
{
    addPatient(1, "0000000001", 90);
    line(1, "131111", 400, 2);
    line(1, "132111", 800, 1);
    // 1000 units within and 50 beyond the limit make 1050, of which 1046 are insured, so 4 units
    // are left for the patient to pay in full.
    sum(1, "13", 1500, 1000, 50, 1046);
    const InsdBillPatient p = build(1);
    const QStringList rows = rowsOf(p.lists[0]);
    // The size is asserted, not just expected, since the lines below index the rows and would read
    // outside the list if it were short.
    ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|400|2|"))) << rows[0].toStdString();
    EXPECT_FALSE(rows[0].startsWith(u'|')) << "the line is named";
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("|800|1|")));
    EXPECT_EQ(rows[2], QStringLiteral("訪問看護|||1500"));
    EXPECT_EQ(rows[3], QStringLiteral("訪問看護 限度額超過分|||42"))
        << "4 units at 10.72 yen: 42.88, truncated";
    // 1500 for the share and 42 for the units over the limit. The service lines carry units and
    // counts but no amount, so they do not add to the sum.
    EXPECT_EQ(p.syoukei[0], Currency::fromInt(1542));
    EXPECT_EQ(p.goukei, Currency::fromInt(1542));
    EXPECT_EQ(p.PageCount(), 1);
}

TEST_F(InsdBillTest, EditorLinesPublicSharesAndTotals)
{
    addPatient(2, "0000000002", 90);
    // The public share sits in slot 1 and so does the kind that addBase registers; the row's name
    // and amount come together only through that shared slot number.
    sum(2, "13", 1000, 0, 0, 0, { 301, 0, 0 });
    addBase(2, "2", { 100 }); // slot 1: kind 11
    pubKind(11, "難病医療");
    billLine("t_bill_cover_all", 2, 1, "おむつ代", yen(500));
    billLine("t_bill_cover_all", 2, 2, "記載のみ", Value());
    billLine("t_bill_cover_all", 2, -1, "", yen(40));
    billLine("t_bill_cover_all", 2, -2, "", yen(1200));
    billLine("t_bill_cover_all", 2, -3, "居宅介護支援ひまわり", Value());
    billLine("t_bill_for_pat", 2, 1, "交通費", yen(300));
    billLine("t_bill_for_pat", 2, 2, "その他", Value());

    const InsdBillPatient p = build(2);
    EXPECT_EQ(
        rowsOf(p.lists[1]), (QStringList { QStringLiteral("おむつ代|||500"), QStringLiteral("記載のみ|||") }))
        << "the special lines print nowhere as rows";
    EXPECT_EQ(rowsOf(p.lists[2]), QStringList { QStringLiteral("難病医療|||301") });
    EXPECT_EQ(
        rowsOf(p.lists[3]), (QStringList { QStringLiteral("交通費|||300"), QStringLiteral("その他|||") }));
    EXPECT_EQ(p.syoukei[1], Currency::fromInt(500));
    EXPECT_EQ(p.syoukei[2], Currency::fromInt(301));
    EXPECT_EQ(p.syoukei[3], Currency::fromInt(300));
    // 1000 for the service, 500 and 300 for the editor's lines and 301 for the public share. The
    // 40 and the 1200 of the special lines are shown apart and do not enter the total.
    EXPECT_EQ(p.goukei, Currency::fromInt(2101));
    EXPECT_EQ(p.shouhizei, Currency::fromInt(40));
    EXPECT_EQ(p.iryouhikoujo, Currency::fromInt(1200));
    EXPECT_EQ(p.kyotakujigyousho, QStringLiteral("居宅介護支援ひまわり"));
}

TEST_F(InsdBillTest, StationKindsAboveTenThousandPrintInOrder)
{
    addPatient(3, "0000000003", 90);
    // Slot 1 holds 201 for kind 10002 and slot 2 holds 101 for kind 12. Printing in slot order
    // would put 201 first, so the expected order shows that the kind decides, and that each amount
    // stays with its own kind when the rows are reordered.
    sum(3, "13", 0, 0, 0, 0, { 201, 101, 0 });
    exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, pub1_flg, pub1_type_cd, "
                        "pub2_flg, pub2_type_cd) VALUES (?, ?, ?, '2', 1, 10002, 1, 12)"),
        { 3, OWN, month() });
    pubKind(10002, "市の助成");
    const QStringList rows = rowsOf(build(3).lists[2]);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|||101"))) << "kind 12 first";
    EXPECT_EQ(rows[1], QStringLiteral("市の助成|||201"));
}

TEST_F(InsdBillTest, NoChargeGivesNoTotals)
{
    addPatient(4, "0000000004", 90);
    // A special line alone is no charge: with no totals and no ordinary lines the patient has no
    // pages, and even the tax amount that is on file stays unset.
    billLine("t_bill_cover_all", 4, -1, "", yen(40));
    const InsdBillPatient p = build(4);
    EXPECT_FALSE(p.goukei);
    EXPECT_FALSE(p.shouhizei);
    EXPECT_FALSE(p.kyotakujigyousho);
    EXPECT_EQ(p.PageCount(), 0);
}

TEST_F(InsdBillTest, BothModeAlternatesBillAndReceiptPerPatient)
{
    // Each patient's share contains the patient number, 1,011 to 1,013, so the amount on a page
    // tells whose page it is.
    for (qint32 pat : { 11, 12, 13 }) {
        addPatient(pat, "0000000011", 90, nullptr, {}, pat == 12 ? "鈴木一郎" : "山田花子");
        sum(pat, "13", 1000 + pat);
        queue(pat);
    }
    acrA4_Base container;
    QString fault;
    ASSERT_EQ(runPages(options(2), container, &fault), 6) << fault.toStdString();
    ASSERT_EQ(container.pages().count(), 6);
    for (int i = 0; i < 6; ++i) {
        const Page& page = container.pages()[i];
        // Even indexes are bills and odd ones receipts, and half the index gives the patient:
        // pages 2 and 3 both belong to patient 12.
        const bool receipt = i % 2 == 1;
        EXPECT_TRUE(has(page,
            receipt ? QStringLiteral("介護保険サービス利用領収書")
                    : QStringLiteral("介護保険サービス利用請求書")))
            << i;
        EXPECT_TRUE(has(page, QStringLiteral("1,0%1").arg(11 + i / 2))) << "patient " << i / 2;
        // The bill asks for payment and shows the bank account; the receipt shows the date of
        // payment instead. Both are checked for presence and absence, so a box left over from the
        // page before would be noticed.
        EXPECT_EQ(has(page, QStringLiteral("振込口座")), !receipt) << i;
        EXPECT_EQ(has(page, QStringLiteral("領収年月日令和02年07月15日")), receipt)
            << i << texts(page).join(u' ').toStdString();
        EXPECT_TRUE(
            has(page, receipt ? QStringLiteral("令和02年07月15日") : QStringLiteral("令和02年07月10日")));
    }
    EXPECT_TRUE(has(container.pages()[2], QStringLiteral("鈴木一郎")));
    // The printer's page range has to follow the pages laid out, as well as the page list itself.
    EXPECT_EQ(container.printer().toPage, 6);

    // Bills only and receipts only.
    acrA4_Base bills, receipts;
    EXPECT_EQ(runPages(options(0), bills), 3);
    EXPECT_EQ(runPages(options(1), receipts), 3);
    EXPECT_TRUE(has(receipts.pages()[0], QStringLiteral("介護保険サービス利用領収書")));
    EXPECT_TRUE(has(
        receipts.pages()[0], QStringLiteral("領収書は再発行いたしかねますので、大切に保管してください。")));
    EXPECT_FALSE(
        has(bills.pages()[0], QStringLiteral("領収書は再発行いたしかねますので、大切に保管してください。")));
}

TEST_F(InsdBillTest, TwelveServiceRowsGiveTwoPagesWithTheSumsOnTheFirst)
{
    addPatient(21, "0000000021", 90);
    // Eleven lines and the type's share row make twelve service rows, one list too long for a
    // single page. The units run from 100 to 110, so 110 marks the last line, which must turn up
    // on page 2.
    for (int i = 0; i < 11; ++i)
        line(21, "131111", 100 + i, 1);
    sum(21, "13", 4321);
    billLine("t_bill_for_pat", 21, 1, "交通費", yen(300));
    queue(21);
    acrA4_Base container;
    ASSERT_EQ(runPages(options(0), container), 2);
    const Page& p1 = container.pages()[0];
    const Page& p2 = container.pages()[1];
    EXPECT_TRUE(has(p1, QStringLiteral("1/2")));
    EXPECT_TRUE(has(p2, QStringLiteral("2/2")));
    // 4321 + 300 = 4621. The total covers the whole patient and is printed once, on the first
    // page, even though the row with the 4,321 itself comes on the second.
    EXPECT_TRUE(has(p1, QStringLiteral("4,621"))) << "the total on page 1";
    EXPECT_TRUE(has(p1, QStringLiteral("300"))) << "the other charges on page 1";
    EXPECT_FALSE(has(p2, QStringLiteral("4,621")));
    EXPECT_TRUE(has(p2, QStringLiteral("4,321"))) << "the type's row continues on page 2";
    EXPECT_TRUE(has(p2, QStringLiteral("110")));
    EXPECT_FALSE(has(p2, QStringLiteral("交通費")));

    // Without sums no total prints at all.
    acrA4_Base noSums;
    // Leaving out the sums changes only what is printed; the rows still need the same two pages.
    ASSERT_EQ(runPages(options(0, false), noSums), 2);
    EXPECT_FALSE(has(noSums.pages()[0], QStringLiteral("4,621")));
}

TEST_F(InsdBillTest, OnePagePatientHasNoPageMarkAndNoChargeIsSkipped)
{
    addPatient(31, "0000000031", 90);
    addPatient(32, "0000000032", 90, nullptr, {}, "無料太郎");
    // Only patient 31 gets totals. Patient 32 is queued without any charge and is skipped by
    // default, which leaves one page.
    sum(31, "13", 900);
    queue(31);
    queue(32);
    acrA4_Base skipped;
    ASSERT_EQ(runPages(options(0), skipped), 1);
    EXPECT_FALSE(texts(skipped.pages()[0]).join(u' ').contains(u'/'))
        << texts(skipped.pages()[0]).join(u' ').toStdString();

    acrA4_Base all;
    // With print-all set, the patient without a charge still gets a page, although such a patient
    // counts no pages of its own.
    ASSERT_EQ(runPages(options(0, true, true), all), 2);
    EXPECT_TRUE(has(all.pages()[1], QStringLiteral("無料太郎")));

    exec(QStringLiteral("DELETE FROM w_print_queue"));
    acrA4_Base none;
    // An empty queue gives 0 and not -1: having nothing to print is no failure.
    EXPECT_EQ(runPages(options(0), none), 0) << "nothing to print";
    EXPECT_EQ(runPages(ClosedInsdBillOptions(), none), 0) << "a closed dialog prints nothing";
    EXPECT_EQ(none.pages().count(), 0);
}

TEST_F(InsdBillTest, ReceiptBoxAndBlankDates)
{
    addPatient(41, "0000000041", 90);
    sum(41, "13", 2000);
    billLine("t_bill_cover_all", 41, -1, "", yen(150));
    billLine("t_bill_cover_all", 41, -2, "", yen(1800));
    billLine("t_bill_cover_all", 41, -3, "居宅介護支援ひまわり", Value());
    queue(41);
    // The blank dates take their era from today, so the clock is fixed to a day in Reiwa while the
    // page is laid out and released again afterwards.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    InsdBillOptions o = options(1, true, false, true);
    // Only the receipt date is cleared, which leaves the receipt with a date line that has an era
    // but no numbers.
    o.receiptDate.reset();
    acrA4_Base container;
    ASSERT_EQ(runPages(o, container), 1);
    Clock::setFixed({});
    const Page& page = container.pages()[0];
    // Blanks are stripped from the items, so a blank date reads as the era followed directly by
    // the year, month and day signs. The era, year and month of the service period are separate
    // items and are therefore looked for one by one.
    for (const char* t : { "2,000円", "150円", "1,800円", "居宅介護支援ひまわり", "令和年月日",
             "領収年月日令和年月日", "（令和", "02", "6" })
        EXPECT_TRUE(has(page, QString::fromUtf8(t))) << t << "\n" << texts(page).join(u' ').toStdString();

    // Without the deduction box the receipt's amounts stay off.
    acrA4_Base plain;
    ASSERT_EQ(runPages(options(1), plain), 1);
    EXPECT_FALSE(has(plain.pages()[0], QStringLiteral("居宅介護支援ひまわり")));
    EXPECT_FALSE(has(plain.pages()[0], QStringLiteral("うち医療費控除対象額")));
}

TEST_F(InsdBillTest, MonthOfTheHeiseiEraPrintsItsEra)
{
    addPatient(51, "0000000051", 90);
    // The row is written directly, because sum() always files under the statement month and this
    // test needs April 2019, the last month of Heisei, year 31. The queue entry must name the same
    // month, or the run would not find the totals.
    exec(QStringLiteral(
             "INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, pat_share) VALUES (?, ?, "
             "?, '13', '2', 700)"),
        { 51, OWN, DateTime::fromDate(QDate(2019, 4, 1)) });
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
        { 51, DateTime::fromDate(QDate(2019, 4, 1)), OWN });
    acrA4_Base container;
    ASSERT_EQ(runPages(options(0), container), 1);
    EXPECT_TRUE(has(container.pages()[0], QStringLiteral("（平成")));
    EXPECT_TRUE(has(container.pages()[0], QStringLiteral("31")));
}

TEST_F(InsdBillTest, LinesBeforeApril2012AreNamedByTheCodeMaster)
{
    addPatient(81, "0000000081", 90);
    const QString code = QStringLiteral("131111");
    QString masterName;
    {
        // The expected name is taken from the code master itself, so the test does not depend on
        // its wording. The block releases the recordset before the inserts begin.
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT svc_nm FROM m_svc_cd WHERE svc_cd = ?"), dao::dbOpenSnapshot, 0, { code });
        ASSERT_FALSE(rs->Eof());
        masterName = rs->value(0).toString();
    }
    // The same code is billed on both sides of the change, so any difference between the two names
    // comes from the month alone.
    for (const QDate& ym : { QDate(2012, 3, 1), QDate(2012, 4, 1) }) {
        const Value m = DateTime::fromDate(ym);
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, form_id) "
                 "VALUES (81, ?, ?, '13', ?, 400, 1, '2')"),
            { OWN, m, code });
        exec(
            QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, pat_share) VALUES "
                           "(81, ?, ?, '13', '2', 400)"),
            { OWN, m });
    }
    // The reader is called directly, since build() is tied to the statement month. Each month
    // gives two rows, the line and the type's share.
    const QStringList before = rowsOf(InsdBillReader(*conn).read(81, OWN, QDate(2012, 3, 1)).lists[0]);
    const QStringList after = rowsOf(InsdBillReader(*conn).read(81, OWN, QDate(2012, 4, 1)).lists[0]);
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(before[0], masterName + QStringLiteral("|400|1|"));
    // From April 2012 on the name comes from the converter and not from the master table.
    EXPECT_EQ(after[0], svccode::modSvcCdConverter::GetSvcNmByCd(code) + QStringLiteral("|400|1|"));
}

TEST_F(InsdBillTest, WithoutTheTransferBoxSettingNeitherBoxPrints)
{
    addPatient(91, "0000000091", 90);
    sum(91, "13", 900);
    queue(91);
    // The setting is read while pages are laid out, so it has to be off before both runs and can
    // be put back as soon as they are done.
    db::programContext().settings.PrintFurikomisakiwaku = false;
    acrA4_Base bill, receipt;
    ASSERT_EQ(runPages(options(0), bill), 1);
    ASSERT_EQ(runPages(options(1, true, false, true), receipt), 1);
    db::programContext().settings.PrintFurikomisakiwaku = true;
    EXPECT_FALSE(has(bill.pages()[0], QStringLiteral("振込口座")));
    EXPECT_FALSE(has(bill.pages()[0], QStringLiteral("みどり銀行")));
    EXPECT_TRUE(has(receipt.pages()[0], QStringLiteral("領収額")));
    // The frame has no text to search for, so it is recognised by its size: any shape wider than
    // 4000 and higher than 1500 counts as one.
    const auto hasBoxFrame = [](const Page& p) {
        for (const ShapeItem* s : p.shapes())
            if (s->rect.width() > 4000 && s->rect.height() > 1500)
                return true;
        return false;
    };
    EXPECT_FALSE(hasBoxFrame(bill.pages()[0]));
    EXPECT_FALSE(hasBoxFrame(receipt.pages()[0]));
    acrA4_Base framed;
    // This run also proves that the size test does find the frame, without which the two negative
    // checks above would pass for nothing.
    ASSERT_EQ(runPages(options(1), framed), 1);
    EXPECT_TRUE(hasBoxFrame(framed.pages()[0])) << "the setting on: the frame on receipts too";
}

TEST_F(InsdBillTest, PdfOfBothModeReadsBack)
{
    addPatient(61, "0000000061", 90, nullptr, {}, "佐藤春子");
    line(61, "131111", 400, 2);
    // 4 units over the limit at 10.72 yen: 42.88, billed 42.
    sum(61, "13", 1500, 1000, 50, 1046);
    billLine("t_bill_cover_all", 61, 1, "おむつ代", yen(500));
    billLine("t_bill_for_pat", 61, 1, "交通費", yen(300));
    queue(61);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("bills.pdf"));
    // The same layout is sent to a PDF writer in place of the page container. The file may be read
    // only after finish has succeeded.
    PdfPageWriter writer(pdf, QStringLiteral("利用者向け請求書"));
    QString fault;
    ASSERT_EQ(RunInsdBillReports(options(2, true, false, true), writer, &fault), 2) << fault.toStdString();
    ASSERT_TRUE(writer.finish(&fault)) << fault.toStdString();
    test::keepSamplePdf(pdf, QStringLiteral("insdbill_both.pdf"));
    ASSERT_EQ(test::pdfPageCount(pdf), 2);
    const QString bill = test::pdfText(pdf, 1);
    const QString receipt = test::pdfText(pdf, 2);
    // The total is 1500 + 42 + 500 + 300 = 2,342. Here the search is for a part of the page's text
    // with its blanks kept, so the expected words are spelled with them, unlike in the checks by
    // item.
    for (const char* t : { "介護保険サービス利用請求書", "佐藤春子", "訪問看護 限度額超過分", "42", "2,342",
             "おむつ代", "交通費", "振込口座", "みどり銀行", "訪問看護ステーション本店" })
        EXPECT_TRUE(bill.contains(QString::fromUtf8(t))) << t << "\n" << bill.toStdString();
    for (const char* t : { "介護保険サービス利用領収書", "領収額", "2,342 円", "領収年月日" })
        EXPECT_TRUE(receipt.contains(QString::fromUtf8(t))) << t << "\n" << receipt.toStdString();
}

// One design lays out every page of a run: a patient's bill and receipt
// that follow a patient of two pages with every list, the receipt box, the
// page marks and the sums are drawn exactly as in a run of their own.
TEST_F(InsdBillTest, APageAfterOthersIsDrawnAsInARunOfItsOwn)
{
    addPatient(71, "0000000071", 90, nullptr, {}, "佐藤春子");
    // Twelve lines, the share and the units over the limit make 14 service rows, so patient 71
    // takes two pages each for bill and receipt. Those four pages put patient 72 at indexes 4 and
    // 5.
    for (int i = 0; i < 12; ++i)
        line(71, "131111", 400 + i, 2);
    sum(71, "13", 1500, 1000, 50, 1046, { 301, 0, 0 });
    addBase(71, "2", { 100 });
    pubKind(11, "難病医療");
    billLine("t_bill_cover_all", 71, 1, "おむつ代", yen(500));
    billLine("t_bill_cover_all", 71, -1, "", yen(40));
    billLine("t_bill_cover_all", 71, -2, "", yen(1200));
    billLine("t_bill_cover_all", 71, -3, "居宅介護支援ひまわり", Value());
    billLine("t_bill_for_pat", 71, 1, "交通費", yen(300));
    addPatient(72, "0000000072", 90, nullptr, {}, "鈴木一郎");
    sum(72, "13", 900);
    queue(71);
    queue(72);
    const InsdBillOptions o = options(2, true, false, true);
    acrA4_Base run;
    ASSERT_EQ(runPages(o, run), 6);
    EXPECT_TRUE(has(run.pages()[0], QStringLiteral("1/2")));
    EXPECT_TRUE(has(run.pages()[1], QStringLiteral("居宅介護支援ひまわり")));

    // The queue is emptied and only patient 72 put back, so the second run differs from the first
    // just in what was drawn before.
    exec(QStringLiteral("DELETE FROM w_print_queue"));
    queue(72);
    acrA4_Base alone;
    ASSERT_EQ(runPages(o, alone), 2);
    // Complete item lists are compared, not single texts, so a page mark, a box or a row left over
    // from patient 71 would show up here.
    EXPECT_EQ(test::itemsOf(run.pages()[4]), test::itemsOf(alone.pages()[0])) << "the bill";
    EXPECT_EQ(test::itemsOf(run.pages()[5]), test::itemsOf(alone.pages()[1])) << "the receipt";
}

TEST_F(InsdBillTest, AFailedReadFailsTheRun)
{
    addPatient(71, "0000000071", 90);
    sum(71, "13", 1500);
    queue(71);
    // Dropping one of the tables the reader needs makes the read fail in the middle of a run that
    // otherwise has a charge to print. The result must be -1 with a message and not 0, which would
    // look like an empty queue.
    exec(QStringLiteral("DROP TABLE t_bill_for_pat"));
    acrA4_Base container;
    QString fault;
    EXPECT_EQ(runPages(options(0), container, &fault), -1);
    EXPECT_FALSE(fault.isEmpty());
}

} // namespace

namespace {

class InsdBillQueueRun : public InsdBillTest {
protected:
    QStringList queueRows()
    {
        // The rows are sorted by office and then patient, so the comparison does not depend on the
        // order in which they were written.
        return rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id, pvd_no"), QStringLiteral("1=1"),
            {}, QStringLiteral("pvd_no, pat_id"));
    }
    QStringList billStates()
    {
        // Only the records of the patients' bills are read, so states kept for other reports
        // cannot disturb the result.
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
            QStringLiteral("report_type = 'INSDBILL'"), {}, QStringLiteral("pat_id"));
    }
    const QList<PrintRunRow> marked { { 1, 1, kStatementMonth }, { 2, 2, kStatementMonth } };
};

TEST_F(InsdBillQueueRun, EveryChosenOfficeQueuesTheRowsAndMovesTheirStates)
{
    QStringList asked;
    // The callback is asked once for each own office and its answer decides whether that office is
    // queued. Noting the numbers shows who was asked and in which order.
    const PrintRunResult run = QueuePatientBills(marked, [&](const OwnOffice& o) {
        asked << o.no;
        return true;
    });
    ASSERT_EQ(run.end, PrintRunEnd::Built) << run.fault.message.toStdString();
    EXPECT_EQ(asked, (QStringList { test::P1, OWN }));
    EXPECT_EQ(run.doneRows, (QList<int> { 1, 2 }));
    // Two patients at two offices give four queue rows, but the printed state is kept once per
    // patient, so only two states are written and two moves reported.
    EXPECT_EQ(queueRows(),
        (QStringList { QStringLiteral("1 ") + test::P1, QStringLiteral("2 ") + test::P1,
            QStringLiteral("1 ") + OWN, QStringLiteral("2 ") + OWN }));
    EXPECT_EQ(billStates(), (QStringList { QStringLiteral("1 2"), QStringLiteral("2 2") }));
    EXPECT_EQ(run.moved.size(), 2);
}

TEST_F(InsdBillQueueRun, NoOfficeChosenWritesNothing)
{
    queue(9);
    // Refusing every office ends as NothingBuilt with its own message, distinct from a failure,
    // and no patient's state may move.
    const PrintRunResult run = QueuePatientBills(marked, [](const OwnOffice&) { return false; });
    EXPECT_EQ(run.end, PrintRunEnd::NothingBuilt);
    EXPECT_EQ(run.fault.message, kNoBillOffice);
    EXPECT_TRUE(billStates().isEmpty());
    EXPECT_TRUE(run.moved.isEmpty());
}

TEST_F(InsdBillQueueRun, AFailedWriteLeavesNothingOfTheRun)
{
    // This row must be queued before the trigger is created, because it belongs to the very office
    // whose inserts the trigger then refuses.
    queue(9); // a former run's queue
    // Only the rows of one office are refused, so writes for the other can already have gone
    // through. In SQLite, ABORT takes back just the failing statement, so the run itself has to
    // roll back the rest to bring the former queue and the states back.
    exec(QStringLiteral("CREATE TRIGGER refuse_own BEFORE INSERT ON w_print_queue WHEN NEW.pvd_no = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(OWN));
    const PrintRunResult run = QueuePatientBills(marked, [](const OwnOffice&) { return true; });
    EXPECT_EQ(run.end, PrintRunEnd::Failed);
    EXPECT_TRUE(run.fault.message.startsWith(kPrintFailed)) << run.fault.message.toStdString();
    EXPECT_EQ(queueRows(), QStringList { QStringLiteral("9 ") + OWN }) << "the former queue stays";
    EXPECT_TRUE(billStates().isEmpty());
    EXPECT_TRUE(run.moved.isEmpty());
}

} // namespace
