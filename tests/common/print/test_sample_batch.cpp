// A batch print of three list documents (two portrait, one landscape) into
// the A4 containers, written to PDF and read back with pdftotext.

#include "common/ReportHelpersPrint.h"
#include "common/acrA4_Base.h"
#include "common/acrA4_Base_Yoko.h"
#include "platform/report/Pdf.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Units.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tvn::report;
using tvn::Value;

namespace {

// One table column of a SampleList. The field names the record field and is also the suffix of the
// header label and text box names, width is in twips, and format goes to the text box as its
// outputFormat.
struct Column {
    QString field;
    QString header;
    double width;
    QString format;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A list with a title block, a header row, groups, rows of 360 twips and a
// grid drawn on the page canvas at every page end: vertical rules between
// the columns, a rule under every printed line and the empty lower part of
// the table ruled in the pitch of a line.
class SampleList : public Report {
public:
    static constexpr double kRow = 360;
    static constexpr double kHeader = 1200;

    // Builds the whole design once, before any run: page header, group header, detail, group
    // footer and page footer. The handlers capture this, so the report has to stay at one address;
    // the factories below hand it out in a unique_ptr for that.
    SampleList(const QString& title, bool landscape, const QString& groupField, const QString& groupCaption,
        const QString& groupFormat, bool groupOnNewPage, std::vector<Column> columns,
        std::shared_ptr<RecordSource> records)
        : columns_(std::move(columns))
    {
        documentName = title;
        printer().orientation = landscape ? OrientLandscape : OrientPortrait;
        // Left margin 1000 and top margin 720; pageEnd, lineDone and the position checks in the
        // test all count from these two.
        pageSettings() = PageSettings { 1000, 720, 720, 720 };
        setRecordSource(std::move(records));
        // The table is as wide as its columns together, for example 1400 + 2300 + 2400 + 1600 +
        // 1300 = 9000 for the patient list. Title, rules and right-aligned controls are placed
        // from this sum, so a wider column moves them along.
        double width = 0;
        for (const Column& c : columns_)
            width += c.width;
        width_ = width;

        const Font gothic { QStringLiteral("ＭＳ Ｐゴシック"), 10 };
        Section* ph = addPageHeader(kHeader);
        Label* lblTitle = ph->addLabel(
            "lblTitle", title, { 0, 0, width, 500 }, Font { QStringLiteral("ＭＳ Ｐゴシック"), 16, true });
        lblTitle->alignment = Qt::AlignHCenter;
        // Bound to no field; reportStart puts the print date into it.
        lblDate_ = ph->addTextBox(
            "lblDate", "", { width - 3200, 520, 3200, 300 }, Font { QStringLiteral("ＭＳ 明朝"), 10 });
        lblDate_->outputFormat = QStringLiteral("gggee年mm月dd日");
        lblDate_->alignment = Qt::AlignRight;
        lblPage_ = ph->addLabel("lblPage", {}, { 0, 520, 2000, 300 }, gothic);
        // The text is set at format time because the page number differs on each page.
        ph->onFormat = [this] { lblPage_->text = QStringLiteral("%1 ページ").arg(pageNumber()); };
        double x = 0;
        for (const Column& c : columns_) {
            Label* h = ph->addLabel("lbl" + c.field, c.header, { x, 880, c.width, 300 }, gothic);
            h->alignment = Qt::AlignHCenter;
            h->verticalAlignment = VAlign::Middle;
            x += c.width;
        }
        ph->addLine("linHead1", 0, 840, width, 840, 2);
        ph->addLine("linHead2", 0, kHeader, width, kHeader, 2);

        Section* gh = addGroupHeader("GroupHeader1", groupField, kRow);
        // With Before, each group starts on a fresh page; with None it follows the previous
        // group's footer on the same page.
        gh->newPage = groupOnNewPage ? NewPage::Before : NewPage::None;
        gh->addLabel("lblGroup", groupCaption, { 60, 40, 1400, 280 },
            Font { QStringLiteral("ＭＳ ゴシック"), 10, true });
        TextBox* group = gh->addTextBox("txtGroup", groupField, { 1500, 40, 5000, 280 },
            Font { QStringLiteral("ＭＳ ゴシック"), 10, true });
        group->outputFormat = groupFormat;
        // The count restarts once the header has printed, after the previous group's footer has
        // shown its total. The header takes up a line of the grid too, hence lineDone.
        gh->onAfterPrint = [this] {
            count_ = 0;
            lineDone();
        };

        Section* d = addDetail(kRow);
        x = 0;
        for (const Column& c : columns_) {
            // Boxes sit 60 twips inside the column rules on both sides, so a column of 1400 gives
            // a box of 1280. Height 280 at offset 40 stays within kRow.
            TextBox* t = d->addTextBox("txt" + c.field, c.field, { x + 60, 40, c.width - 120, 280 },
                Font { QStringLiteral("ＭＳ 明朝"), 10 });
            t->outputFormat = c.format;
            t->alignment = c.alignment;
            // Without wrapping, a long text stays on one line, which the fixed pitch of the grid
            // relies on.
            t->wordWrap = false;
            x += c.width;
        }
        // Counted after printing, so the total holds the detail rows that were really put out.
        d->onAfterPrint = [this] {
            ++count_;
            lineDone();
        };

        Section* gf = groupFooter(gh, kRow);
        Label* total = gf->addLabel("lblCount", {}, { width - 3000, 40, 2940, 280 }, gothic);
        total->alignment = Qt::AlignRight;
        // By the time the footer is formatted the group's rows have printed, so count_ is
        // complete: the first office with 22 rows shows 小計 22 件.
        gf->onFormat = [this, total] { total->text = QStringLiteral("小計 %1 件").arg(count_); };
        gf->onAfterPrint = [this] { lineDone(); };

        // pageEnd subtracts the same 300 to find the lower edge of the table; change both
        // together.
        addPageFooter(300)->addLine("linFoot", 0, 0, width, 0);
    }

