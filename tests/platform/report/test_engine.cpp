/*
 * Runs small report designs through the engine and checks the order of their events and what
 * stands on the finished pages. A test builds its sections and controls, sets handlers and
 * settings, gives it rows through records() or feeds them in fetchData, and only then calls run(),
 * after which pages() holds the result. Places are in twips, 1440 to the inch, and a control's
 * place is relative to its section. An expected place on the page therefore adds the margin, the
 * sections above and the control's own offset.
 */
#include "ReportTestSupport.h"

#include "platform/report/Report.h"
#include "platform/report/Units.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tvn::report;
using tvn::Value;

namespace {

// Each row lists its values in the order of fields; the source is shared, so a design can hold it
// after the test's own handle is gone.
std::shared_ptr<MemoryRecordSource> records(
    const QStringList& fields, const std::vector<std::vector<Value>>& rows)
{
    auto src = std::make_shared<MemoryRecordSource>(fields);
    for (const auto& r : rows)
        src->addRecord(r);
    return src;
}

// A design that writes down every event it sees.
class Recorder : public Report {
public:
    QStringList log;
    // The number of the last error raised, 0 while there was none.
    int errorNumber = 0;
    // Handed back to the engine as the answer to each error, so a test must set it before run().
    bool cancelErrors = false;

    Recorder()
    {
        // The section pointer is captured by value: the handlers run long after note() has
        // returned, when its parameter no longer exists.
        auto note = [this](Section* s) {
            s->onFormat = [this, s] { log << s->name + ".Format"; };
            s->onBeforePrint = [this, s] { log << s->name + ".BeforePrint"; };
            s->onAfterPrint = [this, s] { log << s->name + ".AfterPrint"; };
        };
        note(addPageHeader(300));
        Section* g = addGroupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("grp"), 300);
        note(g);
        // The footer is asked for through its header, which ties the two to the same group; the
        // log shows it under the name GroupFooter1.
        note(groupFooter(g, 300));
        note(addDetail(300));
        note(addPageFooter(300));
    }

protected:
    void reportStart() override { log << "ReportStart"; }
    void dataInitialize() override { log << "DataInitialize"; }
    // Logs eof as the engine passes it in. With a record source it is already true once the rows
    // have run out, which gives the "FetchData(eof)" entry.
    void fetchData(bool& eof) override { log << (eof ? "FetchData(eof)" : "FetchData"); }
    void pageStart() override { log << "PageStart"; }
    void pageEnd() override { log << "PageEnd"; }
    void reportEnd() override { log << "ReportEnd"; }
    void error(int number, const QString&, bool& cancel) override
    {
        errorNumber = number;
        cancel = cancelErrors;
        log << QStringLiteral("Error(%1)").arg(number);
    }
};

// GoogleTest makes a new fixture for every test, so the list of one printer is set again each time
// and a test that empties it does not affect the next.
class EngineTest : public tvn::test::WithPrinters { };

