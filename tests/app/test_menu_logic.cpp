/*
 * Checks the logic behind the menus, splash picture, info strip and About text without opening a
 * window. Most cases are small tables run through one function, so a failure names its row by
 * SCOPED_TRACE or a message. The info page is tested in steps (address, charset decoding, removal
 * of active content) and then end to end, where FetchInfoPage reads from a local HTTP server. Time
 * and random numbers are passed in by the tests, which makes the expected addresses and choices
 * exact.
 */
#include "app/AboutText.h"
#include "app/InfoPage.h"
#include "app/RollAnimation.h"
#include "app/ScreenRegistry.h"
#include "app/SplashPicture.h"
#include "platform/types/Sjis.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::app;

TEST(ScreenRegistry, OpensOnlyRegisteredScreensWithTheRequest)
{
    // The registry is static and shared by the whole test program, so entries left by other tests
    // would spoil the checks for an unregistered screen.
    ScreenRegistry::clear();
    ScreenRequest r;
    r.CSVMode = true;
    r.ReportType = 13;
    EXPECT_FALSE(ScreenRegistry::has(Screen::SelectReportPat));
    EXPECT_EQ(ScreenRegistry::open(Screen::SelectReportPat, r), nullptr);

    ScreenRequest seen;
    int calls = 0;
    // The opener copies the request out and returns no widget; the test judges the call by calls
    // and seen, not by what open returns.
    ScreenRegistry::add(Screen::SelectReportPat, [&](const ScreenRequest& req) -> QWidget* {
        seen = req;
        ++calls;
        return nullptr;
    });
    EXPECT_TRUE(ScreenRegistry::has(Screen::SelectReportPat));
    EXPECT_FALSE(ScreenRegistry::has(Screen::SelectPat));
    ScreenRegistry::open(Screen::SelectReportPat, r);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen.CSVMode);
    EXPECT_EQ(seen.ReportType, 13);

    // Adding an empty function takes the registration away, so has() reports a usable opener and
    // not merely a known key.
    ScreenRegistry::add(Screen::SelectReportPat, {});
    EXPECT_FALSE(ScreenRegistry::has(Screen::SelectReportPat));
}

TEST(RollAnimation, RollsToTheSecondPictureAndBack)
{
    RollAnimation roll;
    // Position 20 shows the About picture alone and 0 the second picture alone; direction +1
    // counts down, -1 counts up.
    EXPECT_EQ(roll.position(), 20);
    EXPECT_FALSE(roll.running());

    roll.setDirection(+1);
    EXPECT_EQ(roll.position(), 20);
    EXPECT_TRUE(roll.running());
    // Twenty ticks go from 20 to 0; the five extra ones show that the position stops at 0 instead
    // of going negative.
    for (int i = 0; i < 25; ++i)
        roll.tick();
    EXPECT_EQ(roll.position(), 0) << "stops at the second picture";
    EXPECT_TRUE(roll.running()) << "the step timer runs on until the direction turns";

    // The staff timer turns it back: 20 steps to the About picture, then
    // the step timer stops.
    roll.setDirection(-1);
    for (int i = 0; i < 20; ++i)
        roll.tick();
    EXPECT_EQ(roll.position(), 20);
    EXPECT_TRUE(roll.running());
    // The 20th tick only reaches the end position. It takes one more tick, the 21st, to find
    // nothing left to move and stop the timer.
    roll.tick();
    EXPECT_EQ(roll.position(), 20);
    EXPECT_FALSE(roll.running());

    // A new roll while the direction is still -1 starts from where it is.
    roll.setDirection(+1);
    EXPECT_EQ(roll.position(), 20);
    EXPECT_TRUE(roll.running());
}

