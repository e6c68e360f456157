// The voucher page design: a voucher written into the tables, laid out and
// read back from the page model and from a PDF.

#include "db/ProgramContext.h"
#include "platform/report/Font.h"
#include "platform/report/Pdf.h"
#include "platform/report/Units.h"
#include "platform/win/MsgBox.h"
#include "schedule/rptServiceVote.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/NoFaults.h"

#include <QFontMetricsF>
#include <QRectF>
#include <cmath>
#include <vector>

using namespace tvn;
using namespace tvn::report;
using namespace tvn::schedule;
using tvn::test::VoucherTest;

namespace {

// The origin of the day table: row 0 starts right below the page header, and column positions are
// counted from the left margin. Both are in the page's own units, as the item rectangles are.
constexpr double kTop = rptServiceVote::kTopMargin + rptServiceVote::kHeaderHeight;
constexpr double kLeft = rptServiceVote::kLeftMargin;

// Adds a voucher builder, a report runner and a lookup for day cells to the database fixture. A
// test writes rows, runs the report and then searches the page's texts, lines and shapes by
// content or by position.
class VotePrint : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        // Gives the report a printer by name, so the layout does not depend on what is installed
        // on the machine.
        setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        // Removes the override before the base class cleans up, in the reverse order of SetUp, so
        // that later tests do not inherit it.
        setInstalledPrintersForTests(std::nullopt);
        VoucherTest::TearDown();
    }

    // An April 2020 voucher of patient 1 with n service lines: line i (from
    // 0) starts at 8:00 + i minutes, is planned on day i % 30 + 1 and done
    // there twice.
    qint32 voucher(int n, const QString& tempFlg = {})
    {
        const qint32 id = addHeader(1, QDate(2020, 4, 1), tempFlg);
        // Values that the page has to translate: the birthday in 1931 prints as 昭和 6年, level 23 as
        // 要介護３ and level 11 as 経過的要介護. The tests look for these printed forms.
        const std::pair<const char*, Value> columns[]
            = { { "hokensha_no", QStringLiteral("131011") }, { "hokensha_nm", QStringLiteral("千代田区") },
                  { "jigyosha_nm", QStringLiteral("自社居宅介護支援") },
                  { "jigyosha_contact", QStringLiteral("03-1111-2222 FAX:03-1111-3333") },
                  { "tanto_lnm", QStringLiteral("佐藤 花子") }, { "create_date", date(2020, 3, 25) },
                  { "hihokensha_no", QStringLiteral("12345678") },
                  { "hihokensha_knm", QStringLiteral("ヤマダ タロウ") },
                  { "hihokensha_lnm", QStringLiteral("山田 太郎") }, { "birthday", date(1931, 2, 13) },
                  { "sex_cd", QStringLiteral("1") }, { "stat_level", 23 }, { "stat_level_new", 11 },
                  { "stat_changed_date", date(2020, 4, 15) }, { "past_short_stay_days", 12 } };
        for (const auto& [column, value] : columns)
            setHeader(id, QLatin1String(column), value);
        // The limit period crosses the change of era, so its start prints with 平成 31 and its end
        // with 令和 3.
        addLimit(id, 19705, date(2019, 3, 1), date(2021, 2, 1));
        for (int i = 0; i < n; ++i) {
            // The line number goes into the code, the service name and the minutes, which makes
            // each line recognisable on the page. As minutes it must stay below 60, so n can be 60
            // at most.
            const qint32 con = addLine(id, QStringLiteral("13%1").arg(1111 + i),
                QStringLiteral("訪看Ｉ%1").arg(i), QStringLiteral("1310000001"),
                QStringLiteral("訪問看護ステーション本店"), time(8, i), time(9, i));
            // Planned and done counts differ so that swapped halves of a row would be noticed. The
            // remainder keeps the day within the 30 days of April.
            addDay(con, i % 30 + 1, 1, 2);
        }
        return id;
    }

    // Loads the voucher and lays it out. The checks are EXPECT because gtest's ASSERT needs a
    // function returning void, so a failed load still hands back a report. Callers keep it in a
    // variable while they read its pages.
    std::unique_ptr<rptServiceVote> run(
        qint32 id, const QString& kind = QStringLiteral("P"), bool copy = false)
    {
        auto r = std::make_unique<rptServiceVote>();
        EXPECT_TRUE(r->PRsvcExec(conn(), id, kind, copy, tvn::test::NoFaults()));
        EXPECT_TRUE(r->run());
        return r;
    }

    // The text item at a cell of the day grid; nullptr when none.
    static const TextItem* dayCell(const Page& page, int row, int day, bool results)
    {
        // Aims one unit inside the cell's top left corner, which avoids a hit on the neighbouring
        // cell's edge. The results half lies 255 units below the planned half of the same row.
        const QPointF at(kLeft + rptServiceVote::kDayLeft + rptServiceVote::kDayWidth * (day - 1) + 1,
            kTop + rptServiceVote::kRowHeight * row + (results ? 255 : 0) + 1);
        for (const TextItem* t : page.texts())
            if (t->rect.contains(at) && t->rect.width() <= rptServiceVote::kDayWidth + 0.5)
                return t;
        return nullptr;
    }

    // Stands in for the message boxes during each test and keeps a record of what was asked, which
    // the last but one test expects to be empty.
    win::ScriptedMessages messages;
};