    void setPrintDate(const QDate& d) { printDate_ = d; }
    double width() const { return width_; }
    const std::vector<Column>& columns() const { return columns_; }

protected:
    void reportStart() override
    {
        // Adjusts the font sizes before anything prints; the test sees the 16 pt title come out at
        // 15.75 pt.
        tvn::AdjustReportFontSize(*this);
        lblDate_->setValue(tvn::DateTime::fromDate(printDate_));
    }
    void error(int number, const QString&, bool& cancelDisplay) override
    {
        // The report is meant to run without a printer, so this one error is kept from the
        // display. Other errors still arrive there and fail the test's final check.
        if (number == kErrNoPrinterDriver)
            cancelDisplay = true;
    }
    // used_ belongs to one page; left over from the page before, it would push the rules down.
    void pageStart() override { used_ = 0; }
    // Draws what can only be known once the page is full: dotted rules from below the last printed
    // line to the footer, then the vertical rules over the full height. An A4 portrait page is
    // about 16838 twips high, so the table runs from 1920 to about 15818 and holds 38 lines of
    // 360.
    void pageEnd() override
    {
        const double left = pageSettings().leftMargin;
        const double top = pageSettings().topMargin + kHeader;
        const double bottom = pageSize().height() - pageSettings().bottomMargin - 300;
        Canvas& c = canvas();
        c.lineStyle = LineStyle::Solid;
        // Rules of the empty lower part, in the pitch of a line.
        c.lineWeight = 1;
        c.lineStyle = LineStyle::Dot;
        // Starts one pitch below the last line, since lineDone has already ruled its lower edge.
        // With ten lines printed used_ is 3600 and the first dotted rule lies at 1920 + 3600 + 360
        // = 5880. The 0.5 lets a rule that falls on the bottom edge survive rounding.
        for (double y = top + used_ + kRow; y <= bottom + 0.5; y += kRow)
            c.drawLine(left, y, left + width_, y);
        c.lineStyle = LineStyle::Solid;
        double x = 0;
        // Runs one step past the last column, as n columns have n + 1 rules. The two outer ones
        // get weight 2, the inner ones 1.
        for (std::size_t i = 0; i <= columns_.size(); ++i) {
            c.lineWeight = (i == 0 || i == columns_.size()) ? 2 : 1;
            c.drawLine(left + x, top, left + x, bottom);
            if (i < columns_.size())
                x += columns_[i].width;
        }
    }

private:
    // A line has printed: rule under it.
    void lineDone()
    {
        // Advances first, so that y is the lower edge of the line just printed: 720 + 1200 + 360 =
        // 2280 for the first line of a page. This holds only while each section that calls it is
        // exactly kRow high.
        used_ += kRow;
        const double left = pageSettings().leftMargin;
        const double y = pageSettings().topMargin + kHeader + used_;
        canvas().lineWeight = 1;
        canvas().lineStyle = LineStyle::Dash;
        canvas().drawLine(left, y, left + width_, y);
        // Back to solid, so that the dash does not carry over to whatever is drawn next on the
        // canvas.
        canvas().lineStyle = LineStyle::Solid;
    }

