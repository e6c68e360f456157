#include "AppFixture.h"

#include "app/frmSplash.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace tvn;
using namespace tvn::app;

using SplashTest = test::AppTest;

TEST_F(SplashTest, ModesLayOutTheWindow)
{
    frmSplash splash;
    splash.setSplashMode(true);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("起動中..."));
    EXPECT_TRUE(splash.lblOpening->isHidden());
    EXPECT_FALSE(splash.Image1->isHidden());
    EXPECT_TRUE(splash.lblDoing->alignment() & Qt::AlignLeft);
    EXPECT_EQ(db::programContext().UpdateStatusText, QStringLiteral("更新チェック中..."));
    EXPECT_EQ(splash.lblVer->text(),
        QStringLiteral("PG:") + db::GetAppVersion() + QStringLiteral("\n更新チェック中..."));
    EXPECT_EQ(splash.size(), splash.Image1->pixmap().size()) << "the window takes the picture's size";

    splash.setSplashMode(false);
    EXPECT_EQ(splash.lblOpening->text(), QStringLiteral("Tavenna 起動中..."));
    EXPECT_FALSE(splash.lblOpening->isHidden());
    EXPECT_TRUE(splash.Image1->isHidden());
    EXPECT_TRUE(splash.lblDoing->alignment() & Qt::AlignHCenter);
}

TEST_F(SplashTest, VersionLabelHasProgramUpdateAndDatabaseLines)
{
    frmSplash splash;
    splash.setSplashMode(true);
    db::programContext().UpdateStatusText = QStringLiteral("最新バージョンです (v5.00.09)");
    splash.setDBVersion(QStringLiteral("5.00.07"));
    EXPECT_EQ(splash.lblVer->text(),
        QStringLiteral("PG:") + db::GetAppVersion()
            + QStringLiteral("\n最新バージョンです (v5.00.09)\nDB:5.00.07"));
    db::programContext().UpdateStatusText.clear();
    splash.setDBVersion(QString());
    EXPECT_EQ(splash.lblVer->text(), QStringLiteral("PG:") + db::GetAppVersion());
}

TEST_F(SplashTest, EachLineIsHeldForTheHoldTime)
{
    frmSplash::setHoldTimeForTests(150);
    frmSplash splash;
    splash.setSplashMode(true);
    splash.show();
    QElapsedTimer t;
    t.start();
    splash.Msg(QStringLiteral("一"));
    EXPECT_TRUE(splash.MsgWaiting());
    splash.Msg(QStringLiteral("二"));
    EXPECT_GE(t.elapsed(), 149) << "the second line waited for the first";
    EXPECT_EQ(splash.lblDoing->text(), QStringLiteral("二"));
}

TEST_F(SplashTest, MousePressOnPictureOrLineCancelsTheCheck)
{
    for (const char* target : { "window", "Image1", "lblDoing" }) {
        SCOPED_TRACE(target);
        frmSplash splash;
        splash.setSplashMode(true);
        splash.show();
        EXPECT_FALSE(splash.CancelDBCheck());
        QWidget* w = QByteArray(target) == "window" ? static_cast<QWidget*>(&splash)
            : QByteArray(target) == "Image1"        ? static_cast<QWidget*>(splash.Image1)
                                                    : static_cast<QWidget*>(splash.lblDoing);
        QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(splash.CancelDBCheck());
    }
}

TEST_F(SplashTest, PicturesOfTheImageFolderReplaceTheBuiltInOne)
{
    frmSplash builtIn;
    builtIn.setSplashMode(true);
    const QSize builtInSize = builtIn.size();

    QDir(dir.path()).mkdir(QStringLiteral("img"));
    QImage img(123, 77, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("img/tvcimg01.bmp")), "BMP"));
    frmSplash splash;
    splash.setSplashMode(true);
    EXPECT_EQ(splash.size(), QSize(123, 77));
    EXPECT_NE(builtInSize, QSize(123, 77));
}

TEST_F(SplashTest, StartUpRunShowsItsLinesAndSettlesTheDatabase)
{
    struct Row {
        const char* name;
        QList<std::pair<const char*, const char*>> ini;
        QStringList lines;
    };
    const QList<Row> rows = {
        { "no repair", { { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" } },
            { "設定を取得しています...", "データベースを開いています...", "終了しました" } },
        { "repair, and the splash setting does not matter",
            { { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" }, { "ShowSplashWindow", "0" } },
            { "設定を取得しています...", "データベースを開いています...", "データベースを調査しています...",
                "終了しました" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeIni(row.ini);
        db::DbFilePath.clear();
        frmSplash splash;
        splash.setSplashMode(true);
        QStringList lines;
        QObject::connect(&splash, &frmSplash::msgShown, [&lines](const QString& t) { lines << t; });
        win::ScriptedMessages msgs;
        EXPECT_TRUE(RunStartUpSequence(splash));
        EXPECT_EQ(lines, row.lines);
        EXPECT_TRUE(splash.SplashMode());
        EXPECT_EQ(db::DbFilePath, dbPath);
        EXPECT_EQ(db::programContext().UpdateStatusText, QStringLiteral("更新チェックをスキップ"));
        EXPECT_TRUE(msgs.asked().isEmpty());
    }
}

TEST_F(SplashTest, ClickDuringTheFirstLineSkipsTheRepair)
{
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "1" } });
    frmSplash splash;
    splash.setSplashMode(true);
    splash.show();
    QStringList lines;
    QObject::connect(&splash, &frmSplash::msgShown, [&](const QString& t) {
        lines << t;
        if (lines.size() == 1)
            QTest::mousePress(splash.lblDoing, Qt::LeftButton, {}, QPoint(2, 2));
    });
    RunStartUpSequence(splash);
    EXPECT_FALSE(lines.contains(QStringLiteral("データベースを調査しています...")));
    EXPECT_EQ(lines.size(), 3);
}
