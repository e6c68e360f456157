// The weekly plan sheet: the work tables filled from the screen's weekly
// lists, the placing of the items in day columns and hour rows, the page
// the design lays out from the tables, and a PDF read back.

#include "platform/report/Pdf.h"
#include "platform/types/DateTime.h"
#include "schedule/WeeklyPlanSheet.h"
#include "schedule/rptKeikakuHyou.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QTemporaryDir>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;
using namespace tvn::report;

namespace {

// The chart of the design in page twips: columns from x 2340 (900 + the left
// margin) 1488 wide, the axis from y 1950 down 8504 twips.
WeekSheetChart designChart()
{
    // The chart is the design's own: an empty database serves.
    QTemporaryDir dir;
    // The order of declaration matters for destruction: the report goes first, then the database
    // it refers to, and the temporary folder last. The chart is returned by value, so it outlives
    // all three.
    const dao::DatabasePtr db = dao::DBEngine::CreateDatabase(dir.filePath(QStringLiteral("chart.tvn")));
    rptKeikakuHyou r(*db);
    return r.chart();
}

QTime t(int h, int m = 0)
{
    return QTime(h, m);
}

// Gives an offset below the top of the axis, not a page position, so callers add c.top. The
// argument counts hours from 4:00: 20:00 is 16, and 2:00 at night is 22. The result is rounded to
// a whole twip, because the expected rectangles are compared exactly.
double axisAt(double hoursFromFour)
{
    return std::nearbyint(rptKeikakuHyou::kAxisHeight / 24 * hoursFromFour);
}

// Times are passed as the text a screen list holds, so "9:00" needs no leading zero and "" stands
// for an item without a time.
ScheduleItem weekItem(const QString& text, const QString& start, const QString& end)
{
    ScheduleItem item = scheduleItem(text, QStringLiteral("x"));
    item.sub[kSubStartTime] = start;
    item.sub[kSubEndTime] = end;
    return item;
}

// Sets no times: a service outside the weekdays carries only its text, start day and number of
// days, which the fill joins into one line of r_wsp_notweek.
ScheduleItem otherItem(const QString& text, const QString& startDay, const QString& days)
{
    ScheduleItem item;
    item.text = text;
    item.sub[kSubPlanDateCd] = startDay;
    item.sub[kSubPlanDays] = days;
    return item;
}

// The fixture week: visits on Monday morning and afternoon, two overlapping
// visits on Wednesday, a night visit on Friday (in its night band) that
// runs past midnight, a short stay without times on Saturday, a daily
// activity, and two services not tied to weekdays.
WeeklyPlan fixtureWeek()
{
    // The lists are indexed by day * 4 + band, with Monday as day 0 and the daily activities in
    // slot 7. The items are added in rising list order, which is also the order in which the tests
    // expect their rows and bars.
    WeeklyPlan plan;
    plan.week[0 * 4 + kBandMorning] << weekItem(q(u"看介"), "9:00", "10:00");
    plan.week[0 * 4 + kBandAfternoon] << weekItem(q(u"訪介"), "14:30", "15:30");
    plan.week[2 * 4 + kBandAfternoon] << weekItem(q(u"看介"), "20:00", "21:00")
                                      << weekItem(q(u"訪介"), "20:30", "21:30");
    // The end is earlier on the clock than the start, so it belongs to the next morning: on an
    // axis that begins at 4:00 the item runs from hour 19 to hour 21.
    plan.week[4 * 4 + kBandNight] << weekItem(q(u"夜訪"), "23:00", "1:00");
    plan.week[5 * 4 + kBandMorning] << weekItem(q(u"短療"), "", "");
    plan.week[7 * 4 + kBandMorning] << weekItem(q(u"散歩"), "7:00", "8:00");
    plan.spSrv << otherItem(q(u"福祉用具貸与"), q(u"指定なし"), "30")
               << otherItem(q(u"短期入所療養介護"), q(u"第１月曜日"), "3");
    return plan;
}

// The month is held as its first day, and the last field is the pattern letter that lands in
// temp_flg.
const WeeklySheetHeader kHeader { QStringLiteral("P001"), q(u"佐藤 花子"), QDate(2025, 4, 1),
    QStringLiteral("C") };

} // namespace