    std::vector<Column> columns_;
    double width_ = 0;
    // Height in twips of the lines printed so far on the current page, measured from below the
    // page header.
    double used_ = 0;
    // Detail rows printed since the last group header.
    int count_ = 0;
    // A fixed date instead of today, so that the expected 令和05年04月01日 holds on any day.
    QDate printDate_ { 2023, 4, 1 };
    TextBox* lblDate_ = nullptr;
    Label* lblPage_ = nullptr;
};

// Gives the same name for the same number on each run. With 12 family and 13 given names, and
// steps of 1 and 7, a full name comes back only after 156 numbers. Number 0 gives 佐藤 月子, number 1
// gives 鈴木 和子. The number must not be negative.
QString personName(int i)
{
    static const QStringList family
        = { "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤", "吉田", "山田" };
    static const QStringList given = { "月子", "日出男", "見奈", "方子", "立夫", "一郎", "花子", "和子",
        "正男", "幸子", "清", "明美", "勇" };
    return family[i % family.size()] + QStringLiteral(" ") + given[(i * 7) % given.size()];
}

tvn::DateTime date(int y, int m, int d)
{
    return tvn::DateTime::fromDate(QDate(y, m, d));
}

// Three offices with 22, 26 and 30 patients, 78 rows in all, added office by office so that each
// group is in one piece. The running number n does not restart, so the IDs go from P1001 to P1078
// and each one marks a known row.
std::unique_ptr<SampleList> patientList()
{
    auto src = std::make_shared<MemoryRecordSource>(
        QStringList { "office", "pat_cd", "pat_nm", "birthday", "nurs_stat" });
    const QStringList offices
        = { "訪問看護ステーション月見台", "日の出訪問看護ステーション", "立川方面サテライト" };
    const QStringList stats
        = { "要支援１", "要支援２", "要介護１", "要介護２", "要介護３", "要介護４", "要介護５" };
    int n = 0;
    for (int o = 0; o < offices.size(); ++o) {
        for (int i = 0; i < 22 + 4 * o; ++i, ++n) {
            // The day stays between 1 and 28, which makes it valid in any month. Row 0 is P1001,
            // born 1925-01-01, which the test looks for as 大正14年01月01日 and T14/01/01.
            src->addRecord({ offices[o], QStringLiteral("P%1").arg(1001 + n), personName(n),
                date(1925 + n % 40, 1 + n % 12, 1 + n % 28), stats[n % stats.size()] });
        }
    }
    // The birthday field fills two columns with different formats, so one value is checked in both
    // the long and the short era form.
    return std::make_unique<SampleList>(QStringLiteral("利用者一覧"), false, QStringLiteral("office"),
        QStringLiteral("事業所："), QString(), false,
        std::vector<Column> {
            { "pat_cd", QStringLiteral("利用者ＩＤ"), 1400, {} },
            { "pat_nm", QStringLiteral("氏名"), 2300, {} },
            { "birthday", QStringLiteral("生年月日"), 2400, QStringLiteral("gggee年mm月dd日") },
            { "nurs_stat", QStringLiteral("要介護状態"), 1600, {}, Qt::AlignHCenter },
            { "birthday", QStringLiteral("和暦略記"), 1300, QStringLiteral("gee/mm/dd"), Qt::AlignHCenter },
        },
        src);
}

// Two patients with 40 visits each, every patient starting on a new page. Header, rows and footer
// make 42 lines, more than the 38 that fit, so each group also breaks across pages.
std::unique_ptr<SampleList> visitList()
{
    auto src = std::make_shared<MemoryRecordSource>(
        QStringList { "pat_nm", "svc_date", "s_time", "e_time", "svc_nm", "units", "amount" });
    const QStringList services
        = { "訪看Ⅰ２", "訪看Ⅰ３", "訪看Ⅰ２・夜", "緊急時訪問看護加算", "特別管理加算Ⅱ" };
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 40; ++i) {
            // Units run from 400 to 400 + 37 × 8 = 696. The first row has 400, which gives the
            // amount 400 × 1021 = 408,400 that the test searches for.
            const int units = 400 + 37 * ((i + p) % 9);
            // A visit every second day takes the dates from 2019-04-01 to 2019-06-18, across the
            // change of era on 1 May. Each visit lasts an hour, the last one from 16:45 to 17:45.
            src->addRecord({ personName(p + 3), date(2019, 4, 1).addDays(i * 2),
                tvn::DateTime::fromTime(QTime(9 + i % 8, (i % 4) * 15)),
                tvn::DateTime::fromTime(QTime(10 + i % 8, (i % 4) * 15)), services[(i + p) % services.size()],
                units, tvn::Currency::fromInt(units * 1021LL) });
        }
    }
    return std::make_unique<SampleList>(QStringLiteral("訪問実績一覧"), false, QStringLiteral("pat_nm"),
        QStringLiteral("利用者："), QString(), true,
        std::vector<Column> {
            { "svc_date", QStringLiteral("訪問日"), 1500, QStringLiteral("gee/mm/dd"), Qt::AlignHCenter },
            { "s_time", QStringLiteral("開始"), 900, QStringLiteral("hh:mm"), Qt::AlignHCenter },
            { "e_time", QStringLiteral("終了"), 900, QStringLiteral("hh:mm"), Qt::AlignHCenter },
            { "svc_nm", QStringLiteral("サービス内容"), 2700, {} },
            { "units", QStringLiteral("単位数"), 1300, QStringLiteral("#,##0"), Qt::AlignRight },
            { "amount", QStringLiteral("金額"), 1700, QStringLiteral("#,##0"), Qt::AlignRight },
        },
        src);
}