// Three rows take four fetches. The first comes before PageStart, so a record is there when the
// page header is laid out. After the second "A" the fetch brings "B", which closes the first group
// before the header of the next is printed. The fourth fetch finds the end, and the last group
// footer, the page footer, PageEnd and ReportEnd follow in that order.
TEST_F(EngineTest, EventsComeInTheOrderDesignsRelyOn)
{
    Recorder r;
    r.setRecordSource(records({ "grp", "name" }, { { "A", "1" }, { "A", "2" }, { "B", "3" } }));
    ASSERT_TRUE(r.run());
    const QStringList expected = {
        "ReportStart",
        "DataInitialize",
        "FetchData",
        "PageStart",
        "PageHeader.Format",
        "PageHeader.BeforePrint",
        "PageHeader.AfterPrint",
        "GroupHeader1.Format",
        "GroupHeader1.BeforePrint",
        "GroupHeader1.AfterPrint",
        "Detail.Format",
        "Detail.BeforePrint",
        "Detail.AfterPrint",
        "FetchData",
        "Detail.Format",
        "Detail.BeforePrint",
        "Detail.AfterPrint",
        "FetchData",
        "GroupFooter1.Format",
        "GroupFooter1.BeforePrint",
        "GroupFooter1.AfterPrint",
        "GroupHeader1.Format",
        "GroupHeader1.BeforePrint",
        "GroupHeader1.AfterPrint",
        "Detail.Format",
        "Detail.BeforePrint",
        "Detail.AfterPrint",
        "FetchData(eof)",
        "GroupFooter1.Format",
        "GroupFooter1.BeforePrint",
        "GroupFooter1.AfterPrint",
        "PageFooter.Format",
        "PageFooter.BeforePrint",
        "PageFooter.AfterPrint",
        "PageEnd",
        "ReportEnd",
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(r.pages().count(), 1);
}

TEST_F(EngineTest, MissingPrinterDriverRaisesError5007BeforeReportStart)
{
    // Replaces the printer the fixture has just installed; it must be done before run(), where the
    // check for a driver takes place.
    tvn::report::setInstalledPrintersForTests(QStringList());
    int shown = 0;
    setErrorDisplay([&shown](int, const QString&) { ++shown; });

    Recorder r;
    // Cancelling 5007 lets the run go on: the log has the error first and ReportStart straight
    // after it.
    r.cancelErrors = true;
    r.run();
    EXPECT_EQ(r.errorNumber, kErrNoPrinterDriver);
    EXPECT_EQ(r.log.mid(0, 2), (QStringList { "Error(5007)", "ReportStart" }));
    EXPECT_EQ(shown, 0) << "a cancelled error is not shown";

    // This recorder leaves cancelErrors false, so the same error now reaches the display and shown
    // goes from 0 to 1.
    Recorder shows;
    shows.run();
    EXPECT_EQ(shown, 1) << "an error the design does not cancel is shown";
}

TEST_F(EngineTest, AnExceptionInAnEventEndsTheRunAsAnError)
{
    // Logs the call as Recorder does and then throws, standing for a design whose own event code
    // fails in the middle of a run.
    class Failing : public Recorder {
    protected:
        void fetchData(bool& eof) override
        {
            Recorder::fetchData(eof);
            throw ReportError(3021, QStringLiteral("no current record"));
        }
    };
    Failing r;
    // Cancelling does not rescue this run, unlike the one without a printer: the exception's
    // number arrives in error(), yet run() still returns false.
    r.cancelErrors = true;
    r.setRecordSource(records({ "grp" }, { { "A" } }));
    EXPECT_FALSE(r.run());
    EXPECT_EQ(r.errorNumber, 3021);
}

// A list design: page header, detail rows of 360 twips, page footer.
class ListDesign : public Report {
public:
    TextBox* name;
    Section* d;
    ListDesign()
    {
        addPageHeader(500)->addLabel("lblTitle", QStringLiteral("一覧"), { 0, 0, 3000, 300 });
        d = addDetail(360);
        // The box ends at 40 + 280 = 320, inside the row's 360, so every row keeps its height and
        // the rows of a page can be counted in advance.
        name = d->addTextBox("txtName", "name", { 100, 40, 3000, 280 });
        addPageFooter(300);
    }
};

TEST_F(EngineTest, DetailRowsFlowOntoNewPagesWithTheirHeaders)
{
    // 36 rows take 36 * 360 = 12960 twips of the body, and a 37th would need 13320. The 80 rows
    // therefore split into 36, 36 and 8.
    ListDesign r;
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 80; ++i)
        rows.push_back({ QStringLiteral("行%1").arg(i) });
    r.setRecordSource(records({ "name" }, rows));
    ASSERT_TRUE(r.run());

    // Body: 16837.795 - 1440 - 1440 - 300 (footer) - 500 (header) = 13157.8: 36 rows.
    ASSERT_EQ(r.pages().count(), 3);
    for (int p = 0; p < 3; ++p) {
        const Page& page = r.pages()[p];
        EXPECT_NEAR(page.size().width(), kA4Width, 0.001);
        EXPECT_NE(page.findText(QStringLiteral("一覧")), nullptr) << "page " << p + 1;
    }
    const Page& first = r.pages()[0];
    EXPECT_NE(first.findText("行36"), nullptr);
    EXPECT_EQ(first.findText("行37"), nullptr);
    const TextItem* row37 = r.pages()[1].findText("行37");
    ASSERT_NE(row37, nullptr);
    // The left margin of 1440 and the box's own 100; sections start at the margin, not at the
    // paper's edge.
    EXPECT_DOUBLE_EQ(row37->rect.left(), 1440 + 100);
    EXPECT_DOUBLE_EQ(row37->rect.top(), 1440 + 500 + 40) << "the first row sits under the page header";
    const TextItem* row38 = r.pages()[1].findText("行38");
    ASSERT_NE(row38, nullptr);
    // Two rows next to each other lie exactly one detail height apart, with no gap or rounding
    // between them.
    EXPECT_DOUBLE_EQ(row38->rect.top() - row37->rect.top(), 360);
    EXPECT_NE(r.pages()[2].findText("行80"), nullptr);
}

