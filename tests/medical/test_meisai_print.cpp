// The medical statement print: a statement's page read back from a PDF and
// from the page model (fields, circles, calendar cells and marks), the
// settings that hide amounts and circles, the font floor of 記号・番号,
// statements before April 2016, the list of printed statements, the order
// and a failed read.

#include "common/acrA4_Base.h"
#include "db/ProgramContext.h"
#include "medical/CalendarMark.h"
#include "medical/rptMeisaiH2804.h"
#include "platform/report/Pdf.h"
#include "tests/masters/MastersTest.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvn::medical {
namespace {

using namespace tvn::test;
using namespace tvn::report;

// Key of the office that SetUp inserts, and the number addStatement writes on each statement.
const QString kMeisaiPvd = QStringLiteral("1371234567");

// The day code of a mark text.
QString markCodeOf(const QString& mark)
{
    // Goes from text to index to code, so the tests name a mark by its look and do not repeat the
    // code table. Callers take the first character, as a day has room for one.
    return CalendarMarkIndexToCode(GetCalendarMarkIndex(mark));
}

// Fixture with two patients and one office, and a builder for statements whose items and claim add
// up. Tests either run the design and look at its fields and shapes, or print into a container or
// a PDF and look at the pages.
class MeisaiPrintTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // The settings belong to the whole program, so a test that changes them would affect later
        // ones; TearDown puts this copy back.
        saved_ = db::programContext().settings;
        exec(QStringLiteral(
            "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm) VALUES "
            "(1, 'P001', '看護 花子', 'カンゴ ハナコ'), (2, 'P002', '訪問 太郎', 'ホウモン タロウ')"));
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no, svc00_station_cd) "
                            "VALUES (?, 'ステーション青空', '2', '13', '1234567')"),
            { kMeisaiPvd });
    }
    void TearDown() override
    {
        db::programContext().settings = saved_;
        MastersTest::TearDown();
    }

    // A statement of the month for patient pat; more columns by update.
    qint32 addStatement(qint32 pat, const char* month, int f05 = 1, const QString& more = {})
    {
        // The patient id is bound three times: for f00, for pat_id and for looking up the name.
        // The day string is the current value of days_, so a test has to set its marks before
        // calling. The claim of 44910 matches the items inserted below.
        exec(QStringLiteral(
                 "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f01, f03, f04, f05, f06, f07, "
                 "f08, f15, f16, f17, f18, f19, f20, f21, f26, f73, f84, f94, med_insr_nm) VALUES "
                 "(?, ?, ?, ?, 'P001', '13', '1234567', ?, 0, 1, 1, '06130012', 9, '記号１２・番号３４５', "
                 "(SELECT pat_nm FROM m_insd WHERE pat_id = ?), '2', #1950-03-04#, #1950-03-04#, ?, 10, "
                 "44910, ?, '協会けんぽ')"),
            { pat, pat, kMeisaiPvd, date(month), f05, pat, Value(QStringLiteral("A\r\n\r\n\r\n")),
                Value(days_) });
        // The insert gives no id, so the new row is found as the one with the highest id.
        const qint32 id = qint32(
            conn->OpenRecordset(QStringLiteral("SELECT MAX(id) FROM print_work01"))->value(0).toInt());
        // The extra columns are pasted in as SQL, so the caller writes the quotes itself, and they
        // override the values inserted above. Texts with line breaks or tabs are set by the tests
        // with bound values instead.
        if (!more.isEmpty())
            exec(QStringLiteral("UPDATE print_work01 SET ") + more + QStringLiteral(" WHERE id = ?"), { id });
        // 5550 x 3 = 16650, and 7400 + 2980 x 7 = 28260; together they make the claim of 44910.
        // Item 11010 is stored as null on purpose, to show that such an item prints empty.
        exec(QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (?, 11001, 5550), "
                            "(?, 11002, 3), (?, 11000, 16650), (?, 11010, NULL), (?, 51001, 7400), "
                            "(?, 51002, 2980), (?, 51003, 7), (?, 51000, 28260)"),
            { id, id, id, id, id, id, id, id });
        return id;
    }

    // The design run over ids, its pages kept.
    std::unique_ptr<rptMeisaiH2804> run(const QList<qint32>& ids)
    {
        // After the run the fields and shapes hold what the last statement left in them, so with
        // several ids the checks see the last page's values. The caller owns the design, and with
        // it the pages.
        auto design = std::make_unique<rptMeisaiH2804>(*conn, ids);
        EXPECT_TRUE(design->run());
        return design;
    }

    // Looks for a text box first, then for a label. An unknown name fails the test instead of
    // passing unnoticed where an empty text is expected.
    static QString text(const rptMeisaiH2804& d, const char* name)
    {
        if (TextBox* t = d.field(QLatin1String(name)))
            return t->text;
        if (Label* l = d.label(QLatin1String(name)))
            return l->text;
        ADD_FAILURE() << name;
        return {};
    }
    static bool shown(const rptMeisaiH2804& d, const char* name)
    {
        return d.shape(QLatin1String(name))->visible;
    }

    db::Settings saved_;
    // One character a day, 0 meaning no mark; index 0 is the 1st. addStatement reads it at the
    // time of the call, so later changes do not touch statements already inserted.
    QString days_ = QString(30, u'0');
};

