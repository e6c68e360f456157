// The benefit-management sheet's page (様式第十一): the header from the
// voucher and the sheet, the lines with the grid of the empty ones below
// them, the subtotals of designated and base-standard services, the marks
// of the care level, sex, era and plan maker, and the era of later months.

#include "claimout/CareLevelMarks.h"
#include "claimout/PMTables.h"
#include "claimout/rptServiceBenefit.h"
#include "common/acrA4_Base.h"
#include "db/MainDatabase.h"
#include "platform/report/Pdf.h"
#include "tests/claimout/PMFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using namespace tvn::report;
using test::OWN;
using test::SVC1;
using test::SVC2;

constexpr double kLeft = 1134;
constexpr double kLinesTop = 1134 + rptServiceBenefit::kHeaderHeight;
constexpr double kLine = rptServiceBenefit::kLineHeight;

// The texts whose boxes lie in a band of the page, left to right, joined.
QString band(const Page& page, double left, double right, double top, double bottom)
{
    std::vector<const TextItem*> in;
    for (const TextItem* t : page.texts())
        if (t->rect.left() >= left - 1 && t->rect.right() <= right + 1 && t->rect.top() >= top - 1
            && t->rect.bottom() <= bottom + 1 && !t->text.isEmpty())
            in.push_back(t);
    std::sort(in.begin(), in.end(),
        [](const TextItem* a, const TextItem* b) { return a->rect.left() < b->rect.left(); });
    QString out;
    for (const TextItem* t : in)
        out += t->text;
    return out;
}

// The units of line row (0-based) and of the footer's rows.
QString lineUnits(const Page& page, int row)
{
    return band(page, kLeft + 8340, kLeft + 9690, kLinesTop + row * kLine, kLinesTop + (row + 1) * kLine);
}

class PMPrint : public test::PMTest {
protected:
    void SetUp() override
    {
        PMTest::SetUp();
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        report::setInstalledPrintersForTests(std::nullopt);
        PMTest::TearDown();
    }
    // The sheet of patient 1's month built from the given class-1 lines.
    QString sheet(const char* month, const QList<std::tuple<QString, const char*, int>>& lines)
    {
        addPMPatient(1, "0001", "山田太郎");
        const qint32 id = addSheetVoucher(1, month);
        int n = 0;
        for (const auto& [pvd, type, pts] : lines)
            addDtl1(id, ++n, pvd, type, pts);
        const QDate m = QDate::fromString(QString::fromLatin1(month), Qt::ISODate);
        return MakePMTable(*conn, 1, OWN, m, m.addMonths(1)).key;
    }
    PMSheetPrint print(const QStringList& keys)
    {
        container.run();
        container.pages().clear();
        ContainerPageSink sink(container);
        return PrintPMSheets(keys, sink);
    }
    acrA4_Base container;
};

TEST(CareLevelMarks, TheCaptionMarksSupportAndCareLevelsOnly)
{
    const std::pair<const char*, int> codes[] = { { "01", -1 }, { "11", 0 }, { "12", 0 }, { "13", 0 },
        { "21", 1 }, { "23", 3 }, { "25", 5 }, { "26", -1 }, { "", -1 }, { "1", -1 } };
    for (const auto& [code, mark] : codes)
        EXPECT_EQ(CareLevelMark(QString::fromLatin1(code)), mark) << code;
    const int byIndex[] = { 0, 0, 0, 1, 2, 3, 4, 5 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CareLevelMarkOfIndex(i), byIndex[i]) << i;
    EXPECT_EQ(CareLevelMarkOfIndex(-1), -1);
    EXPECT_EQ(CareLevelMarkOfIndex(8), -1);
}