// A print not shown in a preview: each page goes to the sink as soon as it
// is finished, before the rows of the next page are laid out, and the
// design keeps none; the pages are those of a run into pages().
TEST_F(EngineTest, ARunIntoASinkHandsOverEachPageAsItIsFinishedAndKeepsNone)
{
    // The same rows go through two designs of one kind, first into pages() and then into a sink,
    // so that the pages can be compared one by one.
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 80; ++i)
        rows.push_back({ QStringLiteral("行%1").arg(i) });
    ListDesign kept;
    kept.setRecordSource(records({ "name" }, rows));
    ASSERT_TRUE(kept.run());

    struct Sink : PageSink {
        ListDesign* design = nullptr;
        // Detail rows formatted so far; formattedAtPage notes this count as each page arrives,
        // which shows how far the engine had got by then.
        int formatted = 0;
        QStringList dumps;
        std::vector<int> formattedAtPage;
        void addPage(Page&& page) override
        {
            // The page is kept as text only, which is enough to compare it with the page of the
            // other run.
            dumps << page.dump();
            formattedAtPage.push_back(formatted);
        }
    } sink;
    ListDesign streamed;
    // Set on the detail section alone, so page headers and footers do not add to the count.
    streamed.d->onFormat = [&sink] { ++sink.formatted; };
    streamed.setRecordSource(records({ "name" }, rows));
    ASSERT_TRUE(streamed.run(sink));
    EXPECT_TRUE(streamed.pages().isEmpty());
    // An assertion that stops the test, because the loop below indexes both lists by the same page
    // number.
    ASSERT_EQ(sink.dumps.size(), kept.pages().count());
    for (int p = 0; p < kept.pages().count(); ++p)
        EXPECT_EQ(sink.dumps[p], kept.pages()[p].dump()) << "page " << p + 1;
    // 36 rows a page: the first page left before the 38th row was laid out.
    EXPECT_LE(sink.formattedAtPage[0], 37);
    // Two pages hold 72 rows; the 73rd may already be formatted, since a row can be laid out
    // before it is found not to fit.
    EXPECT_LE(sink.formattedAtPage[1], 73);
    // A run into pages() afterwards keeps its pages again.
    ASSERT_TRUE(streamed.run());
    EXPECT_EQ(streamed.pages().count(), kept.pages().count());
}