TEST_F(VotePrint, FourteenRowsAPageAndTheHeaderOnEach)
{
    // With fourteen rows to a page, sixteen lines give a full first page and two rows on the
    // second.
    auto r = run(voucher(16));
    ASSERT_EQ(r->pages().count(), 2);
    for (int p = 0; p < 2; ++p) {
        const Page& page = r->pages()[p];
        EXPECT_TRUE(page.isLandscape());
        for (const char16_t* text : { u"令和 2年 4月分　サービス提供票", u"居宅介護支援事業者→サービス事業者",
                 u"千代田区", u"山田 太郎 ", u"昭和", u" 6年 2月13日", u"男", u"要介護３", u"経過的要介護",
                 u"令和  2年 4月15日", u"19,705", u"単位／月", u"平成 31年 3月", u"令和  3年 2月", u"12",
                 u"令和  2年 3月25日" })
            EXPECT_NE(page.findText(QString::fromUtf16(text)), nullptr)
                << p << " " << QString::fromUtf16(text).toStdString();
        // The field for the user's confirmation belongs to the "U" kind; this voucher is printed
        // as "P".
        EXPECT_EQ(page.findText(QStringLiteral("利用者確認")), nullptr);
    }
    // Row r of the first page is line r; line 14 heads the second page.
    for (int row : { 0, 13 }) {
        const TextItem* planned = dayCell(r->pages()[0], row, row + 1, false);
        ASSERT_NE(planned, nullptr) << row;
        EXPECT_EQ(planned->text, QStringLiteral("1"));
        EXPECT_EQ(dayCell(r->pages()[0], row, row + 1, true)->text, QStringLiteral("2"));
    }
    EXPECT_NE(r->pages()[0].findText(QStringLiteral("訪看Ｉ13")), nullptr);
    EXPECT_EQ(r->pages()[0].findText(QStringLiteral("訪看Ｉ14")), nullptr);
    EXPECT_NE(r->pages()[1].findText(QStringLiteral("訪看Ｉ14")), nullptr);
    EXPECT_EQ(dayCell(r->pages()[1], 1, 16, false)->text, QStringLiteral("1"));
    EXPECT_NE(r->pages()[1].findText(QStringLiteral("08:15")), nullptr);

    // Insurer and insured numbers stand one digit a box, right-aligned.
    const Page& page = r->pages()[0];
    const TextItem* lastInsured = nullptr;
    // The digit is found by its position, since a lone "8" could stand elsewhere on the page. The
    // number has eight digits, so the last box must hold the final one.
    for (const TextItem* t : page.texts())
        if (std::abs(t->rect.left() - (kLeft + 3270)) < 1 && std::abs(t->rect.top() - (850.5 + 1020)) < 1)
            lastInsured = t;
    ASSERT_NE(lastInsured, nullptr);
    EXPECT_EQ(lastInsured->text, QStringLiteral("8"));
}

