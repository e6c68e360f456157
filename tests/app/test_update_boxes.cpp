#include "AppFixture.h"

#include "app/frmAbout.h"
#include "app/frmSplash.h"
#include "app/update/UpdateCheck.h"
#include "platform/net/Http.h"
#include "platform/win/MsgBoxUi.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/PlainTextShown.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"
#include "tests/support/VisualOrder.h"

#include <QMessageBox>
#include <QTextBlock>
#include <QTimer>

using namespace tvn;

namespace {

class UpdateBoxesTest : public test::AppTest {
protected:
    // The check asks server for the version file at once, without a name
    // test.
    void checkAt(const test::LocalHttpServer& server)
    {
        writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
            { "UpdateServerHost", qPrintable(server.hostPort()) } });
        db::GetIniFileName();
        db::programContext().settings.UpdateCheckMode = 2;
        net::setConnectionProbeForTests([] { return true; });
    }
    // Runs the check, its boxes answered by answer's timer, and gives the
    // status it ends in.
    static QString checkAnsweredBy(QTimer& answer)
    {
        answer.start(0);
        QString status;
        EXPECT_EQ(app::CheckUpdate([&](const QString& s) { status = s; }), app::UpdateOutcome::Continue);
        answer.stop();
        return status;
    }
    // Presses the box's はい or OK.
    static void accept(QMessageBox& box)
    {
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == QMessageBox::YesRole || box.buttonRole(b) == QMessageBox::AcceptRole) {
                b->click();
                return;
            }
    }
};

} // namespace

// The update check's boxes as the program shows them: what the version file
// names (the version, the updater's address) shows as written, a tag as its
// characters and never a link, and an address of 300 characters wraps
// within the box, whole on a 1366x768 screen. The new version is accepted,
// so that the address is quoted in the box that follows.
TEST_F(UpdateBoxesTest, TheBoxesShowWhatTheVersionFileNamesAsWritten)
{
    test::LocalHttpServer server;
    checkAt(server);
    const QString longAddress = QStringLiteral("ftp://update.test/") + QString(282, u'x');
    const QString asked
        = QStringLiteral("がアップロードされています。ダウンロードしてインストールしますか？\n")
        + QStringLiteral("ダウンロードには時間がかかることがあります。\n")
        + QStringLiteral("※ダウンロード時間の目安：ISDN:2～3分、ADSL/光:10～20秒");
    const struct {
        const char* name;
        QString versionFile;
        QString question;
        QString refusalBegins; // the second box's prompt begins with it
    } cases[] = {
        { "tags", QStringLiteral("v9 <a href=\"http://x.test/\">click</a>\nhttp://x.test/<b>click</b>\n"),
            QStringLiteral("新しいバージョン(v9 <a href=\"http://x.test/\">click</a>)") + asked,
            QStringLiteral(
                "ダウンロードしたファイル 'http://x.test/<b>click</b>' を検証できないため、実行しません。\n"
                "更新情報にファイルのSHA-256値がありません。") },
        { "long_address",
            QStringLiteral("v9.99.99\n") + longAddress + QStringLiteral(" sha256=") + QString(64, u'0')
                + u'\n',
            QStringLiteral("新しいバージョン(v9.99.99)") + asked,
            QStringLiteral("ファイル '") + longAddress.left(199)
                + QStringLiteral("…' をダウンロード中にエラーが発生しました\n0:") },
    };
    win::WidgetMessageService boxes;
    win::MessageService* scripted = win::setMessageService(&boxes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(QString::fromLatin1(app::kVersionFilePath), c.versionFile.toUtf8());
        QStringList prompts;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            prompts << box->text();
            EXPECT_TRUE(test::ShowsItsPromptWholeAsWritten(*box));
            EXPECT_TRUE(test::ShownWholeOnA1366x768Screen(*box));
            test::KeepShot(
                box, QStringLiteral("update_%1_box%2").arg(QLatin1String(c.name)).arg(prompts.size()));
            accept(*box);
        });
        const QString status = checkAnsweredBy(answer);
        EXPECT_EQ(prompts.size(), 2) << prompts.join(u'|').toStdString();
        if (prompts.size() != 2)
            continue;
        EXPECT_EQ(prompts[0], c.question);
        EXPECT_TRUE(prompts[1].startsWith(c.refusalBegins)) << prompts[1].toStdString();
        EXPECT_TRUE(status.startsWith(QStringLiteral("新しいバージョンが存在します (v9")))
            << status.toStdString();
    }
    win::setMessageService(scripted);
}

// The update question in the program's own box (Yes/No, はい the default):
// Esc and every other way out leave it shown and download nothing; いいえ
// then goes on with the start.
TEST_F(UpdateBoxesTest, EscAndACloseNeverAnswerTheUpdateQuestion)
{
    test::LocalHttpServer server;
    checkAt(server);
    const QString updater = QStringLiteral("/pub/zrb/tavenna/tvupdate.exe");
    server.set(updater, QByteArray("MZ"));
    server.set(QString::fromLatin1(app::kVersionFilePath),
        (QStringLiteral("v9.99.99\n") + server.url(updater) + QStringLiteral(" sha256=") + QString(64, u'0')
            + u'\n')
            .toUtf8());
    test::RealBoxes boxes;
    boxes.then(test::TriedThenAnswered(QStringLiteral("いいえ(&N)")));
    QString status;
    EXPECT_EQ(app::CheckUpdate([&](const QString& s) { status = s; }), app::UpdateOutcome::Continue);
    ASSERT_EQ(boxes.prompts().size(), 1) << boxes.prompts().join(u'|').toStdString();
    EXPECT_TRUE(boxes.prompts()[0].startsWith(QStringLiteral("新しいバージョン(v9.99.99)")))
        << boxes.prompts()[0].toStdString();
    EXPECT_EQ(server.requested(), QStringList { QString::fromLatin1(app::kVersionFilePath) })
        << "nothing but the version file is fetched";
    EXPECT_TRUE(status.startsWith(QStringLiteral("新しいバージョンが存在します (v9")))
        << status.toStdString();
}