TEST_F(EngineTest, PageSizeAndMarginsComeFromThePrinterAndPageSettings)
{
    ListDesign r;
    // Printer and page settings are read by the run, so they are changed before it. The title sits
    // at 0, 0 in the page header, which is the first section, so its corner on the page is the two
    // margins themselves.
    r.printer().orientation = OrientLandscape;
    r.pageSettings().leftMargin = 720;
    r.pageSettings().topMargin = 1000;
    r.setRecordSource(records({ "name" }, { { "x" } }));
    r.run();
    ASSERT_EQ(r.pages().count(), 1);
    EXPECT_TRUE(r.pages()[0].isLandscape());
    const TextItem* title = r.pages()[0].findText(QStringLiteral("一覧"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.topLeft(), QPointF(720, 1000));
}

TEST(PrinterPageSize, FollowsPaperCodeAndOrientation)
{
    struct Case {
        const char* name;
        int paper;
        double w, h;
        int orientation;
        QSizeF expected;
    } cases[] = {
        { "A4 portrait", PaperA4, 0, 0, OrientPortrait, { kA4Width, kA4Height } },
        { "A4 landscape", PaperA4, 0, 0, OrientLandscape, { kA4Height, kA4Width } },
        { "user size kept in portrait", PaperUser, 16837.795, 11905.512, OrientPortrait,
            { 16837.795, 11905.512 } },
        { "user landscape size, landscape", PaperUser, 16837.795, 11905.512, OrientLandscape,
            { 16837.795, 11905.512 } },
        { "user portrait size turned by landscape", PaperUser, 11905.512, 16837.795, OrientLandscape,
            { 16837.795, 11905.512 } },
    };
    for (const Case& c : cases) {
        Printer p;
        p.paperSize = c.paper;
        // A width of 0 marks a case without a size of its own; the printer then keeps the width
        // and height it was made with.
        if (c.w > 0) {
            p.paperWidth = c.w;
            p.paperHeight = c.h;
        }
        p.orientation = c.orientation;
        EXPECT_NEAR(p.pageSize().width(), c.expected.width(), 0.001) << c.name;
        EXPECT_NEAR(p.pageSize().height(), c.expected.height(), 0.001) << c.name;
    }
}

TEST_F(EngineTest, GroupsBreakOnTheirFieldAndCanStartNewPages)
{
    Report r;
    Section* gh = r.addGroupHeader("GroupHeader1", "office", 400);
    // The break comes before each group but adds no empty page ahead of the first: two offices
    // give two pages.
    gh->newPage = NewPage::Before;
    gh->addTextBox("txtOffice", "office", { 0, 0, 3000, 300 });
    Section* gf = r.groupFooter(gh, 400);
    // By the time a footer prints, the first record of the next group has been fetched. The box
    // must still show the value of the group being closed, 東 and not 西.
    TextBox* footerOffice = gf->addTextBox("txtEnd", "office", { 0, 0, 3000, 300 });
    // The @ takes the place of the field's text, so 東 prints as "東 計".
    footerOffice->outputFormat = QStringLiteral("@ 計");
    r.addDetail(300)->addTextBox("txtName", "name", { 200, 0, 3000, 300 });
    r.setRecordSource(records({ "office", "name" }, { { "東", "a" }, { "東", "b" }, { "西", "c" } }));
    ASSERT_TRUE(r.run());

    ASSERT_EQ(r.pages().count(), 2);
    EXPECT_EQ(r.pages()[0].textList(), (QStringList { "東", "a", "b", "東 計" }))
        << "the footer shows the group it closes";
    EXPECT_EQ(r.pages()[1].textList(), (QStringList { "西", "c", "西 計" }));
}

TEST_F(EngineTest, CanGrowFieldsGrowTheirSectionAndPushWhatLiesBelow)
{
    Report r;
    Section* d = r.addDetail(400);
    TextBox* memo = d->addTextBox("txtMemo", "memo", { 0, 50, 1500, 300 });
    memo->canGrow = true;
    // The memo ends at 50 + 300 = 350 and this label starts at 360, so it lies below the memo and
    // is pushed down. The label beside starts at 50, level with the memo, and is not.
    d->addLabel("lblBelow", QStringLiteral("下"), { 0, 360, 1500, 40 });
    Label* beside = d->addLabel("lblBeside", QStringLiteral("横"), { 2000, 50, 500, 300 });
    std::vector<double> printed;
    // Both records print through the same TextBox, so its height has to be noted after each print;
    // after the run only the last one is left.
    d->onAfterPrint = [&] { printed.push_back(memo->printedHeight()); };
    r.setRecordSource(records({ "memo" },
        { { QStringLiteral("短い") },
            { QStringLiteral("とても長いメモの文章が一行に収まらずに何行にも折り返されて続きます。") } }));
    ASSERT_TRUE(r.run());

    ASSERT_EQ(printed.size(), 2u);
    EXPECT_DOUBLE_EQ(printed[0], 300);
    EXPECT_GT(printed[1], 600) << "the long memo wraps onto several lines";
    const Page& page = r.pages()[0];
    const auto below = page.texts();
    // Items: memo, 下, 横 for each record.
    ASSERT_EQ(below.size(), 6u);
    // The first record does not grow, so the second starts exactly one design height of 400 lower.
    const double top1 = 1440, top2 = 1440 + 400;
    EXPECT_DOUBLE_EQ(below[1]->rect.top(), top1 + 360);
    // With a memo printed 900 high, the growth is 600 and the label moves from 360 to 960 below
    // the section's top.
    EXPECT_DOUBLE_EQ(below[4]->rect.top(), top2 + 360 + (printed[1] - 300))
        << "the label below moves down by the growth";
    EXPECT_DOUBLE_EQ(below[5]->rect.top(), top2 + 50) << "a control beside the field stays";
    // The section grows by as much as its memo, and after the run it reports the height of the
    // last record.
    EXPECT_DOUBLE_EQ(d->printedHeight(), 400 + (printed[1] - 300));
    (void)beside;
}

TEST_F(EngineTest, UnboundDesignsFeedRecordsInFetchDataAndRepeatOne)
{
    class Unbound : public Report {
    public:
        int k = 0;
        QStringList data { "一", "二", "三" };
        Unbound() { addDetail(300)->addTextBox("txt", "item", { 0, 0, 2000, 300 }); }

    protected:
        // DataInitialize comes before the first FetchData, so the field exists by the time
        // setValue() fills it.
        void dataInitialize() override { fields().add("item"); }
        // Without a record source eof comes in as true, and each call that supplies a record must
        // clear it. Three calls do so; the fourth leaves it true and ends the run.
        void fetchData(bool& eof) override
        {
            if (k >= data.size())
                return; // eof stays true
            fields().setValue("item", data[k++]);
            eof = false;
        }
    };
    Unbound r;
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.pages()[0].textList(), (QStringList { "一", "二", "三" }));

    class Repeating : public Report {
    public:
        bool repeated = false;
        Repeating() { addDetail(300)->addTextBox("txt", "name", { 0, 0, 2000, 300 }); }

    protected:
        void fetchData(bool&) override
        {
            // The flag limits this to one repeat: A asks for itself again, is printed a second
            // time, and B follows as usual.
            if (!repeated && fields().value("name").toString() == "A") {
                repeated = true;
                repeatRecord();
            }
        }
    };
    Repeating rep;
    rep.setRecordSource(records({ "name" }, { { "A" }, { "B" } }));
    ASSERT_TRUE(rep.run());
    EXPECT_EQ(rep.pages()[0].textList(), (QStringList { "A", "A", "B" }));

    Report once;
    once.addDetail(300)->addLabel("lbl", QStringLiteral("一度"), { 0, 0, 2000, 300 });
    ASSERT_TRUE(once.run());
    EXPECT_EQ(once.pages()[0].textList(), (QStringList { "一度" }))
        << "an unbound design without FetchData prints its detail once";
}