// The landscape document: March to May 2019 with 24 rows a month. The group headers therefore show
// both eras, 平成 31年 and 令和 01年.
std::unique_ptr<SampleList> serviceRecord()
{
    auto src = std::make_shared<MemoryRecordSource>(
        QStringList { "ym", "svc_date", "pat_nm", "svc_nm", "staff", "units", "rate" });
    const QStringList staff = { "看護師 立花", "准看護師 日向", "理学療法士 見城" };
    int n = 0;
    for (int m = 0; m < 3; ++m) {
        for (int i = 0; i < 24; ++i, ++n) {
            // The first of the month is the group key, the same value in all 24 rows; grouping by
            // the service date would open a group for each day.
            const tvn::DateTime month = date(2019, 3 + m, 1);
            src->addRecord({ month, month.addDays(i), personName(n),
                i % 3 ? QStringLiteral("訪問看護（３０分以上１時間未満）")
                      : QStringLiteral("訪問看護（２０分未満）"),
                staff[n % staff.size()], 816 - (i % 5) * 10, 0.9 + (i % 3) * 0.05 });
        }
    }
    return std::make_unique<SampleList>(QStringLiteral("サービス提供記録"), true, QStringLiteral("ym"),
        QStringLiteral("提供月："), QStringLiteral("ggg ee年mm月"), false,
        std::vector<Column> {
            { "svc_date", QStringLiteral("提供日"), 2500, QStringLiteral("gggee年mm月dd日"),
                Qt::AlignHCenter },
            { "pat_nm", QStringLiteral("利用者名"), 2300, {} },
            { "svc_nm", QStringLiteral("サービス内容"), 4600, {} },
            { "staff", QStringLiteral("担当者"), 2600, {} },
            { "units", QStringLiteral("単位数"), 1200, QStringLiteral("#,##0"), Qt::AlignRight },
            { "rate", QStringLiteral("割合"), 1100, QStringLiteral("0.00"), Qt::AlignRight },
        },
        src);
}