namespace {

// Where quoted stands in text: its first position and the one after it.
std::pair<int, int> placeOf(const QString& quoted, const QString& text)
{
    const int at = int(text.indexOf(quoted));
    return { at, at < 0 ? -1 : at + int(quoted.size()) };
}

// Whether the first line of a shown PlainTextWidget shows its words before
// and after the quote that lies from..to in it as written.
::testing::AssertionResult showsItsWordsInOrder(const win::PlainTextWidget& shown, std::pair<int, int> quote)
{
    const QTextBlock first = shown.document()->begin();
    if (quote.first < 0 || quote.second > first.length())
        return ::testing::AssertionFailure() << "the quote is not in the first line";
    if (auto before = test::ShowsInWrittenOrder(first, 0, quote.first); !before)
        return before;
    return test::ShowsInWrittenOrder(first, quote.second, first.length() - 1);
}

} // namespace

// A version file whose version line and address hold a right-to-left
// override (U+202E): each stands between isolates (U+2068, U+2069) in the
// update question, in the box that refuses the download, in the status, and
// in the About box and the splash that show the status, so that the
// program's own words before and after it show as written; its characters
// are all kept. The log keeps the version line as sent.
TEST_F(UpdateBoxesTest, AVersionLineThatTurnsTheTextAroundLeavesTheProgramsWordsInOrder)
{
    test::LocalHttpServer server;
    checkAt(server);
    const QString rlo(u'\u202e');
    const QString line = QStringLiteral("v9.99.99 ") + rlo + QStringLiteral("gpj.exe 1.2)etadpu");
    const QString address = QStringLiteral("http://x.test/") + rlo + QStringLiteral("gpj.exe");
    server.set(QString::fromLatin1(app::kVersionFilePath), (line + u'\n' + address + u'\n').toUtf8());
    const QString quotedLine = QStringLiteral("\u2068") + line + QStringLiteral("\u2069");
    const QString quotedAddress = QStringLiteral("\u2068") + address + QStringLiteral("\u2069");

    win::WidgetMessageService boxes;
    win::MessageService* scripted = win::setMessageService(&boxes);
    QStringList prompts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        prompts << box->text();
        const auto* shown = box->findChild<win::PlainTextWidget*>();
        EXPECT_TRUE(shown
            && showsItsWordsInOrder(
                *shown, placeOf(prompts.size() == 1 ? quotedLine : quotedAddress, box->text())));
        EXPECT_TRUE(test::ShowsItsPromptWholeAsWritten(*box));
        test::KeepShot(box, QStringLiteral("update_turned_box%1").arg(prompts.size()));
        accept(*box);
    });
    const QString status = checkAnsweredBy(answer);
    win::setMessageService(scripted);
    ASSERT_EQ(prompts.size(), 2) << prompts.join(u'|').toStdString();
    EXPECT_EQ(prompts[0],
        QStringLiteral("新しいバージョン(") + quotedLine
            + QStringLiteral(")がアップロードされています。ダウンロードしてインストールしますか？\n"
                             "ダウンロードには時間がかかることがあります。\n"
                             "※ダウンロード時間の目安：ISDN:2～3分、ADSL/光:10～20秒"));
    EXPECT_EQ(prompts[1],
        QStringLiteral("ダウンロードしたファイル '") + quotedAddress
            + QStringLiteral(
                "' を検証できないため、実行しません。\n更新情報にファイルのSHA-256値がありません。"));
    EXPECT_EQ(status, QStringLiteral("新しいバージョンが存在します (") + quotedLine + u')');

    db::programContext().UpdateStatusText = status;
    app::frmAbout about;
    about.show();
    const QString version = QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + db::GetAppVersion();
    EXPECT_TRUE(test::ShowsWholeAsWritten(*about.lblVersion, version + u'\n' + status));
    const QTextBlock statusLine = about.lblVersion->document()->begin().next();
    ASSERT_EQ(statusLine.text(), status);
    const auto [from, to] = placeOf(quotedLine, status);
    EXPECT_TRUE(test::ShowsInWrittenOrder(statusLine, 0, from));
    EXPECT_TRUE(test::ShowsInWrittenOrder(statusLine, to, int(status.size())));
    test::KeepShot(&about, QStringLiteral("about_turned"));

    app::frmSplash splash;
    splash.setSplashMode(true);
    db::programContext().UpdateStatusText = status;
    splash.setDBVersion(QStringLiteral("5.00.07"));
    const QString lines
        = QStringLiteral("PG:") + db::GetAppVersion() + u'\n' + status + QStringLiteral("\nDB:5.00.07");
    EXPECT_EQ(splash.lblVer->text(), lines);
    const auto label = test::LaidOutAsALabel(lines, splash.lblVer->font());
    const auto [start, end] = placeOf(quotedLine, lines);
    EXPECT_TRUE(test::ShowsInWrittenOrder(*label, 0, start));
    EXPECT_TRUE(test::ShowsInWrittenOrder(*label, end, int(lines.size())));
    splash.show();
    test::KeepShot(&splash, QStringLiteral("splash_turned"));
}