TEST_F(EngineTest, FieldsShowTheirValuesThroughTheirFormats)
{
    // In these formats mm means months in a date but minutes after hh. The era year counts from 1,
    // so 1 May 2019, the first day of 令和, gives 01, and 1990 gives 02 of 平成, whose letter is H.
    struct Case {
        const char* name;
        Value value;
        const char* format;
        QString expected;
    } cases[] = {
        { "grouped number", Value(1234567), "#,##0", "1,234,567" },
        { "two decimals", Value(2.5), "0.00", "2.50" },
        { "date", Value(tvn::DateTime::fromDate(QDate(2023, 4, 1))), "yyyy/mm/dd", "2023/04/01" },
        { "time", Value(tvn::DateTime::fromTime(QTime(9, 5))), "hh:mm", "09:05" },
        { "era date", Value(tvn::DateTime::fromDate(QDate(2019, 5, 1))), "gggee年mm月dd日",
            "令和01年05月01日" },
        { "era letter", Value(tvn::DateTime::fromDate(QDate(1990, 2, 1))), "gee/mm/dd", "H02/02/01" },
        { "null", Value(), "#,##0", "" },
        { "no format", Value(QStringLiteral("そのまま")), "", "そのまま" },
    };
    for (const Case& c : cases) {
        Report r;
        TextBox* t = r.addDetail(300)->addTextBox("txt", "v", { 0, 0, 3000, 300 });
        t->outputFormat = QString::fromUtf8(c.format);
        r.setRecordSource(records({ "v" }, { { c.value } }));
        ASSERT_TRUE(r.run()) << c.name;
        // The box keeps the formatted text of the last record printed, so with one record it can
        // be read after the run.
        EXPECT_EQ(t->text, c.expected) << c.name;
        // A null value formats to an empty text, for which there is nothing to look up on the
        // page.
        if (!c.expected.isEmpty()) {
            EXPECT_NE(r.pages()[0].findText(c.expected), nullptr) << c.name;
        }
    }
}