// Adds the pages of a finished document, in order, behind those already in the container. The two
// must be different reports: the loop reads the count anew at each step, so appending a report to
// itself would not end.
void appendPages(Report& container, const Report& document)
{
    for (int i = 0; i < document.pages().count(); ++i)
        container.pages().insert(container.pages().count(), document.pages()[i]);
}

// Every text of every page of the model is found by pdftotext on that page.
void expectTextsOnTheirPages(const Pages& pages, const QString& pdf)
{
    // A wrong page count ends only this function, not the calling test; comparing page by page
    // would mean nothing then.
    ASSERT_EQ(tvn::test::pdfPageCount(pdf), pages.count());
    for (int i = 0; i < pages.count(); ++i) {
        // The model counts pages from 0, pdfText from 1.
        const QString read = tvn::test::pdfText(pdf, i + 1);
        for (const QString& t : pages[i].textList())
            EXPECT_TRUE(read.contains(t))
                << "page " << i + 1 << " of " << pdf.toStdString() << ": " << t.toStdString();
    }
}

class SampleBatch : public ::testing::Test {
protected:
    SampleBatch()
    {
        // This machine has no printer: the containers fall back to A4.
        setInstalledPrintersForTests(QStringList());
        setErrorDisplay([this](int n, const QString&) { errors << n; });
    }
    // Numbers of the errors that reached the display, in order of arrival.
    QList<int> errors;
};