TEST_F(MeisaiPrintTest, AStatementReadsBackFromItsPdf)
{
    // Index 0 is day 1 and index 14 is day 15.
    days_[0] = markCodeOf(QStringLiteral("○")).at(0);
    days_[14] = markCodeOf(QStringLiteral("○▽")).at(0);
    const qint32 id = addStatement(1, "2024-06-01", 1,
        QStringLiteral("f10 = '12345678', f13 = '7654321', f22 = '長', f23 = '1 職上', f27 = #2024-04-01#, "
                       "f28 = #2024-09-30#, f78 = '青空病院', f79 = '医師 一郎', f80 = #2024-06-28#, "
                       "kijunkokuji2_1_cd = '01 05', f92 = '備考の文', f25 = '独居。歩行は杖で可能。'"));
    // Bound as values because the address holds line breaks, which pasted SQL text would not carry
    // as easily.
    exec(QStringLiteral("UPDATE print_work01 SET f24 = ?, f95 = ? WHERE id = ?"),
        { Value(QStringLiteral("東京都新宿区西新宿二丁目8番1号 青空ビル3階\r\n訪問看護ステーション青空\r\n"
                               "03-1234-5678")),
            Value(QStringLiteral("東京都新宿区西新宿1-1-1")), id });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("meisai.pdf"));
    PdfPageWriter writer(pdf);
    MeisaiPrintNotes notes;
    // The result 1 means that pages were added; other tests here show 0 for nothing to print and
    // -1 for a failed read.
    EXPECT_EQ(RunMeisaiReports(*conn, writer, { id }, &notes), 1);
    // The file has to be finished before its pages and text can be read back.
    ASSERT_TRUE(writer.finish());
    keepSamplePdf(pdf, QStringLiteral("meisai.pdf"));
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const QString page = pdfText(pdf);
    // Dates print in era years: 2024 - 2018 = 06, and the birth year 1950 - 1925 = 25. Amounts get
    // a thousands separator, so 44910 is looked for as 44,910.
    for (const char* expected :
        { "訪問看護療養費明細書", "令和06年06月分", "06130012", "看護 花子", "カンゴ ハナコ", "5,550",
            "16,650", "7,400", "2,980", "28,260", "44,910", "1.A", "2.", "3.", "6 訪問", "1 社", "1 単独",
            "2 本人", "2 女", "3 昭", "25 年 03 月 04 日", "1234567", "市(区)町村等" })
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
}