TEST_F(VotePrint, TheEmptyGridFollowsThePitchOfTheRows)
{
    // A partly filled page, a full one and a nearly empty one. With 14 rows no empty grid is left,
    // and the expected number of lines from the middle column is 0.
    for (int rows : { 5, 14, 2 }) {
        SCOPED_TRACE(rows);
        auto r = run(voucher(rows));
        ASSERT_EQ(r->pages().count(), 1);
        const double tableBottom = kTop + rptServiceVote::kRowHeight * rptServiceVote::kRowsPerPage;
        const double firstEmpty = kTop + rptServiceVote::kRowHeight * rows;
        int across = 0;
        int fromMiddle = 0;
        for (const LineItem* l : r->pages()[0].lines()) {
            const QLineF& line = l->line;
            // Keeps horizontal lines from the end of the printed rows down to just above the foot.
            // The margin of 0.5 absorbs rounding and leaves the foot line for its own check.
            if (line.y1() != line.y2() || line.y1() < firstEmpty - 0.5 || line.y1() > tableBottom - 0.5)
                continue;
            // Drawn empty rows: on the pitch of a half row, down to the foot.
            const double offset = line.y1() - kTop;
            EXPECT_NEAR(std::fmod(offset, rptServiceVote::kRowHeight / 2), 0, 0.01) << offset;
            EXPECT_DOUBLE_EQ(line.x2(), kLeft + rptServiceVote::kWidth);
            if (line.x1() == kLeft)
                ++across;
            else if (line.x1() == kLeft + rptServiceVote::ruleX(3))
                ++fromMiddle;
        }
        // 28 - 2 x rows drawn lines, half from the left edge and half from
        // the 予定/実績 column (the last printed row's own bottom line
        // counts among the former).
        EXPECT_EQ(fromMiddle, rptServiceVote::kRowsPerPage - rows);
        // A lower bound and not an exact number, because the bottom line of the last printed row
        // can fall into the same range. For 5 rows at least 9 are expected.
        EXPECT_GE(across, rptServiceVote::kRowsPerPage - rows);
        // The foot of the table.
        bool foot = false;
        // The foot is told apart from the grid lines by its weight of 2 as well as by its height
        // on the page.
        for (const LineItem* l : r->pages()[0].lines())
            foot |= l->line.y1() == tableBottom && l->line.y2() == tableBottom && l->weight == 2;
        EXPECT_TRUE(foot);
    }
}

// The day rules of the heading, of the printed rows and of the empty grid
// below them are drawn in the line type of the settings; the outer rules
// and those of the first columns stay solid, as does the rule after day 31.
TEST_F(VotePrint, TheDayRulesTakeTheLineTypeOfTheSettings)
{
    // A reference into the program-wide settings, so an assignment takes effect for the next
    // report. The old value is kept and written back at the end for the tests that follow.
    int& type = db::programContext().settings.SvcUseListLineType;
    const int before = type;
    for (const LineStyle style : { LineStyle::Dot, LineStyle::Solid, LineStyle::DashDotDot }) {
        SCOPED_TRACE(int(style));
        type = int(style);
        auto r = run(voucher(3));
        ASSERT_EQ(r->pages().count(), 1);
        int heading = 0;
        int rows = 0;
        for (const LineItem* l : r->pages()[0].lines()) {
            const QLineF& line = l->line;
            if (line.x1() != line.x2())
                continue;
            int n = -1;
            // Matches a vertical line to its numbered rule by position. Lines that match none of
            // the 37 rules keep -1 and are skipped.
            for (int k = 0; k <= 36; ++k)
                if (std::abs(line.x1() - (kLeft + rptServiceVote::ruleX(k))) < 0.01)
                    n = k;
            if (n < 0)
                continue;
            // The 30 rules between the 31 day columns. Rule 4 on the left of day 1 and rule 35
            // after day 31 count as outer rules and must be solid.
            const bool day = n >= 5 && n <= 34;
            const bool inHeading = line.y2() <= kTop + 0.5;
            if (inHeading && !(n >= 4 && n <= 35))
                continue; // the heading's other frames are cells, not rules
            EXPECT_EQ(l->style, day ? style : LineStyle::Solid) << n << " at " << line.y1();
            if (day)
                ++(inHeading ? heading : rows);
        }
        EXPECT_EQ(heading, 30);
        // Each of the three rows and the empty grid below them.
        EXPECT_EQ(rows, 30 * 4);
    }
    type = before;
}