TEST_F(SampleBatch, ThreeDocumentsInTheContainersWriteToPdfAndReadBack)
{
    tvn::acrA4_Base portrait;
    // Running the containers sets them up as reports; their own pages are then dropped, so that
    // only the appended documents are left in them.
    portrait.run();
    portrait.pages().clear();
    tvn::acrA4_Base_Yoko landscape;
    landscape.run();
    landscape.pages().clear();
    EXPECT_TRUE(errors.isEmpty()) << "the containers keep error 5007 back";
    // Starts afresh, so that the check at the end speaks only for the documents, the PDFs and the
    // preview.
    errors.clear();

    auto a = patientList();
    auto b = visitList();
    auto c = serviceRecord();
    for (SampleList* doc : { a.get(), b.get(), c.get() }) {
        // Has to come before appendPages, which copies nothing but the pages a run has produced.
        doc->run();
        EXPECT_GE(doc->pages().count(), 2) << doc->documentName.toStdString() << " spans pages";
    }
    appendPages(portrait, *a);
    appendPages(portrait, *b);
    appendPages(landscape, *c);
    // The patient list comes first in the container, so its page count is also the index of the
    // visit list's first page.
    const int pagesA = a->pages().count();

    // The pages as the designs put them.
    const Page& first = portrait.pages()[0];
    EXPECT_FALSE(first.isLandscape());
    EXPECT_TRUE(landscape.pages()[0].isLandscape());
    const TextItem* title = first.findText(QStringLiteral("利用者一覧"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.topLeft(), QPointF(1000, 720));
    EXPECT_EQ(title->font.size, 15.75) << "16 pt prints at 15.75 pt";
    EXPECT_NE(first.findText(QStringLiteral("令和05年04月01日")), nullptr)
        << "the print date in the era calendar";
    EXPECT_NE(first.findText(QStringLiteral("大正14年01月01日")), nullptr)
        << "a birthday in the era calendar";
    EXPECT_NE(first.findText(QStringLiteral("T14/01/01")), nullptr);
    const TextItem* firstRow = first.findText(QStringLiteral("P1001"));
    ASSERT_NE(firstRow, nullptr);
    // Top margin 720, page header 1200, group header 360 and the box's offset 40 put the first row
    // at 2320.
    EXPECT_EQ(firstRow->rect.top(), 720 + SampleList::kHeader + SampleList::kRow + 40)
        << "under the first group header";
    EXPECT_NE(first.findText(QStringLiteral("日の出訪問看護ステーション")), nullptr);
    // The first group takes 24 lines: header, 22 rows and footer. The second therefore begins on
    // the same page, and its first row is 1001 + 22 = 1023.
    EXPECT_NE(first.findText(QStringLiteral("P1023")), nullptr);
    // The second office has 26 rows, P1023 to P1048. After its header only 13 of them fit on page
    // 1, so the last one lands on page 2.
    EXPECT_NE(portrait.pages()[1].findText(QStringLiteral("P1048")), nullptr)
        << "the second group runs over onto page 2";
    EXPECT_NE(portrait.pages()[pagesA].findText(QStringLiteral("H31/04/01")), nullptr);
    EXPECT_NE(portrait.pages()[pagesA].findText(QStringLiteral("408,400")), nullptr)
        << "400 units × 1,021 yen";
    EXPECT_NE(landscape.pages()[0].findText(QStringLiteral("平成 31年03月")), nullptr);
    // May may start on any of the landscape pages, so all of them are searched.
    EXPECT_TRUE(std::any_of(landscape.pages().begin(), landscape.pages().end(),
        [](const Page& p) { return p.findText(QStringLiteral("令和 01年05月")) != nullptr; }));
    for (const Page& p : portrait.pages()) {
        // The canvas grid: the outer rules of the table and the dotted rules below the rows.
        const auto lines = p.lines();
        const double left = 1000;
        // The left outer rule from pageEnd: upright at the left margin, with weight 2.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LineItem* l) {
            return l->line.x1() == left && l->line.x2() == left && l->weight == 2;
        }));
        // Dashes come only from lineDone, so finding one shows that the page has printed lines.
        EXPECT_TRUE(std::any_of(
            lines.begin(), lines.end(), [](const LineItem* l) { return l->style == LineStyle::Dash; }));
    }

    tvn::test::TempDir dir;
    const QString portraitPdf = dir.file(QStringLiteral("portrait.pdf"));
    const QString landscapePdf = dir.file(QStringLiteral("landscape.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(portrait.pages(), portraitPdf, QStringLiteral("一括印刷"), &error))
        << error.toStdString();
    ASSERT_TRUE(writePdf(landscape.pages(), landscapePdf, QStringLiteral("一括印刷"), &error))
        << error.toStdString();
    expectTextsOnTheirPages(portrait.pages(), portraitPdf);
    expectTextsOnTheirPages(landscape.pages(), landscapePdf);
    EXPECT_TRUE(tvn::test::pdfText(portraitPdf, 1).contains(QStringLiteral("佐藤 月子")));

    PreviewDialog preview(portrait.pages(), portrait.printer(), QStringLiteral("一括印刷"));
    preview.show();
    // Lets the pending show and paint events run, so that the preview is really brought up before
    // it is checked.
    QApplication::processEvents();
    EXPECT_EQ(preview.pageCount(), portrait.pages().count());
    EXPECT_TRUE(errors.isEmpty());

    // For a look at the pages: TVN_REPORT_SAMPLE_DIR=/some/folder keeps the PDFs.
    const QString keep = qEnvironmentVariable("TVN_REPORT_SAMPLE_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : { portraitPdf, landscapePdf }) {
            const QString target = QDir(keep).filePath(QFileInfo(f).fileName());
            // QFile::copy does not overwrite, so a PDF from an earlier run has to go first.
            QFile::remove(target);
            QFile::copy(f, target);
        }
    }
}

} // namespace