TEST_F(MeisaiPrintTest, ThePageModelOfAThirtyDayMonth)
{
    days_[0] = markCodeOf(QStringLiteral("○")).at(0);
    days_[14] = markCodeOf(QStringLiteral("○▽")).at(0);
    const qint32 id = addStatement(1, "2024-06-01");
    auto d = run({ id });
    ASSERT_EQ(d->pages().count(), 1);
    // f26 holds A followed by empty lines; each part goes to its own numbered box, and an empty
    // part still prints its number.
    EXPECT_EQ(text(*d, "txtIn26_1"), QStringLiteral("1.A"));
    EXPECT_EQ(text(*d, "txtIn26_2"), QStringLiteral("2."));
    EXPECT_EQ(text(*d, "txtIn26_3"), QStringLiteral("3."));
    EXPECT_EQ(text(*d, "txtIn26"), QString());
    EXPECT_EQ(text(*d, "txtIn11002"), QStringLiteral("3"));
    EXPECT_EQ(text(*d, "txtIn51003"), QStringLiteral("7"));
    EXPECT_EQ(text(*d, "txtIn11010"), QString()) << "a null item stays empty";
    EXPECT_EQ(text(*d, "lblC30"), QStringLiteral("30"));
    // The calendar has 35 cells, so a month of 30 days leaves the last five without a number.
    for (const char* cell : { "lblC31", "lblC32", "lblC33", "lblC34", "lblC35" })
        EXPECT_EQ(text(*d, cell), QString()) << cell;
    EXPECT_TRUE(shown(*d, "ShpB02")) << "rate 9";

    // The marks: a 200-twip circle centred in cells 1 and 15 (day d is
    // cell d whatever the weekday), none on the days without a code.
    const Page& p = d->pages()[0];
    // Works out where a mark belongs from the day alone, seven cells to a row. Day 15 gives 14 % 7
    // = 0 and 14 / 7 = 2, the first cell of the third row. The page margin is added because the
    // shapes are in page coordinates.
    auto centre = [](int day) {
        return QPointF(rptMeisaiH2804::kMargin + rptMeisaiH2804::kCalLeft
                + ((day - 1) % 7) * rptMeisaiH2804::kCalCellW + rptMeisaiH2804::kMarkX,
            rptMeisaiH2804::kMargin + rptMeisaiH2804::kCalTop + ((day - 1) / 7) * rptMeisaiH2804::kCalCellH
                + rptMeisaiH2804::kMarkY);
    };
    // Counts ellipses about 200 wide whose centre lies within one unit of the cell's mark
    // position. The width keeps out other ellipses, and the tolerances absorb rounding.
    auto circlesAt = [&](int day) {
        int n = 0;
        for (const ShapeItem* s : p.shapes())
            if (s->kind == ShapeKind::Ellipse && std::abs(s->rect.width() - 200) < 0.5
                && QLineF(s->rect.center(), centre(day)).length() < 1)
                ++n;
        return n;
    };
    EXPECT_EQ(circlesAt(1), 1);
    EXPECT_EQ(circlesAt(15), 1);
    // Day 2 has code 0, which shows that the circles follow the codes and are not drawn in each
    // cell.
    EXPECT_EQ(circlesAt(2), 0);
    // ▽ of day 15: a downward triangle, its point below the centre.
    int downward = 0;
    // Y grows downward, so adding 97.5 gives the point below the centre. Only the start of each
    // line is compared, so of the two sides meeting there the one that starts at the point counts.
    for (const LineItem* l : p.lines())
        if (std::abs(l->line.p1().x() - centre(15).x()) < 0.5
            && std::abs(l->line.p1().y() - (centre(15).y() + 97.5)) < 0.5)
            ++downward;
    EXPECT_EQ(downward, 1);
}