TEST_F(EngineTest, HiddenSectionsAndControlsDoNotPrint)
{
    Report r;
    Section* d = r.addDetail(300);
    d->addTextBox("txt", "name", { 0, 0, 2000, 300 });
    Label* mark = d->addLabel("lblMark", QStringLiteral("×"), { 2000, 0, 300, 300 });
    // Format comes before the section is printed, in time to decide what shows. Both flags are set
    // for every record, because visible keeps its value from one record to the next: left false
    // after "skip", it would hide "mark" as well.
    d->onFormat = [&] {
        d->visible = r.fields().value("name").toString() != "skip";
        mark->visible = r.fields().value("name").toString() == "mark";
    };
    r.setRecordSource(records({ "name" }, { { "a" }, { "skip" }, { "mark" } }));
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.pages()[0].textList(), (QStringList { "a", "mark", "×" }));
    // "mark" is the third record but the second printed, so it sits one row of 300 below the
    // margin, not two.
    EXPECT_DOUBLE_EQ(r.pages()[0].findText("mark")->rect.top(), 1440 + 300)
        << "a hidden record takes no room";
}

// Designs find their controls by name in their events: whatever the case,
// the first control of a name, of the kind asked for.
TEST_F(EngineTest, ASectionFindsTheFirstControlOfANameWhateverItsCase)
{
    Report r;
    Section* d = r.addDetail(300);
    Label* first = d->addLabel("lblTotal", QStringLiteral("合計"), { 0, 0, 2000, 300 });
    // The same name as the label above but for its case. Being second, it is not found even when a
    // TextBox is asked for: the name is matched first and the kind is checked afterwards.
    d->addTextBox("LBLTOTAL", "name", { 2000, 0, 2000, 300 });
    TextBox* box = d->addTextBox("txtName", "name", { 0, 300, 2000, 300 });
    EXPECT_EQ(d->control("lbltotal"), first);
    EXPECT_EQ(d->control("LblTotal"), first);
    EXPECT_EQ(d->find<Label>("LBLTOTAL"), first);
    EXPECT_EQ(d->find<TextBox>("lblTotal"), nullptr) << "the first of the name is a label";
    EXPECT_EQ(d->find<TextBox>("TXTNAME"), box);
    // The whole name has to match; the beginning of "txtName" is not enough.
    EXPECT_EQ(d->control("txtNam"), nullptr);
}

TEST_F(EngineTest, APageBreakControlSplitsItsSection)
{
    Report r;
    Section* d = r.addDetail(2000);
    d->newPage = NewPage::After;
    d->addLabel("lblTop", QStringLiteral("利用者用"), { 0, 100, 2000, 300 });
    // The break at 1000 cuts the section of 2000 in two. What lies below is placed from the break,
    // so the label at 1100 comes out 100 below the top margin of the next page.
    d->addPageBreak("PageBreak1", 1000);
    d->addLabel("lblBottom", QStringLiteral("ケアマネ用"), { 0, 1100, 2000, 300 });
    r.setRecordSource(records({ "id" }, { { 1 }, { 2 } }));
    ASSERT_TRUE(r.run());
    // Two records of two parts each make four pages; the break asked for after the last detail
    // adds no fifth.
    ASSERT_EQ(r.pages().count(), 4);
    EXPECT_EQ(r.pages()[0].textList(), (QStringList { "利用者用" }));
    EXPECT_EQ(r.pages()[1].textList(), (QStringList { "ケアマネ用" }));
    EXPECT_DOUBLE_EQ(r.pages()[1].texts()[0]->rect.top(), 1440 + 100)
        << "the part below the break starts at the page top";
    EXPECT_EQ(r.pages()[2].textList(), (QStringList { "利用者用" }));
}

