// The annex page designs: annex lines written into svc_use_dtl_1, laid out
// for the user's and the providers' voucher.

#include "db/ProgramContext.h"
#include "platform/report/Pdf.h"
#include "schedule/SvcUseAnnexWork.h"
#include "schedule/rptSvcBetu.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/NoFaults.h"

using namespace tvn;
using namespace tvn::report;
using namespace tvn::schedule;
using tvn::test::VoucherTest;

namespace {

class BetuPrint : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        id = addHeader(1, QDate(2020, 4, 1));
        setHeader(id, QStringLiteral("hihokensha_lnm"), QStringLiteral("山田 太郎"));
        setHeader(id, QStringLiteral("past_short_stay_days"), 4);
        setHeader(id, QStringLiteral("total_short_stay_days"), 7);
        addLimit(id, 16765, date(2020, 4, 1), date(2021, 3, 1));
    }
    void TearDown() override
    {
        setInstalledPrintersForTests(std::nullopt);
        VoucherTest::TearDown();
    }

    int nextLine = 0;
    // One annex line; columns as named, every other one null.
    void line(const QString& pvd, const QList<std::pair<const char*, Value>>& values)
    {
        QStringList names { QStringLiteral("svc_use_id"), QStringLiteral("line_no"), QStringLiteral("pvd_cd"),
            QStringLiteral("pvd_s_nm") };
        QList<Value> params { id, ++nextLine, pvd, QStringLiteral("事業所") + pvd.right(1) };
        for (const auto& [name, v] : values) {
            names << QLatin1String(name);
            params << v;
        }
        exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (%1) VALUES (%2)")
                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
            params);
    }
    // A kind of two codes with its total line, and an outside-limit code.
    void providerLines(const QString& pvd, qint64 cost)
    {
        line(pvd,
            { { "svc_con", QStringLiteral("訪看Ｉ２") }, { "svc_cd", QStringLiteral("131211") },
                { "svc_type_cd", QStringLiteral("13") }, { "sum_line", 1 }, { "base_pts", 816 },
                { "svc_times", 4 }, { "svc_pts", 3264 } });
        line(pvd,
            { { "svc_con", QStringLiteral("訪看Ｉ３") }, { "svc_cd", QStringLiteral("131311") },
                { "svc_type_cd", QStringLiteral("13") }, { "sum_line", 1 }, { "base_pts", 1117 },
                { "svc_times", 2 }, { "svc_pts", 2234 } });
        line(pvd,
            { { "svc_con", QStringLiteral("訪問看護計") }, { "svc_type_cd", QStringLiteral("13") },
                { "sum_line", 2 }, { "svc_pts", 5498 }, { "class_limit_pts", 5498 },
                { "pts_unit_price", Currency::fromDouble(11.40) }, { "ins_cost", Currency::fromInt(cost) },
                { "present_rate", 90 }, { "ins_present", Currency::fromInt(cost * 9 / 10) },
                { "burden_ins", Currency::fromInt(cost - cost * 9 / 10) } });
        line(pvd,
            { { "svc_con", QStringLiteral("緊急時訪問看護加算") }, { "svc_cd", QStringLiteral("134001") },
                { "svc_type_cd", QStringLiteral("13") }, { "sum_line", 3 },
                { "special_addition", QStringLiteral("A") }, { "svc_pts", 574 }, { "pts_rate", 90 },
                { "class_excess_pts", 574 }, { "class_limit_pts", 574 } });
    }

    // The print copy is made first, as the voucher print does.
    std::unique_ptr<rptSvcBetu> run(const QString& kind, const QString& tempFlg = {})
    {
        EXPECT_TRUE(CreateSvcUseWork(id, kind, tvn::test::NoFaults()));
        auto r = std::make_unique<rptSvcBetu>(
            conn(), SvcBetuPrint { id, kind, QStringLiteral(" (令和2年4月分)"), tempFlg });
        EXPECT_TRUE(r->run());
        return r;
    }

    // The text of the page footer's field over the detail column at x ("" when
    // the field prints nothing).
    static QString footer(const Page& page, double x)
    {
        const double y = rptSvcBetu::kPageHeight - rptSvcBetu::kBottomMargin - rptSvcBetu::kFooterHeight;
        for (const TextItem* t : page.texts())
            if (std::abs(t->rect.left() - (rptSvcBetu::kLeftMargin + x)) < 1
                && std::abs(t->rect.top() - y) < 1)
                return t->text;
        return QString();
    }
    static bool hasBand(const Page& page)
    {
        const TextItem* t = page.findText(QStringLiteral("種類別支給限度管理"));
        return t && std::abs(t->rect.top() - (rptSvcBetu::kPageHeight - rptSvcBetu::kBottomMargin + 71)) < 1;
    }

    qint32 id = 0;
};