TEST(RollAnimation, LayoutSpeedsUpTowardsTheEnd)
{
    // One position with the layout expected for a height of 100.
    struct Row {
        int position;
        int about, secondTop, secondHeight;
        bool secondVisible;
    };
    // The rows fit height × (position / 20)²: position 10 gives 100 × 0.25 = 25 for the About
    // picture, and the second picture takes the other 75 below it. Halfway through the steps,
    // three quarters of the way is done.
    const Row rows[] = {
        { 20, 100, 100, 0, false },
        { 10, 25, 25, 75, true },
        { 0, 0, 0, 100, true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        RollAnimation roll;
        roll.setPosition(r.position);
        const auto l = roll.layout(100);
        EXPECT_EQ(l.aboutHeight, r.about);
        EXPECT_EQ(l.secondTop, r.secondTop);
        EXPECT_EQ(l.secondHeight, r.secondHeight);
        EXPECT_EQ(l.secondVisible, r.secondVisible);
    }
}

TEST(SplashPicture, ChoiceHalvesTheChanceOfEachNextFile)
{
    // The random numbers are handed out in order, one for each call the choice makes.
    struct Row {
        const char* name;
        int count;
        std::vector<double> randoms;
        int expected;
    };
    // A number below 0.5 keeps the current file and any other moves on: { 0.5, 0.1 } passes over
    // file 0 and keeps file 1. The last index catches the rest, so with three files a run of 0.9
    // ends at 2 and never at 3. No files gives -1.
    const Row rows[] = {
        { "no files", 0, {}, -1 },
        { "below one half keeps the first", 3, { 0.49 }, 0 },
        { "one half moves on", 3, { 0.5, 0.1 }, 1 },
        { "the last file takes the rest", 3, { 0.9, 0.9, 0.9, 0.9 }, 2 },
        { "a single file", 1, { 0.9 }, 0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::deque<double> q(r.randoms.begin(), r.randoms.end());
        // An exhausted queue yields 0.0, which keeps the current file, so a choice that draws more
        // often than expected still ends.
        const int got = chooseSplashPicture(r.count, [&q] {
            const double v = q.empty() ? 0.0 : q.front();
            if (!q.empty())
                q.pop_front();
            return v;
        });
        EXPECT_EQ(got, r.expected);
    }
}

TEST(SplashPicture, ListsOnlyTheSplashFilesOfTheImageFolder)
{
    test::TempDir dir;
    EXPECT_TRUE(splashPictureFiles(dir.path()).isEmpty()) << "a missing img folder is no error";
    QDir(dir.path()).mkdir(QStringLiteral("img"));
    // The names vary prefix, extension and letter case: the match ignores case but needs both the
    // tvcimg prefix and the bmp extension.
    for (const char* name : { "tvcimg1.bmp", "TVCIMG2.BMP", "other.bmp", "tvcimg3.png" }) {
        QFile f(dir.file(QStringLiteral("img/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString& f : splashPictureFiles(dir.path()))
        names << QFileInfo(f).fileName();
    // Folder order is not fixed, so the names are sorted; QString compares by code unit, which
    // puts the upper-case name first.
    names.sort();
    EXPECT_EQ(names, (QStringList { "TVCIMG2.BMP", "tvcimg1.bmp" }));
}

TEST(InfoPage, AddressCarriesTheTimeAndNeedsAHost)
{
    const QDateTime now(QDate(2024, 4, 1), QTime(9, 5, 7));
    // An empty or blank host gives an invalid URL, which is how a caller can tell that there is
    // nothing to fetch.
    EXPECT_FALSE(infoPageUrl(QString(), now).isValid());
    EXPECT_FALSE(infoPageUrl(QStringLiteral("   "), now).isValid());
    // The dummy value is the time as year to second, zero-padded: 09:05:07 becomes 090507. It
    // changes each second, so an address differs from the one asked for before.
    EXPECT_EQ(infoPageUrl(QStringLiteral("update.example.jp"), now).toString(),
        QStringLiteral("http://update.example.jp/pub/zrb/tavenna/info.html?dummy=20240401090507"));
    EXPECT_EQ(infoPageUrl(QStringLiteral("localhost:8080"), now).port(), 8080);
    EXPECT_TRUE(FetchInfoPage(QString(), now).isEmpty());
}

// A test server that serves the strip's page at the address of one moment.
class InfoPageFetch : public ::testing::Test {
protected:
    using Response = tvn::test::LocalHttpServer::Response;

    // The page the strip asks for at now is sent.
    void serve(const Response& sent)
    {
        // The page is registered under path and query together. The dummy time is part of the
        // query, so serve and fetch must use the same now or the server would not know the
        // address.
        const QUrl url = infoPageUrl(server.hostPort(), now);
        server.set(url.path() + u'?' + url.query(), sent);
    }
    QString fetch() const { return FetchInfoPage(server.hostPort(), now); }

    tvn::test::LocalHttpServer server;
    const QDateTime now { QDate(2024, 4, 1), QTime(9, 5, 7) };
};

// The strip's page is fetched with one GET; a page whose body would pass
// its ceiling, as small compressed bytes that inflate, shows nothing.
TEST_F(InfoPageFetch, APagePastItsCeilingShowsNothing)
{
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>お知らせ</body></html>";
    // The last case inflates to the page plus kInfoPageMaxBytes zeros, so it passes the ceiling by
    // the size of the page although few bytes are sent. The limit must therefore count decoded
    // bytes.
    const struct {
        const char* name;
        Response sent;
        bool shown;
    } cases[] = {
        { "as sent", Response { .body = page }, true },
        { "gzip", Response { .body = tvn::test::LocalHttpServer::gzip(page), .contentEncoding = "gzip" },
            true },
        { "gzip past its ceiling",
            Response { .body = tvn::test::LocalHttpServer::gzipWithZeros(page, kInfoPageMaxBytes),
                .contentEncoding = "gzip" },
            false },
    };
    for (const auto& c : cases) {
        serve(c.sent);
        EXPECT_EQ(fetch().contains(QStringLiteral("お知らせ")), c.shown) << c.name;
    }
    // One request per case: a page that is turned down is not asked for again.
    EXPECT_EQ(server.requested().size(), 3);
}

// The strip shows a page only as the server meant it: a reply whose header
// is folded, repeated or refused, or whose body would stay coded or framed,
// shows nothing; a whole one shows the page, decoded.
TEST_F(InfoPageFetch, APageIsShownOnlyFromAWholeReply)
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>";
    while (page.size() < 20000)
        page += "<p>お知らせ: 更新のご案内</p>\n";
    page += "</body></html>";
    // The expected text goes through the same decoding and stripping as a fetched page, so the
    // comparison is about the transfer alone.
    const QString shown = stripActiveContent(decodeInfoPage(page));
    for (const tvn::test::RawReply& reply : tvn::test::rawReplies(page)) {
        serve(reply.response());
        EXPECT_EQ(fetch(), reply.error ? QString() : shown) << reply.name;
    }
}

TEST(InfoPage, ActiveContentIsRemoved)
{
    struct Row {
        const char* name;
        QString html;
        QString expected;
    };
    // Each row is one kind of active content. Elements go together with their content, an unclosed
    // script takes the rest of the page, handlers go as attributes, and a javascript address
    // becomes "#" so that the link text stays.
    const QList<Row> rows = {
        { "script element", "<p>お知らせ</p><script type=\"text/javascript\">alert(1)</script><p>以上</p>",
            "<p>お知らせ</p><p>以上</p>" },
        { "unclosed script", "<p>a</p><SCRIPT src=x.js>", "<p>a</p>" },
        { "event handlers", "<body onload=\"go()\"><a href=\"a.html\" onclick='x()'>a</a></body>",
            "<body><a href=\"a.html\">a</a></body>" },
        { "javascript address", "<a href=\"javascript:alert(1)\">a</a>", "<a href=\"#\">a</a>" },
        { "frames and objects",
            "<iframe src=\"http://x\">f</iframe><object data=x></object><embed src=y><p>b</p>", "<p>b</p>" },
        { "links and meta refresh",
            "<link rel=stylesheet href=s.css><meta http-equiv=refresh content=0><p>c</p>", "<p>c</p>" },
        { "plain html stays", "<table><tr><td><b>新着</b></td></tr></table>",
            "<table><tr><td><b>新着</b></td></tr></table>" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(stripActiveContent(r.html), r.expected);
    }
}

TEST(InfoPage, DecodesTheCharsetOfThePage)
{
    const QString text = QStringLiteral("<p>訪問看護のお知らせ</p>");
    // The bytes are CP932 and the header names Shift_JIS; reading them as UTF-8 would not give the
    // text back.
    const QByteArray sjis
        = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"></head>"
        + toCp932(text) + "</html>";
    EXPECT_TRUE(decodeInfoPage(sjis).contains(text));
    EXPECT_TRUE(decodeInfoPage(text.toUtf8()).contains(text)) << "UTF-8 without a charset";
    const QByteArray utf8Meta = "<meta charset=\"utf-8\">" + text.toUtf8();
    EXPECT_TRUE(decodeInfoPage(utf8Meta).contains(text));
}

TEST(AboutText, VersionDescriptionAndFolder)
{
    EXPECT_EQ(aboutVersionText("5.00.09", "", ""), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 5.00.09"));
    EXPECT_EQ(aboutVersionText("5.00.09", "", QStringLiteral("更新チェックをスキップ")),
        QStringLiteral("ﾊﾞｰｼﾞｮﾝ 5.00.09\n更新チェックをスキップ"));
    // The first argument decides only whether "=" stands before the colon; the path follows on its
    // own line either way.
    EXPECT_EQ(aboutDescriptionText(1, "/srv/tv/data.tvn"),
        QStringLiteral("現在の使用データベースファイル=:\n/srv/tv/data.tvn\n"));
    EXPECT_EQ(aboutDescriptionText(0, "/srv/tv/data.tvn"),
        QStringLiteral("現在の使用データベースファイル:\n/srv/tv/data.tvn\n"));
    // The folder keeps its closing separator, slash or backslash, so a file name can be appended
    // directly. A bare file name has no folder and gives an empty string.
    EXPECT_EQ(databaseFolder("/srv/tv/data.tvn"), QStringLiteral("/srv/tv/"));
    EXPECT_EQ(databaseFolder("C:\\tv\\data.tvn"), QStringLiteral("C:\\tv\\"));
    EXPECT_EQ(databaseFolder("data.tvn"), QString());
}
