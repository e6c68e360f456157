/*
 * Checks the helpers that lower or fit font sizes in printed reports, and the two A4 containers
 * that collect the pages of several reports. The fitting tests set a text, run the helper and
 * measure the text again at the chosen size and at the next larger one. The container tests
 * replace the list of installed printers first, because run() chooses between the real printer and
 * a virtual A4 page by it. Pages of separate reports are then joined in one container and
 * previewed.
 */
#include "common/ReportHelpersPrint.h"
#include "common/acrA4_Base.h"
#include "common/acrA4_Base_Yoko.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Units.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tvn::report;
using tvn::AdjustReportFontSize;
using tvn::FitFontToBox;
using tvn::FitFontToWidth;

namespace {

TEST(AdjustReportFontSize, LowersTheListedSizesByAQuarterPoint)
{
    // The first seven sizes are lowered by 0.25; the last four are not among the listed ones and
    // must stay as they are.
    struct Case {
        double design;
        double printed;
    } cases[] = { { 7, 6.75 }, { 8.5, 8.25 }, { 10, 9.75 }, { 11.5, 11.25 }, { 13, 12.75 }, { 14.5, 14.25 },
        { 16, 15.75 }, { 9, 9 }, { 12, 12 }, { 10.5, 10.5 }, { 9.75, 9.75 } };
    Report r;
    Section* header = r.addPageHeader(500);
    Section* detail = r.addDetail(500);
    std::vector<TextControl*> controls;
    for (const Case& c : cases) {
        controls.push_back(header->addLabel("lbl", QStringLiteral("見出し"), { 0, 0, 100, 100 },
            Font { QStringLiteral("ＭＳ 明朝"), c.design }));
        controls.push_back(detail->addTextBox(
            "txt", "f", { 0, 0, 100, 100 }, Font { QStringLiteral("ＭＳ 明朝"), c.design }));
    }
    // These controls and the empty footer carry no text to adjust; the helper has to get past
    // them.
    detail->addLine("Line1", 0, 0, 100, 0);
    detail->addPicture("Image1", { 0, 0, 100, 100 }, QImage());
    detail->addShape("Shape1", ShapeKind::Rectangle, { 0, 0, 100, 100 });
    r.addPageFooter(0); // a section without controls

    AdjustReportFontSize(r);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case added a label and then a field, so case i owns entries 2i and 2i+1.
        EXPECT_EQ(controls[2 * i]->fontValue.size, cases[i].printed) << "label of " << cases[i].design;
        EXPECT_EQ(controls[2 * i + 1]->fontValue.size, cases[i].printed) << "field of " << cases[i].design;
    }
    AdjustReportFontSize(r);
    // Entry 4 is the label designed at 10. It now has 9.75, which is not a listed size, so a
    // second run changes nothing.
    EXPECT_EQ(controls[4]->fontValue.size, 9.75) << "9.75 is not lowered again";
}

class FitFont : public ::testing::Test {
protected:
    Report report;
    TextBox* field = nullptr;
    FitFont()
    {
        field = report.addDetail(1000)->addTextBox(
            "txtIn17", "", { 0, 0, 2000, 300 }, Font { QStringLiteral("ＭＳ 明朝"), 12 });
    }
    // Measures the text wrapped at the box width of 2000, as the height check for ToWidth needs
    // it; lineWidth() measures without wrapping.
    double wrappedHeight(double size)
    {
        return measureText(Font { field->fontValue.name, size }, field->text, 2000).height();
    }
    double lineWidth(double size)
    {
        return measureText(Font { field->fontValue.name, size }, field->text).width();
    }
};

TEST_F(FitFont, ToWidthKeepsTheStartSizeWhenTheTextFits)
{
    field->text = QStringLiteral("東京都");
    FitFontToWidth(report, *field, 10.5);
    EXPECT_EQ(field->fontValue.size, 10.5);
}