TEST_F(MeisaiPrintTest, CirclesAmountsAndBoxesFollowEachStatement)
{
    // Sets zero amounts, a blank f03 and an office number padded with blanks, along with the
    // choices that draw circles and boxes.
    const qint32 a = addStatement(1, "2024-05-01", 1,
        QStringLiteral(
            "f93 = 4, kijunkokuji2_1 = '41', f111 = 2, f112 = 1, f113 = 2, f84 = 0, f89 = 0, f73 = 0, "
            "f88 = 500, f03 = '  ', pvd_no = '  00000001', f29 = #2024-05-01#, f30 = #2024-05-14#, "
            "f3002 = '第一小学校', f72 = #2024-05-20 14:05:00#, f71 = #2023-04-01#"));
    // The tab separates a choice from its detail; both are bound as values so that the tab arrives
    // as a real character.
    exec(QStringLiteral("UPDATE print_work01 SET tokki4 = ?, placedead = ? WHERE id = ?"),
        { Value(QStringLiteral("特地\t離島")), Value(QStringLiteral("5 その他\t老人ホーム")), a });
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pref_no) VALUES ('  00000001', '出張所', '27')"));
    auto d = run({ a });
    EXPECT_TRUE(shown(*d, "shpA04"));
    EXPECT_FALSE(shown(*d, "shpA01"));
    EXPECT_TRUE(shown(*d, "shpKijunKokuji2_1_Beppyou_1"));
    EXPECT_TRUE(shown(*d, "shpKijunKokuji2_1_Beppyou_2"));
    EXPECT_FALSE(shown(*d, "shpKijunKokuji2_1_Beppyou_3"));
    EXPECT_TRUE(shown(*d, "ShpC01"));
    EXPECT_TRUE(shown(*d, "ShpC04"));
    EXPECT_EQ(text(*d, "txtIn84"), QString()) << "a zero claim prints empty";
    // Zero is treated by field: the claim in f84 prints empty, while f89 and f73 print 0.
    EXPECT_EQ(text(*d, "txtIn89"), QStringLiteral("0"));
    EXPECT_EQ(text(*d, "txtIn73"), QStringLiteral("0"));
    EXPECT_EQ(text(*d, "txtIn88"), QStringLiteral("500"));
    EXPECT_EQ(text(*d, "txtIn03"), QStringLiteral("27"))
        << "blank f03 and office number: the office's pref_no";
    EXPECT_EQ(text(*d, "txtPlaceDead"), QStringLiteral("5 その他 (老人ホーム)"));
    // The era year has two digits here: 2024 - 2018 = 06, and 2023 gives 05 in the next check. The
    // period in txtTokubetuSijiKetugou pads the year but not the month or day.
    EXPECT_EQ(text(*d, "txtIn72"), QStringLiteral("06 年 05 月 20 日   14 時 05 分"));
    EXPECT_EQ(text(*d, "txtIn71"), QStringLiteral("05 年 04 月 01 日"));
    EXPECT_EQ(text(*d, "txtTokubetuSijiKetugou"), QStringLiteral("06年5月1日～06年5月14日"));
    // f3002 is filled, so number 2 is circled; f3001 is not, so number 1 stays a plain digit.
    EXPECT_EQ(text(*d, "lblJouhouTeikyousaki2"), QStringLiteral("②　学校"));
    EXPECT_EQ(text(*d, "lblJouhouTeikyousaki1"), QStringLiteral("１　市(区)町村等"));
    // The list of marks takes the part before the tab; txtIn83 puts the detail after it with a
    // space.
    EXPECT_TRUE(text(*d, "txtTokkiMark").split(u'\n').contains(QStringLiteral("④ 特地")));
    EXPECT_EQ(text(*d, "txtIn83"), QStringLiteral("④特地 離島"));

    // A 公費単独 statement next: its boxes, no rate circle, and nothing of
    // the page before.
    const qint32 b = addStatement(2, "2024-05-01", 3);
    // Runs both statements in one design, so a circle, box or text that the first page failed to
    // clear would show up in the second.
    d = run({ a, b });
    ASSERT_EQ(d->pages().count(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("meisai2.pdf"));
    PdfPageWriter writer(pdf);
    // Hands over a copy of each page, so the design keeps its own for the checks that follow.
    for (const Page& page : d->pages())
        writer.addPage(Page(page));
    ASSERT_TRUE(writer.finish());
    keepSamplePdf(pdf, QStringLiteral("meisai2.pdf"));
    EXPECT_EQ(text(*d, "lblTop02"), QStringLiteral("2 公費"));
    for (const char* c :
        { "ShpB01", "ShpB02", "ShpB03", "ShpB04", "shpA04", "shpKijunKokuji2_1_Beppyou_1", "ShpC01" })
        EXPECT_FALSE(shown(*d, c)) << c;
    EXPECT_EQ(text(*d, "lblB"), QString());
    EXPECT_EQ(text(*d, "txtIn83"), QString());
    // This statement has its own f03, so neither the office lookup nor the 27 of the page before
    // may appear.
    EXPECT_EQ(text(*d, "txtIn03"), QStringLiteral("13"));
}

TEST_F(MeisaiPrintTest, SettingsHidePublicAmountsAndTheSocialInsuranceRate)
{
    // f88 equals the claim of 44910 and f74 equals the 10 days in f73, while f90 = 100 is a
    // different amount. With the setting off, the first two are hidden and the third stays.
    const qint32 same = addStatement(1, "2024-05-01", 1, QStringLiteral("f88 = 44910, f74 = 10, f90 = 100"));
    db::programContext().settings.KouhiKingakuHyouji = false;
    db::programContext().settings.MeisaishoShahoWariai = true;
    auto d = run({ same });
    EXPECT_FALSE(d->field(QStringLiteral("txtIn88"))->visible) << "the same as the insurance claim";
    EXPECT_FALSE(d->field(QStringLiteral("txtIn74"))->visible) << "the same days as the insurance";
    EXPECT_TRUE(d->field(QStringLiteral("txtIn90"))->visible);
    EXPECT_FALSE(shown(*d, "ShpB02")) << "社保 with the rate left off";

    db::programContext().settings.KouhiKingakuHyouji = true;
    // The setting takes effect in a run, so the same statement goes through a new design.
    d = run({ same });
    EXPECT_TRUE(d->field(QStringLiteral("txtIn88"))->visible);
    EXPECT_TRUE(d->field(QStringLiteral("txtIn74"))->visible);
}