// Four lists in a row share one column, counted from 1: list 11 is 11 / 4 = 2, plus 1, so column
// 3. Lists 28 to 31 give column 8, the daily activities.
TEST(WeeklySheetRules, EveryBandOfADayGoesToThatDaysColumn)
{
    struct Case {
        int list;
        int column;
    } cases[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 8 + 3, 3 }, { 24 + 3, 7 }, { 28, 8 }, { 31, 8 } };
    for (const Case& c : cases)
        EXPECT_EQ(WeekSheetColumn(c.list), c.column) << "lvwWeek(" << c.list << ")";
}

// The letter is read from the text of the selected entry, not worked out from its position, since
// a list may skip letters. An index outside the list gives an empty string instead of an error.
TEST(WeeklySheetRules, TheLetterIsTheSelectedPatternsOwn)
{
    const QStringList entries { q(u"パターン A"), q(u"パターン C") };
    EXPECT_EQ(SelectedPatternLetter(entries, 1), QStringLiteral("C")) << "not B, the second position";
    EXPECT_EQ(SelectedPatternLetter(entries, 0), QStringLiteral("A"));
    EXPECT_EQ(SelectedPatternLetter(entries, -1), QString()) << "nothing selected";
    EXPECT_EQ(SelectedPatternLetter(entries, 2), QString());
    // An index within the list is not enough: this entry yields no letter either.
    EXPECT_EQ(SelectedPatternLetter({ q(u"パターン Z") }, 0), QString());

    ScMainState state;
    // Year and month come from here and become 2025/04/01 in the header; the patient code is taken
    // from patCd.
    state.month = { 7, 2025, 4, kModePlan };
    state.patCd = QStringLiteral("P001");
    state.patNm = q(u"佐藤 花子");
    state.tempPatterns = entries;
    const WeeklySheetHeader h = SheetHeaderOf(state, 1);
    EXPECT_EQ(h.patCd, QStringLiteral("P001"));
    EXPECT_EQ(h.patNm, q(u"佐藤 花子"));
    EXPECT_EQ(h.ym, QDate(2025, 4, 1));
    EXPECT_EQ(h.tempFlg, QStringLiteral("C"));
}