TEST_F(FitFont, ToWidthTakesTheLargestSizeOfTheSeriesThatFits)
{
    field->height = 600; // room for two lines at a smaller size
    field->text = QStringLiteral("東京都千代田区霞が関一丁目二番三号　訪問看護ステーション月見台");
    FitFontToWidth(report, *field, 10.5);
    const double s = field->fontValue.size;
    EXPECT_LT(s, 10.5);
    EXPECT_GT(s, 5);
    EXPECT_LE(wrappedHeight(s), 600);
    // The next size up must already be too high, which proves that the search did not go further
    // down than necessary. Rounding brings s + 0.1 back to one decimal after the binary addition.
    EXPECT_GT(wrappedHeight(std::round((s + 0.1) * 10) / 10), 600);
    EXPECT_DOUBLE_EQ(s * 10, std::round(s * 10)) << "sizes stay on the 0.1 pt series";
}

TEST_F(FitFont, ToWidthEndsAtTheFirstSizeOfFivePointsOrLessWhenNothingFits)
{
    field->text = QString(400, QChar(0x8A2A));
    FitFontToWidth(report, *field, 10.5);
    EXPECT_EQ(field->fontValue.size, 5.0);
    // The start size is passed in, so the 5.0 left by the run before has no effect. From 10.55 the
    // steps reach 5.05, still above 5, and then 4.95, where the search ends.
    FitFontToWidth(report, *field, 10.55);
    EXPECT_DOUBLE_EQ(field->fontValue.size, 4.95);
}

TEST_F(FitFont, ToBoxSearchesHalfPointsOnOneLine)
{
    field->text = QStringLiteral("訪問看護");
    FitFontToBox(report, *field, 9);
    EXPECT_EQ(field->fontValue.size, 9) << "fits at the start size";

    field->text = QStringLiteral("訪問看護ステーション月見");
    FitFontToBox(report, *field, 9);
    const double s = field->fontValue.size;
    EXPECT_LT(s, 9);
    EXPECT_LE(lineWidth(s), 2000);
    // Half a point more would be too wide, so s is the largest size in steps of 0.5 that fits on
    // one line.
    EXPECT_GT(lineWidth(s + 0.5), 2000);

    // Excess width stops lowering the size at 5 points, even though the line is still too wide.
    field->text = QString(60, QChar(0x8A2A));
    FitFontToBox(report, *field, 9);
    EXPECT_EQ(field->fontValue.size, 5) << "too wide even at 5 pt ends at 5 pt";

    field->text = QString(600, QChar(0x8A2A));
    // Excess height has no such floor: the size goes on down in half points, and 0.5 is the last
    // one above 0.
    field->height = 5; // lower than one line of any size of the series
    FitFontToBox(report, *field, 9);
    EXPECT_EQ(field->fontValue.size, 0.5) << "the search ends at the last size above 0";
}

// The containers with their protected members opened for the tests.
template <class Base> class Open : public Base {
public:
    using Base::error;
    using Base::printerErrorMark;
};

class Containers : public ::testing::Test {
protected:
    int shown = 0;
    // Leaves no printer installed and counts the errors that would be displayed, so that tests can
    // tell a suppressed error from a shown one.
    void noPrinters()
    {
        setInstalledPrintersForTests(QStringList());
        setErrorDisplay([this](int, const QString&) { ++shown; });
    }
};

TEST_F(Containers, WithAPrinterSetA4InTheirOrientation)
{
    setInstalledPrintersForTests(QStringList { QStringLiteral("Office") });
    tvn::acrA4_Base portrait;
    portrait.printer().deviceName = QStringLiteral("Office");
    EXPECT_TRUE(portrait.run());
    EXPECT_EQ(portrait.pages().count(), 0) << "a container has no pages of its own";
    EXPECT_EQ(portrait.printer().deviceName, QStringLiteral("Office"));
    EXPECT_EQ(portrait.printer().orientation, OrientPortrait);
    EXPECT_EQ(portrait.printer().paperSize, PaperA4);

    tvn::acrA4_Base_Yoko landscape;
    // Set to the opposite on purpose: run() has to override what was there before.
    landscape.printer().orientation = OrientPortrait;
    EXPECT_TRUE(landscape.run());
    EXPECT_EQ(landscape.printer().orientation, OrientLandscape);
    EXPECT_EQ(landscape.printer().paperSize, PaperA4);
    EXPECT_TRUE(landscape.pageSize().width() > landscape.pageSize().height());
}

