#include "AppFixture.h"

#include "app/update/UpdateCheck.h"
#include "platform/net/Http.h"
#include "platform/win/MsgBoxUi.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/PlainTextShown.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"

#include <QMessageBox>
#include <QTimer>

using namespace tvn;

using UpdateBoxesTest = test::AppTest;

// The update check's boxes as the program shows them: what the version file
// names (the version, the updater's address) shows as written, a tag as its
// characters and never a link, and an address of 300 characters wraps
// within the box, whole on a 1366x768 screen. The new version is accepted,
// so that the address is quoted in the box that follows.
TEST_F(UpdateBoxesTest, TheBoxesShowWhatTheVersionFileNamesAsWritten)
{
    test::LocalHttpServer server;
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "UpdateServerHost", qPrintable(server.hostPort()) } });
    db::GetIniFileName();
    db::programContext().settings.UpdateCheckMode = 2; // the version file at once, without a name test
    net::setConnectionProbeForTests([] { return true; });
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
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole
                    || box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    return;
                }
        });
        answer.start(0);
        QString status;
        EXPECT_EQ(app::CheckUpdate([&](const QString& s) { status = s; }), app::UpdateOutcome::Continue);
        answer.stop();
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
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "UpdateServerHost", qPrintable(server.hostPort()) } });
    db::GetIniFileName();
    db::programContext().settings.UpdateCheckMode = 2; // the version file at once, without a name test
    net::setConnectionProbeForTests([] { return true; });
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
