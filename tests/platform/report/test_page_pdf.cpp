/*
 * Checks the report library from its page model down to the bytes of its PDFs: editing and dumping
 * pages, mapping Windows font names to installed ones, mending the maps that turn glyphs back into
 * characters, and drawing. The PDF tests write into a temporary folder and read the result back
 * with pdftotext, pdfinfo or the shared PDF helpers, so they judge what a reader gets. Positions
 * and sizes are in twips, 1440 to the inch and 20 to the point. The tests that inject write faults
 * first make a good file, then demand the same bytes and no stray file after each failure.
 */
#include "PdfObjects.h"
#include "ReportTestSupport.h"

#include "platform/report/Pdf.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Units.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QFile>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tvn::report;

namespace {

// Gives each text its own box, 400 high and 500 below the one before, so neighbours keep a gap of
// 100 and read back as separate lines. Five texts end at 1440 + 4 × 500 + 400 = 3840, well inside
// A4 either way up. An empty list gives a blank page.
Page pageWith(const QStringList& texts, QSizeF size = { kA4Width, kA4Height })
{
    Page p(size);
    double y = 1440;
    for (const QString& t : texts) {
        p.add(TextItem { QRectF(1440, y, 8000, 400), t, Font { QStringLiteral("ＭＳ 明朝"), 12 } });
        y += 500;
    }
    return p;
}

TEST(Pages, InsertAppendRemoveAndOverlay)
{
    Pages pages;
    pages.add(pageWith({ "1" }));
    pages.add(pageWith({ "3" }));
    pages.insert(1, pageWith({ "2" }));
    // Inserting at count() is allowed and appends: with three pages held, the new one gets index
    // 3. Index 6 then lies beyond the four pages and throws, and the pages must still read 1 to 4
    // when append adds the fifth.
    pages.insert(pages.count(), pageWith({ "4" }));
    EXPECT_THROW(pages.insert(6, Page()), std::out_of_range);

    Pages more;
    more.add(pageWith({ "5" }));
    pages.append(more);
    ASSERT_EQ(pages.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages[i].textList(), QStringList { QString::number(i + 1) });

    pages.remove(0);
    EXPECT_EQ(pages[0].textList(), QStringList { "2" });
    EXPECT_THROW(pages.remove(9), std::out_of_range);

    // The band is landscape and the page portrait, so the overlay has to take over the items
    // without the paper size. Overlaid items follow the page's own, which is why "2" stays first
    // in the text list.
    Page band(QSizeF(kA4Height, kA4Width));
    band.add(LineItem { QLineF(0, 0, 100, 0) });
    band.add(TextItem { QRectF(0, 8000, 2000, 300), QStringLiteral("種類別支給限度"), Font {} });
    pages[0].overlay(band);
    EXPECT_EQ(pages[0].textList(), (QStringList { "2", "種類別支給限度" }))
        << "the band is drawn over the page";
    EXPECT_EQ(pages[0].lines().size(), 1u);
    EXPECT_FALSE(pages[0].isLandscape()) << "the page keeps its own size";
}

TEST(Pages, DumpListsEveryItemForGoldenFiles)
{
    Page p(QSizeF(kA4Width, kA4Height));
    p.add(TextItem { QRectF(1440, 720, 3000, 300), QStringLiteral("利用者\"一覧\""),
        Font { QStringLiteral("ＭＳ Ｐゴシック"), 9.75, true }, int(Qt::AlignRight | Qt::AlignVCenter) });
    p.add(LineItem { QLineF(0, 10, 100, 10), 2, LineStyle::Dot });
    p.add(ShapeItem {
        ShapeKind::RoundRect, QRectF(1, 2, 3, 4), 5, 1, LineStyle::Solid, Qt::black, std::nullopt });
    Pages pages;
    pages.add(p);
    // The text line shows the mapped family, not the name in the design, and escapes the quotes
    // within the text. Alignment is printed in hexadecimal: AlignRight 0x02 with AlignVCenter 0x80
    // gives 82. The dotted line ends with its width 2 and style 3, and a shape without a fill ends
    // with a dash.
    EXPECT_EQ(pages.dump(),
        "page 1 (11905.5 x 16837.8)\n"
        "T 1440.0 720.0 3000.0 300.0 \"IPAexGothic\" 9.75 BW 82 \"利用者\\\"一覧\\\"\"\n"
        "L 0.0 10.0 100.0 10.0 2 3\n"
        "R 1 1.0 2.0 3.0 4.0 5.0 1 1 -\n");
}

TEST(Fonts, WindowsJapaneseFamiliesMapByPitch)
{
    // The names come in full-width, half-width and lower-case spellings, which must all be
    // recognised. Plain faces go to the fixed-pitch IPA fonts, the P and UI faces to the
    // proportional IPAex ones. Arial falls to the proportional gothic, and a name that is already
    // an IPAex family stays as it is.
    struct Case {
        const char* design;
        const char* family;
    } cases[] = {
        { "ＭＳ 明朝", "IPAMincho" },
        { "ＭＳ ゴシック", "IPAGothic" },
        { "MS Gothic", "IPAGothic" },
        { "ＭＳ Ｐ明朝", "IPAexMincho" },
        { "ＭＳ Ｐゴシック", "IPAexGothic" },
        { "MS PGothic", "IPAexGothic" },
        { "MS UI Gothic", "IPAexGothic" },
        { "ms p明朝", "IPAexMincho" },
        { "Arial", "IPAexGothic" },
        { "IPAexMincho", "IPAexMincho" },
    };
    for (const Case& c : cases) {
        const QString design = QString::fromUtf8(c.design);
        EXPECT_EQ(mapFontFamily(design), QString::fromUtf8(c.family)) << c.design;
        // QFontInfo tells which font Qt really matched, not which was asked for, so this fails on
        // a machine without the IPA fonts even when the mapping itself is right.
        EXPECT_EQ(QFontInfo(toQFont(Font { design, 10 })).family(), QString::fromUtf8(c.family))
            << c.design << " is installed";
    }
    // 9.75 points × 20 = 195. Given as a pixel size, it comes out right on a painter scaled to
    // twips, whatever the resolution of the device.
    EXPECT_EQ(toQFont(Font { QStringLiteral("ＭＳ 明朝"), 9.75 }).pixelSize(), 195) << "sizes are in twips";
}

TEST(Fonts, FixedPitchFamiliesGiveHalfWidthCharactersHalfTheWidth)
{
    const Font fixed { QStringLiteral("ＭＳ ゴシック"), 10 };
    // At 10 points one em is 200 twips, so あ advances by 200 and a blank or a digit by 100. Text
    // lined up in columns with blanks relies on this ratio.
    const double full = measureText(fixed, QStringLiteral("あ")).width();
    EXPECT_NEAR(measureText(fixed, QStringLiteral(" ")).width() * 2, full, 0.5);
    EXPECT_NEAR(measureText(fixed, QStringLiteral("1")).width() * 2, full, 0.5);
    EXPECT_NEAR(full, 200, 0.5) << "a full-width character is one em";
}

TEST(PdfTextMap, CMapsAreRewrittenOnlyWhereTheFixChangesSomething)
{
    // The sample holds three forms of entry: a range with a listed array, a single bfchar, and a
    // range that counts up from its first value, so <0007> means 0062 without that being written
    // anywhere.
    const QByteArray cmap
        = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
          "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<2F49> <0041> <0009> <301C> ]\n"
          "endbfrange\n1 beginbfchar\n<0005> <0042>\nendbfchar\n"
          "1 beginbfrange\n<0006> <0007> <0061>\nendbfrange\nendcmap\n";
    // Starts as true so that the check below proves the function clears the flag rather than
    // leaving it alone.
    bool changed = true;
    EXPECT_EQ(mendToUnicodeCMap(
                  cmap, [](char32_t c) { return c; }, &changed),
        cmap);
    EXPECT_FALSE(changed);

    const QByteArray mended = mendToUnicodeCMap(
        cmap,
        [](char32_t c) -> char32_t {
            if (c == 0x0009)
                return 0x0020;
            if (c == 0x301C)
                return 0xFF5E;
            return radicalToIdeograph(c);
        },
        &changed);
    EXPECT_TRUE(changed);
    // Each entry is looked for as a pair of code and character. <0001> goes from 2F49 to 6708,
    // <0003> from the tab to a blank and <0004> from 301C to FF5E, while the counted range unfolds
    // into 0061 and 0062. The pair <0000> <FFFF> shows that the code space range is left in place.
    for (const char* entry : { "<0001> <6708>", "<0002> <0041>", "<0003> <0020>", "<0004> <FF5E>",
             "<0005> <0042>", "<0006> <0061>", "<0007> <0062>", "<0000> <FFFF>" })
        EXPECT_TRUE(mended.contains(entry)) << entry << "\n" << mended.toStdString();
}

// A character that is not a radical, such as U+6708 itself, comes back unchanged. The callback in
// the test above depends on that, as it passes on whatever its own two cases do not catch.
TEST(PdfTextMap, RadicalsBecomeTheirIdeographs)
{
    EXPECT_EQ(radicalToIdeograph(0x2F49), char32_t(0x6708)); // ⽉ 月
    EXPECT_EQ(radicalToIdeograph(0x2F47), char32_t(0x65E5)); // ⽇ 日
    EXPECT_EQ(radicalToIdeograph(0x2F92), char32_t(0x898B)); // ⾒ 見
    EXPECT_EQ(radicalToIdeograph(0x6708), char32_t(0x6708));
}

TEST(Pdf, TextsReadBackExactlyAsPrinted)
{
    // Ideographs that share a glyph with a Kangxi radical, the wave dash
    // shared with U+301C, blanks shared with a tab, and symbols of CP932.
    const QStringList texts = {
        QStringLiteral("令和5年4月1日（月）見方立"),
        QStringLiteral("訪問看護ステーション 月～金"),
        QStringLiteral("金額 1,234 円"),
        QStringLiteral("Å∥－￥№①Ⅰ㈱"),
        QStringLiteral("長谷川 一郎 様"),
    };
    Pages pages;
    for (const char* family : { "ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック" }) {
        Page p = pageWith(texts);
        // texts() gives pointers to the items held by the local page, so the font is changed in
        // place. This has to come before the page is added, or the stored page would keep the font
        // set by pageWith.
        for (const TextItem* t : p.texts())
            const_cast<TextItem*>(t)->font.name = QString::fromUtf8(family);
        pages.add(p);
    }
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("texts.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(pages, path, QStringLiteral("テスト"), &error)) << error.toStdString();
    ASSERT_EQ(tvn::test::pdfPageCount(path), 4);
    for (int page = 1; page <= 4; ++page) {
        const QString read = tvn::test::pdfText(path, page);
        for (const QString& t : texts)
            EXPECT_TRUE(read.contains(t)) << "page " << page << ": " << t.toStdString() << "\nread:\n"
                                          << read.toStdString();
        EXPECT_FALSE(read.contains(QChar(0x2F49)));
    }
}

// A design written to PDF page by page reads back as its laid-out pages do,
// the text map mended alike.
TEST(Pdf, ADesignWrittenPageByPageReadsBackLikeItsPages)
{
    // A row of 360 for each record makes 36000 twips for 100 records, more than two A4 heights of
    // 16837.8, so the comparison covers page breaks as well.
    class Names : public Report {
    public:
        Names()
        {
            addPageHeader(500)->addLabel(
                "lblTitle", QStringLiteral("利用者一覧　月～金"), { 0, 0, 5000, 300 });
            addDetail(360)->addTextBox("txtName", "name", { 100, 40, 5000, 280 });
        }
    };
    auto src = std::make_shared<MemoryRecordSource>(QStringList { "name" });
    for (int i = 1; i <= 100; ++i)
        src->addRecord({ QStringLiteral("見方 立%1 様（月）").arg(i) });
    tvn::test::TempDir dir;
    Names laidOut;
    laidOut.setRecordSource(src);
    ASSERT_TRUE(laidOut.run());
    ASSERT_TRUE(writePdf(laidOut.pages(), dir.file(QStringLiteral("pages.pdf"))));
    // This report is handed over without a call to run(): the writer runs it and sends the pages
    // to the file, so pages() stays empty. Both reports share one record source, so the second
    // pass has to start from the first record again for the page counts to match.
    Names streamed;
    streamed.setRecordSource(src);
    QString error;
    ASSERT_TRUE(writePdf(streamed, dir.file(QStringLiteral("design.pdf")), QStringLiteral("一覧"), &error))
        << error.toStdString();
    EXPECT_TRUE(streamed.pages().isEmpty());
    const int pages = laidOut.pages().count();
    ASSERT_GT(pages, 1);
    ASSERT_EQ(tvn::test::pdfPageCount(dir.file(QStringLiteral("design.pdf"))), pages);
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(tvn::test::pdfText(dir.file(QStringLiteral("design.pdf")), page),
            tvn::test::pdfText(dir.file(QStringLiteral("pages.pdf")), page))
            << "page " << page;
    EXPECT_TRUE(
        tvn::test::pdfText(dir.file(QStringLiteral("design.pdf")), 1).contains(QStringLiteral("月～金")));
    // Only the two finished files may be left; a working file that stayed behind would show up
    // here.
    EXPECT_EQ(tvn::test::namesIn(dir.path()), (QStringList { "design.pdf", "pages.pdf" }));
}

// Every character the text maps of a PDF give back.
QSet<char32_t> textMapTargets(const QString& path)
{
    QSet<char32_t> out;
    // Uses the mend purely as a reader: the callback notes each character and hands it back
    // unchanged, and the returned map is dropped.
    for (const std::string& map : tvn::test::ReadPdfFontMaps(path.toStdString()).streams)
        mendToUnicodeCMap(QByteArray::fromStdString(map), [&out](char32_t c) {
            out.insert(c);
            return c;
        });
    return out;
}

TEST(Pdf, IdeographicSpacesAndBlanksMapToThemselves)
{
    // pdftotext reads any blank as a word gap, so the map itself is checked.
    Pages pages;
    pages.add(pageWith({ QStringLiteral("長谷川　一郎 様") }));
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("blanks.pdf"));
    ASSERT_TRUE(writePdf(pages, path));
    const QSet<char32_t> targets = textMapTargets(path);
    // Both kinds of blank must be in the map under their own codes. If the wide one were folded
    // into U+0020, the pdftotext comparison below would still pass, since it expects an ordinary
    // blank there.
    EXPECT_TRUE(targets.contains(0x3000));
    EXPECT_TRUE(targets.contains(0x0020));
    EXPECT_FALSE(targets.contains(0x0009)) << "the blank no longer reads as a tab";
    EXPECT_EQ(tvn::test::pdfText(path).trimmed(), QStringLiteral("長谷川 一郎 様"));
}

TEST(Pdf, PagesKeepTheirOwnPaperSizeAndFailuresAreReported)
{
    Pages pages;
    pages.add(pageWith({ "縦" }));
    pages.add(pageWith({ "横" }, QSizeF(kA4Height, kA4Width)));
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("sizes.pdf"));
    ASSERT_TRUE(writePdf(pages, path));
    QProcess p;
    // With -f and -l pdfinfo lists a size for each page instead of one for the document. 11905.5 /
    // 20 = 595.3 and 16837.8 / 20 = 841.9, so A4 shows as 595 x 842, and the second page has the
    // two swapped.
    p.start(QStringLiteral("pdfinfo"),
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), path });
    p.waitForFinished();
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595 x 842 pts \\(A4\\)"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +842 x 595 pts \\(A4\\)"))))
        << info.toStdString();

    QString error;
    EXPECT_FALSE(writePdf(pages, dir.file(QStringLiteral("no/such/folder/x.pdf")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // A print without pages counts as a failure. error still holds the text of the call before, so
    // only the return value is checked here.
    EXPECT_FALSE(writePdf(Pages(), dir.file(QStringLiteral("empty.pdf")), {}, &error));
}

TEST(Pdf, AFullDiskIsReportedAndKeepsTheOldFile)
{
    Pages pages;
    pages.add(pageWith({ QStringLiteral("訪問看護報告書") }));
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(writePdf(pages, path));
    const QByteArray old = tvn::test::readFile(path);
    const QString noSpace = tvn::test::noSpaceText();
    for (const auto& [name, fault] : tvn::test::fullDiskFaults()) {
        SCOPED_TRACE(name);
        tvn::test::WriteFaultScope full(fault);
        QString error;
        // The title differs from that of the first print, so a file replaced in spite of the fault
        // could not equal the old bytes.
        EXPECT_FALSE(writePdf(pages, path, QStringLiteral("別の題"), &error));
        EXPECT_TRUE(error.contains(path) && error.contains(noSpace)) << error.toStdString();
        EXPECT_TRUE(tvn::test::readFile(path) == old);
        EXPECT_EQ(tvn::test::namesIn(dir.path()), QStringList { QStringLiteral("report.pdf") });
    }
}

// A long print streamed page by page, faces first used on late pages: Qt
// writes the fonts and their text maps only after the last page, and the mend
// of that end of the file must reach every page. Each page reads back as
// printed, no map keeps a character the mend replaces, and the table of
// objects is exact, so that a reader need not repair the file.
TEST(Pdf, EveryPageOfALongPrintReadsBackAsPrintedFromAnExactFile)
{
    const char* const families[] = { "ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック" };
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("long.pdf"));
    PdfPageWriter writer(path, QStringLiteral("長い一覧"));
    constexpr int kPages = 40;
    std::vector<QStringList> printed;
    for (int i = 0; i < kPages; ++i) {
        const QStringList texts = { QStringLiteral("%1 ページ 見方 月～金").arg(i + 1),
            QStringLiteral("長谷川 一郎 様 立%1（月）").arg(i) };
        Page p = pageWith(texts);
        // Pages 1 to 30 alternate between the first two families. From i = 30 the index becomes 2
        // + i % 2, so the third family first appears on page 31 and the fourth on page 32.
        const char* family = families[i < 30 ? i % 2 : 2 + i % 2];
        for (const TextItem* t : p.texts())
            const_cast<TextItem*>(t)->font.name = QString::fromUtf8(family);
        writer.addPage(std::move(p));
        printed.push_back(texts);
    }
    QString error;
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    ASSERT_EQ(tvn::test::pdfPageCount(path), kPages);

    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
            QStringLiteral("-") });
    p.waitForFinished(60000);
    const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so 40 pages split into 41 pieces, the last one
    // empty. That is why the size is only required to be at least kPages.
    ASSERT_GE(pages.size(), kPages);
    for (int i = 0; i < kPages; ++i) {
        for (const QString& t : printed[std::size_t(i)])
            EXPECT_TRUE(pages[i].contains(t)) << "page " << i + 1 << ": " << t.toStdString() << "\nread:\n"
                                              << pages[i].toStdString();
    }
    const QSet<char32_t> targets = textMapTargets(path);
    for (const char32_t replaced : { char32_t(0x2F49), char32_t(0x301C), char32_t(0x0009) })
        EXPECT_FALSE(targets.contains(replaced)) << std::hex << quint32(replaced);

    const tvn::test::PdfFontMaps maps = tvn::test::ReadPdfFontMaps(path.toStdString());
    // Four families map to four faces, and each is expected in the file once, however many pages
    // use it.
    EXPECT_EQ(maps.fonts, 4);
    EXPECT_FALSE(maps.repaired) << "the file had to be repaired to be read";
    EXPECT_EQ(tvn::test::namesIn(dir.path()), QStringList { QStringLiteral("long.pdf") });

    // Finishing again is refused and leaves the written file as it is.
    const QByteArray written = tvn::test::readFile(path);
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("書き終えています"))) << error.toStdString();
    EXPECT_TRUE(tvn::test::readFile(path) == written);
    EXPECT_EQ(tvn::test::namesIn(dir.path()), QStringList { QStringLiteral("long.pdf") });
}