TEST_F(MeisaiPrintTest, AVeryLongSymbolStopsAtTheSmallestSize)
{
    // The column holds 20 characters; a narrow box stands for a text far
    // too long for its box.
    const qint32 id
        = addStatement(1, "2024-05-01", 1, QStringLiteral("f17 = '") + QString(20, QChar(0x3042)) + u'\'');
    // Built here rather than through run(), because the box has to be narrowed before the design
    // runs.
    rptMeisaiH2804 d(*conn, { id });
    d.field(QStringLiteral("txtIn17"))->width = 600;
    ASSERT_TRUE(d.run());
    // Shrinking ends at size 6 even though the text still does not fit, and the page is produced
    // all the same.
    EXPECT_DOUBLE_EQ(d.field(QStringLiteral("txtIn17"))->fontValue.size, 6);
    EXPECT_EQ(d.pages().count(), 1);

    const qint32 shortOne = addStatement(1, "2024-06-01", 1, QStringLiteral("f17 = '12'"));
    auto fits = run({ shortOne });
    // A short text keeps the size of 14.5, so the shrinking applies only where the text needs it.
    EXPECT_DOUBLE_EQ(fits->field(QStringLiteral("txtIn17"))->fontValue.size, 14.5);
}

TEST_F(MeisaiPrintTest, APageAfterOthersIsDrawnAsInARunOfItsOwn)
{
    // Statements that set what a page may leave behind: circles, boxes,
    // dates, items, shown and hidden public amounts, the fitted sizes of the
    // station and of 記号・番号, the calendar of a 31-day month.
    const QString station
        = QStringLiteral("東京都新宿区西新宿二丁目8番1号 青空ビル3階\r\n訪問看護ステーション青空\r\n"
                         "03-1234-5678");
    // May has 31 days, so the string gets one more character and a mark on the last day, which the
    // calendar of a shorter month must not keep.
    days_ = QString(31, u'0');
    days_[0] = markCodeOf(QStringLiteral("○")).at(0);
    days_[30] = markCodeOf(QStringLiteral("○▽")).at(0);
    const qint32 full = addStatement(1, "2024-05-01", 1,
        QStringLiteral(
            "f93 = 4, kijunkokuji2_1 = '41', f111 = 2, f112 = 1, f113 = 2, f88 = 500, f90 = 100, "
            "f74 = 10, f29 = #2024-05-01#, f30 = #2024-05-14#, f3001 = '主治医', f3002 = '第一小学校', "
            "f72 = #2024-05-20 14:05:00#, f71 = #2023-04-01#, f27 = #2024-04-01#, "
            "f17 = '記号１２３４５６７・番号１２３４５６７８', tokki1 = '特記', f83 = '詳細', "
            "placedead = '5 その他', f92 = '備考の文', f25 = '独居。'"));
    const qint32 other = addStatement(2, "2024-06-01", 2,
        QStringLiteral("f17 = 'A1', f16 = 7, f06 = 1, f08 = 2, kijunkokuji2_1 = '3', f93 = 1"));
    // The first and the last statement share this station text and the same symbol, with shorter
    // ones between them. A fitted size carried over from an earlier page would make the last page
    // differ.
    exec(QStringLiteral("UPDATE print_work01 SET f24 = ? WHERE id = ?"), { Value(station), full });
    exec(QStringLiteral("UPDATE print_work01 SET f24 = '訪問看護ステーション' WHERE id = ?"), { other });
    // The last: few values, the station and symbol of the first statement.
    days_ = QString(30, u'0');
    // Zero amounts, a null f26 and no marks leave many places empty, where leftovers of the
    // earlier pages would be visible.
    const qint32 last = addStatement(2, "2024-09-01", 3, QStringLiteral("f84 = 0, f73 = 0, f26 = NULL"));
    exec(QStringLiteral("UPDATE print_work01 SET f24 = ?, f17 = '記号１２３４５６７・番号１２３４５６７８' "
                        "WHERE id = ?"),
        { Value(station), last });
    // Leaves the last statement a single item, so the other item boxes must come out empty after
    // two pages that filled them.
    exec(QStringLiteral("DELETE FROM med_meisai WHERE id = ? AND itemid <> 11001"), { last });

    acrA4_Base container;
    MeisaiPrintNotes notes;
    ASSERT_EQ(RunMeisaiReports(*conn, container, { full, other, last }, &notes), 1);
    ASSERT_EQ(container.pages().count(), 3);
    // The run sorts the statements itself, so this makes sure that page index 2 is the statement
    // printed alone below.
    ASSERT_EQ(notes.printed.back(), (std::pair { qint32(2), QDate(2024, 9, 1) })) << "the last page is last";
    const QStringList after = itemsOf(container.pages()[2]);
    // Guards the comparison at the end: if itemsOf gave the same list for different pages,
    // equality would prove nothing.
    EXPECT_NE(itemsOf(container.pages()[0]), after);

    // A container of its own, so its first page is drawn with nothing before it.
    acrA4_Base alone;
    ASSERT_EQ(RunMeisaiReports(*conn, alone, { last }, &notes), 1);
    ASSERT_EQ(alone.pages().count(), 1);
    EXPECT_EQ(after, itemsOf(alone.pages()[0]));
}