TEST_F(EngineTest, NewPageAfterASectionBreaksOnlyWhenMoreFollows)
{
    Report r;
    Section* d = r.addDetail(300);
    d->newPage = NewPage::After;
    d->addTextBox("txt", "n", { 0, 0, 1000, 300 });
    r.setRecordSource(records({ "n" }, { { 1 }, { 2 }, { 3 } }));
    ASSERT_TRUE(r.run());
    // The third record asks for a break as well, but no record follows it, so there is no empty
    // fourth page.
    EXPECT_EQ(r.pages().count(), 3);
}

TEST_F(EngineTest, TheCanvasDrawsOnTheCurrentPageAtPageCoordinates)
{
    class Ruled : public Report {
    public:
        Ruled()
        {
            addPageHeader(300)->addLabel("lbl", QStringLiteral("見出し"), { 0, 0, 2000, 300 });
            addDetail(300);
        }

    protected:
        // The finished page is still the current one here. The canvas counts from the paper's
        // corner: a line from 1000 starts left of the 1440 margin and is recorded there unchanged.
        void pageEnd() override
        {
            canvas().lineWeight = 2;
            for (int style = 0; style <= 5; ++style) {
                canvas().lineStyle = lineStyleFromNumber(style);
                canvas().drawLine(1000, 5000 + style * 100, 9000, 5000 + style * 100);
            }
            // The canvas keeps style and weight between calls, so the last style of the loop would
            // otherwise carry over to the shapes.
            canvas().lineStyle = LineStyle::Solid;
            canvas().lineWeight = 1;
            canvas().drawRect(1000, 2000, 57, 800);
            canvas().drawRoundRect(3000, 2000, 3000, 1000, 200);
            canvas().drawEllipse(7000, 2000, 450, 450);
            canvas().font = Font { QStringLiteral("ＭＳ Ｐゴシック"), 9 };
            canvas().drawText(QStringLiteral("訪問看護"), QRectF(1200, 2400, 3000, 400));
        }
    };
    Ruled r;
    ASSERT_TRUE(r.run());
    const Page& page = r.pages()[0];
    const auto lines = page.lines();
    // Style 0 is LineStyle::None, and its line is still recorded as an item, so all six are here
    // in drawing order.
    ASSERT_EQ(lines.size(), 6u);
    for (int style = 0; style <= 5; ++style) {
        EXPECT_EQ(int(lines[std::size_t(style)]->style), style);
        EXPECT_EQ(
            lines[std::size_t(style)]->line, QLineF(1000, 5000 + style * 100, 9000, 5000 + style * 100));
        EXPECT_EQ(lines[std::size_t(style)]->weight, 2);
    }
    const auto shapes = page.shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0]->rect, QRectF(1000, 2000, 57, 800));
    EXPECT_EQ(shapes[1]->kind, ShapeKind::RoundRect);
    EXPECT_EQ(shapes[1]->radius, 200);
    EXPECT_EQ(shapes[2]->kind, ShapeKind::Ellipse);
    const TextItem* t = page.findText(QStringLiteral("訪問看護"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect, QRectF(1200, 2400, 3000, 400));
    EXPECT_EQ(t->font.size, 9);

    // Outside a run the canvas only measures.
    r.canvas().drawLine(0, 0, 100, 100);
    EXPECT_EQ(r.pages()[0].lines().size(), 6u);
    // At 9 points a full-width character is 180 twips wide, so four take about 720; the bound of
    // 680 leaves some room for the font's own widths.
    EXPECT_GT(r.canvas().measureText(QStringLiteral("訪問看護")).width(), 4 * 170);
}

// Valid numbers run from 0 to 5, and 0 is a style of its own, not a sign of nothing set. Others
// give the second argument, or Dash when it is left out.
TEST(LineStyles, SettingNumbersOutsideTheRangeFallBack)
{
    EXPECT_EQ(lineStyleFromNumber(0), LineStyle::None);
    EXPECT_EQ(lineStyleFromNumber(5), LineStyle::DashDotDot);
    EXPECT_EQ(lineStyleFromNumber(6), LineStyle::Dash);
    EXPECT_EQ(lineStyleFromNumber(-1, LineStyle::Solid), LineStyle::Solid);
}

} // namespace