// A write that fails anywhere in the print, the end of the file that is
// written when the text maps are mended included, is reported and leaves the
// earlier file as it was.
TEST(Pdf, AWriteFailingAnywhereIsReportedAndKeepsTheOldFile)
{
    Pages pages;
    pages.add(pageWith({ QStringLiteral("訪問看護報告書　月～金") }));
    pages.add(pageWith({ QStringLiteral("見方 立") }));
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(writePdf(pages, path));
    const QByteArray old = tvn::test::readFile(path);
    const QString noSpace = tvn::test::noSpaceText();
    // Counts the rounds in which the print failed. n = 1 alone gives two, so asking for more than
    // two shows that a fault at a later write was reported as well.
    int failed = 0;
    // n picks the write that goes wrong, tried once as an outright failure and once as a short
    // write. As soon as n exceeds the number of writes in the print, the fault is never met,
    // writePdf succeeds and the test returns. The limit only keeps the loop from running without
    // end.
    for (int n = 1; n < 10000; ++n) {
        for (const bool shortWrite : { false, true }) {
            SCOPED_TRACE(QStringLiteral("write %1%2").arg(n).arg(shortWrite ? " short" : "").toStdString());
            tvn::win::WriteFault fault;
            (shortWrite ? fault.shortWrite : fault.failWrite) = n;
            tvn::test::WriteFaultScope full(fault);
            QString error;
            if (writePdf(pages, path, QStringLiteral("別の題"), &error)) {
                // Past the last write: the print is whole.
                EXPECT_GT(failed, 2);
                EXPECT_EQ(tvn::test::pdfText(path, 2).trimmed(), QStringLiteral("見方 立"));
                return;
            }
            ++failed;
            EXPECT_TRUE(error.contains(path) && error.contains(noSpace)) << error.toStdString();
            EXPECT_TRUE(tvn::test::readFile(path) == old);
            EXPECT_EQ(tvn::test::namesIn(dir.path()), QStringList { QStringLiteral("report.pdf") });
        }
    }
    FAIL() << "the print never got past its writes";
}