TEST_F(VotePrint, WeekdaysSundayCirclesAndAShortMonth)
{
    auto r = run(voucher(1));
    const Page& page = r->pages()[0];
    const double weekY = 850.5 + 3078;
    QStringList weekdays;
    for (int d = 1; d <= 31; ++d) {
        // The dash stands for a day without a weekday text. April has 30 days, so the joined
        // string has to end in exactly one.
        QString text = QStringLiteral("-");
        for (const TextItem* t : page.texts())
            if (std::abs(t->rect.top() - weekY) < 1
                && std::abs(t->rect.left()
                       - (kLeft + rptServiceVote::kDayLeft + rptServiceVote::kDayWidth * (d - 1)))
                    < 1)
                text = t->text;
        weekdays << text;
    }
    // April 2020 begins on a Wednesday and has 30 days.
    EXPECT_EQ(weekdays.join(QString()),
        QStringLiteral("水木金土日月火水木金土日月火水木金土日月火水木金土日月火水木-"));
    int circles = 0;
    for (const ShapeItem* s : page.shapes())
        if (s->kind == ShapeKind::Ellipse && std::abs(s->rect.top() - weekY) < 1)
            ++circles;
    // One circle for each Sunday: the 5th, 12th, 19th and 26th of April 2020.
    EXPECT_EQ(circles, 4);
    EXPECT_NE(page.findText(QStringLiteral("31")), nullptr); // the day number stays
}