// Checks the geometry without a database fill or a page. Expected positions are built from the
// design's chart plus hours below 4:00, so 2:00-3:00 lies at 22 to 23, near the bottom and not
// above the top.
TEST(WeeklySheetRules, ItemsArePlacedInTheirColumnAndHours)
{
    const WeekSheetChart c = designChart();
    // Entries 1 to 8 are the left edges of the columns. Entry 9 is the right edge of the wider
    // eighth column: 2340 + 7 * 1488 + 2480 = 15236.
    EXPECT_EQ(c.columnX[1], 1440 + 900);
    EXPECT_EQ(c.columnX[3], 1440 + 900 + 2 * 1488);
    EXPECT_EQ(c.columnX[9], 1440 + 900 + 7 * 1488 + 2480);
    EXPECT_EQ(c.top, 720 + 900 + 330);
    EXPECT_EQ(c.bottom - c.top, 8504);

    struct Case {
        const char* name;
        WeekSheetRow row;
        double top; // hours below 4:00
        double bottom;
        // True also for an item that ends exactly at 4:00, hour 24, and not only for one that goes
        // beyond it. The 3:00-5:00 case would reach hour 25 and is cut at 24.
        bool pastEnd;
    } cases[] = {
        { "Wednesday 20:00-21:00", { 3, t(20), t(21), "a" }, 16, 17, false },
        { "Monday 4:00-5:00, the top", { 1, t(4), t(5), "b" }, 0, 1, false },
        { "early morning 2:00-3:00 near the end", { 2, t(2), t(3), "c" }, 22, 23, false },
        { "23:00-1:00 past midnight", { 5, t(23), t(1), "d" }, 19, 21, false },
        { "2:00-4:00 ends where the chart ends", { 6, t(2), t(4), "e" }, 22, 24, true },
        { "3:00-5:00 past the end of the day", { 7, t(3), t(5), "f" }, 23, 24, true },
        { "daily activity 7:00-8:00", { 8, t(7), t(8), "g" }, 3, 4, false },
    };
    for (const Case& k : cases) {
        const QList<WeekSheetBar> bars = PlaceWeekItems({ k.row }, c);
        ASSERT_EQ(bars.size(), 1) << k.name;
        const WeekSheetBar& b = bars[0];
        // The bar begins 226 twips inside its column. In column 1 that is 2340 + 226 = 2566.
        const double x = c.columnX[std::size_t(k.row.column)] + 226;
        EXPECT_TRUE(b.hasBar) << k.name;
        EXPECT_EQ(b.runsPastEnd, k.pastEnd) << k.name;
        const double top = c.top + axisAt(k.top);
        // A bar that reaches hour 24 must end on the chart's own bottom edge, so that value is
        // taken directly instead of being computed from the axis.
        const double bottom = k.bottom == 24 ? c.bottom : c.top + axisAt(k.bottom);
        EXPECT_EQ(b.bar, QRectF(x, top, 57, bottom - top)) << k.name;
        EXPECT_GT(b.bar.height(), 0) << k.name << ": never a negative height";
        // Ticks reach 57 twips to each side of the bar's middle, which is 28.5 from its left edge.
        // For x = 2566 the middle is 2594.5, and the ends round from 2537.5 and 2651.5 to 2538 and
        // 2652.
        EXPECT_EQ(b.tickLeft, std::nearbyint(x + 28.5 - 57)) << k.name;
        EXPECT_EQ(b.tickRight, std::nearbyint(x + 28.5 + 57)) << k.name;
        EXPECT_EQ(b.textBox.left(), std::nearbyint(x + 168.5)) << k.name;
        // The text starts 90 twips above the middle of the bar; its box then extends to the right
        // edge of the column and down to the end of the chart.
        EXPECT_EQ(b.textBox.top(), std::nearbyint(top + (bottom - top) / 2 - 90)) << k.name;
        EXPECT_EQ(b.textBox.right(), c.columnX[std::size_t(k.row.column) + 1]) << k.name;
        EXPECT_EQ(b.textBox.bottom(), c.bottom) << k.name;
    }
}

// Two different outcomes: an item in a real column that lacks a time keeps its text but gets no
// bar, while an item in a column outside 1 to 8 is dropped altogether.
TEST(WeeklySheetRules, ItemsWithoutTimesAndOutsideTheColumns)
{
    const WeekSheetChart c = designChart();
    const QList<WeekSheetBar> bars = PlaceWeekItems(
        { { 6, std::nullopt, std::nullopt, q(u"短療") }, { 6, t(9), std::nullopt, q(u"短生") },
            { 9, t(9), t(10), q(u"外") }, { 0, t(9), t(10), q(u"外") } },
        c);
    ASSERT_EQ(bars.size(), 2) << "columns 0 and 9 do not exist";
    for (const WeekSheetBar& b : bars) {
        EXPECT_FALSE(b.hasBar) << "a bar needs both times";
        EXPECT_EQ(b.textBox.left(), std::nearbyint(c.columnX[6] + 226 + 168.5));
    }
    // Without a time there is no height to take from the axis, so texts start 20 twips below the
    // chart's top, here at 1970, and the next one stands 220 lower at 2190.
    EXPECT_EQ(bars[0].textBox.top(), c.top + 20);
    EXPECT_EQ(bars[1].textBox.top(), c.top + 20 + 220) << "one under the other";
}