TEST_F(MeisaiPrintTest, OldMonthsAreNamedAndThePrintedListIsThisRunsInTheHubsOrder)
{
    // One month before the form of April 2016, so it is reported by name and not printed.
    const qint32 old = addStatement(1, "2016-03-01");
    const qint32 kokuho = addStatement(1, "2024-05-01", 2);
    const qint32 shaho = addStatement(2, "2024-05-01", 1);
    const qint32 shahoEarlier = addStatement(2, "2024-04-01", 1);
    acrA4_Base container;
    MeisaiPrintNotes notes;
    // A leftover entry from an earlier run, which the next run has to drop from the list.
    notes.printed.push_back({ 99, QDate(2000, 1, 1) });
    // The result is 1 although three pages are added: it says that something was printed, not how
    // much.
    ASSERT_EQ(RunMeisaiReports(*conn, container, { old, kokuho, shaho, shahoEarlier }, &notes), 1);
    EXPECT_EQ(container.pages().count(), 3);
    // 2016 - 1988 = 28, the era year in the text.
    EXPECT_EQ(notes.tooOld, QStringList { QStringLiteral("看護 花子 平成28年3月") });
    // The ids were passed in another order. Both statements with f05 = 1 come before the one with
    // f05 = 2, and within the first group the earlier month leads.
    const QList<std::pair<qint32, QDate>> order { { 2, QDate(2024, 4, 1) }, { 2, QDate(2024, 5, 1) },
        { 1, QDate(2024, 5, 1) } };
    EXPECT_EQ(notes.printed, order);

    // Another run reports only its own statements.
    EXPECT_EQ(RunMeisaiReports(*conn, container, { old }, &notes), 0);
    EXPECT_TRUE(notes.printed.isEmpty());
    EXPECT_EQ(notes.tooOld.size(), 1);
    EXPECT_EQ(container.pages().count(), 3);
    // An empty list of ids is no fault either.
    EXPECT_EQ(RunMeisaiReports(*conn, container, {}, &notes), 0);
}

TEST_F(MeisaiPrintTest, AFailedReadIsAFaultAndAddsNoPage)
{
    const qint32 id = addStatement(1, "2024-05-01");
    // Dropped after the statement is stored, because addStatement writes to this table too. The
    // statement itself can still be read, but its items cannot.
    exec(QStringLiteral("DROP TABLE med_meisai"));
    acrA4_Base container;
    MeisaiPrintNotes notes;
    // A failed read gives -1, distinct from the 0 of a run that had nothing to print, and the
    // reason is in notes.fault.
    EXPECT_EQ(RunMeisaiReports(*conn, container, { id }, &notes), -1);
    EXPECT_FALSE(notes.fault.isEmpty());
    EXPECT_TRUE(notes.printed.isEmpty());
    // The container stays as it was, so no page with missing amounts can be printed.
    EXPECT_EQ(container.pages().count(), 0);
}

} // namespace
} // namespace tvn::medical