TEST_F(BetuPrint, TheUsersAnnexInOneGroup)
{
    providerLines(QStringLiteral("1310000001"), 62677);
    auto r = run(QStringLiteral("U"), QStringLiteral("A"));
    ASSERT_EQ(r->pages().count(), 1);
    const Page& page = r->pages()[0];
    EXPECT_NE(page.findText(QStringLiteral("サービス利用票別表 (令和2年4月分) (A)")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("山田 太郎 ")), nullptr);
    // The kind total in parentheses; the outside-limit line with its units,
    // excess and within-limit units in parentheses and no discount.
    EXPECT_NE(page.findText(QStringLiteral("(5498)")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("(574)")), nullptr);
    EXPECT_EQ(page.findText(QStringLiteral("90"))->rect.left(),
        rptSvcBetu::kLeftMargin + 12330 + 30); // only the benefit rate
    EXPECT_NE(page.findText(QStringLiteral("11.40")), nullptr);
    // Footer: units without total and outside lines, within-limit units
    // without the outside line, money of every line, the limit.
    EXPECT_EQ(footer(page, 7000), QStringLiteral("5498"));
    EXPECT_EQ(footer(page, 9438), QString());
    EXPECT_EQ(footer(page, 10232), QStringLiteral("5498"));
    EXPECT_EQ(footer(page, 11536), QStringLiteral("62677"));
    EXPECT_EQ(footer(page, 5158), QStringLiteral("16765"));
    EXPECT_TRUE(hasBand(page));
    EXPECT_NE(page.findText(QStringLiteral(" 4")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral(" 7")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("11")), nullptr);
    EXPECT_EQ(r->pageGroups(), (std::vector<SvcBetuPageGroup> { { QString(), 1, 0 } }));
}

TEST_F(BetuPrint, TheProvidersAnnexAGroupAProviderWithTheOthersTotals)
{
    providerLines(QStringLiteral("1310000001"), 62677);
    providerLines(QStringLiteral("1310000002"), 10000);
    // Enough lines to carry the first provider over a second page.
    for (int i = 0; i < 20; ++i)
        line(QStringLiteral("1310000001"),
            { { "svc_con", QStringLiteral("福祉用具%1").arg(i) }, { "svc_cd", QStringLiteral("171001") },
                { "sum_line", 1 } });
    auto r = run(QStringLiteral("P"));
    ASSERT_EQ(r->pages().count(), 3);
    EXPECT_EQ(r->pageGroups(),
        (std::vector<SvcBetuPageGroup> {
            { QStringLiteral("1310000001"), 2, 0 }, { QStringLiteral("1310000002"), 1, 0 } }));
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(hasBand(r->pages()[p])) << p;
        EXPECT_NE(r->pages()[p].findText(QStringLiteral("サービス提供票別表 (令和2年4月分)")), nullptr);
    }
    // Each group's footer: its own lines plus the other provider's line 9999.
    EXPECT_EQ(footer(r->pages()[0], 11536), QStringLiteral("72677"));
    EXPECT_EQ(footer(r->pages()[1], 11536), QStringLiteral("72677"));
    EXPECT_EQ(footer(r->pages()[2], 11536), QStringLiteral("72677"));
    EXPECT_EQ(footer(r->pages()[2], 10232), QStringLiteral("10996"));
    EXPECT_NE(r->pages()[1].findText(QStringLiteral("他事業所合計")), nullptr);
    EXPECT_NE(r->pages()[1].findText(QStringLiteral("10000")), nullptr);
    EXPECT_NE(r->pages()[2].findText(QStringLiteral("62677")), nullptr);
    EXPECT_EQ(r->pages()[2].findText(QStringLiteral("福祉用具0")), nullptr);
    // The body's empty part is ruled from the bottom up in the pitch of a line.
    int ruled = 0;
    const double bottom = rptSvcBetu::kTopMargin + rptSvcBetu::kHeaderHeight + rptSvcBetu::kBodyHeight;
    for (const LineItem* l : r->pages()[2].lines())
        if (l->line.y1() == l->line.y2() && l->line.x1() == rptSvcBetu::kLeftMargin
            && std::fmod(bottom - l->line.y1(), rptSvcBetu::kLineHeight) == 0 && l->line.y1() < bottom)
            ++ruled;
    // Five lines printed (four of its own and the other provider's).
    EXPECT_EQ(ruled, int(rptSvcBetu::kBodyHeight / rptSvcBetu::kLineHeight) - 5);
}