// Tests call fill first and runSheet after it, because the page is laid out from the work tables
// in conn() and not from the plan. The printer list is fixed for each test, and TearDown releases
// it before the base fixture is taken down.
class WeeklySheet : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        setInstalledPrintersForTests(std::nullopt);
        ScheduleTest::TearDown();
    }
    // One string per row, in ID order, so the order of filling is checked too. A Null time is
    // written as '-', since joining it with & would leave just an empty place.
    QStringList weekRows()
    {
        return column(QStringLiteral("SELECT svc_plan_id & '|' & day_of_week & '|' & "
                                     "IIf(s_time Is Null, '-', Format(s_time, 'hh:nn')) & '|' & "
                                     "IIf(e_time Is Null, '-', Format(e_time, 'hh:nn')) & '|' & svc_con "
                                     "FROM r_wsp_week ORDER BY ID"));
    }
    void fill(const WeeklySheetHeader& header, const WeeklyPlan& plan)
    {
        FillWeeklySheetTables(conn(), header, plan);
    }
    // The page of the sheet laid out from the tables.
    Page runSheet(db::DbFaults* faults = nullptr)
    {
        // Uses EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a Page.
        rptKeikakuHyou r(conn());
        r.PR02Exec();
        EXPECT_TRUE(r.run());
        EXPECT_EQ(r.pages().count(), 1);
        // A caller that passes a pointer wants to examine the faults itself; for the others a
        // fault fails the test.
        if (faults)
            *faults = r.faults();
        else
            EXPECT_TRUE(r.faults().empty());
        // With no page the failure is already recorded above, and an empty Page keeps the index
        // from going out of range.
        return r.pages().isEmpty() ? Page() : r.pages()[0];
    }
    // Bars are recognised by their width of 57 twips alone and returned in drawing order. A change
    // of the bar width, or another shape of that width in the design, would upset the tests that
    // count them.
    static std::vector<QRectF> bars(const Page& page)
    {
        std::vector<QRectF> out;
        for (const ShapeItem* s : page.shapes())
            if (s->rect.width() == 57)
                out.push_back(s->rect);
        return out;
    }
};

// The first fill leaves rows of another patient and month. After the second one the IDs begin at 1
// again and nothing of the first remains.
TEST_F(WeeklySheet, TheWorkTablesHoldTheScreensLists)
{
    fill({ QStringLiteral("OLD"), q(u"前回"), QDate(2025, 3, 1), {} }, fixtureWeek());
    fill(kHeader, fixtureWeek()); // every print replaces the last one's rows

    EXPECT_EQ(column(QStringLiteral("SELECT ID & '|' & svc_plan_id & '|' & pat_cd & '|' & pat_nm & '|' & "
                                    "Format(YM, 'yyyy/mm/dd') & '|' & temp_flg FROM r_wsp_header")),
        QStringList { q(u"1|1|P001|佐藤 花子|2025/04/01|C") });
    EXPECT_EQ(weekRows(),
        (QStringList { q(u"1|1|09:00|10:00|看介"), q(u"1|1|14:30|15:30|訪介"), q(u"1|3|20:00|21:00|看介"),
            q(u"1|3|20:30|21:30|訪介"), q(u"1|5|23:00|01:00|夜訪"), q(u"1|6|-|-|短療"),
            q(u"1|8|07:00|08:00|散歩") }))
        << "the night band of Friday stays on Friday (5)";
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT ID & '|' & svc_plan_id & '|' & svc_con FROM r_wsp_notweek ORDER BY ID")),
        (QStringList { q(u"1|1|◎内容:福祉用具貸与 開始日：指定なし 期間：30"),
            q(u"2|1|◎内容:短期入所療養介護 開始日：第１月曜日 期間：3") }));

    // An empty plan still writes its header row, while the item tables are emptied.
    fill(kHeader, WeeklyPlan {});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM r_wsp_week")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM r_wsp_notweek")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM r_wsp_header")), 1);
}