// The page as a picture at dpi dots per inch, on white, drawn by the one
// path that preview, printer and PDF share.
QImage renderPage(const Page& page, double dpi)
{
    // At 96 dpi the scale is 96 / 1440 = 1/15, so A4 gives 793.7 x 1122.5, rounded up to 794 x
    // 1123 to keep the partly covered last row and column. The lower bound of 1 matters for a page
    // of no size, as a QImage without pixels is null and cannot be painted on.
    const double scale = dpi / kTwipsPerInch;
    QImage image(std::max(1, int(std::ceil(page.size().width() * scale))),
        std::max(1, int(std::ceil(page.size().height() * scale))), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // From here the painter takes twips, so the page's coordinates go through without conversion.
    painter.scale(scale, scale);
    paintPage(page, painter);
    painter.end();
    return image;
}

TEST(Render, DrawsItemsWhereTheModelPutsThem)
{
    Page p(QSizeF(kA4Width, kA4Height));
    p.add(LineItem { QLineF(1440, 2880, 10000, 2880), 2 });
    p.add(ShapeItem { ShapeKind::Rectangle, QRectF(1440, 4320, 1440, 1440), 0, 1, LineStyle::Solid, Qt::black,
        QColor(Qt::black) });
    p.add(TextItem {
        QRectF(1440, 7200, 4000, 400), QStringLiteral("■■■"), Font { QStringLiteral("ＭＳ ゴシック"), 20 } });
    const QImage img = renderPage(p, 96);
    EXPECT_EQ(img.size(), QSize(794, 1123));
    // Dividing by 15 is right only for the 96 dpi used above; another resolution needs another
    // divisor. The point (2160, 5040) becomes pixel (144, 336), the middle of the filled box.
    auto dark = [&img](double xTwips, double yTwips) {
        return qGray(img.pixel(int(xTwips / 15), int(yTwips / 15))) < 128;
    };
    EXPECT_TRUE(dark(5000, 2880)) << "the rule";
    EXPECT_FALSE(dark(5000, 3300));
    EXPECT_TRUE(dark(2160, 5040)) << "the filled box";
    EXPECT_FALSE(dark(3500, 5040));
    // At 20 points one em is 400 twips, so the first ■ spans 1440 to 1840 and an offset of 200
    // hits its middle. The light point at 6000 lies past the text box, which ends at 5440.
    EXPECT_TRUE(dark(1440 + 200, 7200 + 200)) << "the first ■";
    EXPECT_FALSE(dark(6000, 7400));
}

} // namespace