TEST_F(Containers, WithoutAPrinterDriverFallBackToAVirtualA4Page)
{
    noPrinters();
    Open<tvn::acrA4_Base> portrait;
    // Names a printer that is not installed; the fallback has to clear the name as well.
    portrait.printer().deviceName = QStringLiteral("Gone");
    portrait.run();
    EXPECT_EQ(shown, 0) << "error 5007 is not shown";
    EXPECT_EQ(portrait.printer().deviceName, QString());
    EXPECT_EQ(portrait.printer().paperSize, PaperUser);
    // A4 in twips: 210 mm / 25.4 * 1440 is 11905.51, and 297 mm gives 16837.80.
    EXPECT_DOUBLE_EQ(portrait.printer().paperWidth, 11905.511811023624);
    EXPECT_DOUBLE_EQ(portrait.printer().paperHeight, 16837.795275590553);
    EXPECT_EQ(portrait.printerErrorMark(), QString()) << "the mark is cleared once the page is set up";

    Open<tvn::acrA4_Base_Yoko> landscape;
    landscape.run();
    EXPECT_EQ(landscape.printer().paperSize, PaperUser);
    // With a user-defined paper size the landscape page is described by exchanged width and
    // height.
    EXPECT_NEAR(landscape.printer().paperWidth, 16837.795, 0.001);
    EXPECT_NEAR(landscape.printer().paperHeight, 11905.512, 0.001);
    EXPECT_GT(landscape.pageSize().width(), landscape.pageSize().height());
}

TEST_F(Containers, OnlyError5007IsKeptBack)
{
    Open<tvn::acrA4_Base> c;
    bool cancel = false;
    // The handler is called directly. Error 5007 is cancelled and leaves a mark, while any other
    // error, as 3024 shows, is not cancelled and empties the mark again.
    c.error(5007, QString(), cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(c.printerErrorMark(), QStringLiteral("ドライバーがないよ"));
    cancel = false;
    c.error(3024, QString(), cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(c.printerErrorMark(), QString());
}

TEST_F(Containers, ABatchWithoutAnyPrinterLaysOutAndPreviewsInItsOrientation)
{
    noPrinters();
    // One record fills a page, because the detail section starts a new page after itself. Errors
    // are cancelled so that the absent printer neither stops the layout nor shows a message.
    class Sheet : public Report {
    public:
        Sheet()
        {
            Section* d = addDetail(600);
            d->newPage = NewPage::After;
            d->addTextBox("txt", "n", { 0, 0, 4000, 400 });
            printer().orientation = OrientLandscape;
        }

    protected:
        void error(int, const QString&, bool& cancel) override { cancel = true; }
    };
    tvn::acrA4_Base_Yoko container;
    container.run();
    // Empties the container after its own run so that only the pages of the sheets are counted.
    container.pages().clear();
    for (int doc = 0; doc < 2; ++doc) {
        Sheet sheet;
        auto src = std::make_shared<MemoryRecordSource>(QStringList { "n" });
        src->addRecord({ QStringLiteral("利用者%1-1").arg(doc) });
        src->addRecord({ QStringLiteral("利用者%1-2").arg(doc) });
        sheet.setRecordSource(src);
        ASSERT_TRUE(sheet.run());
        for (int i = 0; i < sheet.pages().count(); ++i)
            container.pages().insert(container.pages().count(), sheet.pages()[i]);
    }
    ASSERT_EQ(container.pages().count(), 4);
    for (const Page& p : container.pages())
        EXPECT_TRUE(p.isLandscape());
    // Two documents of two pages each: index 2 is the first page of the second document, which has
    // doc = 1.
    EXPECT_EQ(container.pages()[2].textList(), QStringList { QStringLiteral("利用者1-1") });

    // The page range counts from 1, unlike the index into pages().
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    PreviewDialog preview(container.pages(), container.printer(), QString());
    // Shown without blocking; the events are processed once by hand so that the dialog can lay
    // itself out.
    preview.show();
    QApplication::processEvents();
    EXPECT_EQ(preview.pageCount(), 4);
    EXPECT_EQ(shown, 0);
}

} // namespace
