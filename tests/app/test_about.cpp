#include "AppFixture.h"

#include "app/PicturesUi.h"
#include "app/frmAbout.h"
#include "platform/net/Result.h"
#include "tests/support/PlainTextShown.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"
#include "tests/support/VisualOrder.h"

#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <cstdlib>

using namespace tvn;
using namespace tvn::app;

using AboutTest = test::AppTest;

TEST_F(AboutTest, ShowsVersionStatusAndDatabase)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Tavenna"));
    db::programContext().UpdateStatusText = QStringLiteral("更新チェックをスキップ");
    db::DbFilePath = QStringLiteral("/srv/station/data.tvn");
    db::UserFacTypeFlag = 1;
    frmAbout about(&owner);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Tavennaのﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(about.lblVersion->text(),
        QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + db::GetAppVersion() + QStringLiteral("\n更新チェックをスキップ"));
    EXPECT_TRUE(about.lblTitle->text().startsWith(QStringLiteral("Tavenna\n")));
    EXPECT_EQ(about.lblDescription->text(),
        QStringLiteral("現在の使用データベースファイル=:\n/srv/station/data.tvn\n"));
    EXPECT_TRUE(about.cmdSysInfo->isHidden());
    EXPECT_EQ(about.pictureName(), QStringLiteral("forward"));

    db::UserFacTypeFlag = 0;
    frmAbout office(&owner);
    EXPECT_EQ(office.lblDescription->text(),
        QStringLiteral("現在の使用データベースファイル:\n/srv/station/data.tvn\n"));
}

// The update status may quote a server's version line: it shows as written,
// a tag as its characters and never a link, and a line of 300 characters
// without a blank wraps within the box, which keeps within a 1366x768
// screen with its OK. A version line with a right-to-left override stands
// between isolates, as the check quotes it, and the status's own words
// before and after it show as written.
TEST_F(AboutTest, AnUpdateStatusShowsAsWrittenWithinTheScreen)
{
    const QString turned = QStringLiteral("v9.99.99 \u202egpj.exe 1.2)etadpu");
    const struct {
        const char* name;
        QString quote; // the version line as the status quotes it
    } cases[] = {
        { "tag", QStringLiteral("v9 <a href=\"http://x.test/\">click</a>") },
        { "long", QStringLiteral("v9.") + QString(297, u'9') },
        { "turned", net::shortened(turned) },
    };
    EXPECT_EQ(cases[2].quote, QStringLiteral("\u2068") + turned + QStringLiteral("\u2069"));
    db::DbFilePath = QStringLiteral("/srv/station/data.tvn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString status = QStringLiteral("新しいバージョンが存在します (") + c.quote + u')';
        db::programContext().UpdateStatusText = status;
        frmAbout about;
        about.show();
        EXPECT_TRUE(test::ShowsWholeAsWritten(
            *about.lblVersion, QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + db::GetAppVersion() + u'\n' + status));
        const QTextBlock statusLine = about.lblVersion->document()->begin().next();
        const int from = int(status.indexOf(c.quote));
        const int to = from + int(c.quote.size());
        EXPECT_TRUE(test::ShowsInWrittenOrder(statusLine, 0, from));
        EXPECT_TRUE(test::ShowsInWrittenOrder(statusLine, to, int(status.size())));
        // The lines around it keep their room.
        for (const QLabel* label : { about.lblTitle, about.lblDescription })
            EXPECT_GE(label->height(),
                label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height())
                << label->objectName().toStdString();
        EXPECT_TRUE(test::ShownWholeOnA1366x768Screen(about));
        // The picture covers the box down to its foot: its lightest blue
        // there, however tall the status makes the box.
        const QColor foot = about.grab().toImage().pixelColor(2, about.height() - 2);
        EXPECT_LE(
            std::abs(foot.red() - 0xb9) + std::abs(foot.green() - 0xdd) + std::abs(foot.blue() - 0xe4), 6)
            << foot.name().toStdString() << " at the foot of a box " << about.height() << " px tall";
        test::KeepShot(&about, QStringLiteral("about_status_") + QLatin1String(c.name));
    }
}

TEST_F(AboutTest, PicturesFollowTheMouseAndDoubleClickOpensTheFolder)
{
    db::DbFilePath = QStringLiteral("/srv/station/data.tvn");
    QStringList folders;
    frmAbout::setFolderOpenerForTests([&](const QString& f) {
        folders << f;
        return false; // a failure is ignored
    });
    frmAbout about;
    about.show();
    QTest::mousePress(&about, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(about.pictureName(), QStringLiteral("laught"));
    QTest::mouseRelease(&about, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(about.pictureName(), QStringLiteral("forward"));
    QTest::mousePress(&about, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(about.pictureName(), QStringLiteral("down"));
    QTest::mouseRelease(&about, Qt::LeftButton, {}, QPoint(5, 5));

    QTest::mouseDClick(about.lblDescription, Qt::LeftButton);
    EXPECT_EQ(folders, QStringList { QStringLiteral("/srv/station/") });

    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutTest, ReleasingTheMenuPictureOpensTheBoxModally)
{
    frmMainMenu menu;
    menu.show();
    bool sawAbout = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        sawAbout = box != nullptr;
        EXPECT_EQ(menu.imgAbout[0]->pixmap().cacheKey(), menu.imgAbout[3]->pixmap().cacheKey());
        if (box)
            box->accept();
    });
    QTest::mousePress(menu.imgAbout[0], Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(menu.imgAbout[0]->pixmap().cacheKey(), menu.imgAbout[4]->pixmap().cacheKey());
    EXPECT_EQ(menu.imgAbout[0]->pixmap().toImage(), aboutPicture(true).toImage());
    QTest::mouseRelease(menu.imgAbout[0], Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(sawAbout);
}