// The care level's mark is circled whole: the circle of 認定済 (authorized
// "1") or of 申請中 (any other value) holds its word's box, as the label's
// printed font lays the word out on the page, and stays off the "・"
// between the words.
TEST_F(VotePrint, TheCareLevelMarkIsCircledWhole)
{
    // The ellipse equation: the offsets from the centre, each divided by its half axis, are
    // squared and added. A sum of up to 1 means inside or on the edge.
    const auto inside = [](const QRectF& ellipse, QPointF p) {
        const QPointF d = p - ellipse.center();
        return std::pow(d.x() / (ellipse.width() / 2), 2) + std::pow(d.y() / (ellipse.height() / 2), 2) <= 1;
    };
    const struct {
        const char* authorized;
        const char16_t* word;
    } cases[] = { { "1", u"認定済" }, { "2", u"申請中" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorized);
        const qint32 id = voucher(1);
        setHeader(id, QStringLiteral("authorized"), QString::fromLatin1(c.authorized));
        auto r = run(id);
        const Page& page = r->pages()[0];
        const TextItem* label = page.findText(QStringLiteral("認定済 ・ 申請中"));
        ASSERT_NE(label, nullptr);
        // The positions below are measured from the label's left edge, so they would be
        // meaningless with another alignment.
        ASSERT_EQ(label->alignment & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
        std::vector<QRectF> circles;
        // Circles lower on the page, such as those around the Sundays, start below the label and
        // are left out.
        for (const ShapeItem* s : page.shapes())
            if (s->kind == ShapeKind::Ellipse && s->rect.top() < label->rect.bottom())
                circles.push_back(s->rect);
        ASSERT_EQ(circles.size(), 1u);

        // Where the renderer puts the word and the dot: one line, from the
        // label's left, in the label's font, centred in its height.
        const QFontMetricsF& metrics = fontMetrics(label->font);
        const auto advance = [&](const QString& s) { return metrics.horizontalAdvance(s); };
        const QString word = QString::fromUtf16(c.word);
        // The word begins where the text before it ends. For 認定済 that text is empty and the offset
        // 0; for 申請中 it includes the first word and the dot.
        const double left = label->rect.left() + advance(label->text.left(label->text.indexOf(word)));
        const double right = left + advance(word);
        const double middle = label->rect.center().y();
        // The font size is in points while the page is measured in twips, and the word's box is
        // taken as one font size high.
        const double em = label->font.size * kTwipsPerPoint;
        // An ellipse is convex, so if the four corners of the word's box lie inside it, the whole
        // box does.
        for (const QPointF corner : { QPointF(left, middle - em / 2), QPointF(right, middle - em / 2),
                 QPointF(left, middle + em / 2), QPointF(right, middle + em / 2) })
            EXPECT_TRUE(inside(circles[0], corner)) << circles[0].left() << ".." << circles[0].right()
                                                    << " misses " << corner.x() << "," << corner.y();
        const int dot = int(label->text.indexOf(u'・'));
        // The middle of the dot: the width of the text before it plus half the dot's own width.
        const double dotX
            = label->rect.left() + advance(label->text.left(dot)) + advance(QStringLiteral("・")) / 2;
        EXPECT_FALSE(inside(circles[0], QPointF(dotX, middle))) << "the circle reaches the ・";
    }
}

// The kind chooses the title and, together with the copy flag, the routing line. Of the three
// pattern flags tried, "B" is printed as a mark while "!" and "[" leave no trace on the page.
TEST_F(VotePrint, KindsCopiesAndPatternMarks)
{
    const struct {
        const char* kind;
        bool copy;
        const char* tempFlg;
        const char16_t* title;
        const char16_t* routing;
        const char16_t* mark;
    } cases[] = {
        { "U", false, "", u"令和 2年 4月分　サービス利用票（兼居宅サービス計画）",
            u"居宅介護支援事業者→利用者", nullptr },
        { "U", true, "B", u"令和 2年 4月分　サービス利用票（兼居宅サービス計画）",
            u"居宅介護支援事業者（控）", u"B" },
        { "P", false, "!", u"令和 2年 4月分　サービス提供票", u"居宅介護支援事業者→サービス事業者", nullptr },
        { "P", false, "[", u"令和 2年 4月分　サービス提供票", u"居宅介護支援事業者→サービス事業者", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + std::string(c.tempFlg));
        // Each case writes a voucher for the same patient and month, so the header of the case
        // before is removed first.
        exec(QStringLiteral("DELETE FROM svc_use_header"));
        auto r = run(voucher(1, QString::fromLatin1(c.tempFlg)), QString::fromLatin1(c.kind), c.copy);
        const Page& page = r->pages()[0];
        EXPECT_NE(page.findText(QString::fromUtf16(c.title)), nullptr);
        EXPECT_NE(page.findText(QString::fromUtf16(c.routing)), nullptr);
        EXPECT_EQ(page.findText(QStringLiteral("利用者確認")) != nullptr, c.kind == std::string("U"));
        // Looks for all three flags in each case, so a wrong mark is caught as well as a missing
        // one.
        for (const char* flag : { "B", "!", "[" })
            EXPECT_EQ(page.findText(QLatin1String(flag)) != nullptr,
                c.mark && QString::fromUtf16(c.mark) == QLatin1String(flag));
    }
}

TEST_F(VotePrint, OfficeNameFontAndEmptyCounts)
{
    const qint32 id = voucher(0);
    // Twenty full-width characters count as forty columns and fifty as a hundred, hence the names.
    // The longer office name must be set smaller, at 5 instead of 8 points.
    const QString forty = QString(20, QChar(u'あ'));
    const QString hundred = QString(50, QChar(u'い'));
    addLine(id, QStringLiteral("131111"), QStringLiteral("訪看A"), QStringLiteral("1"), forty, time(8, 0),
        time(9, 0));
    const qint32 zero = addLine(id, QStringLiteral("131112"), QStringLiteral("訪看B"), QStringLiteral("2"),
        hundred, time(10, 0), time(11, 0));
    // A day that is recorded with zero for both counts has to look like a day without an entry.
    addDay(zero, 3, 0, 0);
    auto r = run(id);
    const Page& page = r->pages()[0];
    ASSERT_NE(page.findText(forty), nullptr);
    EXPECT_DOUBLE_EQ(page.findText(forty)->font.size, 8);
    ASSERT_NE(page.findText(hundred), nullptr);
    EXPECT_DOUBLE_EQ(page.findText(hundred)->font.size, 5);
    // Row 1 is the second line added. Either no text item at all or an empty one is accepted in
    // each half of its cells.
    for (int day = 1; day <= 31; ++day)
        for (bool results : { false, true })
            if (const TextItem* t = dayCell(page, 1, day, results)) {
                EXPECT_TRUE(t->text.isEmpty()) << day;
            }
}

TEST_F(VotePrint, ANewerEraPeriodAndAnUnreadableHeader)
{
    const qint32 id = voucher(1);
    // Both ends now lie in 令和, 2020 being year 2 and 2022 year 4, in contrast to the period across
    // two eras that the builder writes.
    exec(QStringLiteral("UPDATE svc_use_limit_of_provision SET apply_from=?, apply_to=? WHERE svc_use_id=?"),
        { date(2020, 4, 1), date(2022, 3, 1), id });
    auto r = run(id);
    EXPECT_NE(r->pages()[0].findText(QStringLiteral("令和  2年 4月")), nullptr);
    EXPECT_NE(r->pages()[0].findText(QStringLiteral("令和  4年 3月")), nullptr);

    // The table is dropped after the first report has been read back, so the failure concerns the
    // new report alone.
    exec(QStringLiteral("DROP TABLE svc_use_header"));
    rptServiceVote unreadable;
    // The caller's list receives the fault with its text, button style and title, and the report
    // itself opens no message box.
    db::DbFaults faults;
    EXPECT_FALSE(unreadable.PRsvcExec(conn(), id, QStringLiteral("P"), false, faults));
    EXPECT_TRUE(messages.asked().isEmpty()) << "the screen shows it";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].message, QStringLiteral("レコードセットを作成できません。(ページヘッダー)"));
    EXPECT_EQ(faults[0].style, win::vbOKOnly);
    EXPECT_EQ(faults[0].title, QStringLiteral("メッセージ"));
}

TEST_F(VotePrint, ThePdfCarriesTheTexts)
{
    auto r = run(voucher(16));
    const QString pdf = dir.file(QStringLiteral("vote.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(r->pages(), pdf, r->documentName, &error)) << error.toStdString();
    EXPECT_EQ(test::pdfPageCount(pdf), 2);
    const QString first = test::pdfText(pdf, 1);
    for (const char16_t* text : { u"サービス提供票", u"令和", u"山田", u"千代田区", u"訪看Ｉ0",
             u"月間サービス計画及び実績の記録", u"要介護３" })
        EXPECT_TRUE(first.contains(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    EXPECT_TRUE(test::pdfText(pdf, 2).contains(QStringLiteral("訪看Ｉ15")));
    if (!qEnvironmentVariableIsEmpty("TVN_SHOTS")) {
        // QFile::copy does not overwrite an existing file, so the copy of an earlier run has to be
        // removed first.
        QFile::remove(qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/voucher.pdf"));
        QFile::copy(pdf, qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/voucher.pdf"));
    }
}

} // namespace