// Three lines print filled, the grid draws the fourteen empty ones below
// them, and the footer carries the subtotals of the designated lines, of
// the base-standard lines and their sum.
TEST_F(PMPrint, ThreeLinesFilledFourteenDrawnEmptyAndTheSubtotals)
{
    const QString key = sheet("2015-03-01", { { SVC1, "13", 500 }, { OWN, "13", 60 }, { SVC2, "15", 300 } });
    exec(QStringLiteral("UPDATE svc_use_header SET sex_cd='2', stat_level=21, stat_level_new=23"));
    const PMSheetPrint printed = print({ key });
    ASSERT_EQ(printed.pages, 1) << printed.fault.toStdString();
    EXPECT_EQ(printed.printedKeys, QStringList { key });
    const Page& page = container.pages()[0];
    EXPECT_TRUE(page.findText(QStringLiteral("給付管理票（平成27年 3月分）")));
    // The lines by type and office: 13 SVC1, 13 OWN, 15 SVC2.
    EXPECT_EQ(lineUnits(page, 0), QStringLiteral("500"));
    EXPECT_EQ(lineUnits(page, 1), QStringLiteral("60"));
    EXPECT_EQ(lineUnits(page, 2), QStringLiteral("300"));
    EXPECT_EQ(lineUnits(page, 3), QString());
    EXPECT_EQ(band(page, kLeft + 2400, kLeft + 5100, kLinesTop, kLinesTop + kLine), SVC1);
    EXPECT_TRUE(page.findText(QStringLiteral("ヘルパー新宿")));
    EXPECT_TRUE(page.findText(QStringLiteral("デイ基準")));
    EXPECT_TRUE(page.findText(QStringLiteral("通所介護")));
    // 指定 on the designated lines, 基準該当 on the base-standard one.
    rptServiceBenefit probe;
    const auto marked = [&](const char* oval, int row) {
        const QRectF r
            = probe.detail()->control(QLatin1String(oval))->rect().translated(kLeft, kLinesTop + row * kLine);
        for (const ShapeItem* s : page.shapes())
            if (s->kind == ShapeKind::Ellipse && (s->rect.center() - r.center()).manhattanLength() < 2)
                return true;
        return false;
    };
    const bool designated[] = { true, true, false };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(marked("shpDis1", row), designated[row]) << row;
        EXPECT_EQ(marked("shpDis2", row), !designated[row]) << row;
    }
    // The grid of the empty lines: 21 column lines from the fourth line
    // down to the 17th's bottom, and 13 lines between the 14 empty rows.
    int columns = 0, rows = 0;
    for (const LineItem* l : page.lines()) {
        const QLineF& q = l->line;
        if (q.x1() == q.x2() && std::abs(q.y1() - (kLinesTop + 3 * kLine)) < 1
            && std::abs(q.y2() - (kLinesTop + 17 * kLine)) < 1)
            ++columns;
        if (q.y1() == q.y2() && std::abs(q.x1() - kLeft) < 1 && std::abs(q.x2() - (kLeft + 9690)) < 1
            && q.y1() > kLinesTop + 3 * kLine + 1 && q.y1() < kLinesTop + 17 * kLine - 1)
            ++rows;
    }
    EXPECT_EQ(columns, 21);
    EXPECT_EQ(rows, 13);
    const double footer = page.size().height() - 853 - rptServiceBenefit::kFooterHeight;
    EXPECT_GE(footer, kLinesTop + 17 * kLine);
    EXPECT_EQ(band(page, kLeft + 8340, kLeft + 9690, footer, footer + kLine), QStringLiteral("560"));
    EXPECT_EQ(
        band(page, kLeft + 8340, kLeft + 9690, footer + kLine, footer + 2 * kLine), QStringLiteral("300"));
    EXPECT_EQ(band(page, kLeft + 8340, kLeft + 9690, footer + 2 * kLine, footer + 3 * kLine),
        QStringLiteral("860"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("benefit.pdf"));
    ASSERT_TRUE(writePdf(container.pages(), pdf, QStringLiteral("給付管理票")));
    test::keepSamplePdf(pdf, QStringLiteral("benefit_sheet.pdf"));
    QString read = test::pdfText(pdf, 1);
    read.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(read.contains(QStringLiteral("給付管理票（平成27年3月分）"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("指定サービス分小計")));
}

// The ovals: the care level is the later one when it is heavier, the sex,
// the era of the birth day and the plan maker.
TEST_F(PMPrint, TheMarksFollowTheVoucherAndTheSheet)
{
    const QString key = sheet("2015-03-01", { { SVC1, "13", 500 } });
    rptServiceBenefit probe;
    const auto ovalAt = [&](const Page& page, const QString& name) {
        const Control* c = probe.pageHeader()->control(name);
        const QRectF r = c->rect().translated(kLeft, 1134);
        for (const ShapeItem* s : page.shapes())
            if (s->kind == ShapeKind::Ellipse && (s->rect.center() - r.center()).manhattanLength() < 2)
                return true;
        return false;
    };
    struct Case {
        Value level, later;
        int mark;
    } cases[] = {
        { Value(23), Value(), 3 },
        { Value(21), Value(25), 5 },
        { Value(25), Value(22), 5 },
        { Value(12), Value(), 0 },
        { Value(1), Value(), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        exec(
            QStringLiteral("UPDATE svc_use_header SET stat_level=?, stat_level_new=?"), { c.level, c.later });
        ASSERT_EQ(print({ key }).pages, 1);
        const Page& page = container.pages()[0];
        for (int i = 0; i <= 5; ++i)
            EXPECT_EQ(ovalAt(page, QStringLiteral("shpLevel%1").arg(i)), i == c.mark) << i;
        EXPECT_TRUE(ovalAt(page, QStringLiteral("shpSex1")));
        EXPECT_FALSE(ovalAt(page, QStringLiteral("shpSex2")));
        EXPECT_TRUE(ovalAt(page, QStringLiteral("shpBirthDay3"))) << "昭和";
        EXPECT_TRUE(ovalAt(page, QStringLiteral("shpCreator1")));
        EXPECT_TRUE(page.findText(QStringLiteral("13年 5月 6日")));
        EXPECT_TRUE(page.findText(QStringLiteral("東京都新宿区西新宿1-1\n03-1234-5678")));
    }
}

// A month of 令和 prints its era; a voucher without a line prints nothing.
TEST_F(PMPrint, ALaterEraPrintsItsNameAndASheetWithoutLinesPrintsNothing)
{
    const QString key = sheet("2019-06-01", { { SVC1, "13", 500 } });
    exec(QStringLiteral("UPDATE svc_use_limit_of_provision SET apply_from=?, apply_to=?"),
        { test::date("2019-05-01"), test::date("2020-04-01") });
    ASSERT_EQ(print({ key }).pages, 1);
    const Page& page = container.pages()[0];
    EXPECT_TRUE(page.findText(QStringLiteral("給付管理票（令和 1年 6月分）")));
    EXPECT_TRUE(page.findText(QStringLiteral("令和")));
    EXPECT_TRUE(page.findText(QStringLiteral(" 2年 4月")));
    exec(QStringLiteral("DELETE FROM present_mng"));
    const PMSheetPrint none = print({ key });
    EXPECT_EQ(none.pages, 0);
    EXPECT_EQ(none.printedKeys, QStringList());
}

// Eighteen lines of one class take two pages; the subtotal of the second
// page runs on from the first.
TEST_F(PMPrint, EighteenLinesTakeTwoPages)
{
    QList<std::tuple<QString, const char*, int>> lines;
    static const char* const types[] = { "11", "12", "13", "14", "15", "16", "17", "21", "22" };
    for (const char* t : types) {
        lines.push_back({ SVC1, t, 10 });
        lines.push_back({ SVC2, t, 1 });
    }
    const QString key = sheet("2015-03-01", lines);
    ASSERT_EQ(print({ key }).pages, 2);
    const double footer = container.pages()[1].size().height() - 853 - rptServiceBenefit::kFooterHeight;
    EXPECT_EQ(lineUnits(container.pages()[0], 16), QStringLiteral("10"));
    EXPECT_EQ(lineUnits(container.pages()[1], 0), QStringLiteral("1"));
    EXPECT_EQ(
        band(container.pages()[1], kLeft + 8340, kLeft + 9690, footer, footer + kLine), QStringLiteral("90"));
    EXPECT_EQ(band(container.pages()[1], kLeft + 8340, kLeft + 9690, footer + kLine, footer + 2 * kLine),
        QStringLiteral("9"));
}

} // namespace
} // namespace tvn::claimout