TEST_F(BetuPrint, OneProviderNoOtherLineAndAnOtherWithoutCostNone)
{
    providerLines(QStringLiteral("1310000001"), 62677);
    auto one = run(QStringLiteral("P"));
    EXPECT_EQ(one->pages().count(), 1);
    EXPECT_EQ(one->pages()[0].findText(QStringLiteral("他事業所合計")), nullptr);
    line(QStringLiteral("1310000002"),
        { { "svc_con", QStringLiteral("訪看") }, { "svc_cd", QStringLiteral("131111") }, { "sum_line", 3 },
            { "class_limit_pts", 100 } });
    auto two = run(QStringLiteral("P"));
    ASSERT_EQ(two->pages().count(), 2);
    EXPECT_EQ(two->pages()[0].findText(QStringLiteral("他事業所合計")), nullptr);
    EXPECT_NE(two->pages()[1].findText(QStringLiteral("他事業所合計")), nullptr);
}

TEST_F(BetuPrint, BurdenAndMealLinesOfTheUsersAnnex)
{
    auto& s = db::programContext().settings;
    s.VelboServiceCodes = QStringLiteral("1,A1,15,16,21");
    s.VelboDaySvcMeal = Currency::fromInt(400);
    line(QStringLiteral("1510000001"),
        { { "svc_con", QStringLiteral("通所介護") }, { "svc_cd", QStringLiteral("151111") },
            { "sum_line", 3 }, { "svc_times", 3 }, { "burden_ins", Currency::fromInt(12345) } });
    line(QStringLiteral("1610000001"),
        { { "svc_con", QStringLiteral("通所リハ") }, { "svc_cd", QStringLiteral("161111") },
            { "sum_line", 3 }, { "svc_times", 2 } });
    line(QStringLiteral("2110000001"),
        { { "svc_con", QStringLiteral("短期生活") }, { "svc_cd", QStringLiteral("211111") },
            { "sum_line", 3 }, { "burden_excess", Currency::fromInt(800) } });
    auto r = run(QStringLiteral("U"));
    EXPECT_EQ(r->mealTexts()[0], QString());
    EXPECT_EQ(r->mealTexts()[1],
        QStringLiteral(
            "デイサービス  ＝ 12,345円\r\n　食事代( 3日)＝  1,200円\r\n短期入所生活  ＝    800円\r\n"
            "---------------------------\r\n■負担額合計　　＝ 14,345円"));
    const TextItem* box
        = r->pages()[0].findText(QStringLiteral("デイサービス  ＝ 12,345円\n　食事代( 3日)＝  1,200円\n"
                                                "短期入所生活  ＝    800円\n---------------------------\n"
                                                "■負担額合計　　＝ 14,345円"));
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->font.size, 9.75);
    // A providers' annex prints no meal lines.
    auto p = run(QStringLiteral("P"));
    EXPECT_EQ(p->mealTexts()[1], QString());
}

TEST_F(BetuPrint, ThePdfCarriesTheTexts)
{
    // A kind without a name of its own takes the name of the service-type master.
    db::programContext().settings.VelboServiceCodes = QStringLiteral("13");
    exec(QStringLiteral("DELETE FROM m_svc_type_cd WHERE svc_type_cd='13'"));
    exec(QStringLiteral("INSERT INTO m_svc_type_cd (svc_type_cd, svc_type) VALUES ('13', '訪問看護')"));
    providerLines(QStringLiteral("1310000001"), 62677);
    auto r = run(QStringLiteral("U"));
    EXPECT_TRUE(r->mealTexts()[1].startsWith(QStringLiteral("訪問看護")));
    const QString pdf = dir.file(QStringLiteral("betu.pdf"));
    ASSERT_TRUE(writePdf(r->pages(), pdf, r->documentName));
    const QString text = test::pdfText(pdf, 1);
    for (const char16_t* t : { u"サービス利用票別表", u"区分支給限度管理・利用者負担計算", u"訪看Ｉ２",
             u"種類別支給限度管理", u"要介護認定期間中の短期入所利用日数" })
        EXPECT_TRUE(text.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
    if (!qEnvironmentVariableIsEmpty("TVN_SHOTS")) {
        QFile::remove(qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/annex.pdf"));
        QFile::copy(pdf, qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/annex.pdf"));
    }
}

TEST(BetuHelpers, PadToBytesAndFormatAmount)
{
    EXPECT_EQ(rptSvcBetu::PadToBytes(QStringLiteral("デイケア"), 14), QStringLiteral("デイケア      "));
    EXPECT_EQ(rptSvcBetu::PadToBytes(QStringLiteral("訪問リハビリテーション"), 14),
        QStringLiteral("訪問リハビリテ"));
    EXPECT_EQ(rptSvcBetu::FormatAmount(Currency::fromInt(12345), 7), QStringLiteral(" 12,345"));
    EXPECT_EQ(rptSvcBetu::FormatAmount(Currency::fromInt(0), 7), QStringLiteral("      0"));
    EXPECT_EQ(rptSvcBetu::FormatAmount(Currency::fromInt(3), 2), QStringLiteral(" 3"));
    EXPECT_EQ(rptSvcBetu::FormatAmount(Currency::fromInt(123456789), 7), QStringLiteral("456,789"));
}

} // namespace
