/*
 * Gives each settings-screen test a temporary folder with a fresh database and an ini file, loaded
 * settings, and two plain widgets that act as the menus. SetUp passes the screen hooks that
 * capture the fixture, so what the screen starts or returns to shows up in its counter and
 * widgets. TearDown deletes the windows a test left open but spares the two menus, which are
 * members.
 */
#pragma once

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "db/frmSetting.h"
#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace tvn::test {

// The program's folder with a database and a settings file, DbFilePath and
// the settings loaded, and the settings screen's hooks recording. The test
// main resets the program context before each test, so the ender only counts.
class SettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        ini = dir.file(QStringLiteral("tavenna.ini"));
        db::programContext().iniFilePathForTests = ini;
        dbPath = dir.file(QStringLiteral("data.tvn"));
        createFreshDatabase(dbPath);
        writeIni("[tvn]\r\nDailyFee=640.5\r\nUpdateCheckMode=1\r\nSvcUseListLineType=5\r\nPrintKasan=1\r\n");
        db::LoadSettings();
        // The ini text above has no TvnPath key, so the path is set by hand once the settings are
        // loaded.
        db::DbFilePath = dbPath;
        db::frmSetting::Hooks h;
        h.startUp = [this] {
            ++startUps;
            db::OpenAndUpgradeDB();
        };
        h.mainMenu = [this] { return &mainMenu; };
        h.otherMenu = [this] { return &otherMenu; };
        db::frmSetting::setHooks(std::move(h));
    }
    void TearDown() override
    {
        // Deleting one window may delete another in the list; its QPointer then turns null and the
        // loop skips it.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &mainMenu && w != &otherMenu)
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w)
                delete w.data();
        // Objects released with deleteLater go only when this event is delivered, and no event
        // loop runs here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void writeIni(const QByteArray& text)
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QString iniValue(const char* key) const
    {
        return db::ReadIniValue(ini, QLatin1String(key), QStringLiteral(" "))
            .value_or(QStringLiteral("<none>"));
    }

    TempDir dir;
    QString ini;
    QString dbPath;
    QWidget mainMenu;
    QWidget otherMenu;
    int startUps = 0;
};

} // namespace tvn::test