// The fill is all or nothing. The failing call brings an empty plan, so seven rows left in
// r_wsp_week show that the old rows were not lost on the way.
TEST_F(WeeklySheet, AFailedFillLeavesTheLastSheetsRows)
{
    fill(kHeader, fixtureWeek());
    WeeklySheetHeader tooLong = kHeader;
    tooLong.patCd = QString(30, u'9'); // longer than the column
    EXPECT_THROW(fill(tooLong, WeeklyPlan {}), dao::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM r_wsp_week")), 7);
    EXPECT_EQ(column(QStringLiteral("SELECT pat_cd FROM r_wsp_header")), QStringList { "P001" });
}

// Follows one filled week through the page: headings first, then bars, ticks and texts, and at
// last the same sheet read back from a PDF. Positions are compared with designChart(), so the page
// and the placing rules must agree.
TEST_F(WeeklySheet, ThePageShowsHeaderBarsTextsAndOtherServices)
{
    fill(kHeader, fixtureWeek());
    const Page page = runSheet();
    EXPECT_TRUE(page.isLandscape());
    const double gh = 720; // the header starts at the top margin
    const double left = 1440;

    const TextItem* title = page.findText(q(u"週間サービス計画表"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.top(), gh);
    EXPECT_EQ(title->font.size, 15.75);
    ASSERT_NE(page.findText(q(u"第３表")), nullptr);
    EXPECT_EQ(page.findText(q(u"第３表"))->rect.topLeft(), QPointF(left, gh));
    for (const char16_t* s : { u"利用者名", u"佐藤 花子", u"殿", u"ＩＤ：", u"P001", u"令和 07年04月", u"C" })
        EXPECT_NE(page.findText(QString::fromUtf16(s)), nullptr) << QString::fromUtf16(s).toStdString();
    EXPECT_GT(page.findText(q(u"C"))->rect.left(), page.findText(q(u"令和 07年04月"))->rect.right())
        << "the pattern letter stands at the right end";

    const char16_t* days[] = { u"月", u"火", u"水", u"木", u"金", u"土", u"日" };
    const WeekSheetChart c = designChart();
    for (int i = 0; i < 7; ++i) {
        const TextItem* h = page.findText(QString::fromUtf16(days[i]));
        ASSERT_NE(h, nullptr);
        // The headings stand directly on the chart: 720 + 900 + 330 = 1950, which is c.top.
        EXPECT_EQ(h->rect, QRectF(c.columnX[std::size_t(i) + 1], gh + 900, 1488, 330));
    }
    EXPECT_EQ(page.findText(q(u"主な日常生活上の活動"))->rect.width(), 2480);
    for (const char* s : { "4:00", "6:00", "12:00", "24:00", "2:00" })
        EXPECT_NE(page.findText(QString::fromLatin1(s)), nullptr) << s;

    // Bars: six items with both times, in their own columns, in the order of the rows.
    const std::vector<QRectF> drawn = bars(page);
    // The week has seven items, but the short stay has no times and so adds no bar.
    ASSERT_EQ(drawn.size(), 6u);
    // Builds the expected rectangle in the same way as the placing test, from a column and hours
    // below 4:00: 14:30 is 10.5.
    auto bar = [&](int column, double from, double to) {
        const double x = c.columnX[std::size_t(column)] + 226;
        const double top = c.top + axisAt(from);
        const double bottom = to == 24 ? c.bottom : c.top + axisAt(to);
        return QRectF(x, top, 57, bottom - top);
    };
    EXPECT_EQ(drawn[0], bar(1, 5, 6)); // 9:00-10:00
    EXPECT_EQ(drawn[1], bar(1, 10.5, 11.5)); // 14:30-15:30
    EXPECT_EQ(drawn[2], bar(3, 16, 17)); // Wednesday 20:00-21:00
    EXPECT_EQ(drawn[3], bar(3, 16.5, 17.5)) << "overlapping items are drawn over each other";
    EXPECT_EQ(drawn[4], bar(5, 19, 21)) << "23:00-1:00 on Friday, down to 1:00 of the next morning";
    EXPECT_EQ(drawn[5], bar(8, 3, 4));
    // Each bar carries a tick at top and bottom.
    int ticks = 0;
    // A tick is a level line about 114 twips long. Both ends are rounded to whole twips, so the
    // length may differ by one. Six bars with two ticks each make 12.
    for (const LineItem* l : page.lines())
        if (l->line.dy() == 0 && std::abs(l->line.dx() - 114) < 1.01)
            ++ticks;
    EXPECT_EQ(ticks, 12);

    // Texts beside the middle of their bars.
    const TextItem* night = page.findText(q(u"夜訪"));
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->rect.left(), std::nearbyint(drawn[4].left() + 168.5));
    EXPECT_EQ(night->rect.top(), std::nearbyint(drawn[4].center().y() - 90));
    EXPECT_EQ(night->rect.right(), c.columnX[6]);
    EXPECT_EQ(night->rect.bottom(), c.bottom);
    const TextItem* shortStay = page.findText(q(u"短療"));
    ASSERT_NE(shortStay, nullptr) << "an item without times still shows its text";
    EXPECT_EQ(shortStay->rect.top(), c.top + 20);
    EXPECT_EQ(shortStay->rect.left(), std::nearbyint(c.columnX[6] + 226 + 168.5));

    // Both rows are joined into one text, each followed by two spaces, the last one included.
    const TextItem* others = page.findText(q(u"◎内容:福祉用具貸与 開始日：指定なし 期間：30  "
                                             u"◎内容:短期入所療養介護 開始日：第１月曜日 期間：3  "));
    ASSERT_NE(others, nullptr);
    EXPECT_GT(others->rect.top(), c.bottom);
    EXPECT_LT(others->rect.bottom(), page.size().height()) << "all on one page";

    QProcess probe;
    // The probe fails when the program cannot be started or does not end within ten seconds. Only
    // the PDF part is then skipped; the checks above have already run.
    probe.start(QStringLiteral("pdftotext"), { QStringLiteral("-v") });
    if (!probe.waitForFinished(10000))
        GTEST_SKIP() << "pdftotext is not installed";
    rptKeikakuHyou r(conn());
    ASSERT_TRUE(r.run());
    const QString pdf = dir.file(QStringLiteral("weeksheet.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(r.pages(), pdf, r.documentName, &error)) << error.toStdString();
    const QString read = pdfText(pdf);
    for (const char16_t* s : { u"週間サービス計画表", u"第３表", u"佐藤 花子", u"令和 07年04月", u"看介",
             u"夜訪", u"短療", u"散歩", u"主な日常生活上の活動", u"福祉用具貸与", u"第１月曜日" })
        EXPECT_TRUE(read.contains(QString::fromUtf16(s))) << QString::fromUtf16(s).toStdString() << "\n"
                                                          << read.toStdString();
    keepSamplePdf(pdf, QStringLiteral("rptKeikakuHyou.pdf"));
}

// The frame and its labels do not depend on items. Without rows there must be no bar and no line
// that begins with ◎.
TEST_F(WeeklySheet, AnEmptyWeekDrawsTheChartWithoutBarsAndAnEmptyBox)
{
    fill({ QStringLiteral("P002"), q(u"鈴木 一郎"), QDate(2025, 4, 1), {} }, WeeklyPlan {});
    const Page page = runSheet();
    EXPECT_TRUE(bars(page).empty());
    EXPECT_NE(page.findText(q(u"鈴木 一郎")), nullptr);
    EXPECT_NE(page.findText(q(u"週単位以外")), nullptr);
    for (const QString& s : page.textList())
        EXPECT_FALSE(s.startsWith(q(u"◎"))) << s.toStdString();
}

// Losing the week table costs the page its bars only: the run still succeeds, and the header and
// the other services are drawn from their own tables. The report collects the fault in faults()
// and opens no message itself.
TEST_F(WeeklySheet, AMissingWorkTableIsToldAndThePageStillPrints)
{
    fill(kHeader, fixtureWeek());
    conn().Execute(QStringLiteral("DROP TABLE r_wsp_week"));
    ScriptedMessages messages;
    db::DbFaults faults;
    const Page page = runSheet(&faults);
    EXPECT_TRUE(messages.asked().isEmpty()) << "the screen shows it after the run";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].message, q(u"計画データ アクセクエラー。"));
    EXPECT_EQ(faults[0].style, win::vbOKOnly);
    EXPECT_EQ(faults[0].title, q(u"メッセージ"));
    EXPECT_TRUE(bars(page).empty());
    EXPECT_NE(page.findText(q(u"佐藤 花子")), nullptr);
    EXPECT_NE(page.findText(q(u"◎内容:福祉用具貸与 開始日：指定なし 期間：30  ◎内容:短期入所療養介護 "
                              u"開始日：第１月曜日 期間：3  ")),
        nullptr);
}
